#pragma once
// The scripting world the script field tests, the fuzz target and the benchmark run in: the
// object model with the scripting classes, the test images over the class library, the
// runtime, a MonoManager woken over the test assemblies (which registers the field transfer
// tables) and the script field serialization installed.
#include <cstdint>
#include <vector>

#include "scripting/runtime/ScriptingTypes.h"

class MonoBehaviour;
class MonoScript;

// False (with the reason printed) when the world could not start. moreClasses registers
// further native classes (a fuzz target's own) after the files and scripting classes.
bool StartScriptFieldWorld(void (*moreClasses)() = nullptr);
void StopScriptFieldWorld();

// A class of the script assembly (or, with a namespace, of the core module).
ScriptingClassPtr FieldTestClass(const char* name);
ScriptingClassPtr EngineTestClass(const char* name);
// A script component (no game object) with a new instance of the class; with a script asset
// made for the class when asked, so its serialized form names the script.
MonoBehaviour* NewScriptComponent(const char* className, bool withScriptAsset = false);
// The script asset made for the class, or null.
MonoScript* ScriptAssetOf(const char* className);
// Puts something other than its default into every field of an Everything component; its
// references point at the enemy component.
void FillEverything(MonoBehaviour& behaviour, MonoBehaviour& enemy);
// The managed instance's bytes.
template<class T>
T& InstanceField(MonoBehaviour& behaviour, const char* fieldName);
char* InstanceFieldAddress(MonoBehaviour& behaviour, const char* fieldName);

template<class T>
T& InstanceField(MonoBehaviour& behaviour, const char* fieldName)
{
    return *reinterpret_cast<T*>(InstanceFieldAddress(behaviour, fieldName));
}
