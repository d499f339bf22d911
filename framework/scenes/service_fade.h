// The full-screen fade overlay of the service canvas: every scene transition darkens the
// screen with it and brings the picture back; its direct children are the loading
// elements shown while a scene loads. Objects that must know when the screen goes dark
// or becomes visible again register as fade receivers. Main thread only.
//
// Ownership: the overlay is created from the template "FadeScreen" as the first child of
// the service canvas and lives for the application's life. Receivers are not owned; one
// that is an engine object (a component) is held by its handle, so a receiver destroyed
// without removing itself is dropped, never called. Any other receiver removes itself
// before it dies.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/typeregistry.h"
#include "engine/routine/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "framework/core/service_container.h"

namespace Kormo {

class IFadeCallbackReceiver {
public:
    virtual ~IFadeCallbackReceiver() = default;
    // A fade towards dark starts.
    virtual void OnScreenBeganToGetDark() = 0;
    // A fade back to transparent has ended.
    virtual void OnScreenBecameFullyVisible() = 0;
    // The receiver's own equality, used to keep the list free of duplicates; identity by default.
    virtual bool Equals(const IFadeCallbackReceiver& other) const { return this == &other; }
};

class ServiceFade : public AgentObject<ServiceFade> {
    ENGINE_COMPONENT(ServiceFade)

public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view prefab_path = "FadeScreen";

    // One running fade: moves the overlay's opacity toward `alpha` by `multiplier` per
    // second of real time, one step per frame.
    class FadeJob {
    public:
        float multiplier = 0;
        float alpha = 0;
        Engine::Handle<Engine::CanvasGroup> target;
        Engine::Action callback;
        Engine::Coroutine job;

        // One frame's step; false once the job has ended (and its callback has run).
        bool Step();
    };

    // FadeScreen in the overlay's own colour.
    static Engine::Coroutine FadeScreen(float target_alpha, float duration, Engine::Action callback);
    // Fades the overlay to `target_alpha` over `duration` seconds of real time in
    // `background_color` ((0,0,0,0): the overlay's own colour), then runs `callback`.
    // Returns the running fade, or null when it ended at once or there is no overlay.
    static Engine::Coroutine FadeScreen(float target_alpha, float duration, Engine::Action callback,
                                        Engine::Color background_color);
    // Ends a running fade (its callback runs) and sets the opacity at once, without
    // showing, hiding or notifying.
    static void SetAlpha(float target_alpha);
    // Activate / deactivate the loading elements, when the overlay exists.
    static void ShowLoadingUI();
    static void HideLoadingUI();
    // Appends a receiver unless an equal one is registered.
    static void AddReceiver(IFadeCallbackReceiver* receiver);
    // Removes the first equal entry.
    static void RemoveReceiver(IFadeCallbackReceiver* receiver);

    // The overlay's opacity (0 without an overlay).
    static float CurrentAlpha();
    static bool IsFading() { return static_cast<bool>(fadeJob); }

protected:
    void OnAgentAwake() override;

private:
    static void FinishRunningJob();
    static void NotifyDark();
    static void NotifyVisible();
    static void SetOverlayActive(bool active);

    Engine::Handle<Engine::CanvasGroup> fade_group;
    std::vector<Engine::Handle<Engine::GameObject>> children;
    Engine::Handle<Engine::Graphic> background;
    Engine::Color default_color = Engine::Color::Black();

    // A receiver with the engine object it is, when it is one; a dead or dying object's
    // entry is dropped before anything touches the receiver.
    struct ReceiverEntry {
        IFadeCallbackReceiver* receiver = nullptr;
        Engine::Handle<Engine::Object> object;
        bool isObject = false;

        // An object on its way out (destroyed this frame) counts as gone already.
        bool Alive() const {
            if (!isObject) return true;
            const Engine::Object* alive = object.Get();
            return alive && !alive->IsDestroying();
        }
    };
    static void DropDeadReceivers();
    template <class Call>
    static void NotifyAll(Call call);

    static inline std::vector<ReceiverEntry> fade_receivers;
    static inline std::shared_ptr<FadeJob> fadeJob;
};

}  // namespace Kormo
