#pragma once
// BoxCollider2D (class ID 61): a rectangle of the given size about the offset, grown on
// every side by the edge radius. It also stores the tiling settings of a tiled sprite it
// may follow; splitting the box into tiles is not done here, so the box is always one shape.
#include "core/math/Vector4f.h"
#include "physics2d/colliders/Collider2D.h"

inline constexpr int32_t kBoxCollider2DClassID = 61;

struct SpriteTilingProperty
{
    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    Vector2f oldSize{0.0f, 0.0f};
    Vector2f newSize{0.0f, 0.0f};
    float adaptiveTilingThreshold = 0.0f;
    int32_t drawMode = 0;
    bool adaptiveTiling = false;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot");
        transfer.Transfer(oldSize, "oldSize");
        transfer.Transfer(newSize, "newSize");
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }
};

class BoxCollider2D : public Collider2D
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
    bool GetAutoTiling() const { return m_AutoTiling; }
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling;
    Vector2f m_Size;
    float m_EdgeRadius;
};
