// Contacts of the capsule shape, and the inflated polygon collision they share: a capsule,
// or an edge or chain segment with a radius, collides as a two-vertex polygon whose radius
// is the shape's radius.
#ifndef TOLVA_B2_CAPSULE_CONTACTS_H
#define TOLVA_B2_CAPSULE_CONTACTS_H

#include "box2d/b2_contact.h"

class b2BlockAllocator;
class b2PolygonShape;

// Collision of rounded polygons: the separating-axis and clipping procedure of Box2D's
// polygon collision, with the incident edge clipped to the reference edge's own extent,
// followed by the corner case: when clipping leaves fewer than two points, or none of them
// lies within the sum of the radii, the nearest pair of reference and incident edge end
// points, when within that sum, gives a one-point circles manifold with contact ID 0.
B2_API void b2CollideInflatedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                                      const b2PolygonShape* polygonB, const b2Transform& xfB);

#define TOLVA_B2_DECLARE_CONTACT(Name)                                                                       \
    class B2_API Name : public b2Contact                                                                     \
    {                                                                                                        \
    public:                                                                                                  \
        static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,       \
                                 b2BlockAllocator* allocator);                                               \
        static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);                                \
        Name(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB);                          \
        ~Name() override {}                                                                                  \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;        \
    };

// Capsule against capsule.
TOLVA_B2_DECLARE_CONTACT(b2CapsuleContact)
// Capsule (A) against circle (B).
TOLVA_B2_DECLARE_CONTACT(b2CapsuleAndCircleContact)
// Polygon (A) against capsule (B).
TOLVA_B2_DECLARE_CONTACT(b2PolygonAndCapsuleContact)
// Edge (A) against capsule (B).
TOLVA_B2_DECLARE_CONTACT(b2EdgeAndCapsuleContact)
// Chain child segment (A) against capsule (B).
TOLVA_B2_DECLARE_CONTACT(b2ChainAndCapsuleContact)

#undef TOLVA_B2_DECLARE_CONTACT

#endif
