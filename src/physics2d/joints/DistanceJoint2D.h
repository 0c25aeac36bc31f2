#pragma once
// DistanceJoint2D (class ID 232): keeps the two anchors at a fixed distance, or, as a rope,
// at most that far apart. Box2D's distance joint carries both: a rope has the minimum length
// at Box2D's floor (the linear slop) and the maximum at the distance, a rigid joint has all
// three lengths equal; neither has a spring.
#include "physics2d/joints/AnchoredJoint2D.h"

inline constexpr int32_t kDistanceJoint2DClassID = 232;

class DistanceJoint2D : public AnchoredJoint2D
{
    TOLVA_DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
public:
    static constexpr float kMinDistance = 0.005f;
    static constexpr float kMaxDistance = 1000000.0f;

    DistanceJoint2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CreateJoint() override;

    // Clamps and, on a live joint, changes its length at once (no rebuild, nothing woken).
    void SetDistance(float distance);
    float GetDistance() const { return m_Distance; }
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    void SetMaxDistanceOnly(bool value) { m_MaxDistanceOnly = value; }
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    void SetAutoConfigureDistance(bool value) { m_AutoConfigureDistance = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplyDistanceToJoint();

    bool m_AutoConfigureDistance;
    float m_Distance;
    bool m_MaxDistanceOnly;
};
