// The engine's Box2D contacts: the 5 x 5 contact register, contact destruction, the plain
// and rounded polygon collisions, two-sided chains and the tuning variables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <cstring>
#include <string>
#include <typeinfo>

#include "box2d/b2_capsule_contacts.h"
#include "box2d/b2_capsule_shape.h"
#include "box2d/box2d.h"

namespace
{
// The tuning variables as the program starts, before any settings object pushes.
struct TuningAtStart
{
    // Matched by index with the expected table in the Tuning test at the end, so a variable added
    // or moved here must be added or moved there as well.
    float values[14] = {b2_polygonRadius, b2_velocityThreshold, b2_maxLinearCorrection, b2_maxAngularCorrection,
                        b2_maxTranslation, b2_maxTranslationSquared, b2_maxRotation, b2_maxRotationSquared,
                        b2_baumgarte, b2_toiBaumgarte, b2_timeToSleep, b2_linearSleepTolerance,
                        b2_angularSleepTolerance, b2_linearSlop};
};
// An object at namespace scope, filled before main runs, so changes made by tests or fixtures
// cannot show in it.
const TuningAtStart gTuningAtStart;

// The type name of a contact class as the ABI spells it, to compare with typeid.
std::string MangledClassName(const char* name)
{
    // The Itanium C++ ABI writes a plain class name with its length in front: b2CircleContact has
    // 15 characters and becomes 15b2CircleContact. The comparison holds only on compilers that use
    // this ABI and for classes outside any namespace.
    return std::to_string(strlen(name)) + name;
}

// One body per shape type, each with one fixture, in a world without gravity.
class ShapeWorld
{
public:
    ShapeWorld() : world(b2Vec2(0.0f, 0.0f))
    {
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-1, 0), b2Vec2(1, 0));
        b2PolygonShape polygon;
        polygon.SetAsBox(0.5f, 0.5f);
        const b2Vec2 points[3] = {{-1, 0}, {0, 0}, {1, 0}};
        b2ChainShape chain;
        chain.CreateChain(points, 3);
        b2CapsuleShape capsule;
        capsule.m_vertex1.Set(-0.5f, 0.0f);
        capsule.m_vertex2.Set(0.5f, 0.0f);
        capsule.m_radius = 0.25f;
        // The order must follow the values of b2Shape's type enum, because the tests use the index
        // as the shape type and compare it with GetType.
        const b2Shape* shapes[5] = {&circle, &edge, &polygon, &chain, &capsule};
        for (int type = 0; type < 5; ++type)
            fixtures[type] = AddBody(*shapes[type], b2_dynamicBody, false);
        sensor = AddBody(circle, b2_dynamicBody, true);
    }

    // Each body stays at the origin, where the definition puts it by default. The tests that use
    // this class create contacts by hand, so the overlap of the bodies does not matter.
    b2Fixture* AddBody(const b2Shape& shape, b2BodyType type, bool isSensor)
    {
        b2BodyDef bodyDef;
        bodyDef.type = type;
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &shape;
        fixtureDef.density = 1.0f;
        fixtureDef.isSensor = isSensor;
        return world.CreateBody(&bodyDef)->CreateFixture(&fixtureDef);
    }

    b2World world;
    // Contacts made by hand come from this allocator and not from the world, and each must be
    // given back to the same one in b2Contact::Destroy.
    b2BlockAllocator allocator;
    b2Fixture* fixtures[5];
    b2Fixture* sensor;
};
} // namespace

TEST(ContactRegister, EveryPairOfShapeTypesMakesItsContactClass)
{
    struct Entry
    {
        const char* contactClass;  // null: no contact
        // The type that ends up as fixture A, whichever way round the pair was passed in.
        int shapeA;
    };
    // Rows: fixture A's type; columns: fixture B's (circle, edge, polygon, chain, capsule).
    const Entry table[5][5] = {
        {{"b2CircleContact", 0}, {"b2EdgeAndCircleContact", 1}, {"b2PolygonAndCircleContact", 2},
         {"b2ChainAndCircleContact", 3}, {"b2CapsuleAndCircleContact", 4}},
        {{"b2EdgeAndCircleContact", 1}, {nullptr, 0}, {"b2EdgeAndPolygonContact", 1}, {nullptr, 0},
         {"b2EdgeAndCapsuleContact", 1}},
        {{"b2PolygonAndCircleContact", 2}, {"b2EdgeAndPolygonContact", 1}, {"b2PolygonContact", 2},
         {"b2ChainAndPolygonContact", 3}, {"b2PolygonAndCapsuleContact", 2}},
        {{"b2ChainAndCircleContact", 3}, {nullptr, 0}, {"b2ChainAndPolygonContact", 3}, {nullptr, 0},
         {"b2ChainAndCapsuleContact", 3}},
        {{"b2CapsuleAndCircleContact", 4}, {"b2EdgeAndCapsuleContact", 1}, {"b2PolygonAndCapsuleContact", 2},
         {"b2ChainAndCapsuleContact", 3}, {"b2CapsuleContact", 4}},
    };
    ShapeWorld w;
    for (int a = 0; a < 5; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            const Entry& entry = table[a][b];
            // Every pair is tried in both orders. Circle with polygon and polygon with circle both
            // give b2PolygonAndCircleContact with the polygon as fixture A, so the creation swaps
            // the fixtures when needed.
            b2Contact* contact = b2Contact::Create(w.fixtures[a], 0, w.fixtures[b], 0, &w.allocator);
            if (entry.contactClass == nullptr)
            {
                EXPECT_EQ(contact, nullptr) << a << " x " << b;
                // Edges and chains make no contact with each other or with their own kind, and
                // there is nothing to destroy.
                continue;
            }
            ASSERT_NE(contact, nullptr) << a << " x " << b;
            // typeid on the dereferenced pointer yields the class of the object itself, not the
            // base class b2Contact.
            EXPECT_EQ(typeid(*contact).name(), MangledClassName(entry.contactClass)) << a << " x " << b;
            EXPECT_EQ(contact->GetFixtureA()->GetType(), entry.shapeA) << a << " x " << b;
            // On the diagonal both fixtures are the same object, so either branch is right there.
            EXPECT_EQ(contact->GetFixtureA(), entry.shapeA == a ? w.fixtures[a] : w.fixtures[b]);
            // The contact's radii must follow the swapped fixtures, so they are compared with the
            // fixtures it reports and not with the order passed in.
            EXPECT_FLOAT_EQ(contact->GetRadiusA(), contact->GetFixtureA()->GetShape()->m_radius);
            EXPECT_FLOAT_EQ(contact->GetRadiusB(), contact->GetFixtureB()->GetShape()->m_radius);
            b2Contact::Destroy(contact, &w.allocator);
        }
    }
}

TEST(ContactRegister, DestroyWakesBothBodiesOnlyForTouchingSolidContacts)
{
    struct Case
    {
        int pointCount;
        bool withSensor;
        bool wakes;
    };
    // Any number of points counts as touching, shown with 1 and 2. No points, or a sensor on one
    // side, leaves both bodies asleep.
    const Case cases[] = {{1, false, true}, {0, false, false}, {1, true, false}, {2, false, true}};
    ShapeWorld w;
    for (const Case& c : cases)
    {
        b2Fixture* other = c.withSensor ? w.sensor : w.fixtures[2];
        // Both bodies are put to sleep again for each case, since an earlier case may have woken
        // them.
        w.fixtures[0]->GetBody()->SetAwake(false);
        other->GetBody()->SetAwake(false);
        b2Contact* contact = b2Contact::Create(w.fixtures[0], 0, other, 0, &w.allocator);
        ASSERT_NE(contact, nullptr);
        // The point count is written by hand, as no step is run that could fill the manifold.
        // Destroy judges by this count whether the contact was touching.
        contact->GetManifold()->pointCount = c.pointCount;
        b2Contact::Destroy(contact, &w.allocator);
        EXPECT_EQ(w.fixtures[0]->GetBody()->IsAwake(), c.wakes) << c.pointCount << c.withSensor;
        EXPECT_EQ(other->GetBody()->IsAwake(), c.wakes) << c.pointCount << c.withSensor;
    }
}

// A new contact: enabled, not touching, an empty manifold, the fixtures and child indices in
// the contact class's order, friction the root of the two frictions' product, restitution the
// larger restitution, no tangent speed.
TEST(ContactRegister, ANewContactMixesItsFixturesValues)
{
    ShapeWorld w;
    b2Fixture* circle = w.fixtures[0];
    b2Fixture* chain = w.fixtures[3];
    circle->SetFriction(0.4f);
    circle->SetRestitution(0.7f);
    chain->SetFriction(0.9f);
    chain->SetRestitution(0.2f);
    // Three points give the chain two edges, so child 1 is its last. The contact class puts the
    // chain first, and the child index has to move along with its fixture.
    b2Contact* contact = b2Contact::Create(circle, 0, chain, 1, &w.allocator);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetFixtureA(), chain);
    EXPECT_EQ(contact->GetChildIndexA(), 1);
    EXPECT_EQ(contact->GetFixtureB(), circle);
    EXPECT_EQ(contact->GetChildIndexB(), 0);
    EXPECT_TRUE(contact->IsEnabled());
    EXPECT_FALSE(contact->IsTouching());
    EXPECT_FALSE(contact->IsKeptDisabled());
    EXPECT_EQ(contact->GetManifold()->pointCount, 0);
    // The product 0.4 * 0.9 is 0.36, whose root is 0.6.
    EXPECT_FLOAT_EQ(contact->GetFriction(), 0.6f);
    EXPECT_FLOAT_EQ(contact->GetRestitution(), 0.7f);
    EXPECT_EQ(contact->GetTangentSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(contact->GetRadiusA(), chain->GetShape()->m_radius);
    EXPECT_FLOAT_EQ(contact->GetRadiusB(), 0.5f);
    b2Contact::Destroy(contact, &w.allocator);
}

TEST(PolygonCollision, PlainBoxesUseBox2DsCollisionAndRoundedCornersMeetAsCircles)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BlockAllocator allocator;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2BodyDef at;
    b2FixtureDef def;
    def.shape = &box;
    b2Fixture* a = world.CreateBody(&at)->CreateFixture(&def);
    // The same definition is changed and used again, which is fine because a body copies its
    // values when created. With half widths of 0.5, a distance of 0.98 leaves the boxes 0.02 deep
    // in each other, and the shift of 0.3 leaves 0.7 of the faces side by side.
    at.position.Set(0.98f, 0.3f);
    b2Fixture* b = world.CreateBody(&at)->CreateFixture(&def);
    // Two plain boxes overlapping along a face: Box2D's own manifold.
    b2Contact* contact = b2Contact::Create(a, 0, b, 0, &allocator);
    b2Manifold evaluated;
    // Evaluate is called directly with the two transforms, so the bodies can be moved between
    // calls without any world step.
    contact->Evaluate(&evaluated, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    b2Manifold plain;
    b2CollidePolygons(&plain, static_cast<b2PolygonShape*>(a->GetShape()), a->GetBody()->GetTransform(),
                      static_cast<b2PolygonShape*>(b->GetShape()), b->GetBody()->GetTransform());
    ASSERT_EQ(evaluated.pointCount, 2);
    ASSERT_EQ(plain.pointCount, 2);
    EXPECT_EQ(evaluated.type, plain.type);
    EXPECT_EQ(evaluated.localNormal, plain.localNormal);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(evaluated.points[i].localPoint, plain.points[i].localPoint);
        // Equal ids matter as well as equal points: Box2D uses them to carry the solver's impulses
        // over from one step to the next.
        EXPECT_EQ(evaluated.points[i].id.key, plain.points[i].id.key);
    }
    // Corners 0.07 apart diagonally: plain boxes do not touch...
    b->GetBody()->SetTransform(b2Vec2(1.05f, 1.05f), 0.0f);
    contact->Evaluate(&evaluated, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    // The gap of 0.07 is wider than the two default radii of 0.01 each.
    EXPECT_EQ(evaluated.pointCount, 0);

    // ...and with an edge radius of 0.1 on one box the two corners meet as circles.
    a->GetShape()->m_radius = b2_polygonRadius + 0.1f;
    contact->Evaluate(&evaluated, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    ASSERT_EQ(evaluated.pointCount, 1);
    EXPECT_EQ(evaluated.type, b2Manifold::e_circles);
    EXPECT_EQ(evaluated.points[0].id.key, 0u);
    // For circles this is the centre on A's side in A's space, here its upper right corner. The
    // partner is B's lower left corner, stored with the manifold point in B's space.
    EXPECT_FLOAT_EQ(evaluated.localPoint.x, 0.5f);
    EXPECT_FLOAT_EQ(evaluated.localPoint.y, 0.5f);
    EXPECT_FLOAT_EQ(evaluated.points[0].localPoint.x, -0.5f);
    // A circle manifold holds no direction. Box2D finds the normal from the two centres when it
    // needs it.
    EXPECT_FLOAT_EQ(evaluated.localNormal.x, 0.0f);
    // Beyond the two radii: nothing.
    b->GetBody()->SetTransform(b2Vec2(1.2f, 1.2f), 0.0f);
    // The corners are now at (0.5, 0.5) and (0.7, 0.7), about 0.28 apart, more than the rounding
    // of 0.1 and the default radii can bridge.
    contact->Evaluate(&evaluated, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    EXPECT_EQ(evaluated.pointCount, 0);
    // Faces overlapping along their length: two face points, as for plain boxes.
    b->GetBody()->SetTransform(b2Vec2(1.05f, 0.2f), 0.0f);
    contact->Evaluate(&evaluated, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    // The faces are 0.05 apart, within the radius of 0.1, and share 0.8 of their length, so the
    // contact is a face contact although the polygons themselves do not overlap.
    EXPECT_EQ(evaluated.pointCount, 2);
    EXPECT_EQ(evaluated.type, b2Manifold::e_faceA);
    b2Contact::Destroy(contact, &allocator);
}

TEST(Chains, AreSolidFromBothSides)
{
    const b2Vec2 points[2] = {{-5, 0}, {5, 0}};  // left to right: a one-sided chain would face down
    struct Case
    {
        float startY;
        float gravityY;
        bool below;
    };
    // The second case mirrors the first: the ball starts below the chain and gravity pulls it
    // upwards.
    for (const Case& c : {Case{2.0f, -10.0f, false}, Case{-2.0f, 10.0f, true}})
    {
        b2World world(b2Vec2(0.0f, c.gravityY));
        b2BodyDef groundDef;
        b2ChainShape chain;
        chain.CreateChain(points, 2);
        world.CreateBody(&groundDef)->CreateFixture(&chain, 0.0f);
        b2BodyDef ballDef;
        ballDef.type = b2_dynamicBody;
        ballDef.position.Set(0.0f, c.startY);
        b2Body* ball = world.CreateBody(&ballDef);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        ball->CreateFixture(&circle, 1.0f);
        // Three seconds, far more than the fall of 1.5 units takes. Were the chain open on one
        // side, the ball would by then be far beyond it.
        for (int step = 0; step < 180; ++step)
            world.Step(1.0f / 60.0f, 8, 3);
        const float expected = c.below ? -0.5f : 0.5f;
        // The ball rests one radius from the line, on the side it came from. The tolerance leaves
        // room for the chain's own thin radius and for the solver's slop.
        EXPECT_NEAR(ball->GetPosition().y, expected, 0.03f) << "from " << c.startY;
    }
}

TEST(Tuning, VariablesStartAtTheirInitialValuesAndAFastBodyIsNotCappedAtTwo)
{
    // Two entries depend on their neighbours: 10000 is the square of 100, and 24674.012 the square
    // of 157.07964. A limit and its square have to change together.
    const float expected[14] = {0.01f, 1.0f, 0.2f, 0.13962635f, 100.0f, 10000.0f, 157.07964f, 24674.012f,
                                0.2f, 0.75f, 0.5f, 0.01f, 0.034906588f, 0.005f};
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(gTuningAtStart.values[i], expected[i]) << i;

    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.linearVelocity.Set(180.0f, 0.0f);  // 3 units in one step of 1/60 s
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    body->CreateFixture(&circle, 1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    // Without gravity or damping the body covers the full 180 / 60 = 3 units. The travel limit for
    // one step is 100 here, so it does not cut the move short.
    EXPECT_NEAR(body->GetPosition().x, 3.0f, 1e-4f);
}
