// Registration of the finger tutorials' and idle tips' component types.
#pragma once

namespace Game::Tutorials {

void RegisterTutorialTypes();

}  // namespace Game::Tutorials
