#pragma once
// CircleCollider2D (class ID 58): one circle about the offset, scaled by the larger of the
// Transform's world x and y scale.
#include "physics2d/colliders/Collider2D.h"

inline constexpr int32_t kCircleCollider2DClassID = 58;

class CircleCollider2D : public Collider2D
{
    TOLVA_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
public:
    static constexpr int kSerializeVersion = 2;

    CircleCollider2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    int GetCompositeKind() const override { return 0; }
    bool CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative) override;
    void FitToRendererBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Radius;
};
