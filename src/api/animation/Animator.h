#pragma once
// TolvaEngine.Animator: the script face of the animator. Scripts set controller parameters by
// name, play a state by its name hash, change the playback speed and read the state a layer is
// in; every one of those is the animator natives' work. AnimatorStateInfo is the record the
// engine fills for the state query, AnimationEvent the record handed to script methods that
// animation events call.
#include "api/components/Component.h"

namespace TolvaEngine
{
// What the engine reports of the state a layer is in.
struct AnimatorStateInfo
{
    CIL_VALUE_TYPE(AnimatorStateInfo)
    CIL_FIELD(private, int32_t, m_Name);
    CIL_FIELD(private, int32_t, m_Path);
    CIL_FIELD(private, int32_t, m_FullPath);
    CIL_FIELD(private, float, m_NormalizedTime);
    CIL_FIELD(private, float, m_Length);
    CIL_FIELD(private, float, m_Speed);
    CIL_FIELD(private, float, m_SpeedMultiplier);
    CIL_FIELD(private, int32_t, m_Tag);
    CIL_FIELD(private, bool, m_Loop);

public:
    // True when the name's hash is the full-path, the name or the path hash, tested in that
    // order: a bare state name matches through its name hash, a full path through its own.
    CIL_METHOD(public, bool, IsName, (cilnat::Ref<System::String> name) const);
    CIL_METHOD(public, int32_t, get_fullPathId, () const) { return m_FullPath; }
    CIL_PROPERTY(fullPathId, get_fullPathId, );

    // For the engine side and tests, which fill the record in place.
    static AnimatorStateInfo Make(int32_t name, int32_t path, int32_t fullPath)
    {
        AnimatorStateInfo info{};
        info.m_Name = name;
        info.m_Path = path;
        info.m_FullPath = fullPath;
        return info;
    }
};
static_assert(sizeof(AnimatorStateInfo) == 36, "AnimatorStateInfo is eight 4-byte values and the loop flag");

// The clip an animation event came from and its blend weight.
struct AnimatorClipInfo
{
    CIL_VALUE_TYPE(AnimatorClipInfo)
    CIL_FIELD(private, int32_t, m_ClipInstanceID);
    CIL_FIELD(private, float, m_Weight);
};
static_assert(sizeof(AnimatorClipInfo) == 8, "AnimatorClipInfo is an instance ID and a weight");

// A transition's record in the animator's class table. No part of this player fills or reads
// one, so it carries no fields.
struct AnimatorTransitionInfo
{
    CIL_VALUE_TYPE(AnimatorTransitionInfo)
};

// A legacy animation state as scripts see it. The engine makes it when an event of the state
// first needs it: m_Ptr holds the native state, and is cleared when the state goes away.
class AnimationState : public System::Object
{
    CIL_CLASS(AnimationState, System::Object)
public:
    AnimationState();
    CIL_FIELD(internal, void*, m_Ptr);
};

// The record the engine fills from its native event before calling the script method.
class AnimationEvent : public System::Object
{
    CIL_CLASS(AnimationEvent, System::Object)
public:
    AnimationEvent();
    CIL_FIELD(internal, float, m_Time);
    CIL_FIELD(internal, cilnat::Ref<System::String>, m_FunctionName);
    CIL_FIELD(internal, cilnat::Ref<System::String>, m_StringParameter);
    CIL_FIELD(internal, cilnat::Ref<Object>, m_ObjectReferenceParameter);
    CIL_FIELD(internal, float, m_FloatParameter);
    CIL_FIELD(internal, int32_t, m_IntParameter);
    CIL_FIELD(internal, int32_t, m_MessageOptions);
    // 0 from a legacy animation, 1 sent by an animator state, 2 carrying clip information.
    CIL_FIELD(internal, int32_t, m_Source);
    CIL_FIELD(internal, cilnat::Ref<AnimationState>, m_StateSender);
    CIL_FIELD(internal, AnimatorStateInfo, m_AnimatorStateInfo);
    CIL_FIELD(internal, AnimatorClipInfo, m_AnimatorClipInfo);
};

// The controller an animator runs; its class initialisation is the engine object's.
class RuntimeAnimatorController : public Object
{
    CIL_CLASS(RuntimeAnimatorController, Object)
public:
    RuntimeAnimatorController();
};

class Animator : public Behaviour
{
    CIL_CLASS(Animator, Behaviour)
public:
    Animator() {}

    // The parameters by name: each passes the name unchanged to its binding, which hashes it.
    CIL_METHOD(public, float, GetFloat, (cilnat::Ref<System::String> name)) { return GetFloatString(name); }
    CIL_METHOD(public, void, SetFloat, (cilnat::Ref<System::String> name, float value)) { SetFloatString(name, value); }
    CIL_METHOD(public, void, SetBool, (cilnat::Ref<System::String> name, bool value)) { SetBoolString(name, value); }
    CIL_METHOD(public, void, SetInteger, (cilnat::Ref<System::String> name, int32_t value)) { SetIntegerString(name, value); }
    CIL_METHOD(public, void, SetTrigger, (cilnat::Ref<System::String> name)) { SetTriggerString(name); }
    CIL_METHOD(public, void, ResetTrigger, (cilnat::Ref<System::String> name)) { ResetTriggerString(name); }

    CIL_METHOD(public, AnimatorStateInfo, GetCurrentAnimatorStateInfo, (int32_t layerIndex));
    CIL_METHOD(public, void, set_speed, (float value));
    CIL_PROPERTY(speed, , set_speed);
    CIL_METHOD(public, void, Play, (int32_t stateNameHash, int32_t layer, float normalizedTime));
    // Any layer (-1), from the state's current time (negative infinity): the natives read both.
    CIL_METHOD(public, void, Play, (int32_t stateNameHash));
    CIL_METHOD(public, void, StopPlayback, ());
    CIL_METHOD(public, cilnat::Ref<RuntimeAnimatorController>, get_runtimeAnimatorController, ());
    CIL_PROPERTY(runtimeAnimatorController, get_runtimeAnimatorController, );
    CIL_METHOD(public, bool, get_hasBoundPlayables, ());
    CIL_PROPERTY(hasBoundPlayables, get_hasBoundPlayables, );
    // The CRC-32 of the name's UTF-8 text; 0 for null.
    CIL_STATIC_METHOD(public, int32_t, StringToHash, (cilnat::Ref<System::String> name));

    CIL_METHOD(private, float, GetFloatString, (cilnat::Ref<System::String> name));
    CIL_METHOD(private, void, SetFloatString, (cilnat::Ref<System::String> name, float value));
    CIL_METHOD(private, void, SetBoolString, (cilnat::Ref<System::String> name, bool value));
    CIL_METHOD(private, void, SetIntegerString, (cilnat::Ref<System::String> name, int32_t value));
    CIL_METHOD(private, void, SetTriggerString, (cilnat::Ref<System::String> name));
    CIL_METHOD(private, void, ResetTriggerString, (cilnat::Ref<System::String> name));
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::AnimationState, m_Ptr, 16)
