// The content packages' registration behind packages_types.h.
#include "framework/packages/packages_types.h"

#include "framework/packages/bundles_manager.h"

namespace Kormo::AssetBundles {

void RegisterPackagesTypes() {
    BundlesManager::RegisterHiddenMenu();
}

}  // namespace Kormo::AssetBundles
