// The in-level progress panel: slides in, pops its item slots one after another, ticks them
// off as the play-through goes on, and slides out again.
//
// Slides and pops run on scaled time and are owned by the panel component's object: when it
// is destroyed mid-way they end silently. Sounds are played by name on the effects group.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"

namespace Game {

// One slot of the panel.
struct ProgressItem {
    // Scaled in and out.
    Engine::Handle<Engine::Transform> Root;
    // Shows the item's sprite.
    Engine::Handle<Engine::Image> render;
    // Shown when the item is done.
    Engine::Handle<Engine::GameObject> mark;
    void VisitFields(Engine::FieldVisitor& visitor);
};

class ProgressIndicator : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ProgressIndicator, "Game.ProgressIndicator")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Every item's Root starts at scale zero.
    void Awake() override;

    // SetItems, then Show.
    float Show(std::span<const Engine::Sprite> sprites);
    // Item i shows sprites[i]; items beyond the sprites keep theirs.
    void SetItems(std::span<const Engine::Sprite> sprites);
    // Activates the panel and slides it in (a running slide is killed first), then pops the
    // items. Returns the seconds until the last item is fully shown.
    float Show();
    // Stops the pops and slides the panel out; only when that slide ends are the items reset
    // to scale zero and the panel deactivated.
    void Hide();
    // Shows the mark of item `index` (outside the items: logged, nothing changes).
    void Complete(int index);
    // Ticks the next item.
    void Complete();

    void ShowIndicator() { Show(); }
    void PlayShowSound();
    void PlayHideSound();
    void PlayShowItemSound();
    void KillMoveTween();
    void Enable();
    // The end of Hide: items back to scale zero, the panel inactive.
    void Disable();

    Engine::Handle<Engine::RectTransform> panel;
    Engine::Handle<Engine::RectTransform> visiblePoint;
    Engine::Handle<Engine::RectTransform> hidenPoint;
    std::vector<ProgressItem> items;
    Engine::Vector3 targetItemScale = Engine::Vector3::One();
    float showTime = 0.5f;
    float hideTime = 0.5f;
    float showItemTime = 0.2f;
    Engine::Ease::Type ease = Engine::Ease::OutQuad;
    std::string showClip;
    std::string hideClip;
    std::string showItemClip;

    int previous = 0;
    Engine::TweenHandle moveTween;
    Engine::Sequence itemsSequence;

private:
    void SlideTo(const Engine::Handle<Engine::RectTransform>& point, float time, std::function<void()> done);
    void PopItems();
};

}  // namespace Game
