/*
 * Mixes inputs by weight: an active input runs into one shared scratch set, is added to the output
 * with its weight, and weight missing at the end is made up from default values. A pass takes one
 * of three roads: a remembered single input at weight one runs straight into the output, a plan
 * made of clips takes shortcuts, and the general road handles the rest. The remembered input and
 * the plan are tied to the node's inputs version, so a change of ports puts them out of use.
 * Scratch buffers and weights come from binding; without them a mix gives an empty result.
 */
#include "animation/playables/AnimationMixerPlayable.h"

#include "animation/playables/AnimationClipPlayable.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/logging/Log.h"
#include "core/memory/MemLabel.h"

using namespace kinetor;

AnimationMixerPlayable::~AnimationMixerPlayable() { AnimationMixerPlayable::DeallocateBindings(); }

void AnimationMixerPlayable::AllocateBindings(const EvaluationContext& context)
{
    if (!m_BindingsAllocated)
    {
        m_Weights = CreateValueArrayWeight(context.m_ValueConstant, GetAllocator());
        m_InputBuffers =
            CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman, context.m_OneHumanPose, GetAllocator());
        // -1 matches no port count, so the next use of the plan rebuilds it. The old one was
        // judged against buffers that are now replaced.
        m_PlanPortCount = -1;
    }
    AnimationPlayable::AllocateBindings(context);
}

void AnimationMixerPlayable::DeallocateBindings()
{
    DestroyValueArrayWeight(m_Weights, GetAllocator());
    FreeEvaluationBuffers(m_InputBuffers, GetAllocator());
    // Clearing the pointers lets this run again, as when the destructor follows an explicit call,
    // and makes MakePlan and EvaluateInputs stop short of using the buffers.
    m_Weights = nullptr;
    m_InputBuffers = nullptr;
    m_PlanPortCount = -1;
    AnimationPlayable::DeallocateBindings();
}

void AnimationMixerPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kRootMotion, context, params, output);
}

void AnimationMixerPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kAnimation, context, params, output);
}

namespace
{
// What a pass leaves in the buffers when no input takes part.
void ClearPassResult(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers)
{
    if (pass == AnimationPass::kRootMotion)
    {
        // A root motion pass clears the value flags it would have written itself and leaves the
        // others alone, while an animation pass clears the whole mask.
        if (context.m_HasRootValues)
            ClearTransformMask(context.RootIndices(), *buffers.m_ValueMask);
        if (params.m_EvaluateValues)
            ClearFloatMask(*buffers.m_ValueMask);
        ClearEvaluationMotion(buffers);
    }
    else
    {
        ClearValueArrayMask(*buffers.m_ValueMask);
        ClearEvaluationHuman(buffers);
    }
}

// What the completion takes the missing weight from: none below an additive layer.
const ValueArray* DefaultsOf(const EvaluationContext& context, const EvaluationParams& params)
{
    return params.m_Additive ? nullptr : params.m_DefaultValuesOverride != nullptr ? params.m_DefaultValuesOverride : context.m_DefaultValues;
}

// The active inputs of one pass, collected before any of them runs: a positive port weight,
// an animation input, no delay left. Room for the usual few in place; more take job scratch.
class ActiveInputs
{
public:
    explicit ActiveInputs(const Playable& node)
    {
        const int32_t ports = node.GetInputCount();
        // The scratch is sized by ports, not by active inputs, which bounds what the loop can
        // write: 9 ports with 2 active still take room for 9 entries. When it cannot be had, the
        // count stays 0.
        if (ports > kInPlace)
        {
            m_Scratch = static_cast<Entry*>(m_Allocator.Allocate(sizeof(Entry) * size_t(ports), alignof(Entry)));
            if (m_Scratch == nullptr)
            {
                ErrorStringMsg("Animation mixer: no memory for the %d inputs of this pass; it produces the empty result", ports);
                return;
            }
            m_Entries = m_Scratch;
        }
        const PlayablePort* port = ports > 0 ? &node.GetInput(0) : nullptr;
        Entry* entries = m_Entries;
        int32_t count = 0;
        for (int32_t i = 0; i < ports; ++i)
        {
            const float w = port[i].weight;
            if (!(w > 0))
                continue;
            AnimationPlayable* input = GetAnimationInput(&node, i);
            if (input != nullptr && !(input->GetDelay() > 0))
                entries[count++] = Entry{input, w};
        }
        m_Count = count;
    }
    ~ActiveInputs()
    {
        if (m_Scratch != nullptr)
            m_Allocator.Deallocate(m_Scratch);
    }
    // m_Entries may point into the object's own in-place entries, and the destructor frees
    // m_Scratch, so a copy would refer to another object's memory or free the same scratch again.
    ActiveInputs(const ActiveInputs&) = delete;
    ActiveInputs& operator=(const ActiveInputs&) = delete;

    struct Entry
    {
        AnimationPlayable* playable;
        float weight;
    };
    int32_t Count() const { return m_Count; }
    const Entry& operator[](int32_t i) const { return m_Entries[i]; }

private:
    static constexpr int32_t kInPlace = 8;
    Entry m_InPlace[kInPlace];
    Entry* m_Entries = m_InPlace;
    Entry* m_Scratch = nullptr;
    int32_t m_Count = 0;
    kinetor::memory::KinetorAllocator m_Allocator{kMemTempJobAlloc};
};
} // namespace

// Remembers a lone input at weight one so that later passes need not collect the inputs. The
// caller knows that it is the one active input now; the ports are tested more strictly here, as
// the answer must hold until the inputs version changes.
void AnimationMixerPlayable::NoteForward(AnimationPlayable& input)
{
    m_Forward = nullptr;
    if (!m_UsesClipPlan || input.GetPlayableType() != kAnimationPlayableType)
        return;
    int32_t found = -1;
    // Whether every other port holding a peer has weight 0 (a negative or undefined weight
    // takes no part in a pass but does in a walk over the ports).
    bool alone = true;
    const int32_t ports = GetInputCount();
    for (int32_t i = 0; i < ports; ++i)
    {
        const PlayablePort& port = GetInput(i);
        if (!IsPlayablePeer(port.peer))
            continue;
        if (!(port.weight > 0))
        {
            alone = alone && port.weight == 0.0f;
            continue;
        }
        // A second port with a positive weight may belong to an input that is merely delayed and
        // joins in later, so nothing is remembered then. The same goes for an input that is
        // reached through another node instead of being connected directly.
        if (port.peer != &input || found >= 0)
            return;
        found = i;
    }
    if (found < 0)
        return;
    m_Forward = &input;
    m_ForwardVersion = GetInputsVersion();
    // With weights 1 and 0 the port is 0. With 1 and -0.5 a pass still forwards the input, but the
    // port becomes -1 and ForwardedInput returns null.
    m_ForwardPort = alone ? found : -1;
    m_ForwardPortCount = ports;
}

// port and count are written only when an input is returned. The input's delay is not looked at
// here, unlike in Evaluate.
AnimationPlayable* AnimationMixerPlayable::ForwardedInput(int32_t& port, int32_t& count) const
{
    if (m_Forward == nullptr || m_ForwardPort < 0 || m_ForwardVersion != GetInputsVersion())
        return nullptr;
    port = m_ForwardPort;
    count = m_ForwardPortCount;
    return m_Forward;
}

void AnimationMixerPlayable::MakePlan()
{
    // Reset first, so that an early return leaves a plan that does not fit and, with a port count
    // of -1, is tried again the next time PlanHolds looks.
    m_PlanPortCount = -1;
    m_PlanClipCount = 0;
    m_PlanFits = false;
    m_PlanSumFits = false;
    const int32_t ports = GetInputCount();
    if (ports > kPlanPorts || m_Weights == nullptr || m_InputBuffers == nullptr)
        return;
    // One unsuitable input rules the plan out, but the walk goes on: the clips' stamps are still
    // recorded, so PlanHolds notices a later change in them and has the plan made again.
    bool fits = true;
    int32_t clips = 0;
    for (int32_t i = 0; i < ports; ++i)
    {
        const PlayablePort& port = GetInput(i);
        if (!(port.weight > 0))
            continue;
        AnimationPlayable* input = GetAnimationInput(this, i);
        // An input reached through another kind of node may change with that node's ports,
        // which the plan does not see.
        if (input == nullptr || input != port.peer || input->GetTag() != kAnimationClipPlayableTag)
        {
            // A weighted port with nothing connected adds nothing and does no harm to the plan;
            // any other port that lacks a directly connected clip rules it out.
            fits = fits && port.peer == nullptr;
            continue;
        }
        AnimationClipPlayable* clip = static_cast<AnimationClipPlayable*>(input);
        fits = fits && clip->FitsMixerPlan(*m_InputBuffers, *m_Weights);
        m_PlanClips[clips++] = AnimationClipPlayable::PlannedInput{clip, port.weight, clip->GetPlanStamp()};
    }
    m_PlanPortCount = ports;
    m_PlanInputsVersion = GetInputsVersion();
    m_PlanClipCount = clips;
    m_PlanFloatCount = m_InputBuffers->m_Values->m_FloatCount;
    // The scratch buffers stay the same until the next binding, so their test is stored. The
    // output buffers can differ from call to call and are tested in PlanHolds.
    m_PlanSumFits = AnimationClipPlayable::HoldsPlannedFloats(*m_InputBuffers, m_PlanFloatCount);
    // No input, or one at full weight, is the general road's own case.
    m_PlanFits = fits && clips > 0 && !(clips == 1 && m_PlanClips[0].weight == 1.0f);
}

inline bool AnimationMixerPlayable::PlanHolds(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                       const EvaluationBuffers& buffers)
{
    bool same = GetInputsVersion() == m_PlanInputsVersion && GetInputCount() == m_PlanPortCount;
    // The ports being the same, the planned clips are still connected here; their stamps and
    // delays are read in one walk.
    bool delayed = false;
    // The walk stops as soon as same is false, so stored clip pointers are not followed once the
    // ports have changed; a clip may no longer be connected then.
    for (int32_t j = 0; same && j < m_PlanClipCount; ++j)
    {
        const AnimationClipPlayable& clip = *m_PlanClips[j].clip;
        same = clip.GetPlanStamp() == m_PlanClips[j].stamp;
        delayed = delayed || clip.GetDelay() > 0;
    }
    if (!same)
    {
        MakePlan();
        delayed = false;
        for (int32_t j = 0; j < m_PlanClipCount; ++j)
            delayed = delayed || m_PlanClips[j].clip->GetDelay() > 0;
    }
    // EvaluatePlanned does not look at delays, so a single delayed clip sends the whole pass to
    // the general road, which leaves that clip out.
    if (!m_PlanFits || delayed || context.HasMotionOrHuman())
        return false;
    // The planned root pass hands on nothing but the motion flag, so it needs a pass without root
    // values, float values or a match target.
    if (pass == AnimationPass::kRootMotion)
        return !context.m_HasRootValues && !params.m_EvaluateValues && (params.m_AvatarInput == nullptr || params.m_AvatarInput->m_TargetIndex == -1);
    return !params.m_Additive && m_PlanSumFits && AnimationClipPlayable::HoldsPlannedFloats(buffers, m_PlanFloatCount);
}

// The general road's steps for what the plan allows: no motion, human pose, root values or
// match target, no additive; floats alone in the animation pass.
inline void AnimationMixerPlayable::EvaluatePlanned(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                             EvaluationBuffers& buffers)
{
    EvaluationBuffers& temporary = *m_InputBuffers;
    const AnimationClipPlayable::PlannedInput* end = m_PlanClips + m_PlanClipCount;
    if (pass == AnimationPass::kRootMotion)
    {
        for (const AnimationClipPlayable::PlannedInput* planned = m_PlanClips; planned != end; ++planned)
        {
            planned->clip->PlannedRootPass(temporary);
            buffers.m_HasMotion = buffers.m_HasMotion || temporary.m_HasMotion;
        }
        return;
    }
    const ValueArray* defaults = DefaultsOf(context, params);
    // A true result ends the pass, completion with defaults included. Otherwise the clips are
    // added one by one after the mask is cleared.
    if (AnimationClipPlayable::PlannedSumOfEveryValue(m_PlanClips, m_PlanClipCount, context, params, temporary, buffers, defaults))
        return;
    ClearValueArrayMask(*buffers.m_ValueMask);
    for (const AnimationClipPlayable::PlannedInput* planned = m_PlanClips; planned != end; ++planned)
    {
        // A clip that declines the shortcut is added the general way. Both ways add to the same
        // buffers and weights, so they can be mixed within one pass.
        if (!planned->clip->PlannedAccumulation(context, params, temporary, buffers, *m_Weights, planned->weight))
        {
            EvaluationOutput inputOutput{&temporary, false};
            planned->clip->AccumulateAnimation(context, params, inputOutput, buffers, *m_Weights, planned->weight);
        }
    }
    ValueArrayCompleteWithDefaults(defaults, *buffers.m_ValueMask, *m_Weights, *buffers.m_Values);
}

inline void AnimationMixerPlayable::Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                      EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr)
        return;
    // What the general road does with one active input at weight one (the plan never holds
    // then: it takes two clips or one at another weight).
    if (m_Forward != nullptr && m_ForwardVersion == GetInputsVersion() && !(m_Forward->GetDelay() > 0))
    {
        RunAnimationPass(pass, *m_Forward, context, params, output);
        return;
    }
    if (m_UsesClipPlan && PlanHolds(pass, context, params, *buffers))
        EvaluatePlanned(pass, context, params, *buffers);
    else
        EvaluateInputs(pass, context, params, output);
}

void AnimationMixerPlayable::EvaluateInputs(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                            EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    const ActiveInputs active(*this);
    // Forgotten before the inputs are judged again; NoteForward sets it anew if its conditions
    // hold.
    m_Forward = nullptr;
    if (active.Count() == 0)
    {
        ClearPassResult(pass, context, params, *buffers);
        return;
    }
    // One input at weight 1 already is the result. At 0.5 it goes through the mix, where the
    // missing half is left to the defaults.
    if (active.Count() == 1 && active[0].weight == 1.0f)
    {
        NoteForward(*active[0].playable);
        RunAnimationPass(pass, *active[0].playable, context, params, output);
        return;
    }

    // The pass's prepare step, then each active input into the scratch buffers and added to
    // this node's, then the finish step.
    const bool rootPass = pass == AnimationPass::kRootMotion;
    const bool human = context.m_IsHuman && buffers->m_HumanPose != nullptr;
    const bool motionOrHuman = context.HasMotionOrHuman() && buffers->m_Motion != nullptr;
    const TransformIndices root = context.RootIndices();
    if (rootPass)
    {
        if (motionOrHuman)
            animation::ClearMotionOutputForBlend(*buffers->m_Motion);
        if (context.m_HasRootValues)
            ClearTransformMask(root, *buffers->m_ValueMask);
        if (params.m_EvaluateValues)
            ClearFloatMask(*buffers->m_ValueMask);
    }
    else
    {
        ClearValueArrayMask(*buffers->m_ValueMask);
        if (human)
        {
            human::ZeroHumanPose(*buffers->m_HumanPose);
            if (buffers->m_SecondHumanPose != nullptr)
                human::ZeroHumanPose(*buffers->m_SecondHumanPose);
        }
    }

    ValueArrayWeight* weights = m_Weights;
    EvaluationBuffers* temporary = m_InputBuffers;
    // Stands after the single-input case, which needs no scratch memory. A real mix cannot go on
    // without it and gives the empty result.
    if (weights == nullptr || temporary == nullptr)
    {
        ClearPassResult(pass, context, params, *buffers);
        return;
    }

    // The sum serves motion and human pose, which are finished as a whole. The other values keep
    // totals of their own in weights, as an input may not write all of them.
    float sum = 0;
    for (int32_t j = 0; j < active.Count(); ++j)
    {
        const float w = active[j].weight;
        EvaluationOutput inputOutput{temporary, false};
        if (rootPass)
        {
            // The next input overwrites the scratch buffers, so whatever this one produced must be
            // added before the loop goes on.
            active[j].playable->ProcessRootMotion(context, params, inputOutput);
            buffers->m_HasMotion = buffers->m_HasMotion || temporary->m_HasMotion;
            if (motionOrHuman && temporary->m_Motion != nullptr)
                animation::AddMotionOutputWeighted(*buffers->m_Motion, *temporary->m_Motion, context.m_HasRootMotion, context.m_IsHuman,
                                                   GetHumanMask(params), w);
            if (context.m_HasRootValues)
                TransformWeightedAdd(root, *temporary->m_Values, *temporary->m_ValueMask, *buffers->m_Values, *buffers->m_ValueMask, *weights, w);
            if (params.m_EvaluateValues)
                FloatValuesWeightedAdd(*temporary->m_Values, *temporary->m_ValueMask, *buffers->m_Values, *buffers->m_ValueMask, *weights, w);
        }
        else
        {
            active[j].playable->AccumulateAnimation(context, params, inputOutput, *buffers, *weights, w);
            if (human)
            {
                output.m_FootIK = output.m_FootIK || inputOutput.m_FootIK;
                buffers->m_HumanValid = buffers->m_HumanValid || temporary->m_HumanValid;
                human::AccumulateHumanPose(*buffers->m_HumanPose, *temporary->m_HumanPose, w);
                if (buffers->m_SecondHumanPose != nullptr && temporary->m_SecondHumanPose != nullptr)
                    human::AccumulateHumanPose(*buffers->m_SecondHumanPose, *temporary->m_SecondHumanPose, w);
            }
        }
        sum += w;
    }

    // Completion has to wait for the last input: with weights 0.3 and 0.4, a value written by both
    // has a total of 0.7, and that 0.3 is missing is known only now.
    const ValueArray* defaults = DefaultsOf(context, params);
    if (rootPass)
    {
        if (context.m_HasRootValues)
            TransformCompleteWithDefaults(root, defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (params.m_EvaluateValues)
            FloatValuesCompleteWithDefaults(defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (motionOrHuman)
            animation::NormalizeMotionOutput(*buffers->m_Motion, context.m_HasRootMotion, context.m_IsHuman, GetHumanMask(params), sum);
    }
    else
    {
        ValueArrayCompleteWithDefaults(defaults, *buffers->m_ValueMask, *weights, *buffers->m_Values);
        if (human)
        {
            // The human pose is finished with the total weight and takes no defaults, unlike the
            // values above.
            human::FinishHumanPoseAccumulation(*buffers->m_HumanPose, sum);
            if (buffers->m_SecondHumanPose != nullptr)
                human::FinishHumanPoseAccumulation(*buffers->m_SecondHumanPose, sum);
        }
    }
}
