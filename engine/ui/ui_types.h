// The user-interface module's component types that scene data may name.
#pragma once

namespace Engine {

// Registers Canvas, CanvasScaler, CanvasGroup, Image, Text, Button, Toggle, ToggleGroup,
// Slider and EventSystem.
void RegisterUiTypes();

}  // namespace Engine
