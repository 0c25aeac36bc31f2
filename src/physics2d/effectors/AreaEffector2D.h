#pragma once
// AreaEffector2D (class ID 249): pushes every dynamic body touching its colliders with a
// force of set magnitude (optionally varied at random each step) in a set direction, and
// damps its motion, as wind or a conveyor zone would.
#include "physics2d/effectors/Effector2D.h"

inline constexpr int32_t kAreaEffector2DClassID = 249;

class AreaEffector2D : public Effector2D
{
    TOLVA_DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D)
public:
    static constexpr int kSerializeVersion = 2;
    static constexpr float kMaxAngle = 359.9999f;
    static constexpr float kMaxValue = 1000000.0f;
    enum ForceTarget : int32_t { kForceTargetRigidbody = 0, kForceTargetCollider = 1 };

    AreaEffector2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Clamps the values; a non-finite one takes its Reset value. A force target of 2 or
    // more becomes 0.
    void CheckConsistency() override;

    void OnEffectorContactEnter(EffectorContact2D&) override {}
    void OnEffectorContactPreSolve(EffectorContact2D&) override {}
    void UpdateEffector(float timeStep) override;
    bool TracksContacts() const override { return true; }

    float GetForceAngle() const { return m_ForceAngle; }
    void SetForceAngle(float value) { m_ForceAngle = value; }
    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float value) { m_ForceMagnitude = value; }
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float value) { m_ForceVariation = value; }
    float GetDrag() const { return m_Drag; }
    void SetDrag(float value) { m_Drag = value; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float value) { m_AngularDrag = value; }
    int32_t GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int32_t value) { m_ForceTarget = value; }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }
    void SetUseGlobalAngle(bool value) { m_UseGlobalAngle = value; }

    // The next variation draw in [0, 1] (advances the generator).
    float NextVariation();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    uint32_t m_Random[4];
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    int32_t m_ForceTarget;
    bool m_UseGlobalAngle;
};
