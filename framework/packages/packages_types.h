// The content packages' registration: its developer-menu contribution.
#pragma once

namespace Kormo::AssetBundles {

void RegisterPackagesTypes();

}  // namespace Kormo::AssetBundles
