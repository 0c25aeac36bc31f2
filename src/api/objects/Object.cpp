/*
 * Implements equality, instance IDs, cloning, destruction and lookup for engine object handles,
 * mostly by passing bare references to engine bindings named by their managed signature. A null
 * reference and a destroyed handle are kept apart: comparison reads cachedPtr, while the clone
 * checks look at the reference alone. A clone request goes through the null check, then the class
 * check when a position is given, and only then to the binding. The instance ID offset is shared
 * by all handles and is filled by the first query on a live one.
 */
#include "api/objects/Object.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
namespace
{
using cilnat::Ref;

// The managed null-source message of the clone members.
const char* const kCloneNullSource = "The Object you want to instantiate is null.";

// The one engine class the positioned clone refuses: script assets have no place in a scene.
bool IsScriptAsset(const cilnat::ClassInfo* klass)
{
    // Walks up the parent chain, so a subclass at any depth is found by its ancestor's full name;
    // a null class gives false.
    for (; klass != nullptr; klass = klass->parent)
        if (klass->fullName == "TolvaEngine.ScriptableObject")
            return true;
    return false;
}
} // namespace

Object::Object() {}

// Zero could be a real offset, so the unset mark has to be a value that GetInstanceID cannot
// mistake for one.
void Object::ClassConstructor() { instanceIDOffset = -1; }

bool Object::CompareBaseObjects(Ref<Object> lhs, Ref<Object> rhs)
{
    // Object() gives the bare reference. Ref's own null comparison also counts a destroyed handle
    // as null, which would hide the difference the branches below depend on.
    const bool lhsNull = lhs.Object() == nullptr;
    const bool rhsNull = rhs.Object() == nullptr;
    if (lhsNull && rhsNull)
        return true;
    if (rhsNull)
        return !IsNativeObjectAlive(lhs);
    if (lhsNull)
        return !IsNativeObjectAlive(rhs);
    // Two distinct destroyed handles are unequal here although each equals null, so this equality
    // is not transitive.
    return lhs.Object() == rhs.Object();
}

bool Object::Equals(Ref<System::Object> other)
{
    Ref<Object> o = cilnat::As<Object>(other);
    // As gives null for an object of another class. Without this exit a destroyed handle would go
    // on to be compared with null and so equal, say, a string.
    if (other.Object() != nullptr && o.Object() == nullptr)
        return false;
    return CompareBaseObjects(Ref<Object>(this), o);
}

bool Object::IsNativeObjectAlive(Ref<Object> o) { return o->cachedPtr != nullptr; }

int32_t Object::GetInstanceID()
{
    // There is no engine object to read from, so this has to come before the address is formed.
    if (cachedPtr == nullptr)
        return 0;
    int32_t& slot = instanceIDOffset.Get();
    // Relaxed order is enough because the integer is the only thing shared; no other data is
    // published with it.
    int32_t offset = __atomic_load_n(&slot, __ATOMIC_RELAXED);
    if (offset == -1)
    {
        offset = GetOffsetOfInstanceIDInCPlusPlusObject();
        __atomic_store_n(&slot, offset, __ATOMIC_RELAXED);
    }
    int32_t id;
    // Copying the bytes avoids any alignment or aliasing assumption about the engine object; with
    // an offset of 8 this reads bytes 8 to 11.
    __builtin_memcpy(&id, static_cast<const char*>(cachedPtr) + offset, sizeof(id));
    return id;
}

int32_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    static constinit api::InternalCall<int32_t()> offset("TolvaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
    return offset();
}

Ref<System::String> Object::ToString()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> toString("TolvaEngine.Object::ToString()");
    return Ref<System::String>::FromObject(toString(this));
}

Ref<System::String> Object::get_name()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> getName("TolvaEngine.Object::get_name()");
    return Ref<System::String>::FromObject(getName(this));
}

void Object::set_name(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> setName("TolvaEngine.Object::set_name(System.String)");
    setName(this, value.Object());
}

void Object::set_hideFlags(HideFlags value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> setHideFlags(
        "TolvaEngine.Object::set_hideFlags(TolvaEngine.HideFlags)");
    setHideFlags(this, int32_t(value));
}

void Object::CheckNullArgument(Ref<System::Object> arg, Ref<System::String> message)
{
    // The UTF-8 temporary lives until the end of the full expression, so its pointer is still
    // valid while NewException reads it. A null message makes an exception with a null text.
    if (arg.Object() == nullptr)
        cilnat::Raise(cilnat::NewException(cilnat::ClassSlot<System::ArgumentException>(),
                                           message.Get() != nullptr ? message->ToUtf8().c_str() : nullptr));
}

Ref<Object> Object::Instantiate(Ref<Object> original)
{
    CheckNullArgument(original, System::String::New(kCloneNullSource));
    return Internal_CloneSingle(original);
}

Ref<Object> Object::Instantiate(Ref<Object> original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, System::String::New(kCloneNullSource));
    // Reads the class through the reference, so it must follow the null check. A destroyed handle
    // still has its class and gets past both checks to the binding.
    if (IsScriptAsset(original->GetClass()))
        cilnat::RaiseNew<System::ArgumentException>("Cannot instantiate a script asset with a position and rotation");
    return Internal_InstantiateSingle(original, position, rotation);
}

Ref<Object> Object::Internal_CloneSingle(Ref<Object> data)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> clone(
        "TolvaEngine.Object::Internal_CloneSingle(TolvaEngine.Object)");
    return Ref<Object>::FromObject(clone(data.Object()));
}

Ref<Object> Object::Internal_InstantiateSingle(Ref<Object> data, Vector3 pos, Quaternion rot)
{
    static constinit api::InternalCall<System::Object*(System::Object*, Vector3*, Quaternion*)> instantiate(
        "TolvaEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(TolvaEngine.Object,TolvaEngine.Vector3&,"
        "TolvaEngine.Quaternion&)");
    // The addresses are those of this call's own copies, valid only until the binding returns.
    return Ref<Object>::FromObject(instantiate(data.Object(), &pos, &rot));
}

void Object::Destroy(Ref<Object> obj, float t)
{
    static constinit api::InternalCall<void(System::Object*, float)> destroy("TolvaEngine.Object::Destroy(TolvaEngine.Object,System.Single)");
    destroy(obj.Object(), t);
}

void Object::DestroyImmediate(Ref<Object> obj, bool allowDestroyingAssets)
{
    static constinit api::InternalCall<void(System::Object*, bool)> destroyImmediate(
        "TolvaEngine.Object::DestroyImmediate(TolvaEngine.Object,System.Boolean)");
    destroyImmediate(obj.Object(), allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    static constinit api::InternalCall<void(System::Object*)> dontDestroy(
        "TolvaEngine.Object::DontDestroyOnLoad(TolvaEngine.Object)");
    dontDestroy(target.Object());
}

Ref<System::Array> Object::FindObjectsOfType(Ref<System::Type> type)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> find("TolvaEngine.Object::FindObjectsOfType(System.Type)");
    return Ref<System::Array>::FromObject(find(type.Object()));
}

Ref<Object> Object::FindObjectOfType(Ref<System::Type> type)
{
    Ref<System::Array> objects = FindObjectsOfType(type);
    // Takes whichever object the engine listed first; an empty array gives null.
    if (objects->Length() > 0)
        return Ref<Object>::FromObject(objects->At<System::Object*>(0));
    return nullptr;
}

System::Object* Object::CastToClass(System::Object* object, cilnat::ClassInfo* target)
{
    // Null has no class to test and is let through; otherwise the same pointer comes back
    // unchanged.
    if (object != nullptr && !cilnat::ClassIsAssignableFrom(target, object->GetClass()))
        cilnat::RaiseInvalidCast(object->GetClass(), target);
    return object;
}
} // namespace TolvaEngine
