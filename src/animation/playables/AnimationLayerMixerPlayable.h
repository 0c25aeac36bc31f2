#pragma once
// Stacks its inputs as layers: each layer overrides or adds to the result of the layers below
// it, limited by a human body mask and a skeleton mask. Each layer evaluates into buffers of
// its own, kept between frames.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/playables/AnimationPlayable.h"
#include "core/containers/dynamic_array.h"

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct Layer
    {
        // A copy of the layer's skeleton mask (null: none).
        kinetor::animation::SkeletonMask* m_SkeletonMask = nullptr;
        kinetor::animation::HumanPoseMask m_HumanMask;
        float m_Weight = 0;
        bool m_Additive = false;
        // While bound: the layer's value mask selects every value (no skeleton mask narrows
        // it), so masking with it changes nothing.
        bool m_MaskSelectsAll = false;
        Layer();
    };

    explicit AnimationLayerMixerPlayable(PlayableScriptClass managedClass = nullptr);
    ~AnimationLayerMixerPlayable() override;
    AnimationPlayableClass GetWrapperClassKind() const override { return kAnimationLayerMixerPlayableClass; }

    void SetInputCount(int32_t count) override;
    void SetInputWeight(int32_t index, float weight) override;
    void ReleaseResources() override;
    bool ConnectInput(Playable* playable, int32_t index) override;
    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight) override;
    void AllocateBindings(const EvaluationContext& context) override;
    void DeallocateBindings() override;

    void ReleaseLayers() { AnimationLayerMixerPlayable::ReleaseResources(); }
    const Layer* GetLayer(int32_t index) const;
    Layer* GetLayerMutable(int32_t index);

    void SetLayerWeight(int32_t index, float weight);
    float GetLayerWeight(int32_t index) const;
    void SetLayerAdditive(int32_t index, bool additive);
    // Port weight, layer weight and blending mode of one layer at once, each setter skipped
    // when all three already hold (a controller sets them every frame).
    void SetLayerInput(int32_t index, float portWeight, float layerWeight, bool additive);
    // The human mask and a copy of the skeleton mask (null: none); the layer binds again.
    void SetLayerMask(int32_t index, const kinetor::animation::HumanPoseMask& humanMask, const kinetor::animation::SkeletonMask* skeletonMask);
    uint32_t GetLayerCount() const { return uint32_t(m_Layers.size()); }
    // Layer i's buffers and value mask while bound (null otherwise).
    const EvaluationBuffers* GetLayerBuffers(int32_t index) const;
    const kinetor::ValueArrayMask* GetLayerValueMask(int32_t index) const;
    bool GetLayerRootFlag(int32_t index) const;

private:
    void SyncLayerEntries();
    void FreeSkeletonMask(Layer& layer);
    void Evaluate(AnimationPass pass, const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);

    dynamic_array<EvaluationBuffers*> m_LayerBuffers;
    kinetor::ValueArrayMask** m_LayerMasks = nullptr;
    uint32_t m_LayerMaskCount = 0;
    uint8_t* m_LayerRootFlags = nullptr;
    dynamic_array<Layer> m_Layers;
    // The values below the layer being blended, sized when binding.
    kinetor::ValueArray* m_BelowValues = nullptr;
};
