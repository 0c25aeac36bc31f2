#pragma once
// Holds a captured copy of a tree's result and plays it back: the state machine captures the
// pose an interrupted transition had reached and blends out of it.
#include "animation/playables/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    explicit AnimationPosePlayable(PlayableScriptClass managedClass = nullptr) : AnimationPlayable(managedClass) {}
    ~AnimationPosePlayable() override;

    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    // Serves a pending capture request from the given buffers, then the default.
    void CapturePoses(const EvaluationContext& context, EvaluationOutput* output) override;
    void AllocateBindings(const EvaluationContext& context) override;
    void DeallocateBindings() override;

    void RequestCapture() { m_CaptureRequested = true; }
    bool IsCaptureRequested() const { return m_CaptureRequested; }
    bool GetCapturedFootIK() const { return m_CapturedFootIK; }
    void SetCapturedFootIK(bool footIK) { m_CapturedFootIK = footIK; }
    const EvaluationBuffers* GetOwnBuffers() const { return m_Buffers; }

private:
    EvaluationBuffers* m_Buffers = nullptr;
    bool m_CaptureRequested = false;
    bool m_CapturedFootIK = false;
};
