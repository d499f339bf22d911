// The access gate of the developer menu: a masked field for a numeric code with "Enter" and
// "Cancel". The right code (compared exactly, never logged) calls OnSuccess; a wrong one
// does nothing and the field keeps its text; "Cancel" goes back to the scene that was left.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/input_field.h"
#include "framework/core/canvas_constructor.h"

namespace Kormo::Utility {

class AccessGateWindow : public CanvasConstructor {
public:
    // Spacing of the gate's column of controls.
    static constexpr float kSpacing = 10;

    // Builds the gate on a new simple canvas. An empty `password` opens for no code.
    AccessGateWindow(std::string password, std::function<void(const std::string&)> OnSuccess,
                     std::string sceneOnCancel, bool destroyWindowOnSuccses);

    // Called with returnToSceneOnCancel when the right code is entered.
    std::function<void(const std::string&)> OnSuccess;
    Engine::Handle<Engine::InputField> passwordInput;
    std::string targetValue;
    bool destroyWindowOnSuccses = true;
    // The scene to load on "Cancel"; empty: only close the gate.
    std::string returnToSceneOnCancel;

    Engine::GameObject* root() const { return baseObject; }

    // "Enter": the entered text against targetValue.
    void Enter();
    // Destroys the gate's canvas (the window root's parent).
    void DestroyWindow();
    // "Cancel": DestroyWindow when there is no scene to return to; otherwise that scene is
    // loaded, replacing the current one (on the next frame, out of the button's own click).
    void CancelGate();

private:
    bool cancelled_ = false;
};

}  // namespace Kormo::Utility
