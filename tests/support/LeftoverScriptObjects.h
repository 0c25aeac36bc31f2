#pragma once
// Script objects the engine makes on its own while a test runs and keeps for the rest of the
// process: the script records made the first time a class is added as a component, and script
// assets (behaviours without a game object). A test program destroys them before it tears the
// object model down, so leak checks see only real leaks.
#include <vector>

#include "objects/base/Object.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/scripts/MonoScript.h"

inline void DestroyLeftoverScriptObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), objects, false);
    for (Object* object : objects)
        if (static_cast<MonoBehaviour*>(object)->GetGameObjectPtr() == nullptr)
            DestroySingleObject(object);
    objects.clear();
    Object::FindObjectsOfType(TypeOf<MonoScript>(), objects, false);
    for (Object* object : objects)
        DestroySingleObject(object);
}
