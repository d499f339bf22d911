// The user-interface module's component types that scene data may name.
#pragma once

namespace Engine {

// Registers Canvas, CanvasScaler, CanvasGroup, Image, Text, Button, Toggle, ToggleGroup,
// Slider, EventSystem, Mask, InputField, ScrollRect, LayoutElement, HorizontalLayoutGroup,
// VerticalLayoutGroup and ContentSizeFitter.
void RegisterUiTypes();

}  // namespace Engine
