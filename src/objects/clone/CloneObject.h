#pragma once
// Cloning: a copy of an object. Cloning a GameObject, or any component of one, copies the
// game object's whole transform subtree (every game object below it with its components);
// any other object is copied alone. Copies get new runtime instance IDs; references inside
// the copied set are redirected to the copies, references outside stay as they are. The
// copies are awakened together and the copy of the requested object is returned, named with
// "(Clone)" appended.
//
// GameObjects and Transforms are copied field by field here. Every other object's data goes
// through its serialized form, which the files library owns: it installs CloneDataServices
// at start-up (without them a copy keeps its class defaults). Main thread only.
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

class CloneDataServices
{
public:
    virtual ~CloneDataServices() = default;
    // Copies the source's serialized state into the copy (same class).
    virtual void CopyObjectData(Object& source, Object& copy) = 0;
    // Rewrites every object reference of the copy through RemapCloneInstanceID.
    virtual void RemapReferences(Object& copy, const CloneRemapTable& table) = 0;
};
void SetCloneDataServices(CloneDataServices* services);
CloneDataServices* GetCloneDataServices();

Object* CloneObject(Object& source);
Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// Produces the copies and their data; returns the copy of the source (not awakened, not named).
Object* CloneObjectImpl(Object& source, CloneRemapTable& table);
void AwakeAndActivateClonedObjects(Object*& copy, const CloneRemapTable& table);
