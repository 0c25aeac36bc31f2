/*
 * Implements the probe's wrappers, the recording natives they and the engine API end up in, and
 * the registration of both with the runtime. A wrapper calls through an InternalCall that names
 * its binding; the native found under that name logs what it received and answers with a fixed
 * value, a simple sum or a value the test put in Natives(). The log and the results are
 * process-wide, so a test clears or sets the parts it depends on. Natives have to be registered
 * before the first call of a wrapper that needs them.
 */
#include "TestClasses.h"
#include "ApiTestSupport.h"

#include "events/EventTestClasses.h"

#include <cstdarg>
#include <cstdio>

#include "api/bindings/InternalCall.h"
#include "api/curves/AnimationCurve.h"
#include "api/curves/Gradient.h"
#include "api/math/Matrix4x4.h"
#include "api/playables/PlayableHandle.h"
#include "api/properties/PropertyName.h"
#include "cilnat/System/Exception.h"
#include "core/hash/CRC32.h"
#include "cilnat/Registration.h"
#include "cilnat/RuntimeApi.h"

namespace ApiTests
{
std::vector<std::string>& NativeLog()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
    // Nothing here empties it; lines pile up until a test clears them.
    static std::vector<std::string> log;
    return log;
}

NativeResults& Natives()
{
    static NativeResults results;
    return results;
}

// ---- Wrappers ------------------------------------------------------------------------------
int32_t Probe::Combine(int32_t a, float b)
{
    // The template signature has to match the native's by hand: the receiver comes first, then the
    // managed parameters. The name here carries the parameter list, while the registration leaves
    // it out.
    static constinit api::InternalCall<int32_t(System::Object*, int32_t, float)> combine(
        "ApiTests.Probe::Combine(System.Int32,System.Single)");
    return combine(this, a, b);
}

int32_t Probe::Count(int32_t a, int32_t b)
{
    // A static member has no receiver, so the signature starts with the first managed parameter.
    static constinit api::InternalCall<int32_t(int32_t, int32_t)> count("ApiTests.Probe::Count(System.Int32,System.Int32)");
    return count(a, b);
}

TolvaEngine::Vector3 Probe::get_offset()
{
    // The struct comes back through a trailing pointer rather than as a return value, so the
    // native is declared void.
    static constinit api::InternalCall<void(System::Object*, TolvaEngine::Vector3*)> getOffset(
        "ApiTests.Probe::INTERNAL_get_offset(TolvaEngine.Vector3&)");
    return api::ResultThroughLocal<TolvaEngine::Vector3>(getOffset, this);
}

Ref<System::Object> Probe::get_transform()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> getTransform("TolvaEngine.Component::get_transform()");
    // The native hands back a raw object pointer, which is wrapped into a Ref before it leaves the
    // wrapper.
    return Ref<System::Object>::FromObject(getTransform(this));
}

int32_t Probe::Missing(int32_t a)
{
    static constinit api::InternalCall<int32_t(int32_t)> missing("ApiTests.Probe::Missing(System.Int32)");
    return missing(a);
}

// ---- Natives -------------------------------------------------------------------------------
namespace
{
std::string Of(const TolvaEngine::Vector3* v)
{
    // %g drops trailing zeros, so a test expects "(1, 2, 3)" in the log and not "(1.0, 2.0, 3.0)".
    return Format("(%g, %g, %g)", double(v->x), double(v->y), double(v->z));
}
std::string Of(const TolvaEngine::Quaternion* q)
{
    return Format("(%g, %g, %g, %g)", double(q->x), double(q->y), double(q->z), double(q->w));
}

int32_t NativeCombine(System::Object* self, int32_t a, float b)
{
    NativeLog().push_back(Format("Combine self=%p a=%d b=%g", static_cast<void*>(self), a, double(b)));
    // The two arguments land in different digits, so a swap shows in the result: a = 4 and b = 2.5
    // give 42. The cast cuts b towards zero.
    return a * 10 + int32_t(b);
}
int32_t NativeCount(int32_t a, int32_t b)
{
    NativeLog().push_back(Format("Count a=%d b=%d", a, b));
    return a + b;
}
// Writes nothing: the wrapper's cleared local is the result.
void NativeGetOffset(System::Object* self, TolvaEngine::Vector3* out)
{
    // Logs what the out pointer held on arrival, which shows whether the wrapper cleared its
    // local.
    NativeLog().push_back(Format("get_offset self=%p received %s", static_cast<void*>(self), Of(out).c_str()));
}
System::Object* NativeGetTransform(System::Object* self)
{
    NativeLog().push_back(Format("get_transform self=%p", static_cast<void*>(self)));
    // Returning the receiver lets a test check the object's identity on the way in and on the way
    // out.
    return self;
}
void NativeAngleAxis(float angle, TolvaEngine::Vector3* axis, TolvaEngine::Quaternion* out)
{
    // No rotation is computed: a test puts the quaternion it wants into Natives() and checks the
    // logged inputs separately.
    NativeLog().push_back(Format("AngleAxis %g %s", double(angle), Of(axis).c_str()));
    *out = Natives().quaternion;
}
void NativeLerp(TolvaEngine::Quaternion* a, TolvaEngine::Quaternion* b, float t, TolvaEngine::Quaternion* out)
{
    NativeLog().push_back(Format("Lerp %s %s %g", Of(a).c_str(), Of(b).c_str(), double(t)));
    *out = Natives().quaternion;
}
void NativeInverse(TolvaEngine::Quaternion* q, TolvaEngine::Quaternion* out)
{
    // This one does compute a result. Negating x, y and z gives the inverse of a unit quaternion;
    // there is no division by the length, so other inputs give just the conjugate.
    NativeLog().push_back("Inverse " + Of(q));
    *out = TolvaEngine::Quaternion(-q->x, -q->y, -q->z, q->w);
}
void NativeToEulerRad(TolvaEngine::Quaternion* q, TolvaEngine::Vector3* out)
{
    NativeLog().push_back("ToEulerRad " + Of(q));
    *out = Natives().eulerRadians;
}
void NativeFromEulerRad(TolvaEngine::Vector3* euler, TolvaEngine::Quaternion* out)
{
    NativeLog().push_back("FromEulerRad " + Of(euler));
    *out = Natives().quaternion;
}
float NativeDeltaTime()
{
    NativeLog().push_back("deltaTime");
    return Natives().deltaTime;
}

void NativeTRS(TolvaEngine::Vector3* position, TolvaEngine::Quaternion* rotation, TolvaEngine::Vector3* scale,
               TolvaEngine::Matrix4x4* out)
{
    // Has to come before the position is overwritten below, or the log would show (-1, -1, -1).
    NativeLog().push_back("TRS " + Of(position) + " " + Of(rotation) + " " + Of(scale));
    // Scribbles on its inputs: the caller's values must be copies.
    *position = TolvaEngine::Vector3(-1, -1, -1);
    // Writes a single element; the others stay as the wrapper passed them in.
    out->e03 = 7.0f;
}
int32_t NativeRandomRangeInt(int32_t min, int32_t max)
{
    NativeLog().push_back(Format("RandomRangeInt %d %d", min, max));
    // Echoes the lower bound, which keeps the result predictable: (3, 0) gives 3.
    return min;
}
bool NativeIsValid(TolvaEngine::Playables::PlayableHandle* handle)
{
    // The address in the log tells a test whether the wrapper passed the handle itself or a copy.
    NativeLog().push_back(Format("IsValid %p", static_cast<void*>(handle)));
    return handle->m_Version == 3;
}
// The engine's ID of a name: the CRC-32 of its bytes (plain ASCII here).
void NativePropertyNameFromString(System::String* name, TolvaEngine::PropertyName* out)
{
    std::string bytes = name->ToUtf8();
    // The CRC is unsigned and the ID signed, so a checksum with its top bit set becomes a negative
    // ID.
    out->id = int32_t(ComputeCRC32(bytes.data(), bytes.size()));
}
// A curve or gradient handle: Init gives it a native address, the others need one.
void* const kNativeObject = reinterpret_cast<void*>(uintptr_t(0x1000));
void NativeCurveInit(TolvaEngine::AnimationCurve* curve, cilnat::Array<TolvaEngine::Keyframe>* keys)
{
    // -1 stands for a null array, which keeps it apart from an empty one that logs 0.
    NativeLog().push_back(Format("Curve Init %d keys", keys != nullptr ? keys->Length() : -1));
    if (keys != nullptr)
        for (int32_t i = 0; i < keys->Length(); ++i)
        {
            const TolvaEngine::Keyframe& k = (*keys)[i];
            NativeLog().push_back(Format("key %g %g %g %g", double(k.get_time()), double(k.get_value()),
                                       double(k.get_inSlope()), double(k.get_outSlope())));
        }
    // With curveInitFails set the curve is left without a native address, and Evaluate then
    // raises. Otherwise it gets a made-up address that is compared and printed but must not be
    // dereferenced.
    curve->m_Ptr = Natives().curveInitFails ? nullptr : kNativeObject;
}
float NativeCurveEvaluate(TolvaEngine::AnimationCurve* curve, float time)
{
    // Checked before the log line is written, so a call that raises leaves no trace in
    // NativeLog().
    if (curve->m_Ptr == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>("GetRef");
    NativeLog().push_back(Format("Curve Evaluate %g", double(time)));
    return time * 2.0f;
}
int32_t NativeCurveAddKey(TolvaEngine::AnimationCurve* curve, TolvaEngine::Keyframe* key)
{
    // The time is logged before it is overwritten; the address shows which curve the wrapper
    // passed on.
    NativeLog().push_back(Format("Curve AddKey %p %g", static_cast<void*>(curve), double(key->get_time())));
    key->set_time(-5.0f);   // the wrapper passes a copy
    return 1;
}
void NativeCurveCleanup(TolvaEngine::AnimationCurve* curve)
{
    NativeLog().push_back("Curve Cleanup");
    // Cleared before the possible raise, so the curve has lost its native address even when the
    // cleanup fails.
    curve->m_Ptr = nullptr;
    if (Natives().cleanupRaises)
        cilnat::RaiseNew<System::InvalidOperationException>("cleanup failed");
}
void NativeGradientInit(TolvaEngine::Gradient* gradient)
{
    NativeLog().push_back("Gradient Init");
    gradient->m_Ptr = kNativeObject;
}
void NativeGradientSetKeys(TolvaEngine::Gradient* gradient, cilnat::Array<TolvaEngine::GradientColorKey>* colorKeys,
                           cilnat::Array<TolvaEngine::GradientAlphaKey>* alphaKeys)
{
    // Logging m_Ptr shows whether Init ran first, since that is what sets it. Null arrays count as
    // -1, as in the curve's Init.
    NativeLog().push_back(Format("Gradient SetKeys %p %d %d", gradient->m_Ptr, colorKeys ? colorKeys->Length() : -1,
                               alphaKeys ? alphaKeys->Length() : -1));
}
cilnat::Array<TolvaEngine::GradientAlphaKey>* NativeGradientAlphaKeys(TolvaEngine::Gradient*)
{
    auto keys = cilnat::Array<TolvaEngine::GradientAlphaKey>::New(2);
    (*keys)[0] = TolvaEngine::GradientAlphaKey(1.0f, 0.0f);
    (*keys)[1] = TolvaEngine::GradientAlphaKey(1.0f, 1.0f);
    return keys.Get();
}

template<class F>
void Register(const char* name, F* function)
{
    // The cast drops the function's type, so nothing checks that the native's parameters match
    // those the wrapper calls it with.
    RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(function));
}
} // namespace

// Registered as the scripting bridge does: by the name before the parameter list. Vector3's
// spherical interpolation stays unregistered.
void RegisterTestNatives()
{
    // Each name must match its wrapper's up to the opening parenthesis, including prefixes such as
    // INTERNAL_CALL_ and suffixes such as _Injected; a mismatch shows up only when the wrapper is
    // called.
    Register("ApiTests.Probe::Combine", &NativeCombine);
    Register("ApiTests.Probe::Count", &NativeCount);
    Register("ApiTests.Probe::INTERNAL_get_offset", &NativeGetOffset);
    Register("TolvaEngine.Component::get_transform", &NativeGetTransform);
    Register("TolvaEngine.Quaternion::INTERNAL_CALL_AngleAxis", &NativeAngleAxis);
    Register("TolvaEngine.Quaternion::INTERNAL_CALL_Lerp", &NativeLerp);
    Register("TolvaEngine.Quaternion::INTERNAL_CALL_Inverse", &NativeInverse);
    Register("TolvaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &NativeToEulerRad);
    Register("TolvaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &NativeFromEulerRad);
    Register("TolvaEngine.Time::get_deltaTime", &NativeDeltaTime);
    Register("TolvaEngine.Matrix4x4::INTERNAL_CALL_TRS", &NativeTRS);
    Register("TolvaEngine.Random::RandomRangeInt", &NativeRandomRangeInt);
    Register("TolvaEngine.Playables.PlayableHandle::IsValid_Injected", &NativeIsValid);
    Register("TolvaEngine.PropertyNameUtils::PropertyNameFromString_Injected", &NativePropertyNameFromString);
    Register("TolvaEngine.AnimationCurve::Init", &NativeCurveInit);
    Register("TolvaEngine.AnimationCurve::Evaluate", &NativeCurveEvaluate);
    Register("TolvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", &NativeCurveAddKey);
    Register("TolvaEngine.AnimationCurve::Cleanup", &NativeCurveCleanup);
    Register("TolvaEngine.Gradient::Init", &NativeGradientInit);
    Register("TolvaEngine.Gradient::SetKeys", &NativeGradientSetKeys);
    Register("TolvaEngine.Gradient::get_alphaKeys", &NativeGradientAlphaKeys);
}

void RegisterTestImage()
{
    using namespace cilnat;
    static bool registered = false;
    // Several suites may ask for the image in one process; the classes must be added once.
    if (registered)
        return;
    // Set before the image is built, so a nested call returns at once instead of starting a second
    // image.
    registered = true;
    ImageBuilder image("ApiTests.dll");
    image.Class<Probe>("ApiTests", "Probe");
    image.Class<Mover>("ApiTests", "Mover").Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<Probe>{}>>();
    // Gives a null second argument where Mover gives one argument, so reflection meets both
    // argument lists.
    image.Class<FastMover>("ApiTests", "FastMover")
        .Attribute<Attr<TolvaEngine::RequiredComponentAttribute, TypeArgument<Mover>{}, nullptr>>();
    // The managed name differs from the C++ one: a lookup by name finds this type as
    // ApiTests.PlayableBinding, with a field named like a compiler-made backing field.
    image.ValueType<BindingSample>("ApiTests", "PlayableBinding")
        .Field("<sourceBindingType>k__BackingField", &BindingSample::sourceType, kFieldAttrPrivate);
    image.Class<TrackedSample>("ApiTests", "TrackedSample");
    // The event classes join the same image, so one call makes all the test classes known.
    RegisterEventTestClasses(image);
}
} // namespace ApiTests
