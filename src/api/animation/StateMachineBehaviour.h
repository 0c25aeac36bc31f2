#pragma once
// TolvaEngine.StateMachineBehaviour: the base of script classes attached to the states and
// state machines of an animator controller. The animator calls a script's "OnStateEnter",
// "OnStateExit", "OnStateUpdate", "OnStateMove" and "OnStateIK" for states and
// "OnStateMachineEnter" and "OnStateMachineExit" for state machines, looking each up in the
// script's class and its bases down to this one; the empty bodies here are what a class that
// does not define a message has. A class marked with SharedBetweenAnimatorsAttribute has one
// instance for every animator that runs its controller.
#include "api/animation/AnimationPlayables.h"
#include "api/animation/Animator.h"
#include "api/assets/ScriptableObject.h"
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class StateMachineBehaviour : public ScriptableObject
{
    CIL_CLASS(StateMachineBehaviour, ScriptableObject)
public:
    StateMachineBehaviour() {}

    CIL_VIRTUAL_METHOD(public, void, OnStateEnter, (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateUpdate, (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateExit, (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMove, (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateIK, (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMachineEnter, (cilnat::Ref<Animator> /*animator*/, int32_t /*stateMachinePathHash*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMachineExit, (cilnat::Ref<Animator> /*animator*/, int32_t /*stateMachinePathHash*/)) {}
    // The same messages with the controller playable that sent them.
    CIL_VIRTUAL_METHOD(public, void, OnStateEnter,
                       (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateUpdate,
                       (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateExit,
                       (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMove,
                       (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateIK,
                       (cilnat::Ref<Animator> /*animator*/, AnimatorStateInfo /*stateInfo*/, int32_t /*layerIndex*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMachineEnter,
                       (cilnat::Ref<Animator> /*animator*/, int32_t /*stateMachinePathHash*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
    CIL_VIRTUAL_METHOD(public, void, OnStateMachineExit,
                       (cilnat::Ref<Animator> /*animator*/, int32_t /*stateMachinePathHash*/, Animations::AnimatorControllerPlayable /*controller*/)) {}
};

// Marks a state machine behaviour class whose one instance all animators of a controller share.
class SharedBetweenAnimatorsAttribute : public System::Attribute
{
    CIL_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute)
public:
    SharedBetweenAnimatorsAttribute() {}
};
} // namespace TolvaEngine
