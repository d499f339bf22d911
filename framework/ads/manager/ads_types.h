// Registration of the advertising manager's component types.
#pragma once

namespace Kormo::ADS {

// Registers BannerListener and BannerPannelCollider.
void RegisterAdsTypes();

}  // namespace Kormo::ADS
