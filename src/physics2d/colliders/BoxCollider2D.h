#pragma once
// BoxCollider2D (class ID 61): a rectangle of the given size about the offset, grown on
// every side by the edge radius. Over a sliced or tiled sprite (with "m_AutoTiling") it is
// one four-point shape per tile of the sprite's layout.
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/ColliderTilingExtension.h"

inline constexpr int32_t kBoxCollider2DClassID = 61;

class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
public:
    static constexpr int kSerializeVersion = 2;
    static constexpr float kMinSize = 0.0001f;

    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    int GetCompositeKind() const override { return 1; }
    bool CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    void FitToRendererBounds() override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);
    void OnTilingChanged() override { RecreateCollider(nullptr); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector2f m_Size;
    float m_EdgeRadius;
};
