// Registration of the user-interface module's component types.
#include "engine/ui/ui_types.h"

#include "engine/core/typeregistry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"

namespace Engine {

// Hands the type registry each component class of the canvas, the graphics, the controls, the
// event system, the scroll view and the layout groups, as a flat list of calls that keeps no state
// of its own. A new component that scene data should name needs its own line here and its header
// among the includes.
void RegisterUiTypes() {
    TypeRegistry::Register<Canvas>();
    TypeRegistry::Register<CanvasScaler>();
    TypeRegistry::Register<CanvasGroup>();
    TypeRegistry::Register<Image>();
    TypeRegistry::Register<Text>();
    TypeRegistry::Register<Button>();
    TypeRegistry::Register<Toggle>();
    TypeRegistry::Register<ToggleGroup>();
    TypeRegistry::Register<Slider>();
    TypeRegistry::Register<EventSystem>();
    TypeRegistry::Register<Mask>();
    TypeRegistry::Register<InputField>();
    TypeRegistry::Register<ScrollRect>();
    TypeRegistry::Register<LayoutElement>();
    TypeRegistry::Register<HorizontalLayoutGroup>();
    TypeRegistry::Register<VerticalLayoutGroup>();
    TypeRegistry::Register<ContentSizeFitter>();
}

}  // namespace Engine
