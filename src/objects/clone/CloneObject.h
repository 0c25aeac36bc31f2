#pragma once
// Cloning: a copy of an object. Cloning a GameObject, or any component of one, copies the
// game object's whole transform subtree (every game object below it with its components);
// any other object is copied alone. Copies get new runtime instance IDs; references inside
// the copied set are redirected to the copies, references outside stay as they are. The
// copies are awakened together and the copy of the requested object is returned, named with
// "(Clone)" appended.
//
// The game objects and the shape of the transform tree are built here; every other object's
// data (a transform's local values and a RectTransform's layout included) goes through its
// serialized form: the source's transfer slots write it, the copy's read it back, and the
// copy's references are remapped through the clone's table. Main thread only.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"
#include "objects/transform/TransformMath.h"

struct CloneRemapPair
{
    int32_t source;
    int32_t copy;
};
// Sorted by source instance ID once collected.
typedef dynamic_array<CloneRemapPair> CloneRemapTable;

// The copy's ID for a source ID of the table; other IDs unchanged.
int32_t RemapCloneInstanceID(const CloneRemapTable& table, int32_t instanceID);

Object* CloneObject(Object& source);
Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The named copy placed at the position and rotation, not yet awakened: the caller finishes
// it with AwakeAndActivateClonedObjects and the same table.
Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table);
// Produces the copies and their data; returns the copy of the source (not awakened, not named).
Object* CloneObjectImpl(Object& source, CloneRemapTable& table);
void AwakeAndActivateClonedObjects(Object*& copy, const CloneRemapTable& table);
