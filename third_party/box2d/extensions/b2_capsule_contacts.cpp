/*
 * Computes contact manifolds for capsules against other Box2D shapes by treating a capsule, an
 * edge or one chain segment as a two-vertex polygon with a radius. Each Evaluate builds such
 * polygons on the stack and passes them to b2CollideInflatedPolygons, or to Box2D's polygon and
 * circle collision for a circle. The polygon routine rejects by separating axis, then clips for a
 * face contact, then tries a single corner contact. Shapes are cast without a check, so the
 * fixtures must come in the order that the contact's name gives.
 */
#include "box2d/b2_capsule_contacts.h"

#include "box2d/b2_block_allocator.h"
#include "box2d/b2_capsule_shape.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_edge_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_segment.h"

#include <initializer_list>
#include <new>

namespace
{
// The separating axis of `poly1` with the largest separation from `poly2`.
float MaxEdgeSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                        const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // Takes poly1's local space straight into poly2's, so poly2's vertices can be used
    // untransformed in the inner loop.
    const b2Transform xf = b2MulT(xf2, xf1);
    int32 bestIndex = 0;
    float maxSeparation = -b2_maxFloat;
    for (int32 i = 0; i < poly1->m_count; ++i)
    {
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);
        // The deepest vertex of poly2 along this normal decides the edge's separation. If its
        // vertices lie 0.8 and 1.2 in front of the edge, si is 0.8; a negative value means that
        // the cores overlap along this axis. Radii are not included.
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
    // The normal goes from the reference's space to world and on to the incident's space, by
    // rotation alone, so it can be compared with the stored normals directly.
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

// Sets pointCount to 0 before anything else, so each early return means no contact. Points are
// found on the cores, without their radii; the summed radius only decides how far apart the cores
// may be and still touch. Two parallel capsules of radius 0.5 with cores 0.8 apart have a total of
// 1.0 and so touch.
void b2CollideInflatedPolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                               const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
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
    const bool flip = separationB > separationA + 0.1f * b2_linearSlop;
    const b2PolygonShape* poly1 = flip ? polyB : polyA;
    const b2PolygonShape* poly2 = flip ? polyA : polyB;
    const b2Transform& xf1 = flip ? xfB : xfA;
    const b2Transform& xf2 = flip ? xfA : xfB;
    const int32 edge1 = flip ? edgeB : edgeA;
    const int32 edge2 = IncidentEdge(poly1, xf1, edge1, poly2, xf2);

    const int32 i11 = edge1;
    // Wraps past the last vertex: on a two-vertex polygon, edge 1 runs from vertex 1 back to
    // vertex 0.
    const int32 i12 = edge1 + 1 < poly1->m_count ? edge1 + 1 : 0;
    const int32 i21 = edge2;
    const int32 i22 = edge2 + 1 < poly2->m_count ? edge2 + 1 : 0;

    b2ClipVertex incident[2];
    incident[0].v = b2Mul(xf2, poly2->m_vertices[i21]);
    // The ids name the reference edge and the incident vertex, so the solver can match points with
    // the last step's and reuse their impulses.
    incident[0].id.cf.indexA = uint8(edge1);
    incident[0].id.cf.indexB = uint8(i21);
    incident[0].id.cf.typeA = b2ContactFeature::e_face;
    incident[0].id.cf.typeB = b2ContactFeature::e_vertex;
    incident[1].v = b2Mul(xf2, poly2->m_vertices[i22]);
    incident[1].id.cf.indexA = uint8(edge1);
    incident[1].id.cf.indexB = uint8(i22);
    incident[1].id.cf.typeA = b2ContactFeature::e_face;
    incident[1].id.cf.typeB = b2ContactFeature::e_vertex;

    const b2Vec2 v11 = poly1->m_vertices[i11];
    const b2Vec2 v12 = poly1->m_vertices[i12];
    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    // Turning the tangent clockwise gives the outward normal for counter-clockwise vertices: a
    // bottom edge along (1, 0) gets (0, -1).
    const b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    const b2Vec2 planePoint = 0.5f * (v11 + v12);
    const b2Vec2 tangent = b2Mul(xf1.q, localTangent);
    const b2Vec2 normal = b2Cross(tangent, 1.0f);
    const b2Vec2 w11 = b2Mul(xf1, v11);
    const b2Vec2 w12 = b2Mul(xf1, v12);
    // The reference edge's position along the world normal; a point's separation is its own
    // projection minus this.
    const float frontOffset = b2Dot(normal, w11);

    // Clipped to the reference edge's own extent: the rounded corners beyond it are the
    // corner case below.
    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Keeps the part of the incident edge at or beyond w11 along the tangent. The negated tangent
    // and offset turn the clipper's "behind the line" test into a lower bound.
    int32 clipped = b2ClipSegmentToLine(clipPoints1, incident, -tangent, -b2Dot(tangent, w11), i11);
    // The upper bound at w12. It runs only when two points are left, because the second output of
    // the first clip is otherwise not filled in.
    if (clipped >= 2)
        clipped = b2ClipSegmentToLine(clipPoints2, clipPoints1, tangent, b2Dot(tangent, w12), i12);
    if (clipped >= 2)
    {
        int32 pointCount = 0;
        for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
        {
            // Clipping bounds the points only sideways, so each one is still tested for distance.
            // On a tilted capsule one end may be dropped while the other stays, giving one point.
            if (b2Dot(normal, clipPoints2[i].v) - frontOffset > totalRadius)
                continue;
            b2ManifoldPoint* cp = manifold->points + pointCount;
            // Stored in the incident body's space, while the plane below is in the reference's;
            // Box2D expects this split for face manifolds.
            cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
            cp->normalImpulse = 0.0f;
            cp->tangentImpulse = 0.0f;
            cp->id = clipPoints2[i].id;
            if (flip)
            {
                // Copied first because the swap overwrites its own sources. After it, indexA and
                // typeA describe polygon A again even though B was the reference.
                b2ContactFeature cf = cp->id.cf;
                cp->id.cf.indexA = cf.indexB;
                cp->id.cf.indexB = cf.indexA;
                cp->id.cf.typeA = cf.typeB;
                cp->id.cf.typeB = cf.typeA;
            }
            ++pointCount;
        }
        // If clipping left points but all were too far away, control goes on to the corner case as
        // well.
        if (pointCount > 0)
        {
            manifold->type = flip ? b2Manifold::e_faceB : b2Manifold::e_faceA;
            manifold->localNormal = localNormal;
            manifold->localPoint = planePoint;
            manifold->pointCount = pointCount;
            return;
        }
    }

    // Corner case: the nearest pair of reference and incident edge end points.
    float bestDistanceSquared = b2_maxFloat;
    b2Vec2 referenceVertex(0.0f, 0.0f);
    b2Vec2 incidentVertex(0.0f, 0.0f);
    for (int32 r : {i11, i12})
    {
        const b2Vec2 worldReference = b2Mul(xf1, poly1->m_vertices[r]);
        for (int32 i : {i21, i22})
        {
            const float distanceSquared = b2DistanceSquared(worldReference, b2Mul(xf2, poly2->m_vertices[i]));
            if (distanceSquared < bestDistanceSquared)
            {
                bestDistanceSquared = distanceSquared;
                referenceVertex = poly1->m_vertices[r];
                incidentVertex = poly2->m_vertices[i];
            }
        }
    }
    if (bestDistanceSquared > totalRadius * totalRadius)
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localNormal.SetZero();
    // In a circles manifold this point is in A's space and the one in points[0] is in B's, so the
    // two swap places when B was the reference.
    manifold->localPoint = flip ? incidentVertex : referenceVertex;
    b2ManifoldPoint& point = manifold->points[0];
    point.localPoint = flip ? referenceVertex : incidentVertex;
    point.normalImpulse = 0.0f;
    point.tangentImpulse = 0.0f;
    // There is just one point, so a constant id is enough to match it between steps.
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
    // Set after SetAsSegment so that the caller's radius is the one that remains.
    polygon.m_radius = radius;
    return polygon;
}

b2PolygonShape CapsulePolygon(const b2Shape* shape)
{
    const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
    return SegmentPolygon(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
}

// Child i joins vertices i and i + 1, so a chain of 4 vertices has children 0 to 2. The chain's
// ghost vertices are not used.
b2PolygonShape ChainChildPolygon(const b2Shape* shape, int32 index)
{
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
    return SegmentPolygon(chain->m_vertices[index], chain->m_vertices[index + 1], chain->m_radius);
}
} // namespace

// Defines Create, Destroy and the constructor for one contact class. The object is built in block
// allocator memory, so Destroy must run the destructor itself and free with the same sizeof(Name),
// since the allocator finds the block's free list by size.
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
    // The capsule's radius travels in the polygon, where Box2D's routine adds it to the circle's.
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
    // Only the edge's two end points are used, so its neighbouring vertices do not affect the
    // contact.
    const b2PolygonShape a = SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, &a, xfA, &b, xfB);
}

void b2ChainAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // m_indexA is the chain child that this contact was created for, so a capsule across two
    // segments is handled by two contacts.
    const b2PolygonShape a = ChainChildPolygon(m_fixtureA->GetShape(), m_indexA);
    const b2PolygonShape b = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideInflatedPolygons(manifold, &a, xfA, &b, xfB);
}
