/*
 * Carries script calls to the animator natives. The bound methods each hold their own static
 * InternalCall, named by the managed signature, and pass this first and then the arguments;
 * StringToHash is static and passes only the name. Managed objects cross as plain System::Object
 * pointers. IsName needs no animator: it compares the hashes in a filled AnimatorStateInfo with
 * the one StringToHash returns.
 */
#include "api/animation/Animator.h"

#include <limits>

#include "api/bindings/InternalCall.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
using cilnat::Ref;

bool AnimatorStateInfo::IsName(Ref<System::String> name) const
{
    // One hash serves all three comparisons. A null name hashes to 0, so a record from Make(5, 7,
    // 0) answers true to null through m_FullPath.
    int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

AnimationState::AnimationState() : m_Ptr(nullptr) {}

// Both strings start as empty objects rather than null. The object reference and the state sender
// are not listed, so they take Ref's own default.
AnimationEvent::AnimationEvent()
    : m_Time(0.0f), m_FunctionName(System::String::New("")), m_StringParameter(System::String::New("")),
      m_FloatParameter(0.0f), m_IntParameter(0), m_MessageOptions(0), m_Source(0), m_AnimatorStateInfo{},
      m_AnimatorClipInfo{}
{
}

RuntimeAnimatorController::RuntimeAnimatorController() { cilnat::EnsureStatics<Object>(); }

float Animator::GetFloatString(Ref<System::String> name)
{
    // constinit makes the compiler refuse an initialiser that needs run-time work, so no
    // initialisation guard runs on each call. The text lists only the managed parameters, while
    // the function type adds the receiver in front; the two must be changed together.
    static constinit api::InternalCall<float(System::Object*, System::Object*)> get(
        "TolvaEngine.Animator::GetFloatString(System.String)");
    return get(this, name.Object());
}

void Animator::SetFloatString(Ref<System::String> name, float value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, float)> set(
        "TolvaEngine.Animator::SetFloatString(System.String,System.Single)");
    set(this, name.Object(), value);
}

void Animator::SetBoolString(Ref<System::String> name, bool value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, bool)> set(
        "TolvaEngine.Animator::SetBoolString(System.String,System.Boolean)");
    set(this, name.Object(), value);
}

void Animator::SetIntegerString(Ref<System::String> name, int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, int32_t)> set(
        "TolvaEngine.Animator::SetIntegerString(System.String,System.Int32)");
    set(this, name.Object(), value);
}

void Animator::SetTriggerString(Ref<System::String> name)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Animator::SetTriggerString(System.String)");
    set(this, name.Object());
}

void Animator::ResetTriggerString(Ref<System::String> name)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> reset(
        "TolvaEngine.Animator::ResetTriggerString(System.String)");
    reset(this, name.Object());
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, AnimatorStateInfo*)> get(
        "TolvaEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)");
    // The binding returns void and writes the record through its last parameter, which the
    // signature text does not mention; the helper supplies that local and hands back its value.
    return api::ResultThroughLocal<AnimatorStateInfo>(get, this, layerIndex);
}

void Animator::set_speed(float value)
{
    static constinit api::InternalCall<void(System::Object*, float)> set("TolvaEngine.Animator::set_speed(System.Single)");
    set(this, value);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, float)> play(
        "TolvaEngine.Animator::Play(System.Int32,System.Int32,System.Single)");
    play(this, stateNameHash, layer, normalizedTime);
}

void Animator::Play(int32_t stateNameHash)
{
    // Negative infinity cannot be confused with any finite time a caller passes, 0 included.
    Play(stateNameHash, -1, -std::numeric_limits<float>::infinity());
}

void Animator::StopPlayback()
{
    static constinit api::InternalCall<void(System::Object*)> stop("TolvaEngine.Animator::StopPlayback()");
    stop(this);
}

Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get(
        "TolvaEngine.Animator::get_runtimeAnimatorController()");
    // The binding's result is an untyped object pointer, so it is given its controller type here.
    return Ref<RuntimeAnimatorController>::FromObject(get(this));
}

bool Animator::get_hasBoundPlayables()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Animator::get_hasBoundPlayables()");
    return get(this);
}

int32_t Animator::StringToHash(Ref<System::String> name)
{
    static constinit api::InternalCall<int32_t(System::Object*)> hash("TolvaEngine.Animator::StringToHash(System.String)");
    return hash(name.Object());
}
} // namespace TolvaEngine
