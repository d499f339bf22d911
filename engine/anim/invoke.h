// The delayed call of a component's operation by name: after `seconds` of scaled game time,
// the operation registered under that name for the component's type (TypeRegistry) is
// called with no argument. The call belongs to the component: destroying it or its object
// cancels it. Calls due in one frame run in the order they fall due (equal times: the order
// they were made), in the Animation step after the tweens.
#pragma once

#include <string_view>

namespace Engine {

class Component;
class Object;

// Schedules the call; false (logged with the type and the name) when the type has no
// operation of that name taking no argument. A negative delay counts as 0 (the next step).
bool Invoke(Component& component, std::string_view operation, float seconds);
// Cancels the component's pending calls of that operation, or all of them when `operation`
// is empty.
void CancelInvoke(Component& component, std::string_view operation = {});
// Whether a call of that operation (any operation when empty) is pending for the component.
bool IsInvoking(const Component& component, std::string_view operation = {});

namespace InvokeInternal {
void Step();
// Unscaled seconds until the first pending call is due (infinity: none).
double SecondsUntilDue();
void Reset();
void Destroyed(Object& object);
}  // namespace InvokeInternal

}  // namespace Engine
