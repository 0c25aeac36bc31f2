/*
 * Implements a capsule as a Box2D shape: a segment between two local vertices, thickened by a
 * radius. Point, ray and bounds queries pass these three values to the segment helpers, and the
 * shape counts as one child, so child indices are ignored.
 */
#include "box2d/b2_capsule_shape.h"

#include "box2d/b2_block_allocator.h"
#include "box2d/b2_segment.h"

#include <new>

b2CapsuleShape::b2CapsuleShape()
{
    // Both vertices start at the origin, so the shape is a small disc until they are set.
    m_type = e_capsule;
    m_radius = b2_polygonRadius;
    m_vertex1.SetZero();
    m_vertex2.SetZero();
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(b2CapsuleShape));
    // Built in the allocator's memory, so the clone must be released through that allocator and
    // not with delete.
    b2CapsuleShape* clone = new (memory) b2CapsuleShape;
    clone->m_type = m_type;
    clone->m_radius = m_radius;
    clone->m_vertex1 = m_vertex1;
    clone->m_vertex2 = m_vertex2;
    return clone;
}

int32 b2CapsuleShape::GetChildCount() const
{
    return 1;
}

bool b2CapsuleShape::TestPoint(const b2Transform& transform, const b2Vec2& p) const
{
    // The point is brought into the shape's space, which leaves the vertices as stored.
    return b2TestPointCapsule(b2MulT(transform, p), m_vertex1, m_vertex2, m_radius);
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                             int32 childIndex) const
{
    B2_NOT_USED(childIndex);
    return b2RayCastCapsule(output, input, transform, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex, bool includeRadius) const
{
    // A capsule is its radius: its bounds always include it.
    B2_NOT_USED(childIndex);
    B2_NOT_USED(includeRadius);
    b2ComputeCapsuleAABB(aabb, transform, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    const float length = (m_vertex2 - m_vertex1).Length();
    const float r = m_radius;
    // The area is a rectangle plus two half discs. With length 2 and radius 0.5 that is 2.0 +
    // 0.785 = 2.785, and equal vertices leave only the disc.
    const float rectangleArea = 2.0f * length * r;
    const float circleArea = 3.1415927f * r * r;
    massData->mass = density * (rectangleArea + circleArea);
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = density * rectangleArea * (length * length + r * r) / 12.0f +
                  density * circleArea * (length * length / 4.0f + r * r / 2.0f) +
                  massData->mass * b2Dot(massData->center, massData->center);
    // The plain area, not multiplied by density, so it is still set when density is 0.
    massData->area = rectangleArea + circleArea;
}

float b2CapsuleShape::GetEffectiveRadius() const
{
    return m_radius;
}
