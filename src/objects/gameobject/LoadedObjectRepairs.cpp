#include "objects/gameobject/LoadedObjectRepairs.h"

#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"

size_t RepairLoadedObjects(Object* const* objects, size_t count)
{
    const uint32_t previous = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableSendMessage);
    // Before anything walks a component list: the component repairs below attach to their
    // game objects, which walks every entry.
    size_t unresolved = 0;
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr && objects[i]->Is<GameObject>())
            unresolved += size_t(static_cast<GameObject*>(objects[i])->RemoveUnresolvedComponents());
    // Components first: a component that its game object does not list is appended before
    // the game object counts its Transforms.
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr && objects[i]->Is<Tolva::Component>())
            objects[i]->CheckConsistency();
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr && !objects[i]->Is<Tolva::Component>())
            objects[i]->CheckConsistency();
    SetExecutionRestrictions(previous);
    return unresolved;
}
