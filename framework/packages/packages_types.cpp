// The content packages' registration behind packages_types.h.
#include "framework/packages/packages_types.h"

#include "engine/core/typeregistry.h"
#include "framework/packages/bundle_components.h"
#include "framework/packages/bundles_manager.h"

namespace Kormo::AssetBundles {

// Makes the four package components creatable by type name, as scene data needs, and adds the
// packages' developer-menu entry. The tests' setup calls it after resetting the registry and
// registering the engine's types.
void RegisterPackagesTypes() {
    Engine::TypeRegistry::Register<UpdateAssetBundlesButton>();
    Engine::TypeRegistry::Register<ImageFromBundle>();
    Engine::TypeRegistry::Register<BundleLoadingProgress>();
    Engine::TypeRegistry::Register<LanguageBundleProgress>();
    BundlesManager::RegisterHiddenMenu();
}

}  // namespace Kormo::AssetBundles
