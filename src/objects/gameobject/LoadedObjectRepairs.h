#pragma once
// The load-time repairs of freshly loaded scene objects. The persistent manager calls this
// once per integrated batch, after every object of the batch was read and its references
// resolved, and before any AwakeAfterLoad: game objects get exactly one Transform at index
// 0, components are re-attached, transforms lose NaN/infinite values and broken children
// links. SendMessage is restricted while the repairs run.
#include <cstddef>

class Object;

void RepairLoadedObjects(Object* const* objects, size_t count);
