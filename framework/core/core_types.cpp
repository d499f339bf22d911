// Registration of the framework core's component types.
#include "framework/core/core_types.h"

#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"

namespace Kormo {

void RegisterCoreTypes() {
    // The core has no component types of its own: the pause buttons are the utility
    // module's (RegisterUtilityTypes). It contributes the debug toggle to the developer menu.
    Utility::HiddenMenuExtensions::AddUtility("Kormo.Utility.KormoDebugExtensions",
                                              "AddDebugToggleToHiddenMenu", 100,
                                              Utility::KormoDebugExtensions::AddDebugToggleToHiddenMenu);
}

}  // namespace Kormo
