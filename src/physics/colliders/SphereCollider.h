#pragma once
// SphereCollider (class ID 135): a sphere of m_Radius around m_Center, scaled by the largest
// absolute component of the Transform's lossy scale.
#include "physics/colliders/Collider.h"

inline constexpr int32_t kSphereColliderClassID = 135;

class SphereCollider : public Collider
{
    TOLVA_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    static constexpr int kSerializeVersion = 2;

    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose GetShapeWorldPose() const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetWorldCenter() const;
    float ComputeRadius() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Radius;
    Vector3f m_Center;
};
