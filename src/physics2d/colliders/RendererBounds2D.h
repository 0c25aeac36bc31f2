#pragma once
// How colliders learn the bounds of their GameObject's renderer when they fit themselves to
// it. The renderer classes install the lookup; without one no GameObject has bounds.
#include "core/math/AABB.h"

class GameObject;

// The renderer's bounds in the GameObject's local space; false when it has no renderer.
// `spriteFirst` asks for a sprite renderer's sprite bounds (flips applied) before the
// generic renderer bounds.
typedef bool (*RendererLocalBoundsFunction)(const GameObject& go, bool spriteFirst, AABB& bounds);
void SetRendererLocalBoundsFunction(RendererLocalBoundsFunction function);
bool GetRendererLocalBounds2D(const GameObject& go, bool spriteFirst, AABB& bounds);
