// The toast behind service_message.h.
#include "framework/ui/service_message.h"

#include "engine/core/fields.h"
#include "framework/core/coroutine_handler.h"

namespace Kormo {

// Keeps one reusable toast and shows, hides and places it. Show gets the instance from Ensure,
// sets the text and resets the timers; HideDelay queues a delayed HideMessage in scheduled_hides.
// When the template cannot be used, a placeholder component stands in, and is_empty_prefab_ makes
// the setters and HideMessage do nothing. ServiceMessageWindow forwards the scene loader's calls
// here.
void ServiceMessage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("message", message);
}

ServiceMessage* ServiceMessage::Ensure() {
    if (!CheckUIAgent(prefab_path, false)) {
        // The placeholder gives Instance() something to return, so callers can chain setters
        // without a null check.
        ServiceMessage* placeholder = ServiceContainer::AddComponent<ServiceMessage>();
        placeholder->is_empty_prefab_ = true;
    }
    return Instance();
}

ServiceMessage* ServiceMessage::Show(const std::string& text, float duration) {
    ServiceMessage* toast = Ensure();
    if (!toast->is_empty_prefab_) toast->gameObject()->SetActive(true);
    toast->SetMessage(text);
    // A hide left from an earlier Show would otherwise cut the new text short.
    for (const Engine::Coroutine& pending : toast->scheduled_hides) CoroutineHandler::Stop(pending);
    toast->scheduled_hides.clear();
    if (duration > 0) toast->HideDelay(duration);
    return toast;
}

void ServiceMessage::Hide(float delay) {
    ServiceMessage* toast = Instance();
    if (!toast || toast->is_empty_prefab_) return;
    if (delay > 0)
        toast->HideDelay(delay);
    else
        toast->HideMessage();
}

void ServiceMessage::HideDelay(float delay) {
    // The handle, not a raw pointer, is captured because the toast may be destroyed before the
    // delay ends.
    scheduled_hides.push_back(DelayedCallHandler::DelayedCallScaled(
        [self = Engine::Handle<ServiceMessage>(this)] {
            if (ServiceMessage* toast = self.Get()) toast->HideMessage();
        },
        delay));
}

void ServiceMessage::HideMessage() {
    if (!is_empty_prefab_) gameObject()->SetActive(false);
}

ServiceMessage* ServiceMessage::SetPosition(int anchor) {
    if (is_empty_prefab_) return this;
    if (Engine::RectTransform* rect = gameObject()->rectTransform()) {
        // Integer division gives the row: anchor 7 has column 1 and row 2, so the point is (0.5,
        // 0), the bottom centre.
        const Engine::Vector2 point{static_cast<float>(anchor % 3) * 0.5f,
                                    1.f - static_cast<float>(anchor / 3) * 0.5f};
        rect->pivot = point;
        rect->anchorMin = point;
        rect->anchorMax = point;
    }
    return this;
}

ServiceMessage* ServiceMessage::SetAlligment(int anchor) {
    if (is_empty_prefab_) return this;
    if (Engine::Text* text = message.Get()) text->alignment = static_cast<Engine::TextAnchor>(anchor);
    return this;
}

ServiceMessage* ServiceMessage::SetMessage(const std::string& text) {
    if (is_empty_prefab_) return this;
    if (Engine::Text* shown = message.Get()) shown->text = text;
    return this;
}

void ServiceMessageWindow::Show(const std::string& text) {
    ServiceMessage::Show(text)->SetPosition(7)->SetAlligment(2);
}

void ServiceMessageWindow::SetText(const std::string& text) {
    if (ServiceMessage* toast = ServiceMessage::Instance()) toast->SetMessage(text);
}

void ServiceMessageWindow::Hide() {
    ServiceMessage::Hide(0);
}

}  // namespace Kormo
