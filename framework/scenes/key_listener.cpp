// The key listener behind key_listener.h.
#include "framework/scenes/key_listener.h"

#include <algorithm>
#include <vector>

#include "engine/core/runtime.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo {

Engine::ModuleDef KeyListener::Module() {
    // Both values are static and outlive the agent, so a reset restores them here; the list
    // returns to the same single key as its initializer.
    return {.name = "core.key_listener", .reset = [] {
                on_key_pressed.Clear();
                keys_to_check = {Engine::KeyCode::Escape};
            }};
}

EventAccess<KeyListener::KeyCallback> KeyListener::OnKeyPressed() {
    return {&KeyListener::Subscribe, &KeyListener::Unsubscribe};
}

void KeyListener::Subscribe(KeyCallback callback) {
    // The agent must exist before it can be enabled. One created here wakes with no subscriber and
    // disables itself in OnAgentAwake, so it is enabled again after the callback is added.
    CheckAgent();
    on_key_pressed += std::move(callback);
    SetAgentEnabled(true);
}

void KeyListener::Unsubscribe(const KeyCallback& callback) {
    on_key_pressed -= callback;
    if (!on_key_pressed) SetAgentEnabled(false);
}

void KeyListener::AddKey(Engine::KeyCode key, KeyCallback on_pressed) {
    // Must run before the key is added: an empty list means RemoveKey may have disabled the agent,
    // and existing subscribers would otherwise hear nothing of the new key.
    if (keys_to_check.empty() && Instance() && (on_key_pressed || on_pressed)) SetAgentEnabled(true);
    if (std::find(keys_to_check.begin(), keys_to_check.end(), key) == keys_to_check.end())
        keys_to_check.push_back(key);
    if (on_pressed) Subscribe(std::move(on_pressed));
}

void KeyListener::RemoveKey(Engine::KeyCode key) {
    keys_to_check.remove(key);
    if (keys_to_check.empty()) SetAgentEnabled(false);
}

void KeyListener::SetAgentEnabled(bool enabled) {
    if (KeyListener* agent = Instance()) agent->SetEnabled(enabled);
}

void KeyListener::OnAgentAwake() {
    if (!on_key_pressed) SetEnabled(false);
}

void KeyListener::Update() {
    if (SceneManagement::SceneLoaderBase::IsLoadingLevel()) return;
    // Most frames no key went down: they copy nothing.
    if (std::none_of(keys_to_check.begin(), keys_to_check.end(),
                     [](Engine::KeyCode key) { return Engine::Input::GetKeyDown(key); }))
        return;
    // A copy, so that a subscriber may add or remove keys while being told.
    const std::vector<Engine::KeyCode> keys(keys_to_check.begin(), keys_to_check.end());
    // Each key is tested again, since the copy holds all listed keys and not just the pressed
    // ones. A key removed by a subscriber during this loop is still reported in this frame.
    for (Engine::KeyCode key : keys)
        if (Engine::Input::GetKeyDown(key)) on_key_pressed.Invoke(key);
}

}  // namespace Kormo
