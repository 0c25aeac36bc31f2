// One animator's part of the batched update: the root-motion and pose passes over its inputs'
// playable trees, the human steps, the write-back of transforms (all on jobs), and on the
// main thread the root motion and the animated property values.
//
// Nothing allocates here except the per-call scratch (the call's value mask and, for several
// or partly weighted inputs, temporary buffers) from the "TempJobAlloc" allocator. A pass's
// scratch starts in a buffer on its own stack and takes blocks of the job allocator only for
// what does not fit there (temporary buffers, masks of large animators): that allocator is
// shared by every worker, and each of its calls is a few atomic operations on common lines.
#include <algorithm>
#include <cmath>

#include "animation/animator/Animator.h"
#include "animation/animator/AnimatorJob.h"
#include "animation/playables/AnimationPlayable.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/modules/RootMotionData.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transform/TransformHierarchy.h"

using namespace kinetor;
using namespace kinetor::animation;
using kinetor::math::float4;
using kinetor::math::xform;

namespace
{
// The scratch block of one pass: the value mask of an animator with a few hundred values.
constexpr size_t kPassScratchBlockSize = 1024;

// One pass's scratch: the first block on the stack, further blocks chained on "TempJobAlloc".
// Everything is given back when the pass ends.
class PassScratch final : public memory::Allocator
{
public:
    // m_Local works directly on m_Buffer, so the object is noncopyable: a copied m_Local could
    // still refer to the first object's stack block.
    PassScratch() : m_Local(m_Buffer, sizeof(m_Buffer)), m_More(kPassScratchBlockSize, kMemTempJobAlloc) {}
    PassScratch(const PassScratch&) = delete;
    PassScratch& operator=(const PassScratch&) = delete;
    void* Allocate(size_t size, size_t align) override
    {
        // A null from the stack block means the request does not fit in what is left of it. Of two
        // requests of 600 bytes, the first fits in the 1024 and the second goes to m_More.
        void* local = m_Local.Allocate(size, align);
        return local != nullptr ? local : m_More.Allocate(size, align);
    }
    // Freeing single blocks does nothing; the memory comes back when the members are destroyed.
    // Whatever is created from this scratch, such as the value mask or the temporary buffers, must
    // therefore not be used after the pass returns.
    void Deallocate(void*) override {}

private:
    alignas(16) uint8_t m_Buffer[kPassScratchBlockSize];
    memory::InPlaceAllocator m_Local;
    memory::ChainedAllocator m_More;
};

const HumanPoseMask& AnimatorFullHumanMask()
{
    // Jobs on several workers may get here first at the same time; the language guarantees that a
    // local static is initialised once. The passes store its address in params.m_HumanMask, so it
    // has to outlive them.
    static const HumanPoseMask mask = human::FullHumanPoseMask();
    return mask;
}

xform HierarchySlotToXform(const LocalTRS& trs)
{
    // The fourth component of the scale is 1 and not 0, so a componentwise product with it leaves
    // w as it was. Position gets 0 there, which lets position differences keep a zero w.
    xform x;
    x.t = float4{trs.t.x, trs.t.y, trs.t.z, 0};
    x.q = float4{trs.q.x, trs.q.y, trs.q.z, trs.q.w};
    x.s = float4{trs.s.x, trs.s.y, trs.s.z, 1};
    return x;
}

EvaluationBuffers AnimatorOwnBuffers(const AvatarResult& result, bool oneHumanPose)
{
    // The returned struct only refers to the animator's arrays. AnimatorEvaluationAccess::Own can
    // thus build a fresh one for each accumulate step and what is added still lands in the avatar
    // result. Pose B is the primary human pose; with one human pose in use the second slot stays
    // null.
    EvaluationBuffers buffers;
    buffers.m_Values = result.m_Values;
    buffers.m_ValueMask = result.m_ValueMask;
    buffers.m_Motion = result.m_Motion;
    buffers.m_HumanPose = result.m_HumanPoseB;
    buffers.m_SecondHumanPose = oneHumanPose ? nullptr : result.m_HumanPoseA;
    return buffers;
}

// Entries the evaluation left unset take the defaults; then the buffers' mask becomes the
// call's, so that only this pass's entries count as written.
void FillUnsetValuesFromDefaults(const EvaluationContext& context, const EvaluationParams& params, EvaluationBuffers& buffers)
{
    if (buffers.m_Values == nullptr || buffers.m_ValueMask == nullptr || params.m_ValueMask == nullptr)
        return;
    const ValueArray* defaults = params.m_DefaultValuesOverride != nullptr ? params.m_DefaultValuesOverride : context.m_DefaultValues;
    if (defaults != nullptr && defaults != buffers.m_Values)
    {
        // The mask marks what the evaluation wrote, so its inverse selects what still needs a
        // default: written {1,0,1,0} becomes {0,1,0,1}, and entries 1 and 3 are copied. The copy
        // is left out when the defaults are the target array itself.
        InvertValueArrayMask(*buffers.m_ValueMask);
        CopyValueArrayMasked(*defaults, *buffers.m_Values, *buffers.m_ValueMask);
    }
    // This also replaces the inverted mask, which by now says the opposite of what was written.
    // Entries filled from defaults count as written if the call asked for them, so in a blend an
    // input that does not animate a value is added with that value's default.
    CopyValueArrayMask(*params.m_ValueMask, *buffers.m_ValueMask);
}

// Summed rotations back to unit length once every input was added.
void NormalizeWrittenValueRotations(const EvaluationBuffers& buffers)
{
    if (buffers.m_Values == nullptr || buffers.m_ValueMask == nullptr)
        return;
    float4* rotations = buffers.m_Values->m_QuaternionValues.Get();
    const bool* written = buffers.m_ValueMask->m_QuaternionValues.Get();
    // Unwritten entries are left alone, as they hold no sum. For a written one, half of (0,0,0,1)
    // plus half of (0,0,0.707,0.707) gives (0,0,0.354,0.854) of length 0.924, which becomes
    // (0,0,0.383,0.924), the rotation halfway between.
    const uint32_t count = std::min(buffers.m_Values->m_QuaternionCount, buffers.m_ValueMask->m_QuaternionCount);
    for (uint32_t i = 0; i < count; ++i)
        if (written[i])
            rotations[i] = math::QuatNormalize(rotations[i]);
}

// The weighted add of one input's values into the animator's; rotations are normalised after
// each add (the sums are aligned to the first).
void AddInputValuesWeighted(const EvaluationContext& context, const EvaluationBuffers& input, EvaluationBuffers& target, float weight)
{
    memory::KinetorAllocator scratch(kMemTempJobAlloc);
    // The weight array is made for this one add and given back right after it. If it cannot be
    // allocated, the input's values are left out of the sum and the target stays as it was.
    ValueArrayWeight* weights = CreateValueArrayWeight(context.m_ValueConstant, scratch);
    if (weights == nullptr)
        return;
    ValueArrayWeightedAdd(*input.m_Values, *input.m_ValueMask, *target.m_Values, *target.m_ValueMask, *weights, weight);
    DestroyValueArrayWeight(weights, scratch);
}

void RootPassBeforeStep(Animator&, const EvaluationContext& context, EvaluationParams& params, EvaluationBuffers& buffers, float)
{
    // In a blend the same temporary buffers serve one input after another, so without clearing,
    // the motion and written flags of the previous input would count again for this one.
    ClearEvaluationMotion(buffers);
    // RootPassAfterStep and RootAccumulate test this same condition. The three must stay alike:
    // filling or adding values without clearing the mask first would work on flags left over from
    // earlier.
    if ((context.m_HasRootValues || params.m_EvaluateValues) && buffers.m_ValueMask != nullptr)
        ClearValueArrayMask(*buffers.m_ValueMask);
}

void RootPassAfterStep(Animator&, const EvaluationContext& context, EvaluationParams& params, EvaluationBuffers& buffers, float)
{
    if (context.m_HasRootValues || params.m_EvaluateValues)
        FillUnsetValuesFromDefaults(context, params, buffers);
}

void PosePassBeforeStep(Animator&, const EvaluationContext& context, EvaluationParams&, EvaluationBuffers& buffers, float)
{
    if (buffers.m_ValueMask != nullptr)
        ClearValueArrayMask(*buffers.m_ValueMask);
    // Only human avatars have a pose to reset here. Clearing it per input keeps an input that
    // produces no human pose from passing on that of the input before it.
    if (context.m_IsHuman)
        ClearEvaluationHuman(buffers);
}

void PosePassAfterStep(Animator&, const EvaluationContext& context, EvaluationParams& params, EvaluationBuffers& buffers, float)
{
    FillUnsetValuesFromDefaults(context, params, buffers);
}
} // namespace

// The accumulate steps reach the animator's own buffers through the animator.
struct AnimatorEvaluationAccess
{
    static EvaluationBuffers Own(Animator& animator)
    {
        const AvatarInput* input = animator.m_AvatarData.avatarInput;
        return AnimatorOwnBuffers(*animator.m_AvatarData.avatarResult, input != nullptr && input->m_OneHumanPose);
    }

    static void RootAccumulate(Animator& animator, const EvaluationContext& context, EvaluationParams& params,
                               EvaluationBuffers& buffers, float weight)
    {
        EvaluationBuffers own = Own(animator);
        if (own.m_Motion != nullptr && buffers.m_Motion != nullptr)
        {
            AddMotionOutputWeighted(*own.m_Motion, *buffers.m_Motion, context.m_HasRootMotion, context.m_IsHuman, AnimatorFullHumanMask(), weight);
            // Only weights whose motion was really added are summed. NormalizeMotionOutput later
            // receives this sum, so a skipped input does not count towards it.
            animator.m_MotionWeight += weight;
        }
        if ((context.m_HasRootValues || params.m_EvaluateValues) && own.m_Values != nullptr && buffers.m_Values != nullptr)
            AddInputValuesWeighted(context, buffers, own, weight);
    }

    static void PoseAccumulate(Animator& animator, const EvaluationContext& context, EvaluationParams&, EvaluationBuffers& buffers,
                               float weight)
    {
        EvaluationBuffers own = Own(animator);
        // An input without a valid human pose adds neither pose nor weight. With inputs of 0.6 and
        // 0.4 where only the first has a human pose, m_MotionWeight ends at 0.6, and that is what
        // FinishHumanPoseAccumulation gets. The generic values below are added either way.
        if (context.m_IsHuman && buffers.m_HumanValid && own.m_HumanPose != nullptr && buffers.m_HumanPose != nullptr)
        {
            human::AccumulateHumanPose(*own.m_HumanPose, *buffers.m_HumanPose, weight);
            animator.m_MotionWeight += weight;
        }
        if (own.m_Values != nullptr && buffers.m_Values != nullptr)
            AddInputValuesWeighted(context, buffers, own, weight);
    }
};

void Animator::ReadRootTransform(const TransformAccess& access, xform& out)
{
    // Without a hierarchy the caller gets a default xform, not the previous contents of out.
    out = xform();
    const TransformHierarchy* h = access.hierarchy;
    if (h == nullptr)
        return;
    int32_t index = int32_t(access.index);
    out = HierarchySlotToXform(h->localTRS[index]);
    // Each parent is multiplied on the left of what has been gathered so far. For slot 5 with
    // parents 2, then 0, then -1, the result is L0 * (L2 * L5), the transform in world space. A
    // negative parent index ends the walk.
    for (index = h->parentIndices[index]; index >= 0; index = h->parentIndices[index])
        out = math::XformMul(HierarchySlotToXform(h->localTRS[index]), out);
}

void Animator::EvaluateInputs(AnimatorJob& job, EvaluationParams& params, EvaluationOutput& output, const PassSteps& steps, int pass,
                              memory::Allocator& scratch)
{
    const EvaluationContext& context = m_EvaluationContext;
    // Exactly one input at exactly weight 1 is evaluated straight into the animator's own buffers.
    // Everything else, including a lone input at 0.5, goes through temporary buffers and a
    // weighted add. Both passes repeat this test to decide whether to prepare and normalise their
    // own buffers, so the three conditions must change together.
    const bool single = job.inputs.size() == 1 && job.inputs[0].weight == 1.0f;
    EvaluationBuffers* temporary = nullptr;
    if (!single)
    {
        temporary = CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman, context.m_OneHumanPose, scratch);
        // Without temporary buffers no input is evaluated, and the animator's own buffers stay as
        // the calling pass prepared them.
        if (temporary == nullptr)
            return;
    }
    EvaluationOutput temporaryOutput{temporary, false};
    EvaluationOutput& use = single ? output : temporaryOutput;
    const AnimationPass animationPass = pass == 0 ? AnimationPass::kRootMotion : AnimationPass::kAnimation;
    for (const WeightedPlayable& input : job.inputs)
    {
        // The input is held by a handle, resolved anew in each pass. One that no longer leads to
        // an animation playable is skipped and adds no weight.
        AnimationPlayable* playable = AsAnimationPlayable(input.playable.Resolve());
        if (playable == nullptr)
            continue;
        // Rebinding has to come before anything is evaluated, because the pass writes through the
        // playable's bindings into arrays laid out by this context.
        if (playable->LayoutChanged() || !playable->BindingsAllocated() || playable->SubtreeChanged())
            RebindAnimationPlayables(*playable, context);
        // Only the root motion pass asks for this, and it runs before the before-step, which then
        // clears the buffers that CapturePoses was handed.
        if (steps.capturePoses && playable->StateChanged())
            playable->CapturePoses(context, &use);
        steps.before(*this, context, params, *use.m_Buffers, input.weight);
        RunAnimationPass(animationPass, *playable, context, params, use);
        steps.after(*this, context, params, *use.m_Buffers, input.weight);
        if (!single)
        {
            EvaluationParams accumulate = params;
            accumulate.m_DefaultValuesOverride = m_AvatarData.avatarResult->m_Values;
            steps.accumulate(*this, context, accumulate, *temporary, input.weight);
            // Foot IK is not blended: one input that asks for it turns it on for the whole
            // animator, whatever its weight.
            output.m_FootIK = output.m_FootIK || temporaryOutput.m_FootIK;
        }
    }
    FreeEvaluationBuffers(temporary, scratch);
}

void Animator::EvaluateRootMotion(AnimatorJob& job)
{
    // These are reset before any early return, so a pass that cannot run leaves zero motion
    // instead of last frame's. ApplyBuiltinRootMotion relies on it, since it does not move the
    // transform when both velocities are zero.
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    const EvaluationContext& context = m_EvaluationContext;
    AnimatorAvatarData& data = m_AvatarData;
    if (data.avatarResult == nullptr || context.m_ValueConstant == nullptr)
        return;
    AvatarInput& input = *data.avatarInput;
    PassScratch scratch;
    ValueArrayMask* mask = CreateValueArrayMask(context.m_ValueConstant, scratch);
    if (mask == nullptr)
        return;
    // This pass asks only for the root transform's values and, if there is one, the gravity float.
    // EvaluatePose builds the complement, so each value is asked for by exactly one of the two
    // passes.
    ClearValueArrayMask(*mask);
    SetTransformMask(context.RootIndices(), *mask, true);
    EvaluationParams params;
    if (context.m_GravityFloatIndex != -1 && uint32_t(context.m_GravityFloatIndex) < mask->m_FloatCount)
    {
        mask->m_FloatValues.Get()[context.m_GravityFloatIndex] = true;
        params.m_EvaluateValues = true;
    }
    params.m_ValueMask = mask;
    params.m_AvatarInput = &input;
    params.m_Additive = false;
    params.m_HumanMask = &AnimatorFullHumanMask();

    EvaluationBuffers own = AnimatorOwnBuffers(*data.avatarResult, input.m_OneHumanPose);
    ClearEvaluationMotion(own);
    if (own.m_ValueMask != nullptr)
        ClearValueArrayMask(*own.m_ValueMask);
    const bool single = job.inputs.size() == 1 && job.inputs[0].weight == 1.0f;
    m_MotionWeight = 0;
    // When blending, the animator's own motion serves as the running sum and needs the starting
    // state made for that. For a single input the before-step clears it instead.
    if (!single && own.m_Motion != nullptr)
        ClearMotionOutputForBlend(*own.m_Motion);
    EvaluationOutput output{&own, false};
    const PassSteps steps{true, &RootPassBeforeStep, &RootPassAfterStep, &AnimatorEvaluationAccess::RootAccumulate};
    EvaluateInputs(job, params, output, steps, 0, scratch);
    if (!single && own.m_Motion != nullptr)
        NormalizeMotionOutput(*own.m_Motion, context.m_HasRootMotion, context.m_IsHuman, AnimatorFullHumanMask(), m_MotionWeight);
    if (!single)
        NormalizeWrittenValueRotations(own);
    DestroyValueArrayMask(mask, scratch);
    if (!context.HasMotionOrHuman() || own.m_Motion == nullptr)
        return;

    MotionOutput& motion = *own.m_Motion;
    motion.m_DeltaTime = input.m_DeltaTime;
    // Unless velocities are blended linearly, the evaluated value is the movement over the whole
    // step and is turned into a rate here: 0.1 units in 0.05 s gives 2 units per second. A step of
    // zero length gives zero velocity instead of a division by zero.
    if (!input.m_LinearVelocityBlending)
    {
        const float dt = input.m_DeltaTime;
        motion.m_Velocity = dt != 0 ? motion.m_Velocity * (1.0f / dt) : math::float3{};
        motion.m_AngularVelocity = dt != 0 ? motion.m_AngularVelocity * (1.0f / dt) : math::float3{};
    }
    const AvatarConstant& avatar = *data.avatarConstant;
    AvatarMemory& memory = *data.avatarMemory;
    ComputeNextAvatarRoot(avatar, input, memory, *data.avatarScratch, *data.avatarResult);
    // Human motion is scaled by the size of the avatar's human; other avatars use 1.
    const float s = HasHuman(avatar) ? avatar.m_Human->m_Scale : 1.0f;
    motion.m_ExtraX.t = motion.m_ExtraX.t * s;
    UpdateTargetMatching();
    m_MatchingActive = false;
    // This is a reference into the avatar memory, read after ComputeNextAvatarRoot and before
    // AdvanceAvatarRoot, both of which receive that memory. Moving either call changes the
    // orientation and scale that the motion below is converted with.
    const xform& x = memory.m_AvatarX;
    const float4 translation = math::QuatRotate(x.q, VelocityToTranslation(motion) * s * x.s);
    // Lengths take the human scale and the root's scale before being rotated: a speed of 1.5 with
    // a human scale of 0.9 and a root scale of 2 becomes 2.7. The angular velocity below is only
    // rotated, because turning does not depend on size.
    const float4 velocity = math::QuatRotate(x.q, math::SlotCast<float4>(motion.m_Velocity) * s * x.s);
    const float4 angular = math::QuatRotate(x.q, math::SlotCast<float4>(motion.m_AngularVelocity));
    m_DeltaPosition = Vector3f(translation.x, translation.y, translation.z);
    m_Velocity = Vector3f(velocity.x, velocity.y, velocity.z);
    m_AngularVelocity = Vector3f(angular.x, angular.y, angular.z);
    AdvanceAvatarRoot(avatar, input, *data.avatarResult, memory, *data.avatarScratch);
}

void Animator::UpdateTargetMatching()
{
    // An interrupted request would complete here; without one (start time -1) nothing is set.
    if (!IsInitialized() || m_AvatarData.controllerBindings.bindingSet == nullptr)
        return;
    if (m_MatchStartTime < 0)
        return;
}

void Animator::EvaluatePose(AnimatorJob& job)
{
    EvaluationContext& context = m_EvaluationContext;
    AnimatorAvatarData& data = m_AvatarData;
    if (data.avatarResult == nullptr || context.m_ValueConstant == nullptr)
        return;
    AvatarInput& input = *data.avatarInput;
    PassScratch scratch;
    ValueArrayMask* mask = CreateValueArrayMask(context.m_ValueConstant, scratch);
    if (mask == nullptr)
        return;
    // Everything but the root transform is asked for; the gravity float is taken out below because
    // EvaluateRootMotion has already evaluated it.
    SetValueArrayMask(*mask, true);
    ClearTransformMask(context.RootIndices(), *mask);
    EvaluationParams params;
    if (context.m_GravityFloatIndex != -1 && uint32_t(context.m_GravityFloatIndex) < mask->m_FloatCount)
    {
        mask->m_FloatValues.Get()[context.m_GravityFloatIndex] = false;
        params.m_EvaluateValues = true;
    }
    params.m_ValueMask = mask;
    params.m_AvatarInput = &input;
    params.m_HumanMask = &AnimatorFullHumanMask();

    // Outputs without a source or with a weight of zero have no say, so with no active output this
    // stays true. One active tree without the input flag makes it false.
    bool ready = true;
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
    {
        PlayableOutput* output = binding.output.Resolve();
        AnimationPlayable* source = EffectiveSource(binding);
        if (output != nullptr && source != nullptr && output->GetWeight() > 0.0f)
            ready = ready && TreeHasInputFlag(*source);
    }
    // This must be set before the inputs are evaluated, as they receive the context.
    // MovesRootFromMotion reads it later on the main thread.
    context.m_OutputsReady = ready;

    EvaluationBuffers own = AnimatorOwnBuffers(*data.avatarResult, input.m_OneHumanPose);
    const bool single = job.inputs.size() == 1 && job.inputs[0].weight == 1.0f;
    // For a blend these buffers collect the sum and must start empty. A single input writes to
    // them directly, and PosePassBeforeStep clears them then.
    if (!single)
    {
        if (own.m_ValueMask != nullptr)
            ClearValueArrayMask(*own.m_ValueMask);
        if (context.m_IsHuman && own.m_HumanPose != nullptr)
            human::ZeroHumanPose(*own.m_HumanPose);
    }
    // The root motion pass used the same member for its own sum, so it starts again from zero
    // here.
    m_MotionWeight = 0;
    EvaluationOutput output{&own, false};
    const PassSteps steps{false, &PosePassBeforeStep, &PosePassAfterStep, &AnimatorEvaluationAccess::PoseAccumulate};
    EvaluateInputs(job, params, output, steps, 1, scratch);
    if (!single)
    {
        // Both steps need the complete sums, so they may only run after the last input was added.
        NormalizeWrittenValueRotations(own);
        if (context.m_IsHuman && own.m_HumanPose != nullptr)
            human::FinishHumanPoseAccumulation(*own.m_HumanPose, m_MotionWeight);
    }
    DestroyValueArrayMask(mask, scratch);
    if (context.m_IsHuman)
        input.m_FeetIK = output.m_FootIK;
}

void Animator::RetargetHumanPose()
{
    AnimatorAvatarData& data = m_AvatarData;
    const HumanAvatarSteps& human = GetHumanAvatarSteps();
    // The human steps are reached through a table of function pointers; without this entry there
    // is nothing to retarget with.
    if (human.buildHumanSkeletonPose == nullptr)
        return;
    // With one human pose in use there is no second pose to take goals from, so pose B is the
    // source and the outputs need not be looked at.
    bool goalsFromPoseB = data.avatarInput->m_OneHumanPose;
    if (!goalsFromPoseB)
    {
        // One controller of one layer per output: the goals the controller evaluated are final.
        size_t controllers = 0;
        bool oneLayerEach = true;
        for (const AnimatorOutputBinding& binding : m_BoundOutputs)
        {
            AnimationPlayable* source = EffectiveSource(binding);
            if (source == nullptr || source->GetTag() != kAnimatorControllerPlayableTag)
                continue;
            // The tag test is what makes the static_cast below valid. A source of another kind is
            // not counted, so the comparison after the loop fails.
            ++controllers;
            oneLayerEach = oneLayerEach && static_cast<AnimatorControllerPlayable*>(source)->GetLayerCount() <= 1;
        }
        // Two outputs that are both single-layer controllers give 2 == 2 and use pose B. If one of
        // them plays a clip the count is 1, and if one controller has two layers oneLayerEach is
        // false; either way pose B is not used for the goals.
        goalsFromPoseB = controllers == m_BoundOutputs.size() && oneLayerEach;
    }
    human.buildHumanSkeletonPose(*data.avatarConstant, *data.avatarInput, *data.avatarResult, *data.avatarMemory, *data.avatarScratch,
                                 goalsFromPoseB);
}

void Animator::SolveIK()
{
    AnimatorAvatarData& data = m_AvatarData;
    // The flag gates both steps below, so without an IK pass the store into the avatar pose is
    // left out here too.
    if (!data.avatarScratch->m_RunIKPass)
        return;
    const HumanAvatarSteps& human = GetHumanAvatarSteps();
    if (human.runHumanIKPass != nullptr)
        human.runHumanIKPass(*data.avatarConstant, *data.avatarInput, *data.avatarResult, *data.avatarMemory, *data.avatarScratch,
                             data.avatarScratch->m_RefreshGoalHints);
    // Storing comes after solving so that the stored pose includes the solved limbs. The two
    // entries are tested separately: a missing solver does not stop the store.
    if (human.storeHumanSkeletonInAvatarPose != nullptr)
        human.storeHumanSkeletonInAvatarPose(*data.avatarConstant, *data.avatarInput, *data.avatarResult, *data.avatarMemory,
                                             *data.avatarScratch);
}

void Animator::WriteBackPose(uint64_t changeSystems)
{
    AnimatorAvatarData& data = m_AvatarData;
    AvatarScratch& scratch = *data.avatarScratch;
    // The flag is consumed here, so each pending result is written once; a second call before a
    // new one is pending returns without touching a transform.
    if (!scratch.m_WriteBackPending)
        return;
    scratch.m_WriteBackPending = false;
    ++m_WriteBackCount;
    const AnimatorBindingSet* set = data.controllerBindings.bindingSet;
    const AvatarResult& result = *data.avatarResult;
    if (m_HasTransformHierarchy)
    {
        // Writing starts at node 1, leaving the skeleton's root node out. The pose goes first and
        // the curves second, so a transform that both of them drive ends up with the curve's
        // value.
        if (HasHuman(*data.avatarConstant) && data.skeletonBindings != nullptr && result.m_AvatarSkeletonPose != nullptr)
            WriteSkeletonPoseToTransforms(*data.skeletonBindings, *result.m_AvatarSkeletonPose, 1, changeSystems);
        // The animator's own transform is passed as the one to skip: its values are written by
        // ApplyRootMotion on the main thread, after scripts had their chance to handle the move.
        if (set != nullptr && result.m_Values != nullptr)
            WriteTransformCurves(*set, *result.m_Values, QueryTransform(), changeSystems);
    }
    else
    {
        WriteExposedTransforms(changeSystems);
    }
    data.avatarMemory->m_SkeletonPoseOutputReady = true;
}

void Animator::WriteExposedTransforms(uint64_t changeSystems)
{
    AnimatorAvatarData& data = m_AvatarData;
    const AvatarConstant& avatar = *data.avatarConstant;
    const skeleton::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const AnimatorBindingSet* set = data.controllerBindings.bindingSet;
    AvatarResult& result = *data.avatarResult;
    if (skeleton == nullptr || skeleton->m_NodeCount == 0 || avatar.m_AvatarSkeletonPose.IsNull() || result.m_AvatarSkeletonPose == nullptr ||
        result.m_AvatarMatrixPose == nullptr || set == nullptr || set->valueArrays == nullptr || result.m_Values == nullptr ||
        data.skeletonBindings == nullptr)
        return;
    skeleton::SkeletonPose& pose = *result.m_AvatarSkeletonPose;
    SkeletonPoseFromValues(*skeleton, *avatar.m_AvatarSkeletonPose, *result.m_Values, set->valueArrays->skeletonValueIndexMap, pose, nullptr, 0);
    xform* nodes = pose.m_X.Get();
    // Without a human, node 0 is placed at the avatar root. The exposed transforms are children of
    // that root, so the loop at the end takes node 0's position, rotation and scale out again.
    if (!HasHuman(avatar))
        nodes[0] = data.avatarMemory->m_AvatarX;
    skeleton::PoseToMatrices(pose, *result.m_AvatarMatrixPose);
    skeleton::LocalMatricesToGlobal(*skeleton, *result.m_AvatarMatrixPose, *result.m_AvatarMatrixPose);

    // Global rotations, parents before children.
    const uint32_t count = std::min(skeleton->m_NodeCount, pose.m_Count);
    memory::KinetorAllocator scratch(kMemTempJobAlloc);
    // Rotations are multiplied up as quaternions of their own, because the global matrices also
    // contain scale and a rotation could not be read from them directly.
    float4* rotations = static_cast<float4*>(scratch.Allocate(sizeof(float4) * count, alignof(float4)));
    if (rotations == nullptr)
        return;
    const skeleton::SkeletonNode* links = skeleton->m_Node.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t parent = links[i].m_ParentId;
        // The parent's entry is only usable once it has been computed, which holds when its index
        // is lower. A node without such a parent starts from its own local rotation.
        rotations[i] = parent >= 0 && uint32_t(parent) < i ? math::QuatMul(rotations[parent], nodes[i].q) : nodes[i].q;
    }

    // Every exposed transform relative to node 0.
    const float4 t0 = nodes[0].t;
    const float4 q0 = nodes[0].q;
    // Node 0 is undone in reverse order: subtract its position, rotate back, divide by its scale.
    // With node 0 at x = 10, unrotated and scaled by 2, a node at x = 14 gets local x = (14 - 10)
    // / 2 = 2.
    const float4 inverseScale = math::SafeReciprocal(nodes[0].s);
    const float4 inverseRotation = math::QuatConj(q0);
    const skeleton::AffineX* matrices = result.m_AvatarMatrixPose->m_X.Get();
    const SkeletonBindings& bindings = *data.skeletonBindings;
    for (uint64_t e = 0; e < bindings.exposedCount; ++e)
    {
        const ExposedTransform& exposed = bindings.exposed[e];
        // The transform is null once its object was destroyed after binding. The pose node is
        // checked against count because rotations holds only that many entries.
        if (exposed.transform == nullptr || exposed.poseNode < 0 || uint32_t(exposed.poseNode) >= count)
            continue;
        const skeleton::AffineX& m = matrices[exposed.poseNode];
        const float4 position = math::QuatRotate(inverseRotation, m.t - t0) * inverseScale;
        const float4 rotation = math::QuatMul(inverseRotation, rotations[exposed.poseNode]);
        Transform& transform = *exposed.transform;
        transform.SetLocalPositionAndMarkChanged(Vector3f(position.x, position.y, position.z), changeSystems);
        transform.SetLocalRotationAndMarkChanged(Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w), changeSystems);
        // The flags run parallel to the exposed list, so both are indexed by e. Transforms without
        // a flag keep the scale they have in the scene.
        if (set->scaledNodeFlags != nullptr && set->scaledNodeFlags[e] != 0)
        {
            // The node's axes in root space, seen from its own local rotation: the diagonal is
            // the scale along each axis.
            const float4 back = math::QuatConj(rotation);
            // For a node scaled by 2 along x and turned 90 degrees about z under an unscaled,
            // unrotated root, m.x is (0,2,0). Turned back by the node's rotation it is (2,0,0),
            // and its x component gives the scale 2.
            const float4 x = math::QuatRotate(back, math::QuatRotate(inverseRotation, m.x) * inverseScale);
            const float4 y = math::QuatRotate(back, math::QuatRotate(inverseRotation, m.y) * inverseScale);
            const float4 z = math::QuatRotate(back, math::QuatRotate(inverseRotation, m.z) * inverseScale);
            transform.SetLocalScaleAndMarkChanged(Vector3f(x.x, y.y, z.z), changeSystems);
        }
    }
    scratch.Deallocate(rotations);
}

namespace
{
// The root values of the value array onto the animator's own transform; with root motion
// applied only the scale.
void WriteAnimatorRootValues(Transform& transform, const EvaluationContext& context, const ValueArray& values, bool scaleOnly, uint64_t systems)
{
    // An index of -1 means that the channel is not bound; the scene's value is then left alone.
    const int32_t p = context.m_RootPositionIndex, r = context.m_RootRotationIndex, s = context.m_RootScaleIndex;
    if (!scaleOnly && p != -1 && uint32_t(p) < values.m_PositionCount)
    {
        const math::float3& v = values.m_PositionValues.Get()[p];
        transform.SetLocalPositionAndMarkChanged(Vector3f(v.x, v.y, v.z), systems);
    }
    if (!scaleOnly && r != -1 && uint32_t(r) < values.m_QuaternionCount)
    {
        const float4& q = values.m_QuaternionValues.Get()[r];
        transform.SetLocalRotationAndMarkChanged(Quaternionf(q.x, q.y, q.z, q.w), systems);
    }
    if (s != -1 && uint32_t(s) < values.m_ScaleCount)
    {
        const math::float3& v = values.m_ScaleValues.Get()[s];
        transform.SetLocalScaleAndMarkChanged(Vector3f(v.x, v.y, v.z), systems);
    }
    // Queueing follows the writes so that one call covers all the channels marked above.
    QueueTransformHierarchyChanges(&transform);
}

} // namespace

void Animator::ApplyRootMotion(AnimatorJob& job)
{
    // If an outer call had already set the bit, restore puts it back as set, and changes made to
    // other guard bits in between are kept. It writes a member, hence the test that the animator
    // is still alive.
    const uint32_t previous = m_Guards;
    m_Guards |= kAnimatorGuardRootMotion;
    auto restore = [&] {
        if (job.alive.Alive())
            m_Guards = (m_Guards & ~uint32_t(kAnimatorGuardRootMotion)) | (previous & kAnimatorGuardRootMotion);
    };
    bool moveSent = false;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->WillHandleMessage(kOnAnimatorMove))
    {
        MessageData data;
        // The handler runs arbitrary script code, which can destroy the animator. That is why
        // job.alive is asked before any member is touched again.
        SendMessageAny(kOnAnimatorMove, data);
        moveSent = true;
    }
    if (!job.alive.Alive())
        return;
    bool behaviourMoved = false;
    {
        // Immediate destruction is switched off only while the state behaviours run; the scope
        // ends before the root is moved.
        RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
        behaviourMoved = SendStateMachineMessages(kOnStateMove);
    }
    if (!job.alive.Alive() || !IsInitialized())
    {
        restore();
        return;
    }
    Transform* transform = QueryTransform();
    const EvaluationContext& context = m_EvaluationContext;
    AvatarResult& result = *m_AvatarData.avatarResult;
    const uint64_t systems = AnimationMarkChangeSystems(m_UpdateMode);
    // This case comes before the usual rules: position and rotation are taken from the evaluated
    // motion even if a script handled the move or m_ApplyRootMotion is off. Only the scale still
    // comes from the value array.
    if (MovesRootFromMotion(transform))
    {
        const xform& motion = result.m_Motion->m_MotionX;
        const float4 q = math::QuatNormalize(motion.q);
        transform->SetLocalPositionAndMarkChanged(Vector3f(motion.t.x, motion.t.y, motion.t.z), systems);
        transform->SetLocalRotationAndMarkChanged(Quaternionf(q.x, q.y, q.z, q.w), systems);
        if (result.m_Values != nullptr)
            WriteAnimatorRootValues(*transform, context, *result.m_Values, true, systems);
        restore();
        return;
    }
    // The built-in move is the fallback for when neither a script on the object nor a state
    // behaviour took the move over.
    if (!moveSent && !behaviourMoved && m_ApplyRootMotion)
    {
        ApplyBuiltinRootMotion(job);
        if (!job.alive.Alive() || !IsInitialized())
        {
            restore();
            return;
        }
    }
    // The built-in step sends a message of its own, so the transform is looked up again. With root
    // motion applied only the scale is written, otherwise the root curves would overwrite the move
    // just made.
    transform = QueryTransform();
    if (transform != nullptr && result.m_Values != nullptr)
        WriteAnimatorRootValues(*transform, context, *result.m_Values, m_ApplyRootMotion, systems);
    restore();
}

bool Animator::MovesRootFromMotion(const Transform* transform) const
{
    // The avatar result and the binding set are read without a test, so this may only be asked of
    // an initialised animator. Clips with root motion count, as does any human avatar, but only
    // once the outputs are ready.
    const AvatarResult& result = *m_AvatarData.avatarResult;
    const AnimatorBindingSet* set = m_AvatarData.controllerBindings.bindingSet;
    const ClipBindingRecord* clips = set->valueArrays != nullptr ? set->valueArrays->clipBindings : nullptr;
    return transform != nullptr && m_EvaluationContext.m_OutputsReady && result.m_Motion != nullptr &&
           ((clips != nullptr && clips->m_HasRootMotion) || m_EvaluationContext.m_IsHuman);
}

void Animator::PlanFirstPhaseSteps(AnimatorJob& job) const
{
    AnimatorJobPlan& plan = job.plan;
    plan.gameObject = GetGameObjectPtr();
    // Without event ranges FireAnimationEvents only sets and clears its guard; without
    // behaviours no message is sent.
    plan.sendsEventsOrMessages = !job.eventClipInfos.empty() || m_HasStateMachineBehaviours;
    const EvaluationContext& context = m_EvaluationContext;
    const bool rootValues = context.m_RootPositionIndex != -1 || context.m_RootRotationIndex != -1 || context.m_RootScaleIndex != -1;
    // This lists the reasons ApplyRootMotion has to write the root or message the behaviours; a
    // new reason there needs a term here as well. A plan that is true without need costs a call,
    // while one that is wrongly false loses a move.
    plan.movesRoot = m_HasStateMachineBehaviours || m_ApplyRootMotion || rootValues || MovesRootFromMotion(job.transform);
    // Queueing is passed over when it would change nothing: the steps before it only add to the
    // dispatch, so what holds now still holds then.
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    plan.queuesHierarchy = job.transform != nullptr && m_AvatarData.avatarResult->m_Values != nullptr && job.root.hierarchy != nullptr &&
                           dispatch != nullptr && dispatch->WouldQueueHierarchyChange(job.root.hierarchy);
    // MarkFirstUpdateDone's own test: a valid playable whose memory is in its first update.
    plan.firstUpdatePending = false;
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->IsValid() && playable->GetMemory().m_ControllerMemory->m_FirstEval == 1)
            plan.firstUpdatePending = true;
    plan.visible = m_Visible;
    plan.planned = true;
}

void Animator::ApplyBuiltinRootMotion(AnimatorJob& job)
{
    // The move sets the absolute avatar root reached in EvaluateRootMotion; m_DeltaPosition is
    // only handed to receivers of the message.
    const xform& x = m_AvatarData.avatarMemory->m_AvatarX;
    const float4 q = math::QuatNormalize(x.q);
    RootMotionData motion{m_DeltaPosition, Quaternionf(q.x, q.y, q.z, q.w),
                          m_AvatarData.avatarResult->m_Motion != nullptr ? m_AvatarData.avatarResult->m_Motion->m_GravityWeight : 0.0f, false};
    MessageData data;
    // The message carries a pointer to a local, cast to Object* only for transport. Receivers may
    // use it during the call and not keep it; they set handled to do the move themselves.
    data.SetObject(TypeOf<RootMotionData>(), reinterpret_cast<Object*>(&motion));
    SendMessageAny(kOnAnimatorMoveBuiltin, data);
    if (!job.alive.Alive() || motion.handled)
        return;
    if (m_Velocity == Vector3f(0, 0, 0) && m_AngularVelocity == Vector3f(0, 0, 0))
        return;
    Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A quaternion of practically no length cannot be used as a rotation and becomes the identity.
    // The comparison is also false for NaN, which therefore takes the same way out.
    const Quaternionf rotation = length > 1e-30f ? Quaternionf(q.x, q.y, q.z, q.w) : Quaternionf(0, 0, 0, 1);
    transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), rotation);
}

void Animator::PlanBoundValues(AnimatorJob& job) const
{
    AnimatorBoundValuesPlan& plan = job.boundValues;
    const GameObject* go = GetGameObjectPtr();
    // These are the tests ApplyBoundValues makes itself, worked out beforehand without changing
    // anything. The two must agree, or a planned skip would drop a write.
    plan.active = go != nullptr && go->IsActive();
    const AnimatorBindingSet* set = m_AvatarData.controllerBindings.bindingSet;
    const ValueArray* values = m_AvatarData.avatarResult->m_Values;
    plan.writesValues = set != nullptr && values != nullptr && !PropertyCurveWritesChangeNothing(*set, *values);
    // Nothing has run since the list was built: the job's transform is FindTransform's, and
    // its hierarchy the listed one.
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    plan.queuesHierarchy = job.root.hierarchy != nullptr && dispatch != nullptr && dispatch->WouldQueueHierarchyChange(job.root.hierarchy);
    plan.planned = true;
}

void Animator::ApplyBoundValues(AnimatorJob& job, float graphDelta, float)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    const uint32_t previous = m_Guards;
    // The guard marks that property values are being written, which can call into the changed
    // objects. It is put back as ApplyRootMotion does it, keeping a bit set by an outer call.
    m_Guards |= kAnimatorGuardWriteBack;
    const AnimatorBindingSet* set = m_AvatarData.controllerBindings.bindingSet;
    const ValueArray* values = m_AvatarData.avatarResult->m_Values;
    if (set != nullptr && values != nullptr)
    {
        WriteFloatCurves(*set, *values);
        // Each kind of write can notify its targets, and such a call may destroy or reset the
        // animator. The test is repeated before every further write because set and values belong
        // to it.
        if (job.alive.Alive() && IsInitialized())
            WriteObjectReferenceCurves(*set, *values);
        if (job.alive.Alive() && IsInitialized())
            WriteIntegerCurves(*set, *values);
    }
    // The guard is a member, so it is restored only while the animator exists, but also when it
    // merely lost its initialisation.
    if (!job.alive.Alive())
        return;
    m_Guards = (m_Guards & ~uint32_t(kAnimatorGuardWriteBack)) | (previous & kAnimatorGuardWriteBack);
    if (!IsInitialized())
        return;
    if (Transform* transform = FindTransform())
        QueueTransformHierarchyChanges(transform);
    // This comes last and needs the avatar memory, so an animator that was reset or destroyed by
    // the writes above never reaches it.
    UpdateFirstEvaluationFlag(*m_AvatarData.avatarMemory, graphDelta);
}
