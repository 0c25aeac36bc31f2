#pragma once
// CapsuleCollider (class ID 136): a capsule of m_Radius and total length m_Height along the
// Transform's X, Y or Z axis (m_Direction 0, 1, 2) around m_Center. The kit's capsule lies
// along X; the axis rotation turns it onto the chosen axis.
#include "physics/colliders/Collider.h"

inline constexpr int32_t kCapsuleColliderClassID = 136;

class CapsuleCollider : public Collider
{
    TOLVA_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose GetShapeWorldPose() const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetWorldCenter() const;

    struct Dimensions
    {
        float radius;
        float cylinder; // length of the cylinder between the caps
    };
    // A direction outside 0..2 counts as X for the scale as for the rotation.
    Dimensions ComputeDimensions() const;
    Quaternionf GetAxisRotation() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplyDimensions();

    float m_Radius;
    float m_Height;
    int32_t m_Direction;
    Vector3f m_Center;
};
