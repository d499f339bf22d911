// Registration of the framework utility components that scene data may name.
#pragma once

namespace Kormo {

void RegisterUtilityTypes();

}  // namespace Kormo
