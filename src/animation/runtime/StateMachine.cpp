/*
 * Advances an animation state machine by one frame and writes the result to the playables as mixer
 * weights, clip times and event flags. EvaluateStateMachine evaluates the current state, looks for
 * a goto request or a transition, evaluates the next state while a transition runs, and then
 * weighs the two sides in each motion set. Progress between frames lives in StateMachineMemory,
 * where state times are normalized: 1.0 is one full pass of the state. A transition ends over two
 * calls: CompleteTransition copies the next state to the current one and raises a flag, and the
 * following evaluation rearranges the mixers. The helpers share one Evaluation, whose mixer cache
 * must be forgotten whenever ports may have moved.
 */
#include "animation/runtime/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "animation/clips/AnimationClip.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"

namespace kinetor
{
namespace animation
{
namespace
{
// The duration of a state whose speed is 0. Seconds divided by it give 0, so fixed offsets and
// transition progress measured in state time vanish instead of failing.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The state mixers (current and next) of the first motion sets, looked up once per
// evaluation: they change only where the machine mixers rearrange their ports and where the
// evaluation calls out, and both forget them.
constexpr uint32_t kCachedMotionSets = 4;
struct StateMixerCache
{
    // A failed lookup is stored as null too, so the pointer alone can't tell whether a lookup was
    // made; m_Known does that.
    AnimationPlayable* m_Mixers[kCachedMotionSets][2] = {};
    // The next mixer of motion set 1, for example, is bit 3. Four motion sets use bits 0 to 7.
    uint32_t m_Known = 0; // bit 2 * motion set + (0 current, 1 next)
};

// What one evaluation hands its helpers, with the machine mixers read once (the caller sets
// them before the evaluation).
struct Evaluation
{
    // Binds references only, so the five arguments must outlive the evaluation, and writes through
    // output, memory and workspace reach the caller's objects.
    Evaluation(const StateMachineConstant& c, const StateMachineInput& i, StateMachineOutput& o, StateMachineMemory& m, StateMachineWorkspace& w)
        : constant(c)
        , input(i)
        , output(o)
        , memory(m)
        , workspace(w)
    {
        const StateMachineMixers* mixers = o.m_Mixers;
        if (mixers != nullptr && mixers->m_Mixers != nullptr)
        {
            machineMixers = mixers->m_Mixers;
            machineMixerCount = mixers->m_Count;
        }
        // The smaller of the two counts, because the loops index both the auto weights in the
        // memory and the machine mixers. If the mixer array is null the count can still be above
        // 0; MachineMixer then answers null and the loops skip.
        motionSetCount = std::min(m.m_MotionSetCount, mixers != nullptr ? mixers->m_Count : 0);
    }

    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;
    AnimationStateMachineMixerPlayable* const* machineMixers = nullptr;
    uint32_t machineMixerCount = 0;
    uint32_t motionSetCount = 0;
    // Mutable because the helpers take the evaluation as const and still fill the cache.
    mutable StateMixerCache stateMixers = {};
};

// Treats a null array as empty whatever its stored count says, so loops bounded by the result
// needn't test the pointer again.
uint32_t CountOf(uint32_t count, bool null) { return null ? 0 : count; }

uint32_t BlendTreeIndexCount(const StateConstant& state)
{
    return CountOf(state.m_BlendTreeConstantIndexCount, state.m_BlendTreeConstantIndexArray.IsNull());
}

uint32_t MotionSetCount(const Evaluation& e) { return e.motionSetCount; }

// Null past the end of the mixer array; callers test the result before use.
AnimationStateMachineMixerPlayable* MachineMixer(const Evaluation& e, uint32_t motionSet)
{
    return motionSet < e.machineMixerCount ? e.machineMixers[motionSet] : nullptr;
}

// The current (input 0) or next (input 1) state mixer of the motion set, looked up through
// the machine mixer (and kept for the first motion sets).
__attribute__((noinline)) AnimationPlayable* LookUpStateMixer(const Evaluation& e, uint32_t motionSet, bool isCurrent)
{
    AnimationStateMachineMixerPlayable* machine = MachineMixer(e, motionSet);
    AnimationPlayable* mixer = machine != nullptr ? GetAnimationInput(machine, isCurrent ? 0 : 1) : nullptr;
    // Motion sets from 4 up have no cache slot and are looked up at every call.
    if (motionSet < kCachedMotionSets)
    {
        e.stateMixers.m_Mixers[motionSet][isCurrent ? 0 : 1] = mixer;
        e.stateMixers.m_Known |= 1u << (2 * motionSet + (isCurrent ? 0 : 1));
    }
    return mixer;
}

// The fast path: answers from the cache when the known bit is set, and otherwise goes through the
// machine mixer. The pointer holds until ForgetStateMixers is called.
inline AnimationPlayable* StateMixer(const Evaluation& e, uint32_t motionSet, bool isCurrent)
{
    const uint32_t side = isCurrent ? 0 : 1;
    if (motionSet < kCachedMotionSets && ((e.stateMixers.m_Known >> (2 * motionSet + side)) & 1u) != 0)
        return e.stateMixers.m_Mixers[motionSet][side];
    return LookUpStateMixer(e, motionSet, isCurrent);
}

// Clearing the bits is enough: the old pointers stay in the array but aren't read until a new
// lookup has replaced them.
void ForgetStateMixers(const Evaluation& e) { e.stateMixers.m_Known = 0; }

// The port's weight; the port must exist (the loops below stay within the input count).
float WeightAt(const Playable& mixer, int32_t port) { return mixer.GetInput(port).weight; }

// Looks at every port, including the last one, which holds the pose. A state that merely keeps the
// previous pose therefore counts as weighted.
bool HasWeightedInput(const Playable* mixer)
{
    if (mixer == nullptr)
        return false;
    for (int32_t k = 0; k < mixer->GetInputCount(); ++k)
        if (WeightAt(*mixer, k) != 0.0f)
            return true;
    return false;
}

int32_t CountNonZeroInputs(const Playable* mixer)
{
    if (mixer == nullptr)
        return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < mixer->GetInputCount(); ++k)
        n += WeightAt(*mixer, k) != 0.0f ? 1 : 0;
    return n;
}

// The clip playable at the port (the state mixers' clip inputs), by the class's kind rather
// than a dynamic cast: this runs for every weighted input every frame.
AnimationClipPlayable* ClipAt(const Playable* mixer, int32_t port)
{
    AnimationPlayable* input = GetAnimationInput(mixer, port);
    return input != nullptr && input->GetWrapperClassKind() == kAnimationClipPlayableClass ? static_cast<AnimationClipPlayable*>(input)
                                                                                           : nullptr;
}

// Seconds between the clip's start and stop time. A missing clip gives 0, which puts its playable
// at time 0 whatever the state time is.
float ClipLength(const AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

// Motion set 0 counts fully when the caller gives no weights.
float MotionSetWeight(const StateMachineInput& input, uint32_t motionSet)
{
    return input.m_MotionSetWeights != nullptr ? input.m_MotionSetWeights[motionSet] : (motionSet == 0 ? 1.0f : 0.0f);
}

bool IsAlive(const StateMachineInput& input) { return input.m_Sender == nullptr || input.m_Sender->IsAlive(); }

// A parameter of the type by ID; false when the ID is 0 or not found.
template<typename T>
bool ReadParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, T& out)
{
    // On failure the output is left untouched, so callers load it with the state's constant first
    // and the parameter replaces it only when found.
    if (id == 0 || values == nullptr)
        return false;
    const int32_t found = FindValueIndex(constant, id);
    if (found < 0)
        return false;
    // The position found by ID isn't the position of the value: booleans and floats sit in
    // separate arrays, and m_Index counts within the array of the type.
    const uint32_t index = constant->m_ValueArray.Get()[found].m_Index;
    if constexpr (std::is_same_v<T, bool>)
    {
        if (values->m_BoolValues.IsNull() || index >= values->m_BoolCount)
            return false;
        out = values->m_BoolValues.Get()[index];
    }
    else
    {
        if (values->m_FloatValues.IsNull() || index >= values->m_FloatCount)
            return false;
        out = values->m_FloatValues.Get()[index];
    }
    return true;
}

// The time, duration and speed modifier fields of the current or the next state.
struct StateFields
{
    // References into the memory, so one piece of code serves both sides and each assignment
    // changes the state machine's memory directly.
    uint32_t& index;
    float& previousTime;
    float& duration;
    float& speedModifier;
};

StateFields FieldsOf(StateMachineMemory& memory, bool isCurrent)
{
    if (isCurrent)
        return {memory.m_CurrentStateIndex, memory.m_CurrentStatePreviousTime, memory.m_CurrentStateDuration, memory.m_CurrentStateSpeedModifier};
    return {memory.m_NextStateIndex, memory.m_NextStatePreviousTime, memory.m_NextStateDuration, memory.m_NextStateSpeedModifier};
}

// Combines the machine's speed, the speed parameter and the size of the state's own speed, and
// also stores the parameter for the state info. The sign of the state's speed is left out here
// because EvaluateStateBlend passes it to the clips: speeds 1, 0.5 and -2 give 1, so state time
// still runs forward.
float ComputeStateSpeed(const Evaluation& e, const StateConstant& state, bool isCurrent)
{
    float modifier = 1.0f;
    if (!ReadParameter(e.workspace.m_ValuesConstant, e.input.m_Values, state.m_SpeedParamID, modifier))
        modifier = 1.0f;
    FieldsOf(e.memory, isCurrent).speedModifier = modifier;
    return e.input.m_Speed * modifier * std::fabs(state.m_Speed);
}

// Weights of the state's motion sets from its blend trees; answers the base duration.
float EvaluateStateBlend(const Evaluation& e, const StateConstant& state, bool isCurrent)
{
    // The state's constant holds unless a boolean parameter replaces it; the cycle offset below
    // works the same way with a float.
    bool mirror = state.m_Mirror;
    ReadParameter(e.workspace.m_ValuesConstant, e.input.m_Values, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    ReadParameter(e.workspace.m_ValuesConstant, e.input.m_Values, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    // Limited by both the state's list and the mixers, so a state with fewer blend trees than
    // there are motion sets leaves the rest alone.
    const uint32_t sets = std::min(BlendTreeIndexCount(state), MotionSetCount(e));
    const BlendTreeWorkspaces* trees = e.workspace.m_BlendTreeWorkspaces;
    float total = 0.0f;
    for (uint32_t i = 0; i < sets; ++i)
    {
        AnimationPlayable* mixer = StateMixer(e, i, isCurrent);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        const bool hasTree = tree != nullptr && trees != nullptr && i < trees->m_Count;
        BlendTreeLeafList* leaves = hasTree ? trees->m_LeafLists[i] : nullptr;
        if (hasTree)
        {
            // The parameter source is pointed at this frame's values before the tree is evaluated,
            // since the workspace is kept between frames while the values come from the input.
            BlendTreeParameterSource& source = *trees->m_ParameterSources[i];
            source.m_Constant = e.workspace.m_ValuesConstant;
            source.m_Values = e.input.m_Values;
            EvaluateBlendTreeWeights(*tree, source, *leaves, *trees->m_Scratches[i], e.input.m_ClipLengths);
        }
        if (mixer != nullptr)
        {
            // Each clip port gets its listed leaf's weight, the others 0 (the pose port is set
            // where the state is evaluated). Leaves are listed in ascending leaf order.
            const uint32_t listed = leaves != nullptr ? leaves->m_Capacity : 0;
            uint32_t l = 0;
            // The last port belongs to the pose. With no inputs this is -1 and the loop doesn't
            // run.
            const int32_t last = mixer->GetInputCount() - 1;
            for (int32_t k = 0; k < last; ++k)
            {
                // Ports and leaves are walked together in one pass, which works because both
                // ascend. An entry without a clip ID ends the list. With leaves 0 and 2 listed,
                // port 1 finds no match and gets weight 0, and leaf 2 waits for port 2.
                while (l < listed && leaves->m_Entries[l].m_ClipID != kNoIndex && leaves->m_Entries[l].m_LeafIndex < k)
                    ++l;
                const BlendTreeLeafEntry* leaf =
                    l < listed && leaves->m_Entries[l].m_ClipID != kNoIndex && leaves->m_Entries[l].m_LeafIndex == k ? &leaves->m_Entries[l] : nullptr;
                UpdateInputWeight(*mixer, k, leaf != nullptr ? leaf->m_Weight : 0.0f);
                if (leaf == nullptr)
                    continue;
                if (AnimationClipPlayable* clip = ClipAt(mixer, k))
                {
                    // The signed state speed is used here, so a negative one reaches the clip
                    // although ComputeStateSpeed dropped the sign.
                    clip->SetClipSpeed(state.m_Speed * leaf->m_RateFactor);
                    // Two mirrorings cancel out: a mirrored leaf in a mirrored state plays as it
                    // was made.
                    clip->SetMirror(leaf->m_Mirror != mirror);
                    // Mirroring moves the clip by half a cycle. A leaf offset of 0.1 with a state
                    // offset of 0.2 gives 0.8 when mirrored and 0.3 when not.
                    clip->SetCycleOffset(leaf->m_CycleOffset + cycleOffset + (mirror ? 0.5f : 0.0f));
                    AnimatorStateInfo& info = clip->GetStateInfo();
                    info.m_Name = int32_t(state.m_NameID);
                    info.m_Path = int32_t(state.m_PathID);
                    info.m_FullPath = int32_t(state.m_FullPathID);
                    info.m_Tag = int32_t(state.m_TagID);
                    info.m_Loop = state.m_Loop ? 1 : 0;
                }
            }
        }
        if (!hasTree)
            continue;
        // A synchronized motion set's share: what the motion sets above it leave over.
        float share = 1.0f;
        // Only motion sets that have a blend tree in this state take a share away; the others
        // don't influence the duration.
        for (uint32_t j = i + 1; j < sets; ++j)
            if (GetStateBlendTree(state, j) != nullptr)
                share *= 1.0f - MotionSetWeight(e.input, j);
        // With weights 1 and 0.25 and tree durations of 2 and 4 seconds, motion set 0 adds 0.75 *
        // 2 * 1 = 1.5 and motion set 1 adds 1 * 4 * 0.25 = 1, so the state lasts 2.5 seconds.
        total += share * leaves->m_Duration * MotionSetWeight(e.input, i);
    }
    return total;
}

// Moves one state forward by a frame: blend weights first, since the duration depends on them,
// then the new state time, then the time and info of each weighted clip. The eventTarget is one of
// the output's event fields, and continueGoto is set only for the next state in the frame a goto
// request starts.
void EvaluateState(const Evaluation& e, const StateConstant& state, int32_t& eventTarget, bool isCurrent, bool continueGoto)
{
    StateFields fields = FieldsOf(e.memory, isCurrent);
    float base = EvaluateStateBlend(e, state, isCurrent);
    // A state without motion counts as one second long, which keeps the divisions below valid.
    if (base == 0.0f)
        base = 1.0f;
    // Kept without the speed, because an interrupted transition later divides it by a newly
    // computed speed to get the duration of the current side.
    if (!isCurrent)
        e.memory.m_NextStateBaseDuration = base;
    const float speed = ComputeStateSpeed(e, state, isCurrent);
    // A base of 2 seconds at speed 0.5 lasts 4 seconds. The duration stays positive for a negative
    // speed; the direction is carried by the advance below.
    fields.duration = speed == 0.0f ? kInfinity : base / std::fabs(speed);
    // This frame's step in normalized time: speed 0.5, 0.1 seconds and a base of 2 seconds give
    // 0.025.
    const float advance = speed * e.input.m_DeltaTime / base;

    GotoStateInfo* gotoState = e.input.m_GotoState;
    float time;
    // A record with state ID 0 carries just a start time. The normalized part is added to the
    // fixed seconds turned into state time: 0.25 and 0.5 seconds in a state of 2 seconds start it
    // at 0.5.
    if (e.memory.m_ActiveGotoState && gotoState != nullptr && gotoState->m_StateID == 0)
    {
        // The start record of a transition that fired: its offset and the overshoot.
        time = gotoState->m_NormalizedTime + gotoState->m_FixedTime / fields.duration;
        // Set back by one frame's step, so the interval from previous to current time has its
        // usual length and doesn't cover the jump to the start offset.
        fields.previousTime = time - advance;
        // The record is used up here, and its fixed seconds are cleared below so that they aren't
        // added a second time.
        e.memory.m_ActiveGotoState = false;
        gotoState->m_FixedTime = 0;
    }
    else if (continueGoto && gotoState != nullptr)
    {
        // EvaluateStateMachine has already put the requested normalized time into the memory, so
        // only the fixed seconds are missing. This reads the next state's field directly, which
        // suits the one call that passes continueGoto as true.
        time = e.memory.m_NextStatePreviousTime + gotoState->m_FixedTime / fields.duration;
        fields.previousTime = time - advance;
        gotoState->m_FixedTime = 0;
    }
    else
        time = fields.previousTime + advance;

    const int32_t firstEval = e.input.m_FirstEval;
    float parameterTime = 0;
    const bool timeFromParameter = ReadParameter(e.workspace.m_ValuesConstant, e.input.m_Values, state.m_TimeParamID, parameterTime);
    const uint32_t sets = std::min(BlendTreeIndexCount(state), MotionSetCount(e));
    for (uint32_t i = 0; i < sets; ++i)
    {
        AnimationPlayable* mixer = StateMixer(e, i, isCurrent);
        if (mixer == nullptr || mixer->GetInputCount() == 0)
            continue;
        const int32_t last = mixer->GetInputCount() - 1;
        // Counts positive weights only. A clip with a negative weight is still updated below but
        // doesn't stop the state from holding the pose.
        bool anyClipWeight = false;
        for (int32_t k = 0; k < last; ++k)
        {
            const float weight = WeightAt(*mixer, k);
            if (weight == 0.0f)
                continue;
            anyClipWeight |= weight > 0.0f;
            AnimationClipPlayable* clip = ClipAt(mixer, k);
            AnimationClip* asset = clip != nullptr ? clip->GetClip() : nullptr;
            if (asset == nullptr)
                continue;
            // An event already set on the clip is kept. EvaluateStateMachine resets the flags of
            // the weighted clips at its start, so usually the first mark of the frame wins.
            if (clip->GetEventFlags() == kStateEventNone && weight > 0.0f)
                clip->SetEventFlags(firstEval == 1 ? kStateEventEntered : kStateEventUpdated);
            clip->SetFootIK(state.m_IKOnFeet);
            float clipTime = time;
            if (timeFromParameter)
            {
                clipTime = parameterTime;
                if (clipTime != clip->GetTimeParameterPrevious())
                    clip->SetTimeParameter(clip->GetTimeParameterCurrent(), clipTime);
            }
            else
                clip->SetTimeParameter(-1.0f, clip->GetTimeParameterCurrent());
            const float length = ClipLength(asset);
            // State time times clip length: 1.25 in a clip of 2 seconds is 2.5 seconds. Time isn't
            // wrapped here, so looping clips receive values past their length.
            clip->SetTime(double(clipTime) * length);
            // Still the time before this frame's step, which is why the field is updated only
            // after the loop. It follows the state's clock even when the clip time comes from a
            // parameter.
            clip->SetPreviousTime(fields.previousTime * length);
            clip->SetStateMemory(&e.memory);
            clip->SetEventState(firstEval);
            clip->SetWriteDefaults(state.m_WriteDefaultValues);
            AnimatorStateInfo& info = clip->GetStateInfo();
            // The info reports the state's own time, not the parameter that may drive the clip.
            info.m_NormalizedTime = time;
            info.m_Length = fields.duration;
            info.m_Speed = state.m_Speed;
            info.m_SpeedMultiplier = fields.speedModifier;
        }
        // The pose input keeps the previous pose for a state that gives no motion here.
        const bool holdPose = GetStateBlendTree(state, i) == nullptr ? !state.m_WriteDefaultValues : !anyClipWeight && !state.m_WriteDefaultValues;
        // The clips and the pose share one mixer. The pose gets full weight when no clip has a
        // positive one and the state doesn't write defaults; otherwise it gets 0.
        UpdateInputWeight(*mixer, last, holdPose ? 1.0f : 0.0f);
        if (holdPose)
        {
            if (auto* pose = dynamic_cast<AnimationPosePlayable*>(GetAnimationInput(mixer, last)))
                pose->RequestCapture();
        }
        // Overwritten for each motion set, so the output ends up with the answer of the last one
        // that has a mixer with inputs.
        e.output.m_HoldsPose = holdPose;
        // An event that a goto request or a starting transition has already set is kept.
        if (eventTarget == kStateEventNone)
            eventTarget = firstEval == 1 ? kStateEventEntered : kStateEventUpdated;
    }
    // Must follow the loop, because the clips' previous time is read from this field.
    fields.previousTime = time;
    e.output.m_IKOnFeet |= state.m_IKOnFeet;
}

// Gives the state's leaf clips to the clip inputs of its mixers.
void ConnectStateClips(const Evaluation& e, bool isCurrent)
{
    // Walks each blend tree in node order and gives the n-th node with a clip ID to port n.
    // EvaluateStateBlend later weighs the ports by leaf index, so the two numberings must agree.
    const StateConstant* state = GetState(e.constant, isCurrent ? e.memory.m_CurrentStateIndex : e.memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    const ClipBindingRecord* clips = e.input.m_ClipSet;
    const uint32_t sets = MotionSetCount(e);
    for (uint32_t i = 0; i < sets; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(*state, i);
        AnimationPlayable* mixer = StateMixer(e, i, isCurrent);
        if (tree == nullptr || mixer == nullptr)
            continue;
        const int32_t last = mixer->GetInputCount() - 1;
        int32_t port = 0;
        const uint32_t nodes = CountOf(tree->m_NodeCount, tree->m_NodeArray.IsNull());
        for (uint32_t n = 0; n < nodes && port < last; ++n)
        {
            const BlendTreeNodeConstant* node = tree->m_NodeArray.Get()[n].Get();
            // Nodes without a clip ID take no port. With nodes none, 7 and 3, clip 7 goes to port
            // 0 and clip 3 to port 1.
            if (node == nullptr || node->m_ClipID == kNoIndex)
                continue;
            AnimationClip* clip = nullptr;
            // An ID outside the clip set leaves the clip null, but the node still takes its port,
            // so the leaves after it keep their places.
            if (clips != nullptr && clips->m_Entries != nullptr && node->m_ClipID < clips->m_ClipCount)
                clip = clips->m_Entries[node->m_ClipID].m_Clip;
            if (AnimationClipPlayable* playable = ClipAt(mixer, port))
                playable->SetClip(clip);
            ++port;
        }
        // Ports left over lose the clip of an earlier state that had more leaves.
        for (; port < last; ++port)
            if (AnimationClipPlayable* playable = ClipAt(mixer, port))
                playable->SetClip(nullptr);
    }
}

void SetClipEventFlags(const Evaluation& e, int32_t code, bool isCurrent)
{
    const uint32_t sets = MotionSetCount(e);
    for (uint32_t i = 0; i < sets; ++i)
    {
        AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i);
        // In the interrupted layout the current side shows a frozen pose rather than the current
        // state's clips, so there is nothing to mark.
        if (machine == nullptr || (isCurrent && machine->GetInterruptionIndex() == AnimationStateMachineMixerPlayable::kInterruptedLayout))
            continue;
        AnimationPlayable* mixer = StateMixer(e, i, isCurrent);
        if (mixer == nullptr)
            continue;
        // Goes by the weights in place at the time of the call. At the start of an evaluation
        // those are the last frame's, so a reset reaches the clips that played then; after
        // EvaluateState they are the new ones.
        for (int32_t k = 0; k < mixer->GetInputCount(); ++k)
            if (WeightAt(*mixer, k) > 0.0f)
                if (AnimationPlayable* input = GetAnimationInput(mixer, k))
                    input->SetEventFlags(code);
    }
}

int32_t CountWeightedInputs(const Evaluation& e, uint32_t motionSet, bool isCurrent)
{
    // The frozen pose stands in for the current state and counts as one weighted input.
    if (isCurrent && e.memory.m_InInterruptedTransition)
        return 1;
    return CountNonZeroInputs(StateMixer(e, motionSet, isCurrent));
}

// Puts the mixers back in order one evaluation after the transition completed, so in its last
// frame the old state keeps its place on the current side. Ending the transition moves ports,
// hence the cache is forgotten.
void CleanAfterTransition(const Evaluation& e)
{
    const uint32_t sets = MotionSetCount(e);
    for (uint32_t i = 0; i < sets; ++i)
        if (AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i))
            machine->EndTransition();
    ForgetStateMixers(e);
    e.memory.m_CleanAfterTransition = false;
    e.memory.m_InInterruptedTransition = false;
}

// A negative state selects the any-state transitions. A state index past the end gives a null list
// and a count of 0.
const OffsetPtr<OffsetPtr<TransitionConstant>>* TransitionList(const StateMachineConstant& constant, int32_t state, uint32_t& count)
{
    if (state < 0)
    {
        count = CountOf(constant.m_AnyStateTransitionConstantCount, constant.m_AnyStateTransitionConstantArray.IsNull());
        return &constant.m_AnyStateTransitionConstantArray;
    }
    const StateConstant* s = GetState(constant, uint32_t(state));
    if (s == nullptr)
    {
        count = 0;
        return nullptr;
    }
    count = CountOf(s->m_TransitionConstantCount, s->m_TransitionConstantArray.IsNull());
    return &s->m_TransitionConstantArray;
}

// Makes the next state the current one in the memory. The mixers keep their places until the next
// evaluation, when CleanAfterTransition moves them.
void CompleteTransition(const Evaluation& e)
{
    StateMachineMemory& m = e.memory;
    e.output.m_TransitionCompleted = true;
    // The old state is saved first, because the assignments further down overwrite its fields.
    m.m_ExitStatePreviousTime = m.m_CurrentStatePreviousTime;
    m.m_ExitStateIndex = m.m_CurrentStateIndex;
    m.m_ExitStateDuration = m.m_CurrentStateDuration;
    m.m_ExitStateSpeedModifier = m.m_CurrentStateSpeedModifier;
    e.output.m_CurrentStateEvent = kStateEventExited;
    // While the mixers are unmoved, the current side still holds the clips of the state being
    // left, so the exit event reaches the right ones.
    SetClipEventFlags(e, kStateEventExited, true);
    m.m_InTransition = false;
    m.m_InDynamicTransition = false;
    m.m_TransitionTime = 0;
    m.m_TransitionIndex = -1;
    m.m_TransitionSourceStateIndex = -1;
    m.m_TransitionOffset = 0;
    m.m_CurrentStateIndex = m.m_NextStateIndex;
    m.m_CurrentStatePreviousTime = m.m_NextStatePreviousTime;
    m.m_CurrentStateDuration = m.m_NextStateDuration;
    m.m_CurrentStateSpeedModifier = m.m_NextStateSpeedModifier;
    m.m_CleanAfterTransition = true;
}

// Gives a motion set the weight 1 when its current side shows something and 0 when it is empty. A
// running transition refines the values later. The array must exist when the count is above 0,
// which CreateStateMachineMemory sees to by clearing the count if the allocation fails.
void SetAutoWeights(const Evaluation& e, bool orInterrupted)
{
    float* weights = e.memory.m_MotionSetAutoWeightArray.Get();
    const uint32_t sets = MotionSetCount(e);
    for (uint32_t i = 0; i < sets; ++i)
        weights[i] = (orInterrupted && e.memory.m_InInterruptedTransition) || HasWeightedInput(StateMixer(e, i, true)) ? 1.0f : 0.0f;
}
} // namespace

// The first state that matches by full path, path or name wins, so an early match by name beats a
// later match by full path.
int32_t FindStateByHash(const StateMachineConstant& constant, uint32_t hash)
{
    const uint32_t count = CountOf(constant.m_StateConstantCount, constant.m_StateConstantArray.IsNull());
    for (uint32_t s = 0; s < count; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray.Get()[s].Get();
        if (state != nullptr && (state->m_FullPathID == hash || state->m_PathID == hash || state->m_NameID == hash))
            return int32_t(s);
    }
    return -1;
}

// The largest node count among the blend trees of the machine's states, used to size one scratch
// area per motion set that fits whichever state plays.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t most = 0;
    const uint32_t count = CountOf(constant.m_StateConstantCount, constant.m_StateConstantArray.IsNull());
    for (uint32_t s = 0; s < count; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray.Get()[s].Get();
        if (state == nullptr || state->m_BlendTreeConstantArray.IsNull())
            continue;
        for (uint32_t t = 0; t < state->m_BlendTreeConstantCount; ++t)
            if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray.Get()[t].Get())
                most = std::max(most, CountOf(tree->m_NodeCount, tree->m_NodeArray.IsNull()));
    }
    return most;
}

// The order matters: events are reset, a finished transition is cleaned up, the current state is
// evaluated, the goto request and the transitions are tested against the time it reached, an
// interruption freezes the pose, and the next state is evaluated and weighed. Returns early when
// there are no states, when the current index is invalid, when the sender has died or when no
// transition runs.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    Evaluation e(constant, input, output, memory, workspace);
    output.m_Interrupted = false;
    if (CountOf(constant.m_StateConstantCount, constant.m_StateConstantArray.IsNull()) == 0)
    {
        float* weights = memory.m_MotionSetAutoWeightArray.Get();
        for (uint32_t i = 0; i < memory.m_MotionSetCount && weights != nullptr; ++i)
            weights[i] = 0.0f;
        return;
    }
    output.m_TransitionCompleted = false;
    output.m_CurrentStateEvent = output.m_NextStateEvent = output.m_InterruptedStateEvent = kStateEventNone;
    // Comes before the cleanup below, while the clips of the last frame are still at the ports
    // where they played.
    SetClipEventFlags(e, kStateEventNone, true);
    // Outside a transition (and once its mixers were rearranged) the next mixer's clips all
    // have weight 0: nothing to reset there.
    if (memory.m_InTransition || memory.m_CleanAfterTransition)
        SetClipEventFlags(e, kStateEventNone, false);
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(e);
    // Clips are connected when the current mixer of motion set 0 has no weight yet or the graph
    // was reset. During an interruption the current side is a frozen pose and must be left alone.
    if (!memory.m_InInterruptedTransition && (!HasWeightedInput(StateMixer(e, 0, true)) || memory.m_ResetPlayableGraph))
        ConnectStateClips(e, true);
    const uint32_t sets = MotionSetCount(e);
    for (uint32_t i = 0; i < sets; ++i)
        if (AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i))
        {
            // The plain case, the current state at full weight. It stands if no transition runs;
            // otherwise the loop at the end replaces it.
            UpdateInputWeight(*machine, 0, 1.0f);
            UpdateInputWeight(*machine, 1, 0.0f);
        }

    // Read before EvaluateState moves the field forward, since transitions are tested on the
    // interval between the two times.
    const float previousTime = memory.m_CurrentStatePreviousTime;
    const StateConstant* current = GetState(constant, memory.m_CurrentStateIndex);
    if (current == nullptr)
        return;
    if (!memory.m_InInterruptedTransition)
        EvaluateState(e, *current, output.m_CurrentStateEvent, true, false);
    else
    {
        // The current side shows the pose frozen at the interruption.
        const float speed = ComputeStateSpeed(e, *current, true);
        // The base duration comes from the last evaluation of the next state. The current state's
        // time doesn't move here, so the window built below has no width.
        memory.m_CurrentStateDuration = speed == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / std::fabs(speed);
        output.m_CurrentStateEvent = kStateEventUpdated;
    }
    const TransitionTimeWindow currentWindow{input.m_Values, memory.m_CurrentStatePreviousTime, previousTime};
    TransitionResult result;

    const bool wasInTransition = memory.m_InTransition;
    if (wasInTransition)
    {
        // Saved before the search, because a goto request or a new transition overwrites the next
        // state's index and time. The copy is made in every frame that begins in a transition,
        // interrupted or not.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutoWeights(e, true);

    // A goto request for a state of this machine.
    bool gotoStarted = false;
    GotoStateInfo* gotoState = input.m_GotoState;
    if (memory.m_ActiveGotoState && gotoState != nullptr)
    {
        // When no state matches, the request stays active and the ordinary transition search goes
        // on.
        const int32_t target = FindStateByHash(constant, gotoState->m_StateID);
        if (target >= 0)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = uint32_t(target);
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = gotoState->m_TransitionDuration;
            memory.m_TransitionOffset = gotoState->m_NormalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            // The request may begin the transition partway through; this frame's progress is added
            // on top.
            memory.m_TransitionTime = gotoState->m_TransitionTime;
            memory.m_FixedTransition = gotoState->m_FixedDuration;
            // EvaluateState starts from this value and adds the fixed seconds, because gotoStarted
            // is passed as its continueGoto.
            memory.m_NextStatePreviousTime = gotoState->m_NormalizedTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateEvent = kStateEventEntered;
            gotoStarted = true;
        }
    }

    // The transition search, in the passes the running transition's interruption source allows.
    const TransitionConstant* active = GetActiveTransitionConstant(constant, memory);
    // Pass 0 tests the any-state list. Source 1 adds the current state's list, 2 the next state's,
    // 3 the current then the next, and 4 the next then the current. Source 0 allows no pass, so
    // not even an any-state transition can interrupt.
    static constexpr int32_t kPassesBySource[5] = {0, 2, 2, 3, 3};
    const int32_t source = active != nullptr ? active->m_InterruptionSource : 0;
    // With no active transition there are two passes: any-state, then the current state. A source
    // outside the table allows none.
    const int32_t passes = active == nullptr ? 2 : (source >= 0 && source <= 4 ? kPassesBySource[source] : 0);
    // Where the running transition came from: 0 is the any-state list, 1 the current state and 2
    // some other state.
    const int32_t sourceKind = memory.m_TransitionSourceStateIndex == -1                                           ? 0
                               : memory.m_TransitionSourceStateIndex == int32_t(memory.m_CurrentStateIndex) ? 1
                                                                                                            : 2;
    const int32_t order = active != nullptr ? InterruptionPassOrder(source, sourceKind) : 0;
    bool transitionStarted = false;
    // A transition begun by a goto request isn't interrupted by the search; only another goto
    // request can replace it.
    if (passes > 0 && !gotoStarted && !memory.m_InDynamicTransition)
    {
        TransitionContext context;
        context.m_Constant = &constant;
        context.m_ValuesConstant = workspace.m_ValuesConstant;
        context.m_Values = input.m_Values;
        context.m_GotoState = gotoState;
        context.m_LayerIndex = input.m_LayerIndex;
        context.m_Hooks = input.m_Sender;
        context.m_NextStateEvent = &output.m_NextStateEvent;
        context.m_TriggerResetFlags = workspace.m_TriggerResetFlags != nullptr ? *workspace.m_TriggerResetFlags : nullptr;
        context.m_TriggerResetCount = context.m_TriggerResetFlags != nullptr && input.m_Values != nullptr ? input.m_Values->m_BoolCount : 0;
        // Read before the tests, which may change the memory when a transition starts.
        const int32_t runningIndex = memory.m_TransitionIndex;
        const float step = input.m_DeltaTime * input.m_Speed;
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            // Which list: any-state first, then the lists the interruption source names.
            bool nextList = false;
            if (pass > 0 && active != nullptr)
                nextList = source == 2 || (source == 3 && pass == 2) || (source == 4 && pass == 1);
            const int32_t listState = pass == 0 ? -1 : int32_t(nextList ? memory.m_NextStateIndex : memory.m_CurrentStateIndex);
            uint32_t count = 0;
            const OffsetPtr<OffsetPtr<TransitionConstant>>* list = TransitionList(constant, listState, count);
            if (wasInTransition && active != nullptr && active->m_OrderedInterruption)
            {
                // Ordered interruption lets only transitions of higher priority in. Lists after
                // the running transition's own are emptied, and its own list is cut off before it:
                // with index 2, entries 0 and 1 are tested.
                if (order >= 0 && pass > order)
                    count = 0;
                else if (pass == order && sourceKind != 2)
                    count = std::min(count, uint32_t(std::max(runningIndex, 0)));
            }
            TransitionTimeWindow window = currentWindow;
            if (nextList)
            {
                window.m_Time = memory.m_NextStatePreviousTime;
                // The next state hasn't been evaluated this frame, so its window is the step up to
                // the time it last reached. At time 0.6, a step of 0.1 seconds and a duration of 2
                // seconds give 0.55 to 0.6.
                window.m_PreviousTime = window.m_Time - step / memory.m_NextStateDuration;
            }
            const bool started = list != nullptr && count > 0 && TestTransitions(*list, count, window, result, context, memory, listState);
            // The tests can call out through the sender. If it died meanwhile, the evaluation
            // stops at once without touching the mixers again.
            if (!IsAlive(input))
                return;
            output.m_Interrupted = wasInTransition && started;
            if (started)
            {
                // A started transition may have called out (the selector messages).
                ForgetStateMixers(e);
                transitionStarted = true;
                break;
            }
            // The flag was false when the search began, so a test has set it; further passes would
            // compete with that transition.
            if (memory.m_InDynamicTransition)
                break;
        }
    }

    if (output.m_Interrupted)
    {
        output.m_InterruptedStateEvent = kStateEventExited;
        // The layout changes at the first interruption only; a later one in the same chain finds
        // it in place and just captures a new pose. The emptiness of the current side is passed
        // along because it can't be read from the ports once they have moved.
        if (!memory.m_InInterruptedTransition)
        {
            for (uint32_t i = 0; i < sets; ++i)
                if (AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i))
                    machine->BeginInterruption(output.m_IKOnFeet, !HasWeightedInput(StateMixer(e, i, true)));
            ForgetStateMixers(e);
            memory.m_InInterruptedTransition = true;
        }
        for (uint32_t i = 0; i < sets; ++i)
            if (AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i))
                if (auto* pose = dynamic_cast<AnimationPosePlayable*>(machine->GetInterruptionInput()))
                    pose->RequestCapture();
    }
    if (!memory.m_InTransition)
        return;

    const StateConstant* next = GetState(constant, memory.m_NextStateIndex);
    const bool started = gotoStarted || transitionStarted;
    // The clips of the next state stay connected for the whole transition, so they are set just at
    // its start or after a graph reset.
    if (started || memory.m_ResetPlayableGraph)
        ConnectStateClips(e, false);
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    float progress;
    if (transitionStarted)
    {
        // The offset counts in state time and becomes seconds for a fixed transition: 0.1 in a
        // state of 2 seconds is 0.2 seconds. An infinite duration is replaced by 1, since 0 times
        // infinity isn't a number.
        const float scale = fixed ? (std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration) : 1.0f;
        progress = result.m_Offset * scale;
    }
    else
    {
        // A fixed transition counts seconds; another one counts the current state's time. With a
        // duration of 2 seconds, a step of 0.02 seconds is 0.01, and a transition duration of 0.25
        // turns that into 0.04 below. An infinite duration adds no progress.
        const float d = fixed ? 1.0f : (memory.m_CurrentStateDuration == 0.0f ? 1.0f : memory.m_CurrentStateDuration);
        progress = input.m_DeltaTime * input.m_Speed / d;
    }
    // A transition without duration completes in the frame it starts, and the division by 0 is
    // avoided.
    progress = memory.m_TransitionDuration == 0.0f ? 1.0f : progress / memory.m_TransitionDuration;
    memory.m_TransitionTime += progress;

    if (next != nullptr)
        EvaluateState(e, *next, output.m_NextStateEvent, false, gotoStarted);
    // Must follow EvaluateState, which gives the new clips the weights that decide which ones are
    // marked. It also replaces the flag set there.
    if (started)
        SetClipEventFlags(e, kStateEventEntered, false);

    // The time in the memory may pass 1, but the weights must not.
    const float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    for (uint32_t i = 0; i < sets; ++i)
    {
        AnimationStateMachineMixerPlayable* machine = MachineMixer(e, i);
        if (machine == nullptr)
            continue;
        const int32_t n = CountWeightedInputs(e, i, false);
        // The byte BeginInterruption stored counts only while the interrupted layout holds.
        const bool frozenEmpty = machine->GetInterruptionFlag() && memory.m_InInterruptedTransition;
        // If the current side was empty when the interruption began, its frozen pose counts as
        // nothing, although CountWeightedInputs would answer 1.
        const int32_t c = frozenEmpty ? 0 : CountWeightedInputs(e, i, true);
        float w0 = 1.0f - w, w1 = w;
        // With motion on the next side alone, that side is shown in full and the motion set as a
        // whole fades in. At w = 0.3 the mixer gets 0 and 1 and the auto weight is 0.3, so the
        // pose isn't blended with an empty input.
        if (n >= 1 && c == 0)
        {
            w0 = 0.0f;
            w1 = 1.0f;
            autoWeights[i] = w;
        }
        else if (n == 0 && c >= 1)
        {
            // The reverse case fades the motion set out: at w = 0.3 the current side stays full
            // and the auto weight is 0.7. When both sides have motion, the auto weight of 1 from
            // SetAutoWeights stands.
            w0 = 1.0f;
            w1 = 0.0f;
            autoWeights[i] = 1.0f - w;
        }
        else if (n == 0 && c == 0)
            autoWeights[i] = 0.0f;
        UpdateInputWeight(*machine, 0, w0);
        UpdateInputWeight(*machine, 1, w1);
    }

    // Comes last, so the completing frame is still weighed with the old layout and the exit event
    // goes to the old state's clips.
    if (memory.m_TransitionTime >= 1.0f)
        CompleteTransition(e);
}

// Connects and evaluates the current state alone. No events are reset and no transitions are
// tested, and the interruption flag is ignored for the auto weights.
void EvaluateStateMachineInitial(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    Evaluation e(constant, input, output, memory, workspace);
    const StateConstant* current = GetState(constant, memory.m_CurrentStateIndex);
    if (current == nullptr)
        return;
    ConnectStateClips(e, true);
    EvaluateState(e, *current, output.m_CurrentStateEvent, true, false);
    SetAutoWeights(e, false);
}

// Starts in the default state with auto weights of 0. If the weight array can't be allocated, the
// memory is still returned, but with a motion set count of 0, which keeps the evaluation from
// indexing the missing array.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = allocator.Construct<StateMachineMemory>(8);
    if (memory == nullptr)
        return nullptr;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    if (constant.m_MotionSetCount > 0)
    {
        void* block = allocator.Allocate(sizeof(float) * constant.m_MotionSetCount, 4);
        if (block != nullptr)
        {
            std::memset(block, 0, sizeof(float) * constant.m_MotionSetCount);
            memory->m_MotionSetAutoWeightArray.Set(static_cast<float*>(block));
        }
        else
            memory->m_MotionSetCount = 0;
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array goes first, because the pointer to it lives in the memory block freed after it.
    if (!memory->m_MotionSetAutoWeightArray.IsNull())
        allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

BlendTreeWorkspaces* CreateBlendTreeWorkspaces(uint32_t motionSetCount, uint32_t leafCapacity, uint32_t scratchCapacity,
                                               memory::Allocator& allocator)
{
    BlendTreeWorkspaces* workspaces = allocator.Construct<BlendTreeWorkspaces>();
    // With no motion sets the struct is returned without arrays. A null result means that memory
    // ran out.
    if (workspaces == nullptr || motionSetCount == 0)
        return workspaces;
    const size_t bytes = sizeof(void*) * motionSetCount;
    workspaces->m_ParameterSources = static_cast<BlendTreeParameterSource**>(allocator.Allocate(bytes, alignof(void*)));
    workspaces->m_LeafLists = static_cast<BlendTreeLeafList**>(allocator.Allocate(bytes, alignof(void*)));
    workspaces->m_Scratches = static_cast<BlendTreeScratch**>(allocator.Allocate(bytes, alignof(void*)));
    if (workspaces->m_ParameterSources == nullptr || workspaces->m_LeafLists == nullptr || workspaces->m_Scratches == nullptr)
    {
        DestroyBlendTreeWorkspaces(workspaces, allocator);
        return nullptr;
    }
    // Set only once the three pointer arrays exist. On the failure path above, the destroy
    // function thus doesn't go through slots that were not filled.
    workspaces->m_Count = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        workspaces->m_ParameterSources[i] = CreateBlendTreeParameterSource(allocator);
        workspaces->m_LeafLists[i] = CreateBlendTreeLeafList(leafCapacity, allocator);
        workspaces->m_Scratches[i] = CreateBlendTreeScratch(scratchCapacity, allocator);
    }
    return workspaces;
}

void DestroyBlendTreeWorkspaces(BlendTreeWorkspaces* workspaces, memory::Allocator& allocator)
{
    if (workspaces == nullptr)
        return;
    // The elements are freed before the arrays that point to them, and the struct comes last.
    for (uint32_t i = 0; i < workspaces->m_Count; ++i)
    {
        DestroyBlendTreeParameterSource(workspaces->m_ParameterSources[i], allocator);
        DestroyBlendTreeLeafList(workspaces->m_LeafLists[i], allocator);
        DestroyBlendTreeScratch(workspaces->m_Scratches[i], allocator);
    }
    if (workspaces->m_ParameterSources != nullptr)
        allocator.Deallocate(workspaces->m_ParameterSources);
    if (workspaces->m_LeafLists != nullptr)
        allocator.Deallocate(workspaces->m_LeafLists);
    if (workspaces->m_Scratches != nullptr)
        allocator.Deallocate(workspaces->m_Scratches);
    allocator.Deallocate(workspaces);
}

// The caller's maxNodeCount sizes the leaf lists, while the scratch areas follow the largest tree
// of this machine. If the blend tree workspaces can't be created, the workspace is returned
// without them and EvaluateStateBlend gives the clips weight 0.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = allocator.Construct<StateMachineWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    workspace->m_MaxNodeCount = int32_t(maxNodeCount);
    workspace->m_BlendTreeWorkspaces =
        CreateBlendTreeWorkspaces(constant.m_MotionSetCount, maxNodeCount, GetMaxBlendTreeNodeCount(constant), allocator);
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // May be null after a failed creation, which the called function accepts.
    DestroyBlendTreeWorkspaces(workspace->m_BlendTreeWorkspaces, allocator);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator) { return allocator.Construct<StateMachineOutput>(); }

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}
} // namespace animation
} // namespace kinetor
