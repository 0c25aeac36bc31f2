#pragma once
// Visiting every live object of a class, safe against calls that destroy objects.
#include <cstdint>
#include <vector>

#include "objects/base/Object.h"

// Every live object of the type; each is looked up again by instance ID before its call, so a
// call may destroy others.
template<class T, class Call>
void ForEachLive(Call call)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<T>(), objects, true);
    std::vector<int32_t> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
        if (Object* object = PPtrToObject(id); object != nullptr && object->Is<T>())
            call(*static_cast<T*>(object));
}
