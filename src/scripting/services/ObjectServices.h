#pragma once
// Object services the script API reaches by binding: destruction now or after a delay, script
// assets made from a type or from a managed object a script made with "new", the native
// class hosting a managed engine class, and every live object of a managed type.
//
// Main thread only.
#include "scripting/runtime/ScriptingTypes.h"

// Destroys the object after the delay. With a delay of 0 or less the object is disabled at
// once first (a behaviour; or every behaviour of a game object and of its direct children).
// An object whose destruction is refused is left untouched.
void DestroyDelayed(int32_t instanceID, float delay);
// Destroys at once when destruction is allowed; the flag is not used.
void DestroyImmediateChecked(Object* object, bool allowDestroyingAssets);

// A new script asset of the type's class (null when the type has no class).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake);
// Gives a script asset made by "new" the native object it lacks (with a warning).
void CreateScriptableObjectForInstance(ScriptingObjectPtr managed);
void ResetAndAwakeScriptObject(Object& object, bool awake);

// The native type that hosts the managed class or its nearest base, or null for a class
// outside TolvaEngine.Object.
const RuntimeTypeInfo* FindNativeClassForScriptingClass(ScriptingClassPtr klass);
// Mode 1: active objects outside serialized files; mode 2: also objects hidden with hide
// flag 4; other modes: everything but those. Errors are logged and give null.
ScriptingArrayPtr FindObjectsOfTypeForScripting(ScriptingObjectPtr systemType, int32_t mode);

inline constexpr const char* kDestroyInEditMode =
    "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.";
inline constexpr const char* kFindObjectsInvalidType = "FindAllObjectsOfType: Invalid Type";
