// The registry of component types that scene data and templates may name.
#pragma once

namespace Professions {

// Registers every engine, framework and game component type and its bindable
// operations; safe to call again (after a registry reset in tests).
void RegisterComponentTypes();

}  // namespace Professions
