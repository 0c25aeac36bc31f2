#pragma once
// What every binding of the generated style does first: find the native object or record
// behind its managed `this` and refuse a call that has none, before it changes anything.
//
// Engine objects: the managed wrapper caches the native object in its first field, which
// destroying the native object clears; a null `this` or a cleared pointer raises
// System.NullReferenceException with an empty message. Native-handle classes (curves,
// asynchronous operations, ...) keep their record there too; a missing record raises
// NullReferenceException "GetRef". The managed class of `this` is trusted to match the
// native class each routine returns, as the wrapper of that class is the only caller.
#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace binding_detail
{
[[noreturn]] void RaiseNoNativeRecord();
}

template<class T>
T& GetNativeOrThrow(ScriptingObjectPtr self)
{
    void* native = ScriptingObjectGetCachedPtr(self);
    if (native == nullptr)
        RaiseNullReferenceExceptionForSelf(self);
    return *static_cast<T*>(static_cast<Object*>(native));
}

// Inline: a binding's whole cost beyond its operation is this load and test.
inline Object& GetNativeObjectOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Object>(self); }
inline GameObject& GetNativeGameObjectOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<GameObject>(self); }
inline Tolva::Component& GetNativeComponentOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Tolva::Component>(self); }
inline Behaviour& GetNativeBehaviourOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Behaviour>(self); }
inline MonoBehaviour& GetNativeMonoBehaviourOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<MonoBehaviour>(self); }
inline Transform& GetNativeTransformOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Transform>(self); }
inline RectTransform& GetNativeRectTransformOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<RectTransform>(self); }

// The Texture2D self-check, shared by the texture's pixel calls and its image encoding.
class Texture2D;
Texture2D& ScriptingObjectGetCachedPtrOrThrow(ScriptingObjectPtr self);

// The native record of a native-handle object; raises NullReferenceException "GetRef" when
// `self` is null or holds none.
template<class Record>
Record& GetNativeRecordOrThrow(ScriptingObjectPtr self)
{
    void* record = ScriptingObjectGetCachedPtr(self);
    if (record == nullptr)
        binding_detail::RaiseNoNativeRecord();
    return *static_cast<Record*>(record);
}
// The record field itself, for the bindings that create or release the record.
inline void*& NativeRecordField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<void**>(ScriptingObjectBytes(self) + kScriptingCachedPtrOffset);
}

// An engine object argument other than `this`: its native object, null for a null or
// destroyed argument (not an error unless the binding says so).
inline Object* NativeObjectOrNull(ScriptingObjectPtr argument)
{
    return static_cast<Object*>(ScriptingObjectGetCachedPtr(argument));
}

// GetComponentFastPath's result slot: the managed caller passes the address one pointer past
// its local result, so that the slot itself is never mistaken for an object reference.
inline ScriptingObjectPtr& FastPathResultSlot(void* pastSlot)
{
    return reinterpret_cast<ScriptingObjectPtr*>(pastSlot)[-1];
}
