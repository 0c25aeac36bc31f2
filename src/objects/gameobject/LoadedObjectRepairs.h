#pragma once
// The load-time repairs of freshly loaded scene objects. The persistent manager calls this
// once per integrated batch, after every object of the batch was read and its references
// resolved, and before any AwakeAfterLoad: game objects lose the component entries that
// resolved to nothing and get exactly one Transform at index 0, components are re-attached,
// transforms lose NaN/infinite values and broken children links. SendMessage is restricted
// while the repairs run. Returns the number of component entries that resolved to nothing
// (a sign of a damaged file).
#include <cstddef>

class Object;

size_t RepairLoadedObjects(Object* const* objects, size_t count);
