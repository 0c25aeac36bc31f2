#include "box2d/b2_capsule_contacts.h"

#include "box2d/b2_block_allocator.h"
#include "box2d/b2_capsule_shape.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_edge_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_segment.h"

#include <new>

namespace
{
// The separating axis of `poly1` with the largest separation from `poly2`.
float MaxEdgeSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                        const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const b2Transform xf = b2MulT(xf2, xf1);
    int32 bestIndex = 0;
    float maxSeparation = -b2_maxFloat;
    for (int32 i = 0; i < poly1->m_count; ++i)
    {
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);
        float si = b2_maxFloat;
        for (int32 j = 0; j < poly2->m_count; ++j)
            si = b2Min(si, b2Dot(n, poly2->m_vertices[j] - v1));
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// The edge of `incident` whose normal is most opposed to reference edge `edge` of `reference`.
int32 IncidentEdge(const b2PolygonShape* reference, const b2Transform& xfReference, int32 edge,
                   const b2PolygonShape* incident, const b2Transform& xfIncident)
{
    const b2Vec2 normal = b2MulT(xfIncident.q, b2Mul(xfReference.q, reference->m_normals[edge]));
    int32 index = 0;
    float minDot = b2_maxFloat;
    for (int32 i = 0; i < incident->m_count; ++i)
    {
        const float dot = b2Dot(normal, incident->m_normals[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    return index;
}
} // namespace

void b2CollideInflatedPolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                               const b2PolygonShape* polyB, const b2Transform& xfB)
{
    b2CollidePolygons(manifold, polyA, xfA, polyB, xfB);
    if (manifold->pointCount > 0)
        return;

    const float totalRadius = polyA->m_radius + polyB->m_radius;
    int32 edgeA = 0;
    const float separationA = MaxEdgeSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > totalRadius)
        return;
    int32 edgeB = 0;
    const float separationB = MaxEdgeSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    // The reference polygon is chosen as Box2D's polygon collision chooses it.
    const bool referenceIsB = separationB > separationA + 0.1f * b2_linearSlop;
    const b2PolygonShape* reference = referenceIsB ? polyB : polyA;
    const b2PolygonShape* incident = referenceIsB ? polyA : polyB;
    const b2Transform& xfReference = referenceIsB ? xfB : xfA;
    const b2Transform& xfIncident = referenceIsB ? xfA : xfB;
    const int32 referenceEdge = referenceIsB ? edgeB : edgeA;
    const int32 incidentEdge = IncidentEdge(reference, xfReference, referenceEdge, incident, xfIncident);

    const int32 referenceIndices[2] = {referenceEdge, referenceEdge + 1 < reference->m_count ? referenceEdge + 1 : 0};
    const int32 incidentIndices[2] = {incidentEdge, incidentEdge + 1 < incident->m_count ? incidentEdge + 1 : 0};
    float bestDistanceSquared = b2_maxFloat;
    b2Vec2 referenceVertex;
    b2Vec2 incidentVertex;
    for (int32 r : referenceIndices)
    {
        const b2Vec2 worldReference = b2Mul(xfReference, reference->m_vertices[r]);
        for (int32 i : incidentIndices)
        {
            const float distanceSquared =
                b2DistanceSquared(worldReference, b2Mul(xfIncident, incident->m_vertices[i]));
            if (distanceSquared < bestDistanceSquared)
            {
                bestDistanceSquared = distanceSquared;
                referenceVertex = reference->m_vertices[r];
                incidentVertex = incident->m_vertices[i];
            }
        }
    }
    if (bestDistanceSquared > totalRadius * totalRadius)
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->localPoint = referenceIsB ? incidentVertex : referenceVertex;
    b2ManifoldPoint& point = manifold->points[0];
    point.localPoint = referenceIsB ? referenceVertex : incidentVertex;
    point.normalImpulse = 0.0f;
    point.tangentImpulse = 0.0f;
    point.id.key = 0;
    manifold->pointCount = 1;
}

namespace
{
// A segment shape as a two-vertex polygon with the shape's radius.
b2PolygonShape SegmentPolygon(const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    b2PolygonShape polygon;
    SetAsSegment(&polygon, v1, v2);
    polygon.m_radius = radius;
    return polygon;
}

b2PolygonShape CapsulePolygon(const b2Shape* shape)
{
    const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
    return SegmentPolygon(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
}

b2PolygonShape ChainChildPolygon(const b2Shape* shape, int32 index)
{
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
    return SegmentPolygon(chain->m_vertices[index], chain->m_vertices[index + 1], chain->m_radius);
}
} // namespace

#define TOLVA_B2_DEFINE_CONTACT_ALLOCATION(Name)                                                              \
    b2Contact* Name::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,             \
                            b2BlockAllocator* allocator)                                                      \
    {                                                                                                         \
        void* memory = allocator->Allocate(sizeof(Name));                                                     \
        return new (memory) Name(fixtureA, indexA, fixtureB, indexB);                                         \
    }                                                                                                         \
    void Name::Destroy(b2Contact* contact, b2BlockAllocator* allocator)                                       \
    {                                                                                                         \
        static_cast<Name*>(contact)->~Name();                                                                 \
        allocator->Free(contact, sizeof(Name));                                                               \
    }                                                                                                         \
    Name::Name(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)                          \
        : b2Contact(fixtureA, indexA, fixtureB, indexB)                                                       \
    {                                                                                                         \
    }

TOLVA_B2_DEFINE_CONTACT_ALLOCATION(b2CapsuleContact)
TOLVA_B2_DEFINE_CONTACT_ALLOCATION(b2CapsuleAndCircleContact)
TOLVA_B2_DEFINE_CONTACT_ALLOCATION(b2PolygonAndCapsuleContact)
TOLVA_B2_DEFINE_CONTACT_ALLOCATION(b2EdgeAndCapsuleContact)
TOLVA_B2_DEFINE_CONTACT_ALLOCATION(b2ChainAndCapsuleContact)

#undef TOLVA_B2_DEFINE_CONTACT_ALLOCATION

void b2CapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape a = CapsulePolygon(m_fixtureA->GetShape());
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, &a, xfA, &b, xfB);
}

void b2CapsuleAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape a = CapsulePolygon(m_fixtureA->GetShape());
    b2CollidePolygonAndCircle(manifold, &a, xfA, static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA, &b, xfB);
}

void b2EdgeAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(m_fixtureA->GetShape());
    const b2PolygonShape a = SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, &a, xfA, &b, xfB);
}

void b2ChainAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape a = ChainChildPolygon(m_fixtureA->GetShape(), m_indexA);
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, &a, xfA, &b, xfB);
}
