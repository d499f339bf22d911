// The fade overlay behind service_fade.h: the running fade job, the receivers and the
// fall-back without the overlay's template.
#include "framework/scenes/service_fade.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Runs a fade job as a routine; the job itself stays shared with ServiceFade::fadeJob so
// that a new fade can end it.
class FadeJobRoutine : public Engine::IEnumerator {
public:
    explicit FadeJobRoutine(std::shared_ptr<ServiceFade::FadeJob> job) : job_(std::move(job)) {}
    bool MoveNext() override { return job_->Step(); }
    Engine::YieldInstruction Current() const override { return nullptr; }

private:
    // Shared ownership keeps the job alive while its own Step clears ServiceFade::fadeJob.
    std::shared_ptr<ServiceFade::FadeJob> job_;
};

}  // namespace

// A reset drops the running job without calling its callback, unlike FinishRunningJob.
Engine::ModuleDef ServiceFade::Module() {
    return {.name = "ui.service_fade", .reset = [] {
                fade_receivers.clear();
                fadeJob.reset();
            }};
}

void ServiceFade::OnAgentAwake() {
    fade_group = gameObject()->GetComponent<Engine::CanvasGroup>();
    background = gameObject()->GetComponent<Engine::Graphic>();
    // Kept before any fade recolours the graphic, so that later fades can return to it.
    if (Engine::Graphic* graphic = background.Get()) default_color = graphic->color;
    children.clear();
    Engine::Transform* own = transform();
    for (int i = 0; i < own->childCount(); ++i) children.emplace_back(own->GetChild(i)->gameObject());
    // The overlay starts hidden; FadeScreen activates it when a dark fade begins.
    gameObject()->SetActive(false);
}

// Moves the opacity one frame nearer or, once it is there, ends the job. From 0 to 1 over 2 s the
// multiplier is 0.5, so frames of 0.5 s add 0.25 each: four steps reach 1 and a fifth ends the
// job. A lost target or a zero multiplier also ends it.
bool ServiceFade::FadeJob::Step() {
    Engine::CanvasGroup* group = target.Get();
    if (multiplier > 0 && group && group->alpha != alpha) {
        const float delta = Engine::Time::unscaledDeltaTime() * multiplier;
        // Clamping to the target makes the last step land on it exactly, which the inequality
        // above relies on to stop.
        group->alpha = group->alpha < alpha ? std::min(alpha, group->alpha + delta)
                                            : std::max(alpha, group->alpha - delta);
        return true;
    }
    // Cleared before the callback, so a fade started from there does not find this one still
    // running. The comparison keeps a newer job from being cleared by an older one.
    if (fadeJob.get() == this) fadeJob.reset();
    job = {};
    if (alpha < 0.01f) {
        SetOverlayActive(false);
        NotifyVisible();
    }
    // Emptying the member first ensures the callback runs only once.
    if (Engine::Action done = std::exchange(callback, {})) done();
    return false;
}

// Ends the current fade early, leaving the opacity where it stands. The job is detached first, so
// a callback that starts another fade does not interrupt this job a second time.
void ServiceFade::FinishRunningJob() {
    std::shared_ptr<FadeJob> running = std::exchange(fadeJob, nullptr);
    if (!running) return;
    KormoDebugExtensions::Warning(
        KormoDebug::SceneLoader,
        "ServieFade ► The current dimming operation is interrupted to start a new one.");
    // With a zero multiplier, any further Step would take the ending branch instead of moving the
    // opacity.
    running->multiplier = 0;
    CoroutineHandler::Stop(std::exchange(running->job, {}));
    if (Engine::Action done = std::exchange(running->callback, {})) {
        try {
            done();
        } catch (...) {
            // A failing callback of the old fade is logged and must not prevent the new one from
            // starting.
            Utils::LogCurrentException("Service Fade Callback");
        }
    }
}

Engine::Coroutine ServiceFade::FadeScreen(float target_alpha, float duration, Engine::Action callback) {
    return FadeScreen(target_alpha, duration, std::move(callback), Engine::Color::Clear());
}

Engine::Coroutine ServiceFade::FadeScreen(float target_alpha, float duration, Engine::Action callback,
                                          Engine::Color background_color) {
    // Without the overlay nothing is drawn, but receivers and callback still run so that callers
    // waiting for them carry on. A middle target such as 0.5 notifies nobody.
    if (!CheckUIAgent(prefab_path, true)) {
        if (target_alpha > 0.99f)
            NotifyDark();
        else if (target_alpha < 0.1f)
            NotifyVisible();
        if (callback) callback();
        return {};
    }
    // Comes before the colour and opacity are touched: the old callback runs first, and the new
    // fade starts from the opacity reached by then.
    FinishRunningJob();
    ServiceFade* fade = Instance();
    // Set on every fade, so a custom colour does not carry over to the next one.
    if (Engine::Graphic* graphic = fade->background.Get())
        graphic->color = background_color == Engine::Color::Clear() ? fade->default_color : background_color;
    // Receivers hear of darkness at the start of a fade, but of visibility only at its end.
    if (target_alpha > 0.9f) {
        NotifyDark();
        SetOverlayActive(true);
    }
    Engine::CanvasGroup* group = fade->fade_group.Get();
    if (duration > 0 && group) {
        auto job = std::make_shared<FadeJob>();
        job->target = group;
        job->alpha = std::clamp(target_alpha, 0.f, 1.f);
        // Speed follows from the distance left: from 0.25 to 1 over 1.5 s gives 0.5 per second. If
        // the opacity is already at the target, this is 0 and the first step ends the job.
        job->multiplier = std::abs(job->alpha - group->alpha) / duration;
        job->callback = std::move(callback);
        // Must be set before Start, because a first step that ends the job clears this field only
        // if it holds that job.
        fadeJob = job;
        // The host runs the first step inside Start; a job that ended there cleared itself.
        Engine::Coroutine handle = CoroutineHandler::Start(std::make_unique<FadeJobRoutine>(job));
        // Also true when the callback has already started another fade, whose job must not be
        // disturbed.
        if (fadeJob != job) return {};
        // Kept so that FinishRunningJob can stop the routine.
        job->job = handle;
        return handle;
    }
    // The immediate path repeats the end of Step: opacity, hiding, notification, then the
    // callback.
    if (group) group->alpha = target_alpha;
    if (target_alpha < 0.01f) {
        SetOverlayActive(false);
        NotifyVisible();
    }
    if (callback) callback();
    return {};
}

void ServiceFade::SetAlpha(float target_alpha) {
    if (!CheckUIAgent(prefab_path, true)) return;
    // A job left running would overwrite the new opacity on its next step.
    FinishRunningJob();
    if (Engine::CanvasGroup* group = Instance()->fade_group.Get()) group->alpha = target_alpha;
}

float ServiceFade::CurrentAlpha() {
    ServiceFade* fade = Instance();
    Engine::CanvasGroup* group = fade ? fade->fade_group.Get() : nullptr;
    return group ? group->alpha : 0.f;
}

void ServiceFade::ShowLoadingUI() {
    if (ServiceFade* fade = Instance())
        for (const auto& child : fade->children)
            if (Engine::GameObject* object = child.Get()) object->SetActive(true);
}

void ServiceFade::HideLoadingUI() {
    if (ServiceFade* fade = Instance())
        for (const auto& child : fade->children)
            if (Engine::GameObject* object = child.Get()) object->SetActive(false);
}

// Must run before Equals is called on the entries, since a destroyed receiver's pointer may no
// longer be used.
void ServiceFade::DropDeadReceivers() {
    std::erase_if(fade_receivers, [](const ReceiverEntry& entry) { return !entry.Alive(); });
}

void ServiceFade::AddReceiver(IFadeCallbackReceiver* receiver) {
    if (!receiver) return;
    DropDeadReceivers();
    for (const ReceiverEntry& entry : fade_receivers) {
        try {
            // The registered receiver's equality decides. If it throws, the entry counts as
            // different and the new receiver is still added.
            if (entry.receiver->Equals(*receiver)) return;
        } catch (const std::exception& e) {
            Utils::LogException(e, "ServiceFade");
        }
    }
    // The cast finds the engine object behind the interface, if there is one; otherwise the entry
    // counts as alive until it is removed.
    auto* object = dynamic_cast<Engine::Object*>(receiver);
    fade_receivers.push_back({receiver, Engine::Handle<Engine::Object>(object), object != nullptr});
}

void ServiceFade::RemoveReceiver(IFadeCallbackReceiver* receiver) {
    if (!receiver) return;
    DropDeadReceivers();
    const auto found = std::ranges::find_if(fade_receivers, [receiver](const ReceiverEntry& entry) {
        try {
            return entry.receiver->Equals(*receiver);
        } catch (const std::exception& e) {
            Utils::LogException(e, "ServiceFade");
            return false;
        }
    });
    if (found != fade_receivers.end()) fade_receivers.erase(found);
}

// Calls every receiver in order on a copy, skipping those removed or destroyed meanwhile,
// so that a receiver may remove itself or others; a failure is logged and the walk goes on.
template <class Call>
void ServiceFade::NotifyAll(Call call) {
    DropDeadReceivers();
    // Receivers may change the list while being called, which would invalidate a walk over the
    // original. One added meanwhile is first called at the next notification.
    const std::vector<ReceiverEntry> snapshot = fade_receivers;
    for (const ReceiverEntry& entry : snapshot) {
        // Compares pointers, not Equals, so that no receiver code runs before the Alive check.
        const bool registered = std::ranges::any_of(
            fade_receivers, [&](const ReceiverEntry& other) { return other.receiver == entry.receiver; });
        if (!registered || !entry.Alive()) continue;
        try {
            call(*entry.receiver);
        } catch (...) {
            Utils::LogCurrentException("ServiceFade");
        }
    }
}

void ServiceFade::NotifyDark() {
    NotifyAll([](IFadeCallbackReceiver& r) { r.OnScreenBeganToGetDark(); });
}

// Reached at the end of a fade to nearly 0, or directly from FadeScreen when there is no overlay.
void ServiceFade::NotifyVisible() {
    NotifyAll([](IFadeCallbackReceiver& r) { r.OnScreenBecameFullyVisible(); });
}

void ServiceFade::SetOverlayActive(bool active) {
    if (ServiceFade* fade = Instance()) fade->gameObject()->SetActive(active);
}

}  // namespace Kormo
