// PhysicsMaterial2D: defaults, clamping and the serialized form; which material a collider
// takes, and how two fixtures' values mix in a contact.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>
#include <cstring>
#include <limits>

#include "box2d/box2d.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"
#include "physics2d/settings/PhysicsMaterialResolution2D.h"
#include "physics2d/Physics2DTestSupport.h"
#include "serialize/transfer/TransferConformance.h"

namespace
{
// Checks a 2D material from its own values up to their effect in a contact: defaults, clamping and
// stored form, then which of several materials applies to a collider, then how Box2D combines the
// values of two fixtures. Material makes a reset object with a given friction and bounciness; the
// caller owns it and must destroy it. The resolution test gives each material its own pair of
// values, so the result shows which one was chosen.
PhysicsMaterial2D* Material(float friction, float bounciness)
{
    PhysicsMaterial2D* material = ProduceResetObject<PhysicsMaterial2D>();
    material->SetFriction(friction);
    material->SetBounciness(bounciness);
    return material;
}
} // namespace

TEST(PhysicsMaterial2D, DefaultsClampingAndStreamForm)
{
    PhysicsMaterial2D* material = ProduceResetObject<PhysicsMaterial2D>();
    EXPECT_EQ(TypeOf<PhysicsMaterial2D>()->persistentTypeID, 62);
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0.0f);

    struct Case
    {
        float stored, expected;
    };
    // Both values share the range 0 to 100000, bounds included. Infinity is cut to the upper
    // bound, and NaN, which no comparison would catch as too small or too large, becomes 0.
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{200000.0f, 100000.0f}, Case{0.7f, 0.7f}, Case{100000.0f, 100000.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Case{std::numeric_limits<float>::infinity(), 100000.0f}})
    {
        material->SetFriction(c.stored);
        material->SetBounciness(c.stored);
        material->CheckConsistency();
        EXPECT_FLOAT_EQ(material->GetFriction(), c.expected) << c.stored;
        EXPECT_FLOAT_EQ(material->GetBounciness(), c.expected) << c.stored;
    }

    material->SetName("Ice");
    material->SetFriction(0.05f);
    material->SetBounciness(0.25f);
    TypeTree tree;
    GenerateObjectTypeTree(*material, tree, 0);
    std::vector<std::string> top;
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        top.push_back(c.GetName());
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name", "friction", "bounciness"}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*material, bytes, 0));
    float tail[2];
    // Guards the subtraction below, which would point before the buffer if fewer than 8 bytes were
    // written.
    ASSERT_GE(bytes.size(), 8u);
    // The name comes first and varies in length, so the two floats are found from the end:
    // friction in the last 8 bytes, bounciness in the last 4.
    memcpy(tail, bytes.data() + bytes.size() - 8, 8);
    EXPECT_FLOAT_EQ(tail[0], 0.05f);
    EXPECT_FLOAT_EQ(tail[1], 0.25f);
    PhysicsMaterial2D* loaded = ProduceResetObject<PhysicsMaterial2D>();
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded, bytes));
    EXPECT_STREQ(loaded->GetName(), "Ice");
    EXPECT_FLOAT_EQ(loaded->GetBounciness(), 0.25f);
    {
        // The inner scope ends the view before the object it refers to is destroyed.
        ObjectView<PhysicsMaterial2D> view(loaded);
        ExpectTransferConformance(view);
    }
    DestroySingleObject(loaded);
    DestroySingleObject(material);
}

TEST(PhysicsMaterial2D, ResolutionTakesTheFirstLiveMaterial)
{
    PhysicsMaterial2D* own = Material(0.1f, 0.2f);
    PhysicsMaterial2D* body = Material(0.3f, 0.4f);
    PhysicsMaterial2D* fallback = Material(0.5f, 0.6f);
    PhysicsMaterial2D* dead = Material(0.9f, 0.9f);
    // The ID has to be read while the object still exists. Afterwards it is a nonzero ID with no
    // live material behind it, which must be passed over just as 0 is.
    const int32_t deadID = dead->GetInstanceID();
    DestroySingleObject(dead);
    Physics2DSettings* settings = ProduceResetObject<Physics2DSettings>();
    settings->SetDefaultMaterial(fallback->GetInstanceID());
    // Keeps the Reset value of 0 for its default material, so the search can run through all three
    // sources and find nothing.
    Physics2DSettings* bare = ProduceResetObject<Physics2DSettings>();

    struct Case
    {
        const char* name;
        int32_t collider, body;
        const Physics2DSettings* settings;
        float friction, bounciness;
    };
    // The order is collider, body, then the settings' default. With no live material, or with null
    // settings, the result is 0.4 and 0, the same values a reset material has.
    const Case cases[] = {
        {"own", own->GetInstanceID(), body->GetInstanceID(), settings, 0.1f, 0.2f},
        {"body", 0, body->GetInstanceID(), settings, 0.3f, 0.4f},
        {"dead own, body", deadID, body->GetInstanceID(), settings, 0.3f, 0.4f},
        {"default", 0, 0, settings, 0.5f, 0.6f},
        {"dead both, default", deadID, deadID, settings, 0.5f, 0.6f},
        {"none", 0, 0, bare, 0.4f, 0.0f},
        {"no settings", 0, deadID, nullptr, 0.4f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const PhysicsMaterialValues2D values = ResolvePhysicsMaterial2D(c.collider, c.body, c.settings);
        EXPECT_FLOAT_EQ(values.friction, c.friction) << c.name;
        EXPECT_FLOAT_EQ(values.bounciness, c.bounciness) << c.name;
    }
    DestroySingleObject(bare);
    DestroySingleObject(settings);
    DestroySingleObject(fallback);
    DestroySingleObject(body);
    DestroySingleObject(own);
}

TEST(PhysicsMaterial2D, ContactsMixFrictionByProductRootAndBouncinessByMaximum)
{
    // sqrt(0.4 * 0.9) = sqrt(0.36) = 0.6, and the larger of 0 and 0.5 is 0.5.
    EXPECT_FLOAT_EQ(b2MixFriction(0.4f, 0.9f), 0.6f);
    EXPECT_FLOAT_EQ(b2MixRestitution(0.0f, 0.5f), 0.5f);
    // The same values reach a contact made for two fixtures.
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BlockAllocator allocator;
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2FixtureDef def;
    def.shape = &circle;
    b2BodyDef bodyDef;
    def.friction = 0.4f;
    def.restitution = 0.0f;
    b2Fixture* a = world.CreateBody(&bodyDef)->CreateFixture(&def);
    // CreateFixture copies the values and clones the shape, so the definition and the circle can
    // be reused without changing the first fixture.
    def.friction = 0.9f;
    def.restitution = 0.5f;
    b2Fixture* b = world.CreateBody(&bodyDef)->CreateFixture(&def);
    // Made directly, without a world step, so the world does not track this contact. It must be
    // destroyed by hand with the same allocator, while the fixtures still exist.
    b2Contact* contact = b2Contact::Create(a, 0, b, 0, &allocator);
    EXPECT_FLOAT_EQ(contact->GetFriction(), 0.6f);
    EXPECT_FLOAT_EQ(contact->GetRestitution(), 0.5f);
    b2Contact::Destroy(contact, &allocator);
}
