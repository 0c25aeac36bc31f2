// The box, circle and edge colliders: their serialized forms, checks and shapes.
#include <algorithm>
#include <cmath>

#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_polygon_shape.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/colliders/PolygonDecomposition2D.h"
#include "graphics/renderer/RendererLocalBounds.h"
#include "physics2d/colliders/SpriteServices2D.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "physics2d/init/Physics2DModule.h"
#include "physics2d/settings/ClampSetting2D.h"

namespace
{
constexpr float kMaxValue = 1000000.0f;
// A length, squared where SetSize uses it; the two distances below are squared already.
constexpr float kSizeEpsilon = 0.00001f;
// The square of kPolygonWeldDistance2D, 0.0025 * 0.0025.
constexpr float kWeldDistanceSquared = 0.00000625f;
constexpr float kEdgePointDistanceSquared = 0.000050249997f;
constexpr float kBoxTileDetail = 0.0025f;


// Infinity is treated like NaN and negative values and gives 0, not the upper limit; 2000000 gives
// 1000000.
float CheckedEdgeRadius(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f)
        return 0.0f;
    return std::min(radius, kMaxValue);
}

// One bad coordinate resets both: (3, NaN) becomes (0, 0).
Vector2f FinitePoint(const Vector2f& p) { return std::isfinite(p.x) && std::isfinite(p.y) ? p : Vector2f(0.0f, 0.0f); }

// Older data stored the offset as "m_Center"; a non-finite one gives (0, 0).
template<class TransferFunction>
void TransferOldCenter(TransferFunction& transfer, Vector2f& offset)
{
    // Chosen at compile time: transfers without DidReadLastTransfer get the empty branch, since
    // the reading code would not compile for them.
    if constexpr (requires { transfer.DidReadLastTransfer(); })
    {
        if (!transfer.IsVersionSmallerOrEqual(1))
            return;
        Vector2f center(0.0f, 0.0f);
        transfer.Transfer(center, "m_Center");
        // Assigned only when the field was present, so the offset keeps its value otherwise.
        if (transfer.DidReadLastTransfer())
            offset = FinitePoint(center);
    }
    else
    {
        (void)transfer;
        (void)offset;
    }
}

} // namespace

// The tiling message carries the renderer's record through the object slot.
static void BoxOnSpriteTilingChange(Object* receiver, int, MessageData& data)
{
    // The receiver is known to be a box because the callback is registered for that class alone. A
    // message without a record is ignored.
    if (data.objectData != nullptr)
        static_cast<BoxCollider2D*>(receiver)->OnSpriteTilingPropertyChange(*reinterpret_cast<const SpriteTilingProperty*>(data.objectData));
}

static void InitializeBoxCollider2DClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<BoxCollider2D>(), kOnSpriteTilingPropertyChange, &BoxOnSpriteTilingChange,
                                                TypeOf<SpriteTilingProperty>());
}

// ---------------------------------------------------------------------------------------
void BoxCollider2D::RegisterClass()
{
    RegisterObjectClass<BoxCollider2D>(
        InPhysics2DModule(ObjectClassDescription{"BoxCollider2D", "", kBoxCollider2DClassID, false, false, &InitializeBoxCollider2DClass, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BoxCollider2D)

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Size(1.0f, 1.0f), m_EdgeRadius(0.0f)
{
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
    ResetTiling();
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // This test must come before the clamps, because std::max(NaN, kMinSize) returns NaN. One bad
    // component resets both to 1.
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size.x = std::max(m_Size.x, kMinSize);
    m_Size.y = std::max(m_Size.y, kMinSize);
    m_EdgeRadius = CheckedEdgeRadius(m_EdgeRadius);
}

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);
    TransferTiling(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    // Comes after the base class transfer, so an old m_Center overrides any m_Offset read there.
    TransferOldCenter(transfer, m_Offset);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(BoxCollider2D)

bool BoxCollider2D::CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative)
{
    if (!IsGameObjectActive())
        return false;
    const Vector2f half(0.5f * m_Size.x, 0.5f * m_Size.y);
    // Counter-clockwise from the lower left with the offset already added: size (2, 1) and offset
    // (3, 0) give corners from (2, -0.5) to (4, 0.5).
    const Vector2f corners[4] = {Vector2f(m_Offset.x - half.x, m_Offset.y - half.y), Vector2f(m_Offset.x + half.x, m_Offset.y - half.y),
                                 Vector2f(m_Offset.x + half.x, m_Offset.y + half.y), Vector2f(m_Offset.x - half.x, m_Offset.y + half.y)};
    Polygon2D outline;
    // Tiling takes the lower-left and upper-right corners as its area and may yield several paths,
    // each tried as a shape of its own.
    if (IsTilingActive())
        GenerateTiledColliderOutline(m_SpriteTilingProperty, corners[0], corners[2], outline, kBoxTileDetail);
    else
        outline.paths.emplace_back(corners, corners + 4);
    const size_t first = shapes.size();
    for (const Polygon2D::Path& path : outline.paths)
    {
        // The points array and the shape take exactly four points, so paths of another length are
        // skipped.
        if (path.size() != 4)
            continue;
        b2Vec2 points[4];
        for (int i = 0; i < 4; ++i)
        {
            // Only the matrix is applied: adding m_Offset again would count it twice.
            const Vector2f p = TransformPoint2D(relative, path[size_t(i)]);
            points[i].Set(p.x, p.y);
        }
        // A matrix that flattens the box, such as a zero scale on one axis, fails here, before
        // Box2D is handed the points.
        if (!IsValidPolygon(points, 4, kWeldDistanceSquared))
            continue;
        b2PolygonShape* shape = TOLVA_NEW(b2PolygonShape, kMemPhysics2D)();
        shape->m_radius = GetSkinRadius2D();
        shape->Set(points, 4);
        // The edge radius comes on top of the skin and rounds the box outwards, leaving the four
        // vertices where they are.
        shape->m_radius = m_EdgeRadius + GetSkinRadius2D();
        shapes.push_back(shape);
    }
    return shapes.size() > first;
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    // A change no longer than 0.00001 causes no rebuild. NaN gets past this test because it
    // compares false.
    if (dx * dx + dy * dy <= kSizeEpsilon * kSizeEpsilon)
        return;
    // Written so that NaN fails the comparison and takes kMinSize.
    m_Size.x = size.x > kMinSize ? size.x : kMinSize;
    m_Size.y = size.y > kMinSize ? size.y : kMinSize;
    RecreateCollider(nullptr);
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = CheckedEdgeRadius(radius);
    RecreateCollider(nullptr);
}

void BoxCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    bool any = false;
    Vector2f low(0.0f, 0.0f), high(0.0f, 0.0f);
    for (const std::vector<Vector2f>& path : polygon.paths)
        for (const Vector2f& p : path)
        {
            // The first point seeds both corners; starting from (0, 0) would pull the origin into
            // the box.
            low = any ? Vector2f(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
            high = any ? Vector2f(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
            any = true;
        }
    // A polygon without any point leaves the box as it is.
    if (!any)
        return;
    // The box covers the points of every path: a range from (1, 2) to (5, 4) gives offset (3, 3)
    // and size (4, 2).
    SetOffset(Vector2f(0.5f * (low.x + high.x), 0.5f * (low.y + high.y)));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::FitToRendererBounds()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    // Done before the early return, so the tiling record is refreshed even when no bounds are
    // found.
    RefreshTilingFromRenderer(go);
    if (go == nullptr || !GetSpriteOrRendererBounds(*go, bounds))
        return;
    // The extent is half the size. The fields are written directly, so unlike SetSize this does
    // not rebuild the collider.
    m_Size = Vector2f(2.0f * bounds.extent.x, 2.0f * bounds.extent.y);
    m_Offset = Vector2f(bounds.center.x, bounds.center.y);
}

// ---------------------------------------------------------------------------------------
void CircleCollider2D::RegisterClass()
{
    RegisterObjectClass<CircleCollider2D>(
        InPhysics2DModule(ObjectClassDescription{"CircleCollider2D", "", kCircleCollider2DClassID, false, false, nullptr, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CircleCollider2D)

CircleCollider2D::CircleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f) {}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // The same limits as in SetRadius, so a loaded radius and one set by code obey one range.
    m_Radius = ClampSettingOrDefault2D(m_Radius, 0.0001f, kMaxValue, 0.5f);
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Radius, "m_Radius");
    TransferOldCenter(transfer, m_Offset);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(CircleCollider2D)

bool CircleCollider2D::CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative)
{
    if (!IsGameObjectActive())
        return false;
    const Vector3f scale = QueryTransform()->GetLossyScale();
    // A circle cannot follow an uneven scale, so the larger axis counts, sign ignored: radius 0.5
    // under scale (2, -3) becomes 1.5.
    float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // Clamped again after scaling, as a scale of 0 would leave no radius.
    radius = ClampSetting2D(radius, 0.0001f, kMaxValue);
    const Vector2f centre = TransformPoint2D(relative, m_Offset);
    b2CircleShape* shape = TOLVA_NEW(b2CircleShape, kMemPhysics2D)();
    shape->m_p.Set(centre.x, centre.y);
    shape->m_radius = radius;
    shapes.push_back(shape);
    return true;
}

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = ClampSettingOrDefault2D(radius, 0.0001f, kMaxValue, 0.5f);
    RecreateCollider(nullptr);
}

void CircleCollider2D::FitToRendererBounds()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
        return;
    // The longer side sets the radius, so extents (1, 0.25) give 1 and the circle reaches past the
    // shorter side.
    m_Radius = ClampSetting2D(std::max(bounds.extent.x, bounds.extent.y), 0.0001f, kMaxValue);
    m_Offset = Vector2f(bounds.center.x, bounds.center.y);
}

// ---------------------------------------------------------------------------------------
void EdgeCollider2D::RegisterClass()
{
    RegisterObjectClass<EdgeCollider2D>(InPhysics2DModule(ObjectClassDescription{"EdgeCollider2D", "", kEdgeCollider2DClassID, false, false, nullptr, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(EdgeCollider2D)

EdgeCollider2D::EdgeCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_EdgeRadius(0.0f), m_Points({Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)}, kMemPhysics2D)
{
}

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_EdgeRadius = 0.0f;
    // Restores the constructor's line, since fewer than two points would make no shape.
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_EdgeRadius = CheckedEdgeRadius(m_EdgeRadius);
    // A bad point moves to the origin and is not removed, so the point count is unchanged.
    for (Vector2f& p : m_Points)
        p = FinitePoint(p);
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    transfer.Transfer(m_Points, "m_Points");
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(EdgeCollider2D)

bool EdgeCollider2D::CreateShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& relative)
{
    if (!IsGameObjectActive() || m_Points.size() < 2)
        return false;
    // On the heap: an edge may hold any number of points.
    dynamic_array<b2Vec2> kept(kMemTempAlloc);
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector2f p = TransformPoint2D(relative, Vector2f(point.x + m_Offset.x, point.y + m_Offset.y));
        const b2Vec2 v(p.x, p.y);
        // Distances are taken after the transform, so scale matters: points 0.01 apart under a
        // scale of 0.5 end up 0.005 apart, and the second is dropped.
        if (kept.empty() || b2DistanceSquared(v, kept.back()) > kEdgePointDistanceSquared)
            kept.push_back(v);
    }
    // Many points can still weld into one, and a Box2D chain needs at least two.
    if (kept.size() < 2)
        return false;
    b2ChainShape* shape = TOLVA_NEW(b2ChainShape, kMemPhysics2D)();
    // The chain copies the vertices, so the temporary array may go at the end of the method.
    shape->CreateChain(kept.data(), int32(kept.size()));
    shape->m_radius = m_EdgeRadius + GetSkinRadius2D();
    shapes.push_back(shape);
    return true;
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (count < 2)
        return false;
    m_Points.clear();
    for (size_t i = 0; i < count; ++i)
        m_Points.push_back(FinitePoint(points[i]));
    RecreateCollider(nullptr);
    return true;
}

void EdgeCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = CheckedEdgeRadius(radius);
    RecreateCollider(nullptr);
}

void EdgeCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    // Only the first path is used and it stays open: the four points of a square give three
    // segments, without one from the last back to the first.
    if (!polygon.paths.empty())
        SetPoints(polygon.paths[0].data(), polygon.paths[0].size());
}

void EdgeCollider2D::FitToRendererBounds()
{
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
        return;
    if (bounds.extent.x < 0.000050249997f)
    {
        m_Points.clear();
        m_Points.push_back(Vector2f(-0.5f, 0.0f));
        m_Points.push_back(Vector2f(0.5f, 0.0f));
        return;
    }
    // A level line across the full width: centre (2, 1) and x extent 3 give (-1, 1) and (5, 1).
    // SetPoints also rebuilds the collider.
    const Vector2f ends[2] = {Vector2f(bounds.center.x - bounds.extent.x, bounds.center.y),
                              Vector2f(bounds.center.x + bounds.extent.x, bounds.center.y)};
    SetPoints(ends, 2);
}
