#pragma once
// How colliders learn the bounds of their GameObject's renderer when they fit themselves to
// it. The engine's lookup reads the renderer classes; tests may put their own in its place.
#include "core/math/AABB.h"

class GameObject;

// `spriteFirst` asks for a sprite renderer's sprite bounds (flips applied) before the
// generic renderer bounds.
typedef bool (*RendererLocalBoundsFunction)(const GameObject& go, bool spriteFirst, AABB& bounds);
// Installs a lookup; null puts the engine's back.
void SetRendererLocalBoundsFunction(RendererLocalBoundsFunction function);

// The bounds of the GameObject's renderer in the GameObject's local space; false when it has
// no renderer (or its bounds are empty).
bool GetRendererLocalBounds(const GameObject& go, AABB& bounds);
// With a SpriteRenderer that holds a sprite, the sprite's bounds with the renderer's x and y
// flips applied; otherwise GetRendererLocalBounds.
bool GetSpriteOrRendererBounds(const GameObject& go, AABB& bounds);
// Whether the GameObject's renderer is drawn as part of a static batch.
bool IsRendererPartOfStaticBatch(const GameObject& go);
