#pragma once
// One frame of one layer's state machine: advances the current state (and the next one
// while a transition runs), consumes a pending goto request, searches the transitions that
// may fire, drives the weights of the layer's state machine mixers and state mixers, tells
// every clip playable the state it plays for, and reports state events to the caller.
// Also the per-state-machine memory, output and workspace records. Nothing here allocates
// while evaluating.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/BlendTreeWeights.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/GotoStateInfo.h"
#include "animation/runtime/TransitionSearch.h"

class AnimationStateMachineMixerPlayable;

namespace kinetor
{
namespace animation
{
// State event codes: sets of behaviour message bits (enter, exit, update, each with move and
// IK), or nothing recorded yet this frame.
inline constexpr int32_t kStateEventNone = 128;
inline constexpr int32_t kStateEventExited = 26;
inline constexpr int32_t kStateEventUpdated = 28;

// The layer's state machine mixers, one per motion set (an entry of the controller
// playable's state machine table).
struct StateMachineMixers
{
    AnimationStateMachineMixerPlayable** m_Mixers = nullptr;
    uint32_t m_Count = 0;
};

// Built by the caller for each state machine, each frame.
struct StateMachineInput
{
    float m_DeltaTime = 0;
    const ClipBindingRecord* m_ClipSet = nullptr;
    float m_Speed = 1.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr;
    GotoStateInfo* m_GotoState = nullptr;
    int32_t m_FirstEval = 0;
    // Liveness and state machine messages.
    StateMachineTransitionHooks* m_Sender = nullptr;
    int32_t m_LayerIndex = 0;
    // The clip set's lengths by clip ID, which the blend trees weight their durations with.
    BlendTreeClipLengths m_ClipLengths;
};

struct StateMachineOutput
{
    int32_t m_CurrentStateEvent = kStateEventNone;
    int32_t m_NextStateEvent = kStateEventNone;
    int32_t m_InterruptedStateEvent = kStateEventNone;
    const StateMachineMixers* m_Mixers = nullptr;
    bool m_IKOnFeet = false;
    bool m_HoldsPose = false;
    bool m_Interrupted = false;
    bool m_TransitionCompleted = false;
};

// Per motion set: where the blend tree reads its parameters, its leaf list and its scratch.
struct BlendTreeWorkspaces
{
    BlendTreeParameterSource** m_ParameterSources = nullptr;
    BlendTreeLeafList** m_LeafLists = nullptr;
    BlendTreeScratch** m_Scratches = nullptr;
    uint32_t m_Count = 0;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaces* m_BlendTreeWorkspaces = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    // The caller's pointer to its trigger-reset flags (one per bool value).
    bool* const* m_TriggerResetFlags = nullptr;
    int32_t m_MaxNodeCount = 0;
};

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// The current state only, right after the layer's playables were built (delta 0, speed 1).
void EvaluateStateMachineInitial(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
BlendTreeWorkspaces* CreateBlendTreeWorkspaces(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t scratchCapacity,
                                               memory::Allocator& allocator);
void DestroyBlendTreeWorkspaces(BlendTreeWorkspaces* workspaces, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The largest node count of any blend tree of any state and motion set (0 when none).
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant);
// The first state, in order, whose full path, path or name hash is the hash; -1 for none.
int32_t FindStateByHash(const StateMachineConstant& constant, uint32_t hash);
// The state's blend tree for the motion set; null when it has none there.
inline const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (state.m_BlendTreeConstantIndexArray.IsNull() || motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray.Get()[motionSet];
    if (index < 0 || state.m_BlendTreeConstantArray.IsNull() || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray.Get()[index].Get();
}
// State i of the state machine; null when out of range.
inline const StateConstant* GetState(const StateMachineConstant& constant, uint32_t index)
{
    if (constant.m_StateConstantArray.IsNull() || index >= constant.m_StateConstantCount)
        return nullptr;
    return constant.m_StateConstantArray.Get()[index].Get();
}
} // namespace animation
} // namespace kinetor
