// A number label.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace Game {

class CounterUI : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CounterUI, "Game.CounterUI")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The label shows `value` in decimal.
    void UpdateValue(int value);

    Engine::Handle<Engine::Text> countText;
};

}  // namespace Game
