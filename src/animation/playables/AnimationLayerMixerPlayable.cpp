/*
 * Blends the inputs in port order, port 0 at the bottom, once for root motion and once for the
 * rest of the animation. The setters keep one layer entry per input port, and a changed port count
 * or skeleton mask calls for a new binding. Binding turns skeleton masks into per-value flags and
 * creates the buffers; evaluation compares the bound sizes with the current input count and leaves
 * a cleared result when they differ. Blending takes its strength from the port weight, while the
 * layer weight decides whether clip events are collected.
 */
#include "animation/playables/AnimationLayerMixerPlayable.h"

#include <cstring>
#include <new>

#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/memory/MemLabel.h"

using namespace kinetor;
using namespace kinetor::animation;

AnimationLayerMixerPlayable::Layer::Layer() : m_HumanMask(human::FullHumanPoseMask()) {}

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable(PlayableScriptClass managedClass)
    : AnimationPlayable(managedClass)
    , m_LayerBuffers(kMemDynamicArray)
    , m_Layers(kMemDynamicArray)
{
}

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    for (Layer& layer : m_Layers)
        FreeSkeletonMask(layer);
    AnimationLayerMixerPlayable::DeallocateBindings();
}

// Clears the pointer after freeing the copy, so a later call, such as the destructor's after
// ReleaseResources, does not free the same mask twice.
void AnimationLayerMixerPlayable::FreeSkeletonMask(Layer& layer)
{
    skeleton::DestroySkeletonMaskCopy(layer.m_SkeletonMask, GetAllocator());
    layer.m_SkeletonMask = nullptr;
}

// Brings m_Layers to the input count. New entries start with weight 0 and no skeleton mask. A
// changed count asks for rebinding, because buffers and value masks are held per layer.
void AnimationLayerMixerPlayable::SyncLayerEntries()
{
    const size_t count = size_t(GetInputCount());
    if (m_Layers.size() == count)
        return;
    // The entries hold plain pointers, so masks must be freed before their entries are dropped.
    // Going from 4 inputs to 2 frees those of layers 2 and 3.
    for (size_t i = count; i < m_Layers.size(); ++i)
        FreeSkeletonMask(m_Layers[i]);
    m_Layers.resize_initialized(count, Layer());
    MarkNeedsRebinding(*this);
}

void AnimationLayerMixerPlayable::SetInputCount(int32_t count)
{
    AnimationPlayable::SetInputCount(count);
    SyncLayerEntries();
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* playable, int32_t index)
{
    const bool connected = AnimationPlayable::ConnectInput(playable, index);
    if (connected)
        SyncLayerEntries();
    return connected;
}

// Also stores the port weight as the layer weight. A caller that wants the two to differ must set
// the layer weight afterwards.
void AnimationLayerMixerPlayable::SetInputWeight(int32_t index, float weight)
{
    SyncLayerEntries();
    AnimationPlayable::SetInputWeight(index, weight);
    SyncLayerEntries();
    if (index >= 0 && size_t(index) < m_Layers.size())
        m_Layers[index].m_Weight = weight;
}

const AnimationLayerMixerPlayable::Layer* AnimationLayerMixerPlayable::GetLayer(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[index] : nullptr;
}

AnimationLayerMixerPlayable::Layer* AnimationLayerMixerPlayable::GetLayerMutable(int32_t index)
{
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[index] : nullptr;
}

void AnimationLayerMixerPlayable::SetLayerWeight(int32_t index, float weight)
{
    SyncLayerEntries();
    if (Layer* layer = GetLayerMutable(index))
        layer->m_Weight = weight;
}

float AnimationLayerMixerPlayable::GetLayerWeight(int32_t index) const
{
    const Layer* layer = GetLayer(index);
    return layer != nullptr ? layer->m_Weight : 0.0f;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int32_t index, bool additive)
{
    SyncLayerEntries();
    if (Layer* layer = GetLayerMutable(index))
        layer->m_Additive = additive;
}

void AnimationLayerMixerPlayable::SetLayerInput(int32_t index, float portWeight, float layerWeight, bool additive)
{
    const Layer* layer = GetLayer(index);
    // Equal sizes make a valid layer index a valid port index too, so that test has to stand
    // before GetInput. A NaN weight never compares equal and goes on to the setters.
    if (layer != nullptr && m_Layers.size() == size_t(GetInputCount()) && GetInput(index).weight == portWeight && layer->m_Weight == layerWeight &&
        layer->m_Additive == additive)
        return;
    // SetInputWeight comes first because it overwrites the layer weight. With port weight 1 and
    // layer weight 0.5, the opposite order would leave the layer weight at 1.
    SetInputWeight(index, portWeight);
    SetLayerWeight(index, layerWeight);
    SetLayerAdditive(index, additive);
}

// The next evaluation reads the new human mask directly, while the skeleton mask takes effect when
// AllocateBindings builds the value flags again.
void AnimationLayerMixerPlayable::SetLayerMask(int32_t index, const HumanPoseMask& humanMask, const SkeletonMask* skeletonMask)
{
    SyncLayerEntries();
    Layer* layer = GetLayerMutable(index);
    if (layer == nullptr)
        return;
    layer->m_HumanMask = humanMask;
    FreeSkeletonMask(*layer);
    if (skeletonMask != nullptr)
    {
        // A mask without data is copied with count 0, which binding treats like no mask at all:
        // the layer then selects every value.
        const uint32_t count = skeletonMask->m_Data.IsNull() ? 0 : skeletonMask->m_Count;
        layer->m_SkeletonMask = skeleton::CreateSkeletonMaskCopy(count, skeletonMask->m_Data.Get(), GetAllocator());
    }
    SetLayoutChanged(true);
    if (AnimationPlayable* root = FindRootAnimationPlayable(this))
        root->SetSubtreeChanged(true);
}

const EvaluationBuffers* AnimationLayerMixerPlayable::GetLayerBuffers(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerBuffers.size() ? m_LayerBuffers[index] : nullptr;
}

// m_LayerMaskCount stays 0 until both layer arrays exist, so before binding or after a failed
// allocation the answer is null and the arrays are not touched.
const ValueArrayMask* AnimationLayerMixerPlayable::GetLayerValueMask(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_LayerMaskCount ? m_LayerMasks[index] : nullptr;
}

bool AnimationLayerMixerPlayable::GetLayerRootFlag(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_LayerMaskCount && m_LayerRootFlags[index] != 0;
}

namespace
{
// An element of weight 0 counts as not listed, and among duplicates a single positive one is
// enough. The search is linear, but runs while binding and not during evaluation.
bool MaskAllows(const SkeletonMask& mask, uint32_t id)
{
    for (uint32_t k = 0; k < mask.m_Count; ++k)
    {
        const SkeletonMaskElement& element = mask.m_Data.Get()[k];
        if (element.m_PathHash == id && element.m_Weight > 0)
            return true;
    }
    return false;
}

// Transform and int values the skeleton mask does not select are cleared; floats stay.
void ApplySkeletonMask(const ValueArrayConstant& constant, const SkeletonMask& skeletonMask, ValueArrayMask& mask)
{
    // Walks the value descriptions rather than the mask, as they hold both the hash to look up and
    // the flag's slot. A position value with m_Index 3 whose nonzero hash the mask lacks sets
    // m_PositionValues[3] to false.
    for (uint32_t v = 0; v < constant.m_Count; ++v)
    {
        const ValueConstant& value = constant.m_ValueArray.Get()[v];
        OffsetPtr<bool>* flags = nullptr;
        uint32_t count = 0;
        switch (value.m_Type)
        {
        case kInt32Type: flags = &mask.m_IntValues; count = mask.m_IntCount; break;
        case kPositionType: flags = &mask.m_PositionValues; count = mask.m_PositionCount; break;
        case kQuaternionType: flags = &mask.m_QuaternionValues; count = mask.m_QuaternionCount; break;
        case kScaleType: flags = &mask.m_ScaleValues; count = mask.m_ScaleCount; break;
        default: break;
        }
        // An ID of 0 stays selected whatever the mask lists. The index is checked against the
        // count for its own type, since each type has a separate flag array.
        if (flags != nullptr && value.m_Index < count)
            flags->Get()[value.m_Index] = value.m_ID == 0 || MaskAllows(skeletonMask, value.m_ID);
    }
}
} // namespace

void AnimationLayerMixerPlayable::AllocateBindings(const EvaluationContext& context)
{
    if (!m_BindingsAllocated)
    {
        SyncLayerEntries();
        const uint32_t n = uint32_t(GetInputCount());
        memory::Allocator& allocator = GetAllocator();
        if (m_LayerBuffers.size() != n)
        {
            for (EvaluationBuffers* buffers : m_LayerBuffers)
                FreeEvaluationBuffers(buffers, allocator);
            m_LayerBuffers.resize_initialized(n);
            for (uint32_t i = 0; i < n; ++i)
                m_LayerBuffers[i] = CreateEvaluationBuffers(context.m_ValueConstant, context.m_HasRootMotion, context.m_IsHuman,
                                                            context.m_OneHumanPose, allocator);
        }
        m_BelowValues = CreateValueArray(context.m_ValueConstant, allocator);
        if (n > 0)
        {
            m_LayerMasks = static_cast<ValueArrayMask**>(allocator.Allocate(sizeof(ValueArrayMask*) * n, 8));
            m_LayerRootFlags = static_cast<uint8_t*>(allocator.Allocate(n, 1));
            if (m_LayerMasks != nullptr && m_LayerRootFlags != nullptr)
            {
                // The count is set after both arrays are there. If either allocation fails it
                // stays 0, and evaluation then finds the node unbound and gives a cleared result.
                m_LayerMaskCount = n;
                memset(m_LayerRootFlags, 1, n);
                const skeleton::Skeleton* avatarSkeleton = context.m_Avatar != nullptr ? context.m_Avatar->m_AvatarSkeleton.Get() : nullptr;
                const int32_t motionNode = context.m_Avatar != nullptr ? context.m_Avatar->m_MotionNodeIndex : -1;
                for (uint32_t i = 0; i < n; ++i)
                {
                    // A single pass-through layer uses its own buffer as base values, so the
                    // buffer is filled with the defaults to give the first evaluation a defined
                    // start.
                    if (m_LayerBuffers[i] != nullptr && context.m_DefaultValues != nullptr)
                        CopyValueArray(*context.m_DefaultValues, *m_LayerBuffers[i]->m_Values);
                    m_LayerMasks[i] = CreateValueArrayMask(context.m_ValueConstant, allocator);
                    if (m_LayerMasks[i] != nullptr)
                        SetValueArrayMask(*m_LayerMasks[i], true);
                    const SkeletonMask* skeletonMask = m_Layers[i].m_SkeletonMask;
                    m_Layers[i].m_MaskSelectsAll = skeletonMask == nullptr || skeletonMask->m_Count == 0;
                    if (m_Layers[i].m_MaskSelectsAll)
                        continue;
                    if (m_LayerMasks[i] != nullptr && context.m_ValueConstant != nullptr)
                        ApplySkeletonMask(*context.m_ValueConstant, *skeletonMask, *m_LayerMasks[i]);
                    if (i > 0)
                    {
                        // A masked layer above the bottom one passes root motion on when its mask
                        // lists the motion node's hash. With no avatar, or a motion node of -1,
                        // there is no hash to look up and the flag becomes 0.
                        const bool namesMotionNode = avatarSkeleton != nullptr && motionNode >= 0 && uint32_t(motionNode) < avatarSkeleton->m_NodeCount;
                        m_LayerRootFlags[i] = namesMotionNode && MaskAllows(*skeletonMask, avatarSkeleton->m_ID.Get()[motionNode]);
                    }
                }
            }
        }
    }
    AnimationPlayable::AllocateBindings(context);
}

void AnimationLayerMixerPlayable::DeallocateBindings()
{
    if (m_BindingsAllocated || m_LayerMasks != nullptr || !m_LayerBuffers.empty() || m_BelowValues != nullptr)
    {
        memory::Allocator& allocator = GetAllocator();
        // The masks are destroyed while their count and pointer array are still valid. Resetting
        // the count further down makes evaluation see the node as unbound.
        for (uint32_t i = 0; i < m_LayerMaskCount; ++i)
            DestroyValueArrayMask(m_LayerMasks[i], allocator);
        for (Layer& layer : m_Layers)
            layer.m_MaskSelectsAll = false;
        if (m_LayerRootFlags != nullptr)
            allocator.Deallocate(m_LayerRootFlags);
        if (m_LayerMasks != nullptr)
            allocator.Deallocate(m_LayerMasks);
        m_LayerMasks = nullptr;
        m_LayerRootFlags = nullptr;
        m_LayerMaskCount = 0;
        for (EvaluationBuffers* buffers : m_LayerBuffers)
            FreeEvaluationBuffers(buffers, allocator);
        m_LayerBuffers.clear_dealloc();
        DestroyValueArray(m_BelowValues, allocator);
        m_BelowValues = nullptr;
    }
    AnimationPlayable::DeallocateBindings();
}

// Drops masks and bindings but keeps the layer entries with their weights, blending modes and
// human masks.
void AnimationLayerMixerPlayable::ReleaseResources()
{
    for (Layer& layer : m_Layers)
        FreeSkeletonMask(layer);
    AnimationLayerMixerPlayable::DeallocateBindings();
    AnimationPlayable::ReleaseResources();
}

void AnimationLayerMixerPlayable::CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight)
{
    const int32_t count = GetInputCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // The layer weight is a switch here and the port weight the factor: with an incoming
        // weight of 0.5 and a port weight of 0.4, a layer weight of 0.1 still passes 0.2 on. A
        // layer weight of 0 or NaN drops the events.
        if (!IsPlayablePeer(GetInput(i).peer) || size_t(i) >= m_Layers.size() || !(m_Layers[i].m_Weight > 0))
            continue;
        if (AnimationPlayable* input = GetAnimationInput(this, i))
            input->CollectClipEventInfos(infos, weight * GetInput(i).weight);
    }
}

void AnimationLayerMixerPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kRootMotion, context, params, output);
}

void AnimationLayerMixerPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    Evaluate(AnimationPass::kAnimation, context, params, output);
}

// Works in one of two ways. A single non-additive layer writes straight into the output and is
// then copied into its layer buffer. Otherwise the output is cleared and the layers are blended
// into it from the bottom up.
void AnimationLayerMixerPlayable::Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params,
                                           EvaluationOutput& output)
{
    EvaluationBuffers* buffers = output.m_Buffers;
    if (buffers == nullptr)
        return;
    const bool rootPass = pass == AnimationPass::kRootMotion;
    const TransformIndices root = context.RootIndices();
    const bool motionOrHuman = context.HasMotionOrHuman() && buffers->m_Motion != nullptr;
    const bool human = context.m_IsHuman && buffers->m_HumanPose != nullptr;
    AnimationPlayable* sole = SoleAnimationInput();
    const int32_t count = sole != nullptr ? 1 : GetInputCount();
    // The layer arrays are indexed by port below, so all three sizes must match. When a port was
    // added after the last binding they differ, and the pass stops at the cleared result.
    const bool bound = m_LayerMaskCount == uint32_t(count) && m_LayerBuffers.size() == size_t(count) && m_Layers.size() == size_t(count);

    if (count == 1 && bound && !m_Layers[0].m_Additive)
    {
        // Pass-through: the one layer evaluates straight into this node's buffers.
        AnimationPlayable* input = sole != nullptr ? sole : GetAnimationInput(this, 0);
        EvaluationBuffers* layer = m_LayerBuffers[0];
        if (input == nullptr || layer == nullptr)
            return;
        EvaluationParams layerParams = params;
        layerParams.m_Additive = false;
        layerParams.m_HumanMask = &m_Layers[0].m_HumanMask;
        layerParams.m_BaseValues = layer->m_Values;
        RunAnimationPass(pass, *input, context, layerParams, output);
        if (rootPass)
        {
            CopyEvaluationMotion(*buffers, *layer, context.m_HasRootMotion, context.m_IsHuman, GetHumanMask(params));
            if (context.m_HasRootValues)
            {
                CopyTransformValues(root, *buffers->m_Values, *layer->m_Values);
                CopyTransformMask(root, *buffers->m_ValueMask, *layer->m_ValueMask);
            }
            if (params.m_EvaluateValues)
            {
                CopyFloatValues(*buffers->m_Values, *layer->m_Values);
                CopyFloatMask(*buffers->m_ValueMask, *layer->m_ValueMask);
            }
        }
        else
        {
            // The mask is narrowed before the copy, so values the layer does not select keep their
            // former content in the layer buffer.
            if (m_LayerMasks[0] != nullptr && !m_Layers[0].m_MaskSelectsAll)
                AndValueArrayMask(*m_LayerMasks[0], *buffers->m_ValueMask);
            CopyValueArrayMasked(*buffers->m_Values, *layer->m_Values, *buffers->m_ValueMask);
            CopyValueArrayMask(*buffers->m_ValueMask, *layer->m_ValueMask);
            if (human)
            {
                // Body parts outside the caller's mask are cleared first; the copy then uses the
                // full mask so that the cleared parts reach the layer buffer as well.
                human::ClearUnmaskedHumanPose(*buffers->m_HumanPose, GetHumanMask(params));
                CopyEvaluationHuman(*buffers, *layer, human::FullHumanPoseMask());
            }
        }
        return;
    }

    // Clearing comes before the early returns below, so a node without inputs or with an outdated
    // binding reports no values, motion or pose.
    if (rootPass)
    {
        ClearEvaluationMotion(*buffers);
        ClearValueArrayMask(*buffers->m_ValueMask);
    }
    else
    {
        ClearValueArrayMask(*buffers->m_ValueMask);
        ClearEvaluationHuman(*buffers);
    }
    if (count == 0 || !bound)
        return;

    ValueArray* below = m_BelowValues;
    if (below == nullptr)
        return;
    CopyValueArray(*buffers->m_Values, *below);
    for (int32_t i = 0; i < count; ++i)
    {
        const float w = GetInput(i).weight;
        AnimationPlayable* input = GetAnimationInput(this, i);
        EvaluationBuffers* layer = m_LayerBuffers[i];
        // The form !(w > 0) skips NaN along with 0 and negative weights. With weights 1, 0 and
        // 0.5, port 1 does not run and port 2 blends over the result of port 0.
        if (!(w > 0) || input == nullptr || input->GetDelay() > 0 || layer == nullptr)
            continue;
        const Layer& entry = m_Layers[i];
        // Has to come before the input runs: the input receives the result so far as its base
        // values, and blending then changes the output buffers in place.
        CopyValueArrayMasked(*buffers->m_Values, *below, *buffers->m_ValueMask);
        EvaluationParams layerParams = params;
        layerParams.m_Additive = entry.m_Additive;
        layerParams.m_HumanMask = &entry.m_HumanMask;
        layerParams.m_BaseValues = below;
        EvaluationOutput layerOutput{layer, false};
        RunAnimationPass(pass, *input, context, layerParams, layerOutput);

        const ValueArray* defaults = layerParams.m_DefaultValuesOverride != nullptr ? layerParams.m_DefaultValuesOverride : context.m_DefaultValues;
        // Takes unselected values out of the layer's mask before the blends read it. Skipped when
        // it would change nothing, or when a root motion pass blends neither root nor float
        // values.
        if (m_LayerMasks[i] != nullptr && !entry.m_MaskSelectsAll && (!rootPass || context.m_HasRootValues || layerParams.m_EvaluateValues))
            AndValueArrayMask(*m_LayerMasks[i], *layer->m_ValueMask);
        if (rootPass)
        {
            if (defaults != nullptr && context.m_HasRootValues)
                TransformLayerBlend(root, *defaults, *layer->m_Values, *layer->m_ValueMask, entry.m_Additive, *buffers->m_Values,
                                    *buffers->m_ValueMask, w);
            if (defaults != nullptr && layerParams.m_EvaluateValues)
                FloatValuesLayerBlend(*defaults, *layer->m_Values, *layer->m_ValueMask, entry.m_Additive, *buffers->m_Values,
                                      *buffers->m_ValueMask, w);
            if (layer->m_HasMotion)
            {
                // Additive layers blend no motion, though they still report that motion exists.
                // The root flag limits the root motion part alone; human motion follows the human
                // mask.
                if (!entry.m_Additive && motionOrHuman && layer->m_Motion != nullptr)
                    BlendMotionOutput(*buffers->m_Motion, *layer->m_Motion, context.m_HasRootMotion && m_LayerRootFlags[i] != 0,
                                      context.m_IsHuman, entry.m_HumanMask, w);
                buffers->m_HasMotion = true;
            }
        }
        else
        {
            if (defaults != nullptr)
                ValueArrayLayerBlend(*defaults, *layer->m_Values, *layer->m_ValueMask, entry.m_Additive, *buffers->m_Values,
                                     *buffers->m_ValueMask, w);
            if (human && layer->m_HumanValid && layer->m_HumanPose != nullptr)
            {
                output.m_FootIK = output.m_FootIK || layerOutput.m_FootIK;
                // Works on a copy, since hand bits are switched off to suit the avatar and the
                // stored layer mask must stay as set. Without an avatar body both hand bits go.
                HumanPoseMask mask = entry.m_HumanMask;
                const human::Human* body = context.m_Avatar != nullptr ? context.m_Avatar->m_Human.Get() : nullptr;
                if (body == nullptr || !body->m_HasLeftHand)
                    human::SetMaskBit(mask, human::kMaskLeftHandBit, false);
                if (body == nullptr || !body->m_HasRightHand)
                    human::SetMaskBit(mask, human::kMaskRightHandBit, false);
                auto combine = entry.m_Additive ? &human::AddHumanPoseMasked : &human::BlendHumanPoseMasked;
                combine(*buffers->m_HumanPose, *layer->m_HumanPose, mask, w);
                if (buffers->m_SecondHumanPose != nullptr && layer->m_SecondHumanPose != nullptr && human::MaskBit(mask, human::kMaskRootBit))
                    combine(*buffers->m_SecondHumanPose, *layer->m_SecondHumanPose, mask, w);
                buffers->m_HumanValid = true;
            }
        }
    }
}
