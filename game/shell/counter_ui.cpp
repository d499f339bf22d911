// The number label of counter_ui.h.
#include "game/shell/counter_ui.h"

#include <string>

#include "engine/core/fields.h"

namespace Game {

void CounterUI::VisitFields(Engine::FieldVisitor& v) {
    v.Field("countText", countText);
}

void CounterUI::UpdateValue(int value) {
    if (Engine::Text* text = countText.Get()) text->text = std::to_string(value);
}

}  // namespace Game
