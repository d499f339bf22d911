// The content packages' registration: their scene components and the developer-menu contribution.
#pragma once

namespace Kormo::AssetBundles {

void RegisterPackagesTypes();

}  // namespace Kormo::AssetBundles
