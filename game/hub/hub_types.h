// The school room's component types for scene data.
#pragma once

namespace Game::SchoolRoom {

void RegisterHubTypes();

}  // namespace Game::SchoolRoom
