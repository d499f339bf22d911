// The short message (toast) on top of the service canvas, used for the download line of
// scene loading; and its adapter for the scene loader. Main thread only.
//
// Ownership: the toast is created once from the template "ServiceMessage" as the last
// child of the service canvas and only shown and hidden afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/typeregistry.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"
#include "framework/core/service_container.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo {

class ServiceMessage : public AgentObject<ServiceMessage> {
    ENGINE_COMPONENT(ServiceMessage)

public:
    static constexpr std::string_view prefab_path = "ServiceMessage";

    // Shows the toast with `message`, cancels every pending hide and, with duration > 0,
    // hides it after that many seconds of game time. A placeholder without the template.
    static ServiceMessage* Show(const std::string& message, float duration = 0);
    // delay > 0: hides after that many seconds of game time (earlier schedules stay); else at once.
    static void Hide(float delay = 0);

    void HideDelay(float delay);
    void HideMessage();
    // Places the toast at a point of the canvas, 0 upper left to 8 lower right, row by row.
    ServiceMessage* SetPosition(int anchor);
    // Aligns the text to the nine-position anchor.
    ServiceMessage* SetAlligment(int anchor);
    ServiceMessage* SetMessage(const std::string& message);

    bool is_empty_prefab() const { return is_empty_prefab_; }

    Engine::Handle<Engine::Text> message;

    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    static ServiceMessage* Ensure();

    bool is_empty_prefab_ = false;
    std::vector<Engine::Coroutine> scheduled_hides;
};

// The scene loader's download line through the toast: lower centre, text to the upper right.
class ServiceMessageWindow : public SceneManagement::IServiceMessage {
public:
    void Show(const std::string& text) override;
    void SetText(const std::string& text) override;
    void Hide() override;
};

}  // namespace Kormo
