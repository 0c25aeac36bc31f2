#pragma once
// TolvaEngine.AnimationCurve: a script-owned float curve. The managed object owns one native
// curve (m_Ptr), made by its constructor through Init and freed by its finalizer through
// Cleanup; every other member is a binding. Without a native curve the bindings raise
// NullReferenceException.
#include "api/bindings/Marshalling.h"
#include "api/curves/Keyframe.h"
#include "cilnat/System/Array.h"

namespace TolvaEngine
{
// Behaviour before the first and after the last key. The engine reads back 0, 2, 4 or 8.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

class AnimationCurve : public System::Object
{
    CIL_CLASS(AnimationCurve, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);

public:
    AnimationCurve() { Init(nullptr); }
    CIL_CONSTRUCTOR(public, AnimationCurve, (cilnat::Ref<cilnat::Array<Keyframe>> keys)) { Init(keys); }

    // Cleanup, then the base finalizer, which runs also when Cleanup raises (the exception
    // then goes on).
    void Finalize() override;

    CIL_METHOD(public, float, Evaluate, (float time));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Keyframe>>, get_keys, ()) { return GetKeys(); }
    // The index the key went in at, or -1 when a key with its time exists.
    CIL_METHOD(public, int32_t, AddKey, (Keyframe key)) { return AddKey_Internal(key); }
    CIL_METHOD(public, int32_t, get_length, ());
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Keyframe>>, GetKeys, ());
    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd); equal times give an
    // infinite or NaN slope, unchecked.
    CIL_STATIC_METHOD(public, cilnat::Ref<AnimationCurve>, CreateLinear,
                      (float timeStart, float valueStart, float timeEnd, float valueEnd));
    CIL_METHOD(public, WrapMode, get_preWrapMode, ());
    CIL_METHOD(public, void, set_preWrapMode, (WrapMode value));
    CIL_METHOD(public, WrapMode, get_postWrapMode, ());
    CIL_METHOD(public, void, set_postWrapMode, (WrapMode value));

    CIL_PROPERTY(keys, get_keys, );
    CIL_PROPERTY(length, get_length, );
    CIL_PROPERTY(preWrapMode, get_preWrapMode, set_preWrapMode);
    CIL_PROPERTY(postWrapMode, get_postWrapMode, set_postWrapMode);

    CIL_METHOD(private, int32_t, AddKey_Internal, (Keyframe key));
    CIL_METHOD(private, void, Init, (cilnat::Ref<cilnat::Array<Keyframe>> keys));
    CIL_METHOD(private, void, Cleanup, ());

public:
    // The native record the class crosses platform invoke in: only the address.
    struct Record
    {
        void* m_Ptr;
    };
    using Marshal = api::FieldMarshalling<&AnimationCurve::m_Ptr, &Record::m_Ptr>;
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::AnimationCurve, m_Ptr, 16)
