#pragma once
// EdgeCollider2D (class ID 68): an open poly-line through its points, optionally thickened
// by an edge radius. Points closer than about 0.007 to the previous kept one are dropped.
#include "physics2d/colliders/Collider2D.h"

inline constexpr int32_t kEdgeCollider2DClassID = 68;

class EdgeCollider2D : public Collider2D
{
    TOLVA_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
public:
    EdgeCollider2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    int GetCompositeKind() const override { return 0; }
    bool CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    void FitToRendererBounds() override;

    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);
    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }
    // Fewer than two points: false and nothing changes.
    bool SetPoints(const Vector2f* points, size_t count);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_EdgeRadius;
    dynamic_array<Vector2f> m_Points;
};
