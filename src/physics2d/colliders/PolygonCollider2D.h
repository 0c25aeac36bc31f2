#pragma once
// PolygonCollider2D (class ID 60): a collider whose outline is a set of closed paths in the
// GameObject's local space, of any winding and not necessarily convex or simple. The paths
// become convex Box2D polygons; over a tiled sprite they are first laid out over the tiled
// area and merged.
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/ColliderPaths2D.h"
#include "physics2d/colliders/ColliderTilingExtension.h"
#include "graphics/geometry/Polygon2D.h"

inline constexpr int32_t kPolygonCollider2DClassID = 60;

class PolygonCollider2D : public Collider2D, public ColliderTilingExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
public:
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Non-finite points become (0, 0).
    void CheckConsistency() override;
    int GetCompositeKind() const override { return 2; }
    bool CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative) override;
    bool GetCompositePaths(FixedPointPaths2D& paths, const Matrix4x4f& relative) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    void FitToRendererBounds() override;
    void OnTilingChanged() override { RecreateCollider(nullptr); }
    void ResetTiling() override { ColliderTilingExtension::ResetTiling(); }

    const Polygon2D& GetPoints() const { return m_Points; }
    Polygon2D& GetPoints() { return m_Points; }
    // Cleans the paths of non-finite points and rebuilds the fixtures.
    void RefreshPaths();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The tiled outline merged by Clipper, in local space; false when nothing is left.
    bool BuildTiledOutline(Polygon2D& out) const;

    Polygon2D m_Points;
};
