// The progress panel of progress_indicator.h.
#include "game/shell/progress_indicator.h"

#include "audio/facade/audio_facade.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "game/toolkit/tween_utils.h"

namespace Game {

namespace {

// Drives the panel as a chain of tweens. Show activates the panel and slides it to the visible
// point, and the end of that slide starts PopItems, which queues a sound and a scale-up for each
// slot. Hide cuts this short, slides the panel out and ends in Disable, which readies the slots
// for another Show. Complete stands apart from the chain and only turns marks on.
void PlayClip(const std::string& name) {
    // An empty name is a panel set up without that sound.
    if (name.empty()) return;
    Kormo::AudioController::PlaySound(name, Kormo::StreamGroup::FX, 1, false);
}

}  // namespace

void ProgressItem::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Root", Root);
    v.Field("render", render);
    v.Field("mark", mark);
}

void ProgressIndicator::VisitFields(Engine::FieldVisitor& v) {
    v.Field("panel", panel);
    v.Field("visiblePoint", visiblePoint);
    v.Field("hidenPoint", hidenPoint);
    v.Field("items", items);
    v.Field("targetItemScale", targetItemScale);
    v.Field("showTime", showTime);
    v.Field("hideTime", hideTime);
    v.Field("showItemTime", showItemTime);
    v.Field("ease", ease, EaseValues());
    v.Field("showClip", showClip);
    v.Field("hideClip", hideClip);
    v.Field("showItemClip", showItemClip);
}

void ProgressIndicator::Awake() {
    // PopItems scales each slot up from whatever size it has, so the slots must start at zero to
    // be hidden until their turn.
    for (ProgressItem& item : items)
        if (Engine::Transform* root = item.Root.Get()) root->SetLocalScale(Engine::Vector3::Zero());
}

float ProgressIndicator::Show(std::span<const Engine::Sprite> sprites) {
    SetItems(sprites);
    return Show();
}

void ProgressIndicator::SetItems(std::span<const Engine::Sprite> sprites) {
    // Stops at the shorter list: with 3 items and 5 sprites, the last two sprites are not used.
    for (std::size_t i = 0; i < items.size() && i < sprites.size(); ++i) {
        if (Engine::Image* image = items[i].render.Get()) {
            image->sprite = sprites[i].texture();
            image->spriteRect = sprites[i].rect();
        }
    }
}

float ProgressIndicator::Show() {
    Enable();
    // A slide-out still running would end in Disable and switch off the panel that was just shown.
    KillMoveTween();
    SlideTo(visiblePoint, showTime, [this] { PopItems(); });
    PlayShowSound();
    // With the default times and 4 items this is 0.5 + 0.2 * 4 = 1.3 seconds.
    return showTime + showItemTime * static_cast<float>(items.size());
}

void ProgressIndicator::PopItems() {
    itemsSequence = Engine::Tween::Sequence();
    itemsSequence.SetLink(Engine::Handle<Engine::Object>(gameObject()));
    for (ProgressItem& item : items) {
        // Queued ahead of the slot's tween, so each sound is heard as its own slot begins to grow.
        itemsSequence.AppendCallback([this] { PlayShowItemSound(); });
        // A slot without a Root still takes up showItemTime, which keeps the later pops in step
        // with the time that Show returns.
        if (Engine::Transform* root = item.Root.Get())
            itemsSequence.Append(Engine::Tween::Scale(root, targetItemScale, showItemTime).SetEase(ease));
        else
            itemsSequence.AppendInterval(showItemTime);
    }
}

void ProgressIndicator::Hide() {
    // Slots keep the size they have reached while the panel slides out; Disable sets them to zero
    // at the end.
    itemsSequence.Kill();
    itemsSequence = {};
    // A slide-in still running would pop the items after the panel went away.
    KillMoveTween();
    SlideTo(hidenPoint, hideTime, [this] { Disable(); });
    PlayHideSound();
}

void ProgressIndicator::SlideTo(const Engine::Handle<Engine::RectTransform>& point, float time,
                                std::function<void()> done) {
    Engine::RectTransform* moved = panel.Get();
    if (!moved || !point) {
        Engine::Log::Warning("Game.ProgressIndicator on '" + gameObject()->name() +
                             "': panel or point is missing; not slid");
        // The end action still runs, at once, so Show goes on to pop the items and Hide goes on to
        // reset them even when nothing can slide.
        done();
        return;
    }
    moveTween = Engine::Tween::AnchorPos(moved, point->anchoredPosition, time)
                    .SetEase(ease)
                    .SetLink(Engine::Handle<Engine::Object>(gameObject()))
                    .OnComplete(std::move(done));
}

void ProgressIndicator::Complete(int index) {
    // The check is made on the signed value: -1 is caught here, whereas the cast to size_t below
    // would turn it into a huge index.
    if (index < 0 || index >= static_cast<int>(items.size())) {
        Engine::Log::Warning("Game.ProgressIndicator on '" + gameObject()->name() + "': no item " +
                             std::to_string(index) + " of " + std::to_string(items.size()) + " to complete");
        return;
    }
    if (Engine::GameObject* mark = items[static_cast<std::size_t>(index)].mark.Get()) mark->SetActive(true);
}

void ProgressIndicator::Complete() {
    // `previous` holds the index of the next item to tick. From 0 and with 3 items, three calls
    // mark items 0, 1 and 2, and a fourth is logged by the range check.
    Complete(previous);
    ++previous;
}

void ProgressIndicator::PlayShowSound() {
    PlayClip(showClip);
}

void ProgressIndicator::PlayHideSound() {
    PlayClip(hideClip);
}

void ProgressIndicator::PlayShowItemSound() {
    PlayClip(showItemClip);
}

void ProgressIndicator::KillMoveTween() {
    TweenUtils::KillAndClear(moveTween, false);
}

void ProgressIndicator::Enable() {
    if (Engine::RectTransform* p = panel.Get()) p->gameObject()->SetActive(true);
}

void ProgressIndicator::Disable() {
    // The same reset as in Awake, so that the next Show pops the slots from nothing again.
    for (ProgressItem& item : items)
        if (Engine::Transform* root = item.Root.Get()) root->SetLocalScale(Engine::Vector3::Zero());
    if (Engine::RectTransform* p = panel.Get()) p->gameObject()->SetActive(false);
}

}  // namespace Game
