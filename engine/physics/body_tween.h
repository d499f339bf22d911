// Tweens of rigid bodies: the moves go through the body (MovePosition, MoveRotation), so the
// body sweeps through what lies between and its triggers and contacts see it move.
#pragma once

#include "engine/physics/physics2d.h"
#include "engine/tween/tween.h"

namespace Engine {

// Moves the body's position to `end` over `duration` seconds; the body is the tween's target
// (the tween dies with it).
TweenHandle MoveBody(Rigidbody2D& body, Vector2 end, float duration);
// Turns the body to `degrees` about z over `duration` seconds.
TweenHandle RotateBody(Rigidbody2D& body, float degrees, float duration);

}  // namespace Engine
