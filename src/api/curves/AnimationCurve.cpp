/*
 * Connects the managed curve to its native counterpart through engine bindings. Construction runs
 * Init and finalisation runs Cleanup, and the calls in between find the native curve through the
 * object passed as self. Only CreateLinear computes anything here: it builds two keys and hands
 * them to the ordinary constructor.
 */
#include "api/curves/AnimationCurve.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"
#include "core/curves/AnimationCurve.h"

namespace TolvaEngine
{
// Key arrays and single keys cross without conversion, so both structs must keep the same layout.
// This catches a difference in size but not two fields swapped, so change the structs together.
static_assert(sizeof(Keyframe) == sizeof(::Keyframe), "Keyframe crosses as the engine's keyframe");

namespace
{
using KeyArray = cilnat::Array<Keyframe>;
}

void AnimationCurve::Finalize()
{
    api::FinalizeNativeOwner(*this, &AnimationCurve::Cleanup);
}

// The default constructor passes null here, so the binding must be given a null array pointer, not
// an empty array.
void AnimationCurve::Init(cilnat::Ref<KeyArray> keys)
{
    static constinit api::InternalCall<void(System::Object*, KeyArray*)> init("TolvaEngine.AnimationCurve::Init(TolvaEngine.Keyframe[])");
    init(this, keys.Get());
}

void AnimationCurve::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.AnimationCurve::Cleanup()");
    cleanup(this);
}

float AnimationCurve::Evaluate(float time)
{
    static constinit api::InternalCall<float(System::Object*, float)> evaluate("TolvaEngine.AnimationCurve::Evaluate(System.Single)");
    return evaluate(this, time);
}

// This binding takes the key by address, as the & in its signature shows. The pointer refers to
// the by-value parameter and is valid only during the call.
int32_t AnimationCurve::AddKey_Internal(Keyframe key)
{
    static constinit api::InternalCall<int32_t(System::Object*, Keyframe*)> addKey(
        "TolvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal(TolvaEngine.AnimationCurve,TolvaEngine.Keyframe&)");
    return addKey(this, &key);
}

int32_t AnimationCurve::get_length()
{
    static constinit api::InternalCall<int32_t(System::Object*)> length("TolvaEngine.AnimationCurve::get_length()");
    return length(this);
}

cilnat::Ref<KeyArray> AnimationCurve::GetKeys()
{
    static constinit api::InternalCall<KeyArray*(System::Object*)> getKeys("TolvaEngine.AnimationCurve::GetKeys()");
    return cilnat::Ref<KeyArray>(getKeys(this));
}

// From (0, 1) to (2, 5) the slope is (5 - 1) / (2 - 0) = 2. It becomes the first key's out slope
// and the last key's in slope, the two that shape the segment between them; the outward-facing
// slopes stay 0.
cilnat::Ref<AnimationCurve> AnimationCurve::CreateLinear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    cilnat::Ref<KeyArray> keys = KeyArray::New(2);
    (*keys)[0] = Keyframe(timeStart, valueStart, 0.0f, slope);
    (*keys)[1] = Keyframe(timeEnd, valueEnd, slope, 0.0f);
    return cilnat::NewObject<AnimationCurve>(keys);
}

WrapMode AnimationCurve::get_preWrapMode()
{
    static constinit api::InternalCall<WrapMode(System::Object*)> get("TolvaEngine.AnimationCurve::get_preWrapMode()");
    return get(this);
}

// Once and Clamp share the value 1, which is not among the values the engine reads back, so the
// getter need not return what was set.
void AnimationCurve::set_preWrapMode(WrapMode value)
{
    static constinit api::InternalCall<void(System::Object*, WrapMode)> set(
        "TolvaEngine.AnimationCurve::set_preWrapMode(TolvaEngine.WrapMode)");
    set(this, value);
}

WrapMode AnimationCurve::get_postWrapMode()
{
    static constinit api::InternalCall<WrapMode(System::Object*)> get("TolvaEngine.AnimationCurve::get_postWrapMode()");
    return get(this);
}

void AnimationCurve::set_postWrapMode(WrapMode value)
{
    static constinit api::InternalCall<void(System::Object*, WrapMode)> set(
        "TolvaEngine.AnimationCurve::set_postWrapMode(TolvaEngine.WrapMode)");
    set(this, value);
}
} // namespace TolvaEngine
