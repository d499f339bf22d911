// Registration of the framework core's component types.
#include "framework/core/core_types.h"

namespace Kormo {

void RegisterCoreTypes() {
    // The core has no component types of its own: the pause buttons are the utility
    // module's (RegisterUtilityTypes).
}

}  // namespace Kormo
