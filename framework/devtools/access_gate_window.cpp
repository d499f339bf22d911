// The access gate behind access_gate_window.h.
#include "framework/devtools/access_gate_window.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/layout.h"
#include "framework/core/next_frame_call.h"

namespace Kormo::Utility {

AccessGateWindow::AccessGateWindow(std::string password, std::function<void(const std::string&)> onSuccess,
                                   std::string sceneOnCancel, bool destroyOnSuccess)
    : CanvasConstructor("AccessGate", CreateSimpleCanvas()),
      OnSuccess(std::move(onSuccess)),
      targetValue(std::move(password)),
      destroyWindowOnSuccses(destroyOnSuccess),
      returnToSceneOnCancel(std::move(sceneOnCancel)) {
    baseTran->anchorMin = {0.2f, 0.25f};
    baseTran->anchorMax = {0.8f, 0.65f};
    auto* column = baseObject->AddComponent<Engine::VerticalLayoutGroup>();
    column->spacing = kSpacing;

    Engine::InputField* field = AddInputField(baseTran);
    field->contentType = Engine::ContentType::Pin;
    passwordInput = field;
    // Named after their labels, so that input scripts find them.
    AddButton(baseTran, "Enter", [this] { Enter(); })->gameObject()->SetName("Enter");
    AddButton(baseTran, "Cancel", [this] { CancelGate(); })->gameObject()->SetName("Cancel");
}

void AccessGateWindow::Enter() {
    const Engine::InputField* field = passwordInput.Get();
    // An unset code never matches, not even an empty entry.
    if (!OnSuccess || !field || targetValue.empty() || field->text() != targetValue) return;
    if (destroyWindowOnSuccses) DestroyWindow();
    // The callback may outlive this window (destroyed above at the end of the frame).
    const auto callback = OnSuccess;
    callback(returnToSceneOnCancel);
}

void AccessGateWindow::DestroyWindow() {
    if (!baseObject) return;
    Engine::Transform* canvas = baseObject->transform()->parent();
    Engine::Object::Destroy(canvas ? static_cast<Engine::Object*>(canvas->gameObject()) : baseObject);
}

void AccessGateWindow::CancelGate() {
    if (returnToSceneOnCancel.empty()) {
        DestroyWindow();
        return;
    }
    if (cancelled_) return;
    cancelled_ = true;
    // Loading at once would destroy this button inside its own click.
    NextFrameCall::Add([scene = returnToSceneOnCancel] {
        if (!Engine::SceneManager::LoadScene(scene).IsValid())
            Engine::Log::Error("AccessGateWindow: the scene \"" + scene + "\" cannot be loaded");
    });
}

}  // namespace Kormo::Utility
