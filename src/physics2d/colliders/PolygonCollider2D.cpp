/*
 * Supplies one set of closed outlines in two forms: convex Box2D polygons, or fixed-point paths
 * for a composite. Both routes first require three points in path 0, then use the stored points
 * or, with tiling active, an outline generated from the tiling record. The shared path helpers
 * apply the offset and the relative matrix, so the stored points stay in local space. RefreshPaths
 * and tiling changes end in RecreateCollider, while FitToRendererBounds only updates fields.
 */
#include "physics2d/colliders/PolygonCollider2D.h"

#include "box2d/b2_shape.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/colliders/PolygonDecomposition2D.h"
#include "graphics/renderer/RendererLocalBounds.h"
#include "physics2d/colliders/SpriteServices2D.h"
#include "physics2d/init/Physics2DModule.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
constexpr float kTiledOutlineDetail = 0.0025f;

// The tiled-outline message carries the renderer's record through the object slot.
void PolygonOnSpriteTilingChange(Object* receiver, int, MessageData& data)
{
    // The static_cast holds because this callback is registered for PolygonCollider2D alone. A
    // message without a record is ignored.
    if (data.objectData != nullptr)
        static_cast<PolygonCollider2D*>(receiver)->OnSpriteTilingPropertyChange(
            *reinterpret_cast<const SpriteTilingProperty*>(data.objectData));
}

void InitializePolygonCollider2DClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<PolygonCollider2D>(), kOnSpriteTilingPropertyChange, &PolygonOnSpriteTilingChange,
                                                TypeOf<SpriteTilingProperty>());
    // Lets data that names the field m_Poly load into the points, which Transfer calls m_Points.
    RegisterFieldNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}
} // namespace

void PolygonCollider2D::RegisterClass()
{
    RegisterObjectClass<PolygonCollider2D>(InPhysics2DModule(ObjectClassDescription{"PolygonCollider2D", "", kPolygonCollider2DClassID, false, false,
                                                                  &InitializePolygonCollider2DClass, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(PolygonCollider2D)

PolygonCollider2D::PolygonCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    ResetTiling();
    m_Points.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Points.RemoveNonFinitePoints();
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    TransferTiling(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(PolygonCollider2D)

bool PolygonCollider2D::BuildTiledOutline(Polygon2D& out) const
{
    Polygon2D tiled;
    if (!GenerateTiledPolygonOutline(m_SpriteTilingProperty, m_Points, tiled, kTiledOutlineDetail))
        return false;
    FixedPointPaths2D fixed;
    // Identity and a zero offset keep the result in local space: DecomposePolygon applies m_Offset
    // and the matrix later, and adding the offset here too would turn (1, 0) into (2, 0).
    AppendFixedPointPaths(tiled, Matrix4x4f::identity, Vector2f(0.0f, 0.0f), fixed);
    // Merging comes before tessellation because under the odd winding rule an area covered by two
    // tiles would count as empty.
    if (!MergeFixedPointPaths(fixed) || fixed.empty())
        return false;
    FixedPointPathsToPolygon(fixed, kFixedPointInverseScale2D, out);
    return true;
}

bool PolygonCollider2D::CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative)
{
    if (!IsGameObjectActive())
        return false;
    // Starts from built, since DecomposePolygon writes the status only when it rejects a piece; a
    // stale value would otherwise survive.
    SetShapeStatus(kPolygonShapesBuilt);
    // Path 0 decides for the whole collider: with only two points in it, later paths are not
    // looked at.
    if (m_Points.paths.empty() || m_Points.paths[0].size() <= 2)
    {
        SetShapeStatus(kPolygonNoOutline);
        return false;
    }
    // Points at the stored outline or the tiled one, so the untiled case copies nothing; tiled is
    // declared out here because it must outlive the if block.
    const Polygon2D* source = &m_Points;
    Polygon2D tiled;
    if (IsTilingActive())
    {
        if (!BuildTiledOutline(tiled))
        {
            SetShapeStatus(kPolygonNoOutline);
            return false;
        }
        source = &tiled;
    }
    int32_t status = GetShapeStatus();
    const bool made = DecomposePolygon(shapes, *source, relative, m_Offset, status, kPolygonWeldDistance2D);
    SetShapeStatus(status);
    return made;
}

bool PolygonCollider2D::GetCompositePaths(FixedPointPaths2D& paths, const Matrix4x4f& relative)
{
    if (!IsGameObjectActive())
        return false;
    if (m_Points.paths.empty() || m_Points.paths[0].size() <= 2)
    {
        SetShapeStatus(kPolygonNoOutline);
        return false;
    }
    if (!IsTilingActive())
        AppendFixedPointPaths(m_Points, relative, m_Offset, paths);
    else
    {
        Polygon2D tiled;
        if (GenerateTiledPolygonOutline(m_SpriteTilingProperty, m_Points, tiled, kTiledOutlineDetail))
        {
            AppendFixedPointPaths(tiled, relative, m_Offset, paths);
            MergeFixedPointPaths(paths);
        }
    }
    return !paths.empty();
}

// Callers that edit the points through the mutable GetPoints need this afterwards, as that
// accessor neither cleans nor rebuilds.
void PolygonCollider2D::RefreshPaths()
{
    m_Points.RemoveNonFinitePoints();
    RecreateCollider(nullptr);
}

void PolygonCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    // Replaces path 0 only and keeps any further paths. An empty polygon changes no path but still
    // causes a rebuild.
    if (!polygon.paths.empty())
        m_Points.SetPath(0, polygon.paths[0].data(), polygon.paths[0].size());
    RefreshPaths();
}

void PolygonCollider2D::FitToRendererBounds()
{
    const GameObject* go = GetGameObjectPtr();
    const SpriteServices2D* sprites = GetSpriteServices2D();
    if (go != nullptr && sprites != nullptr && sprites->getSpriteOutline != nullptr)
    {
        Polygon2D outline;
        if (sprites->getSpriteOutline(*go, outline) && !outline.paths.empty())
        {
            m_Points = outline;
            RefreshTilingFromRenderer(go);
            return;
        }
    }
    Vector2f centre(0.0f, 0.0f);
    float size = 1.0f;
    AABB bounds;
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        centre = Vector2f(bounds.center.x, bounds.center.y);
        // Both axes take the larger half-size, so the pentagon stays regular: extents (2, 1) give
        // a scale of (2, 2).
        size = std::max(bounds.extent.x, bounds.extent.y);
        // Written as a negation so that NaN is caught along with zero.
        if (!(size > 0.0f))
            size = 1.0f;
    }
    m_Points.CreateRegularPolygon(5, Vector2f(size, size), centre);
    RefreshTilingFromRenderer(go);
}
