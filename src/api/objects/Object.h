#pragma once
// TolvaEngine.Object: the managed handle of an engine object. The engine object lives on the
// native side; the handle holds its address in cachedPtr, which the scripting bridge sets when
// it binds the handle and clears when the engine object is destroyed. A handle without an
// engine object compares equal to null, in managed comparisons and in Ref<T> comparisons alike.
#include <cstdint>

#include "api/bindings/Marshalling.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

class Object : public System::Object
{
    CIL_CLASS(Object, System::Object)
public:
    Object();
    CIL_FIELD(internal, void*, cachedPtr);

public:
    // Byte offset of the instance ID inside an engine object: -1 until the first instance-ID
    // query asks the engine. Written with an atomic store: racing first queries store the
    // same value.
    CIL_STATIC_FIELD(private, int32_t, instanceIDOffset);
    CIL_CLASS_CONSTRUCTOR();

public:
    // What Ref<Object> comparisons with null and the conversion to bool use: one field read.
    static bool CilIsNull(const Object* p) { return p == nullptr || p->cachedPtr == nullptr; }

    // Both null references: equal; one null reference: equal when the other handle is not
    // alive; else equal only when both are the same handle, alive or not.
    CIL_STATIC_METHOD(private, bool, CompareBaseObjects, (cilnat::Ref<Object> lhs, cilnat::Ref<Object> rhs));
    CIL_STATIC_METHOD(public, bool, op_Equality, (cilnat::Ref<Object> x, cilnat::Ref<Object> y))
    {
        return CompareBaseObjects(x, y);
    }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (cilnat::Ref<Object> x, cilnat::Ref<Object> y))
    {
        return !CompareBaseObjects(x, y);
    }
    // True exactly for a live handle.
    CIL_STATIC_METHOD(public, bool, op_Implicit, (cilnat::Ref<Object> exists))
    {
        return !CompareBaseObjects(exists, nullptr);
    }
    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other));
    // The identity hash of the managed object: unchanged when the engine object goes.
    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ()) { return System::Object::GetHashCode(); }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    // Null raises NullReferenceException.
    CIL_STATIC_METHOD(private, bool, IsNativeObjectAlive, (cilnat::Ref<Object> o));
    CIL_METHOD(private, void*, GetCachedPtr, ()) { return cachedPtr; }

public:
    // Platform invoke of a handle: its only field, the native pointer, crosses alone.
    struct Record
    {
        void* cachedPtr;
    };
    using Marshal = api::FieldMarshalling<&Object::cachedPtr, &Record::cachedPtr>;
    // 0 for a handle without an engine object; else read in place from the engine object.
    CIL_METHOD(public, int32_t, GetInstanceID, ());
    CIL_STATIC_METHOD(private, int32_t, GetOffsetOfInstanceIDInCPlusPlusObject, ());

    CIL_METHOD(public, cilnat::Ref<System::String>, get_name, ());
    CIL_METHOD(public, void, set_name, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, void, set_hideFlags, (HideFlags value));
    CIL_PROPERTY(name, get_name, set_name);
    CIL_PROPERTY(hideFlags, , set_hideFlags);

    // ArgumentException with the message when arg is a null reference (a destroyed handle
    // passes).
    CIL_STATIC_METHOD(private, void, CheckNullArgument, (cilnat::Ref<System::Object> arg, cilnat::Ref<System::String> message));
    CIL_STATIC_METHOD(public, cilnat::Ref<Object>, Instantiate, (cilnat::Ref<Object> original));
    CIL_STATIC_METHOD(public, cilnat::Ref<Object>, Instantiate,
                      (cilnat::Ref<Object> original, Vector3 position, Quaternion rotation));
    CIL_STATIC_METHOD(private, cilnat::Ref<Object>, Internal_CloneSingle, (cilnat::Ref<Object> data));
    CIL_STATIC_METHOD(private, cilnat::Ref<Object>, Internal_InstantiateSingle,
                      (cilnat::Ref<Object> data, Vector3 pos, Quaternion rot));

    CIL_STATIC_METHOD(public, void, Destroy, (cilnat::Ref<Object> obj, float t));
    CIL_STATIC_METHOD(public, void, Destroy, (cilnat::Ref<Object> obj)) { Destroy(obj, 0.0f); }
    CIL_STATIC_METHOD(public, void, DestroyImmediate, (cilnat::Ref<Object> obj, bool allowDestroyingAssets));
    CIL_STATIC_METHOD(public, void, DestroyImmediate, (cilnat::Ref<Object> obj)) { DestroyImmediate(obj, false); }
    CIL_STATIC_METHOD(public, void, DontDestroyOnLoad, (cilnat::Ref<Object> target));

    // An array of the given type (null only when the engine gives none).
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Array>, FindObjectsOfType, (cilnat::Ref<System::Type> type));
    CIL_STATIC_METHOD(public, cilnat::Ref<Object>, FindObjectOfType, (cilnat::Ref<System::Type> type));

    // The generic members: one shared body each, the result cast to T.
    template<class T>
    static cilnat::Ref<T> Instantiate(cilnat::Ref<T> original)
    {
        return CastTo<T>(Instantiate(cilnat::Ref<Object>(original)).Object());
    }
    template<class T>
    static cilnat::Ref<T> Instantiate(cilnat::Ref<T> original, Vector3 position, Quaternion rotation)
    {
        return CastTo<T>(Instantiate(cilnat::Ref<Object>(original), position, rotation).Object());
    }
    template<class T>
    static cilnat::Ref<T> FindObjectOfType()
    {
        return CastTo<T>(FindObjectOfType(System::TypeOps::Of<T>()).Object());
    }

    // The cast of the generic members: null passes; another object that is not a T raises
    // InvalidCastException "Unable to cast object of type '...' to type '...'.".
    template<class T>
    static cilnat::Ref<T> CastTo(System::Object* object)
    {
        return cilnat::Ref<T>::FromObject(CastToClass(object, cilnat::ManagedClassOf<T>()));
    }
    static System::Object* CastToClass(System::Object* object, cilnat::ClassInfo* target);
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Object, cachedPtr, 16)
