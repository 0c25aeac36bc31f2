// The capsule: every point within a radius of the segment vertex1-vertex2 (shape type 4).
#ifndef TOLVA_B2_CAPSULE_SHAPE_H
#define TOLVA_B2_CAPSULE_SHAPE_H

#include "box2d/b2_shape.h"

// A Box2D shape that stores two end points of its own and takes its thickness from the radius
// inherited from b2Shape; TestPoint, RayCast and ComputeAABB receive the transform with the call,
// so the points are held in the shape's local space.
class B2_API b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape();

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetEffectiveRadius() const override;

    b2Vec2 m_vertex1;
    b2Vec2 m_vertex2;
};

#endif
