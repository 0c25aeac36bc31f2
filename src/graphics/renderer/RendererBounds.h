#pragma once
// A renderer's bounds seen from the transform that places it, for the physics colliders that
// size themselves to what is drawn.
#include "core/math/AABB.h"

class GameObject;

// The bounds of the game object's first renderer in the space of the renderer's transform (the
// batch root for a statically batched renderer). Writes the zero box and answers false when
// the object has no renderer or the renderer's local bounds are empty.
bool GetRendererBoundsInTransformSpace(const GameObject& gameObject, AABB& out);
