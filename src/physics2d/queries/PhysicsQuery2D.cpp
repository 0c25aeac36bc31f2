/*
 * Answers ray and point questions against the physics manager's Box2D world. A query first gets a
 * manager whose world is not empty and syncs the transforms, then hands Box2D a callback object
 * that filters the reported fixtures and gathers colliders or hits. The 2D ray cast lists the
 * colliders around its start before the cast hits, then sorts the whole list. The 3D ray builds on
 * that flat cast: it collects candidates along the ray's projection, then tests each at its own
 * depth. The callbacks sanitise their own copy of the filter, so the caller's stays unchanged.
 */
#include "physics2d/queries/PhysicsQuery2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_shape.h"
#include "box2d/b2_world.h"
#include "box2d/b2_world_callbacks.h"
#include "core/math/Intersection.h"
#include "core/memory/MemLabel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace
{
// Stands in for an infinite distance, since an end point at infinity would give Box2D no usable
// segment.
constexpr float kInfiniteCastLength = 100000.0f;
// Compared with a squared length, so segments shorter than about 1.2e-7 units count as having no
// length.
constexpr float kMinSegmentLengthSquared = 1.4210855e-14f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kParallelEpsilon = 1e-6f;

Collider2D* QueriedColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

float WorldDepthOf(const Collider2D& collider)
{
    Transform* transform = collider.QueryTransform();
    // A collider without a transform counts as lying at depth 0.
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings, triggers are not hit.
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

// The acceptance rules both query kinds share: triggers, the ignored collider, the layer
// and the depth. The normal-angle rule is the ray casts' own.
bool AcceptsCollider(const ContactFilter2D& filter, bool hitTriggers, const Collider2D* ignored, b2Fixture* fixture,
                     Collider2D*& collider)
{
    // The out parameter is written before any test, so it may be set, or null, even when the
    // result is false; callers use it only on true.
    collider = QueriedColliderOf(fixture);
    if (collider == nullptr)
        return false;
    // A sensor needs both consents: the filter's flag and the project setting, which the callbacks
    // read once when they are built.
    if (fixture->IsSensor() && !(filter.useTriggers && hitTriggers))
        return false;
    if (collider == ignored)
        return false;
    if (filter.useLayerMask && !filter.AcceptsLayer(collider->GetGameObject().GetLayer()))
        return false;
    if (filter.useDepth && !filter.AcceptsDepth(WorldDepthOf(*collider)))
        return false;
    return true;
}

PhysicsManager2D* QueryableManager()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    // An empty world has nothing to find, so queries stop here before paying for a transform sync.
    if (manager == nullptr || manager->IsWorldEmpty())
        return nullptr;
    return manager;
}

// Collects the hits of one cast into the caller's list. It keeps a reference to that list, which
// must outlive it, and it must be built after the start-in-collider hits are added, because the
// constructor takes the list's size as their count.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const ContactFilter2D& filter, Collider2D* ignored, const Vector2f& start, const Vector2f& end,
                   dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter), m_IgnoredCollider(ignored), m_Start(start), m_End(end), m_Hits(hits),
          m_StartHitCount(hits.size()), m_HitTriggers(QueriesHitTriggers())
    {
        m_Filter.Sanitise();
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider;
        // To Box2D, -1 means that this fixture is ignored and the cast goes on with the ray
        // unchanged.
        if (!AcceptsCollider(m_Filter, m_HitTriggers, m_IgnoredCollider, fixture, collider))
            return -1.0f;
        if (m_Filter.useNormalAngle)
        {
            float angle = std::atan2(normal.y, normal.x) * kRadiansToDegrees;
            // Wraps atan2's range of -180 to 180 into the filter's range. A normal pointing
            // straight down gives -90; the quotient's floor is -1, so 359.9999 is added and the
            // angle becomes about 270.
            angle -= ContactFilter2D::kNormalAngleUpperLimit * std::floor(angle / ContactFilter2D::kNormalAngleUpperLimit);
            if (!m_Filter.AcceptsNormalAngle(angle))
                return -1.0f;
        }
        RaycastHit2D hit;
        hit.point = Vector2f(point.x, point.y);
        hit.centroid = hit.point;
        hit.normal = Vector2f(normal.x, normal.y);
        // Box2D reports the fraction along start to end, while distance is in world units: a hit
        // halfway along a 10-unit segment has fraction 0.5 and distance 5.
        hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
        hit.fraction = fraction;
        hit.m_Collider = collider;
        // A collider of one single-child fixture is shown to the cast at most once, so it
        // can only meet an earlier hit among the start-in-collider hits; colliders of several
        // fixtures or chain children search the whole list.
        const bool reportedOnce = collider->GetFixtures().size() == 1 && fixture->GetShape()->GetChildCount() == 1;
        const size_t searched = reportedOnce ? m_StartHitCount : m_Hits.size();
        for (size_t i = 0; i < searched; ++i)
        {
            RaycastHit2D& existing = m_Hits[i];
            if (existing.m_Collider == collider)
            {
                // Box2D reports fixtures in no particular order, so a later report may be nearer
                // and then replaces the earlier hit. A start-in-collider hit has fraction 0 and
                // can't be beaten.
                if (fraction < existing.fraction)
                    existing = hit;
                return 1.0f;
            }
        }
        m_Hits.push_back(hit);
        // Never clip the ray: every fixture along the segment is reported.
        return 1.0f;
    }

    const ContactFilter2D& GetFilter() const { return m_Filter; }

private:
    ContactFilter2D m_Filter;
    Collider2D* m_IgnoredCollider;
    Vector2f m_Start;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>& m_Hits;
    // The hits already listed when the cast began (the start-in-collider ones).
    size_t m_StartHitCount;
    bool m_HitTriggers;
};

// Gathers each collider once for an area query. Box2D offers the fixtures whose bounds touch the
// box from GetAABB, and the derived class decides in TestFixture whether the shape itself matches.
class Overlap2DQueryBase : public b2QueryCallback
{
public:
    Overlap2DQueryBase(const ContactFilter2D& filter, Collider2D* ignoredCollider, b2Body* ignoredBody,
                       dynamic_array<Collider2D*>& results)
        : m_Filter(filter), m_IgnoredCollider(ignoredCollider), m_IgnoredBody(ignoredBody), m_Results(results),
          m_HitTriggers(QueriesHitTriggers())
    {
        m_Filter.Sanitise();
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider;
        if (!AcceptsCollider(m_Filter, m_HitTriggers, m_IgnoredCollider, fixture, collider))
            return true;
        if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
            return true;
        // One collider can own several fixtures. Looking it up first keeps it listed once and
        // spares the shape test; entries the caller already had in the list count too.
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (TestFixture(fixture))
            m_Results.push_back(collider);
        // True keeps the Box2D query going; false would end it at this fixture.
        return true;
    }
    virtual void GetAABB(b2AABB& box) const = 0;
    virtual bool TestFixture(b2Fixture* fixture) const = 0;

private:
    ContactFilter2D m_Filter;
    Collider2D* m_IgnoredCollider;
    b2Body* m_IgnoredBody;
    dynamic_array<Collider2D*>& m_Results;
    bool m_HitTriggers;
};

class OverlapPointQuery2D : public Overlap2DQueryBase
{
public:
    OverlapPointQuery2D(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignoredCollider,
                        dynamic_array<Collider2D*>& results)
        : Overlap2DQueryBase(filter, ignoredCollider, nullptr, results), m_Point(point)
    {
    }
    void GetAABB(b2AABB& box) const override
    {
        // A box of zero size is enough, since the broad phase returns every proxy whose bounds
        // contain the point.
        box.lowerBound = b2Vec2(m_Point.x, m_Point.y);
        box.upperBound = box.lowerBound;
    }
    bool TestFixture(b2Fixture* fixture) const override
    {
        return fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y));
    }

private:
    Vector2f m_Point;
};

Vector2f NormalizedOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    // A zero vector has no direction and is returned as zero rather than divided by its length.
    return length > 0.0f ? v * (1.0f / length) : Vector2f(0.0f, 0.0f);
}
} // namespace

// Appends to hits without clearing it, and both the sort and the returned count cover entries that
// were there before. Callers that want only this cast's hits pass an empty list.
int PhysicsQuery2D::RaycastIntoList(const Vector2f& start, const Vector2f& end, const ContactFilter2D& filter,
                                    Collider2D* ignoredCollider, bool forceStartInColliders,
                                    dynamic_array<RaycastHit2D>& hits)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr)
        return 0;
    manager->AutoSyncTransforms();

    const Vector2f segment = end - start;
    // Box2D's ray cast requires a segment with length, so a shorter one yields only the
    // start-in-collider hits, with a zero normal.
    const bool hasLength = Dot(segment, segment) > kMinSegmentLengthSquared;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (forceStartInColliders || (settings != nullptr && settings->GetQueriesStartInColliders()))
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointAll(start, filter, ignoredCollider, inside);
        // No surface is crossed at the start, so the normal points back along the ray: a cast to
        // the right reports (-1, 0).
        const Vector2f normal = hasLength ? NormalizedOrZero(start - end) : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : inside)
            hits.push_back(RaycastHit2D{start, start, normal, 0.0f, 0.0f, collider});
    }
    if (hasLength)
    {
        Raycast2DQuery query(filter, ignoredCollider, start, end, hits);
        manager->GetPhysics2DWorld()->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
        // Start-in-collider hits have fraction 0 and so come first. The sort is not stable, so
        // hits with equal fractions have no fixed order.
        std::sort(hits.begin(), hits.end(),
                  [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return int(hits.size());
}

int PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                            const ContactFilter2D& filter, Collider2D* ignoredCollider, bool forceStartInColliders,
                            RaycastHit2D* hits, int capacity)
{
    if (capacity <= 0 || hits == nullptr)
        return 0;
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr)
        return 0;
    manager->AutoSyncTransforms();

    // Only the heading of direction matters, not its length. A zero direction leaves the end on
    // the origin, so nothing is cast.
    const Vector2f unit = NormalizedOrZero(direction);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float length = infinite ? kInfiniteCastLength : distance;
    Vector2f end = origin + unit * length;
    // Also catches a finite distance so large that the end or its squared length overflows a
    // float.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteCastLength;

    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    RaycastIntoList(origin, end, filter, ignoredCollider, forceStartInColliders, found);
    // Truncation comes after sorting, so a small buffer receives the nearest hits: with five found
    // and a capacity of two, the first two are copied and 2 is returned.
    const int count = std::min(capacity, int(found.size()));
    for (int i = 0; i < count; ++i)
    {
        hits[i] = found[i];
        // The direction has unit length, so a hit 250 units away has fraction 0.0025 in the long
        // cast, and scaling by 100000 turns it into 250.
        if (infinite)
            hits[i].fraction *= kInfiniteCastLength;
    }
    return count;
}

int PhysicsQuery2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                       Collider2D* ignoredCollider, dynamic_array<RaycastHit2D>& hits, float distance)
{
    // Cleared before any early return, so the caller never sees hits of an earlier query.
    hits.clear();
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr)
        return 0;

    const float directionLength = Magnitude(direction);
    const Vector3f unit = directionLength > 0.0f ? direction / directionLength : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float length = infinite ? kInfiniteCastLength : distance;
    // Turns a distance along the ray into a fraction. A distance of 0 makes this infinite, but the
    // depth check below then returns before it is used.
    const float inverse = infinite ? 1.0f : 1.0f / distance;

    const float zEnd = origin.z + unit.z * length;
    // A ray that stays at one depth crosses no depth plane. This also covers a zero direction and
    // a zero distance.
    if (std::fabs(origin.z - zEnd) <= kParallelEpsilon)
        return 0;
    const Vector2f start(origin.x, origin.y);
    const Vector2f end(origin.x + unit.x * length, origin.y + unit.y * length);

    manager->AutoSyncTransforms();

    ContactFilter2D filter;
    filter.useTriggers = QueriesHitTriggers();
    filter.useLayerMask = 1;
    filter.layerMask = layerMask;
    filter.useDepth = 1;
    filter.minDepth = origin.z;
    // A ray going towards lower z puts the larger depth in minDepth; Sanitise swaps the two.
    filter.maxDepth = zEnd;
    filter.minNormalAngle = 0.0f;
    filter.maxNormalAngle = ContactFilter2D::kNormalAngleUpperLimit;
    filter.Sanitise();

    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    // Starting inside colliders is forced on, whatever the settings say, because a collider over
    // the ray's origin in x and y may still lie further along in depth. A ray straight along z
    // projects to a point and finds its candidates only this way.
    if (RaycastIntoList(start, end, filter, ignoredCollider, true, found) == 0)
        return 0;

    const bool forward = origin.z < zEnd;
    // The flat cast sorted by fraction in the plane; the 3D order is the order in which the ray
    // reaches the colliders' depths.
    std::sort(found.begin(), found.end(), [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        const float za = WorldDepthOf(*a.m_Collider);
        const float zb = WorldDepthOf(*b.m_Collider);
        return forward ? za < zb : za > zb;
    });

    const float planeNormalZ = forward ? 1.0f : -1.0f;
    const Ray ray(origin, unit);
    for (RaycastHit2D hit : found)
    {
        // The collider's own plane, facing the way the ray travels.
        const float planeZ = WorldDepthOf(*hit.m_Collider);
        float t = 0.0f;
        // The plane satisfies normal times z plus offset equals 0. For a collider at z 5 and a
        // forward ray the offset is -5; for a backward ray the normal is -1 and the offset 5.
        if (!IntersectRayPlane(ray, Plane(Vector3f(0.0f, 0.0f, planeNormalZ), -planeNormalZ * planeZ), t))
            continue;
        const Vector2f p(origin.x + unit.x * t, origin.y + unit.y * t);
        // The flat cast only shows that the projection touches the collider somewhere. A steep ray
        // may pass its plane beside it, so the crossing point itself is tested.
        if (!hit.m_Collider->OverlapPoint(p))
            continue;
        // Only these three fields are replaced; centroid and normal remain those of the flat cast.
        hit.point = p;
        hit.distance = t;
        hit.fraction = t * inverse;
        hits.push_back(hit);
    }
    return int(hits.size());
}

int PhysicsQuery2D::OverlapPointAll(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignoredCollider,
                                    dynamic_array<Collider2D*>& results)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr)
        return 0;
    manager->AutoSyncTransforms();

    OverlapPointQuery2D query(point, filter, ignoredCollider, results);
    // Results are appended, and the sort and returned count cover the whole list, including
    // colliders the caller put there.
    b2AABB box;
    query.GetAABB(box);
    manager->GetPhysics2DWorld()->QueryAABB(&query, box);
    std::sort(results.begin(), results.end(),
              [](const Collider2D* a, const Collider2D* b) { return WorldDepthOf(*a) < WorldDepthOf(*b); });
    return int(results.size());
}

bool PhysicsQuery2D::GetRayIntersectionIntoBuffer(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                                  RaycastHit2D& hit, float distance)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr)
        return false;
    manager->AutoSyncTransforms();
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    if (GetRayIntersection(origin, direction, layerMask, nullptr, found, distance) == 0)
        return false;
    // The list is ordered along the ray, so its first entry is the nearest. When nothing is found,
    // hit keeps its former value.
    hit = found[0];
    return true;
}

GameObject* PhysicsQuery2D::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.m_Collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.m_Collider->GetAttachedRigidbody(false))
        return body->GetGameObjectPtr();
    return hit.m_Collider->GetGameObjectPtr();
}
