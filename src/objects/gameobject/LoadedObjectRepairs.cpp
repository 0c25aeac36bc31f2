#include "objects/gameobject/LoadedObjectRepairs.h"

#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"

void RepairLoadedObjects(Object* const* objects, size_t count)
{
    const uint32_t previous = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableSendMessage);
    // Components first: a component that its game object does not list is appended before
    // the game object counts its Transforms.
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr && objects[i]->Is<Tolva::Component>())
            objects[i]->CheckConsistency();
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr && !objects[i]->Is<Tolva::Component>())
            objects[i]->CheckConsistency();
    SetExecutionRestrictions(previous);
}
