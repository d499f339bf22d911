// Registration of the advertising manager's component types behind ads_types.h.
#include "framework/ads/manager/ads_types.h"

#include "engine/core/typeregistry.h"
#include "framework/ads/manager/banner_lifecycle.h"

namespace Kormo::ADS {

void RegisterAdsTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Core::BannerListener>();
    TypeRegistry::Register<Core::BannerPannelCollider>();
}

}  // namespace Kormo::ADS
