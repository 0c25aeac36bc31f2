// The 2D contact records and their messages: triggers and collisions through the steps,
// pairs that touch and part inside one step, bodies on other GameObjects, rebuilds while
// touching, ignored pairs, disabling with and without the callbacks, contact points, and
// receivers that change the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_world.h"
#include "physics2d/Physics2DScene.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/world/TestJoint2D.h"
#include "support/LogCapture.h"

namespace
{
// The fixture builds small 2D scenes from floating circles, a static ground box and falling
// crates, with a ContactRecorder2D on each object so that what it receives can be read back. The
// tests then follow one cycle: arrange or change the scene, step the physics, and take the
// messages that step delivered. Taking drains the shared queue, so a batch that is not taken leaks
// into the next check. A few tests bypass the step and feed a live b2Contact into the contact
// records or the world's listener by hand, to produce orders of begin and end that a plain step
// would not give.
class ContactMessageTest : public Physics2DScene
{
protected:
    // A weightless dynamic body with a circle, awake until it has rested for half a second.
    CircleCollider2D* FloatingCircle(const char* name, const Vector3f& position, bool trigger)
    {
        // The body goes on before the collider and recorder, and its gravity is off, so a circle
        // stays where the test puts it unless a collision pushes it. The tests rely on two such
        // circles touching at centres up to 0.9 apart.
        GameObject* go = MakeObject(name, position);
        Rigidbody2D* body = AddBody(*go);
        body->SetGravityScale(0.0f);
        CircleCollider2D* circle = Add<CircleCollider2D>(*go);
        circle->SetIsTrigger(trigger);
        Add<ContactRecorder2D>(*go);
        return circle;
    }
    // A static ground box (no body): 20 x 1 at y -2.
    BoxCollider2D* Ground()
    {
        // The box spans y -2.5 to -1.5 and x -10 to 10. A 1 x 1 crate therefore rests with its
        // centre close to y -1, and a crate dropped at x 5 still lands on it.
        GameObject* go = MakeObject("ground", Vector3f(0.0f, -2.0f, 0.0f));
        BoxCollider2D* box = Add<BoxCollider2D>(*go);
        box->SetSize(Vector2f(20.0f, 1.0f));
        Add<ContactRecorder2D>(*go);
        return box;
    }
    // A 1 x 1 crate on a dynamic body.
    BoxCollider2D* Crate(const char* name, const Vector3f& position)
    {
        GameObject* go = MakeObject(name, position);
        AddBody(*go);
        BoxCollider2D* box = Add<BoxCollider2D>(*go);
        Add<ContactRecorder2D>(*go);
        return box;
    }
    // Steps until the named message arrives (at most `limit` steps); the messages of that step.
    std::vector<ReceivedMessage2D> StepUntil(const std::string& message, int limit = 200)
    {
        // Each pass drains the queue, so messages from steps before the match are thrown away and
        // the caller gets the whole batch of the matching step, other messages included. If the
        // limit runs out the result is empty, which callers catch by checking the size.
        for (int i = 0; i < limit; ++i)
        {
            Step();
            std::vector<ReceivedMessage2D> got = TakeMessages();
            for (const ReceivedMessage2D& m : got)
                if (m.message == message)
                    return got;
        }
        return {};
    }
    static std::vector<std::string> Names(const std::vector<ReceivedMessage2D>& messages)
    {
        // Gives entries such as "feet:OnCollisionEnter2D" in delivery order, so tests can compare
        // who heard what and in which order.
        std::vector<std::string> out;
        for (const ReceivedMessage2D& m : messages)
            out.push_back(m.receiver + ":" + m.message);
        return out;
    }
};

TEST_F(ContactMessageTest, TwoTriggersEnterStayAndExitWithTheOtherCollider)
{
    // Both are triggers, so the overlap at 0.3 apart produces messages without pushing the circles
    // away from each other, and the pair is still overlapping on the second and third step.
    CircleCollider2D* a = FloatingCircle("a", Vector3f(0.0f, 0.0f, 0.0f), true);
    CircleCollider2D* b = FloatingCircle("b", Vector3f(0.3f, 0.0f, 0.0f), true);
    std::vector<std::string> perStep;
    for (int i = 0; i < 3; ++i)
    {
        Step();
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        // One message per side per step. The check inside the loop is crosswise: the receiver "a"
        // must be given b's collider ID, and the other way round.
        ASSERT_EQ(got.size(), 2u) << i;
        for (const ReceivedMessage2D& m : got)
            EXPECT_EQ(m.otherColliderID, (m.receiver == "a" ? b : a)->GetInstanceID());
        perStep.push_back(got[0].message);
        EXPECT_EQ(got[1].message, got[0].message);
    }
    EXPECT_EQ(perStep, (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerStay2D"}));
    TransformOf(*b->GetGameObjectPtr()).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Step();
    const std::vector<ReceivedMessage2D> got = TakeMessages();
    EXPECT_EQ(Names(got).size(), 2u);
    for (const ReceivedMessage2D& m : got)
        EXPECT_EQ(m.message, "OnTriggerExit2D");
    // One more step shows that the Exit is sent once and the separated pair is then silent.
    Step();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ContactMessageTest, ACrateLandsStaysUntilAsleepAndRests)
{
    BoxCollider2D* ground = Ground();
    BoxCollider2D* crate = Crate("crate", Vector3f(0.0f, 3.0f, 0.0f));
    const std::vector<ReceivedMessage2D> enter = StepUntil("OnCollisionEnter2D");
    ASSERT_EQ(Names(enter).size(), 2u);
    for (const ReceivedMessage2D& m : enter)
    {
        EXPECT_EQ(m.message, "OnCollisionEnter2D");
        // The other side's velocity relative to the receiver: the crate came down.
        EXPECT_EQ(m.otherColliderID, (m.receiver == "crate" ? ground : static_cast<Collider2D*>(crate))->GetInstanceID());
        EXPECT_GT(m.contactPoints, 0u);
        // The value is the other side's velocity minus the receiver's own. With the crate falling
        // at v and the ground still, the crate reads 0 - (-v) = +v and the ground reads -v, so the
        // signs differ by receiver.
        if (m.receiver == "crate")
        {
            EXPECT_GT(m.relativeVelocity.y, 1.0f);
        }
        else
        {
            EXPECT_LT(m.relativeVelocity.y, -1.0f);
        }
    }
    // Runs until the first step without messages. Only Stay may appear on the way, so an Exit or a
    // second Enter from a bouncing crate would fail here. Counting the stays rules out a crate
    // that goes silent straight after its Enter.
    int stays = 0;
    bool quiet = false;
    for (int i = 0; i < 200 && !quiet; ++i)
    {
        Step();
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        for (const ReceivedMessage2D& m : got)
            EXPECT_EQ(m.message, "OnCollisionStay2D");
        stays += int(got.size());
        quiet = got.empty();
    }
    EXPECT_GT(stays, 0);
    ASSERT_TRUE(quiet) << "the crate never went to sleep";
    EXPECT_TRUE(crate->GetAttachedRigidbody(false)->IsSleeping());
    Step(10);
    EXPECT_TRUE(TakeMessages().empty()) << "no Stay while both sides sleep";
    // Exact face contact would put the centre at -1.5 + 0.5 = -1.0. Box2D keeps a thin skin around
    // polygons, so the crate rests slightly higher, within -0.99 to -0.98.
    EXPECT_NEAR(TransformOf(*crate->GetGameObjectPtr()).GetPosition().y, -0.985f, 0.005f);
}

TEST_F(ContactMessageTest, TouchAndPartInsideOneStepAndPartAndTouchAgain)
{
    BoxCollider2D* ground = Ground();
    // The crate's bottom is at -1.49, a gap of 0.01 above the ground's top at -1.5. Box2D's
    // polygon skin covers that gap, so the pair already touches in the first step and no fall is
    // needed.
    BoxCollider2D* crate = Crate("crate", Vector3f(0.0f, -0.99f, 0.0f));
    Step();
    ASSERT_EQ(Names(TakeMessages()).size(), 2u) << "Enter";
    PhysicsContacts2D& contacts = manager->GetContacts();
    b2Contact* contact = manager->GetPhysics2DWorld()->GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_TRUE(contact->IsTouching());

    // Parting and touching again before the messages: the pair stays in Stay.
    contacts.EndContact(contact);
    // The calls go straight to the records with no world step between them, so the contact pointer
    // stays valid and the world's own contact is unchanged. Because an Enter was already sent for
    // this pair, an end followed by a begin in one dispatch counts as continued touching.
    contacts.BeginContact(contact);
    contacts.PreSolve(contact, nullptr);
    contacts.UpdateContactCallbacks(nullptr, true);
    std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, "OnCollisionStay2D");

    // A new pair that touches and parts before the messages: Enter then Exit in one dispatch,
    // both without contact points, Enter with the ended contact's relative velocity.
    contacts.RemoveContacts(*crate);
    // Set after the pair's record is removed and before the new begin, so the new pair sees this
    // velocity. The crate's relative velocity is then 0 - (-3) = 3, which is checked below.
    crate->GetAttachedRigidbody(false)->SetVelocity(Vector2f(0.0f, -3.0f));
    contacts.BeginContact(contact);
    contacts.PreSolve(contact, nullptr);
    contacts.EndContact(contact);
    contacts.UpdateContactCallbacks(nullptr, true);
    got = TakeMessages();
    // Two messages for each side. Both Enters come before both Exits, rather than each side
    // getting its Enter and Exit together.
    ASSERT_EQ(got.size(), 4u) << DescribeReceived2D(got);
    EXPECT_EQ(got[0].message, "OnCollisionEnter2D");
    EXPECT_EQ(got[1].message, "OnCollisionEnter2D");
    EXPECT_EQ(got[2].message, "OnCollisionExit2D");
    EXPECT_EQ(got[3].message, "OnCollisionExit2D");
    for (const ReceivedMessage2D& m : got)
        EXPECT_EQ(m.contactPoints, 0u);
    // Picks the crate's copy by name, so the check does not depend on which side is messaged
    // first. The ground's copy would carry the opposite sign.
    const ReceivedMessage2D& crateEnter = got[0].receiver == "crate" ? got[0] : got[1];
    EXPECT_NEAR(crateEnter.relativeVelocity.y, 3.0f, 0.01f);
    // Once the Exit has gone out, the dispatch has dropped the pair's record.
    EXPECT_EQ(contacts.FindRecord(crate, ground), nullptr);
}

// The filter and listener on the Box2D world are the world's own: they exist with the world
// and lead to the contact rules and records.
TEST_F(ContactMessageTest, TheWorldsFilterAndListenerLeadToTheContactRecords)
{
    BoxCollider2D* ground = Ground();
    BoxCollider2D* crate = Crate("crate", Vector3f(0.0f, -0.99f, 0.0f));
    Step();
    ASSERT_EQ(TakeMessages().size(), 2u) << "Enter";
    b2ContactFilter* filter = manager->GetContactFilter();
    b2ContactListener* listener = manager->GetContactListener();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(listener, nullptr);
    // The two types differ, so the addresses are compared as void pointers. The filter has to be
    // an object separate from the records it consults.
    EXPECT_NE(static_cast<void*>(filter), static_cast<void*>(&manager->GetContacts()));
    b2Contact* contact = manager->GetPhysics2DWorld()->GetContactList();
    ASSERT_NE(contact, nullptr);

    struct Case
    {
        bool ignored;
        bool collides;
    };
    // The filter is asked directly, with no step, so the touching contact survives the ignored
    // case. The last case switches ignoring off again, because the rest of the test needs the pair
    // to collide.
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, true}})
    {
        manager->GetContacts().IgnoreCollision(ground, crate, c.ignored);
        EXPECT_EQ(filter->ShouldCollide(contact->GetFixtureA(), contact->GetFixtureB()), c.collides) << c.ignored;
    }

    // A contact that begins while its pair is rebuilt takes the pair's stored enabled state.
    for (const bool pairEnabled : {false, true})
    {
        SCOPED_TRACE(pairEnabled);
        // Stores the wanted state in the pair through PreSolve before the contact's flags are
        // reversed. For pairEnabled false, PreSolve sees a contact that is kept disabled; the
        // contact then begins with its flags saying enabled, and must come out disabled and kept
        // disabled.
        contact->SetKeepDisabled(!pairEnabled);
        contact->SetEnabled(true);
        listener->PreSolve(contact, contact->GetManifold());
        // The contact arrives with the opposite flags; the pair's state wins.
        contact->SetKeepDisabled(pairEnabled);
        contact->SetEnabled(!pairEnabled);
        // Has to precede BeginContact: the mark is what makes the begin count as part of a
        // rebuild, so that the pair's stored state is applied to the contact.
        manager->GetContacts().MarkContactsForRefresh(*crate);
        listener->BeginContact(contact);
        EXPECT_EQ(contact->IsEnabled(), pairEnabled);
        EXPECT_EQ(contact->IsKeptDisabled(), !pairEnabled);
        // Balances the extra begin above, so the touch from the first step is still open after the
        // loop and the single EndContact further down can turn it into an Exit. The update with
        // false must deliver nothing, as the empty queue after the loop confirms.
        listener->EndContact(contact);
        manager->GetContacts().UpdateContactCallbacks(nullptr, false);
    }
    EXPECT_TRUE(TakeMessages().empty());

    // The listener's end of the touching contact turns the pair's Stay into an Exit.
    listener->EndContact(contact);
    manager->GetContacts().UpdateContactCallbacks(nullptr, true);
    const std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 2u) << DescribeReceived2D(got);
    EXPECT_EQ(got[0].message, "OnCollisionExit2D");
    EXPECT_EQ(got[1].message, "OnCollisionExit2D");

    // The contact, filter and listener pointers taken earlier belong to the old world and are not
    // used past this call. The getters are asked again instead: null without a world, set again as
    // soon as one is created.
    manager->DestroyWorld();
    EXPECT_EQ(manager->GetContactFilter(), nullptr);
    EXPECT_EQ(manager->GetContactListener(), nullptr);
    manager->CreateWorld(Vector2f(0.0f, -9.81f));
    EXPECT_NE(manager->GetContactFilter(), nullptr);
    EXPECT_NE(manager->GetContactListener(), nullptr);
}

TEST_F(ContactMessageTest, ABodyOnAnotherGameObjectHearsRightAfterItsCollider)
{
    Ground();
    GameObject* parent = MakeObject("parent", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(*parent);
    Add<ContactRecorder2D>(*parent);
    // The child has a collider but no body, so its collider belongs to the parent's body. The
    // parent has no collider of its own, so any message it hears must have come through the body.
    GameObject* feet = MakeObject("feet", Vector3f(0.0f, 0.0f, 0.0f), &TransformOf(*parent));
    Add<BoxCollider2D>(*feet);
    Add<ContactRecorder2D>(*feet);
    const std::vector<std::string> names = Names(StepUntil("OnCollisionEnter2D"));
    ASSERT_EQ(names.size(), 3u);
    // If the entry is missing, find gives the end and feetAt becomes 3, so the check that feetAt +
    // 1 is below the size fails before names is indexed. It also fails if "feet" is last, with
    // nobody after it.
    const size_t feetAt = std::find(names.begin(), names.end(), "feet:OnCollisionEnter2D") - names.begin();
    ASSERT_LT(feetAt + 1, names.size());
    EXPECT_EQ(names[feetAt + 1], "parent:OnCollisionEnter2D");
    EXPECT_EQ(std::count(names.begin(), names.end(), "ground:OnCollisionEnter2D"), 1);

    // A body on the collider's own GameObject is not messaged twice.
    Crate("crate", Vector3f(5.0f, 0.0f, 0.0f));
    // The limit of one Enter applies within a step, since a duplicate to the body would arrive in
    // the same batch. The total is only required to be at least one, which leaves room for a
    // bounce that lands again.
    int crateEnters = 0;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        const std::vector<std::string> step = Names(TakeMessages());
        const long enters = std::count(step.begin(), step.end(), "crate:OnCollisionEnter2D");
        EXPECT_LE(enters, 1);
        crateEnters += int(enters);
    }
    EXPECT_GE(crateEnters, 1);
}

TEST_F(ContactMessageTest, ARebuildWhileTouchingKeepsStayAndExitsWhenNoLongerTouching)
{
    Ground();
    BoxCollider2D* crate = Crate("crate", Vector3f(0.0f, -0.99f, 0.0f));
    Step();
    ASSERT_EQ(TakeMessages()[0].message, "OnCollisionEnter2D");
    // Changing the size rebuilds the shape under a touching pair. The height stays 1, so the new
    // box still touches the ground and the pair must go on with Stay, with no Exit and Enter in
    // between.
    crate->SetSize(Vector2f(1.5f, 1.0f));
    Step();
    std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, "OnCollisionStay2D");
    EXPECT_EQ(got[1].message, "OnCollisionStay2D");
    // Moves the box 5 units above its body, to about y 4, while the body stays near the ground.
    // This rebuild finds no touch any more, so the pair must exit.
    crate->SetOffset(Vector2f(0.0f, 5.0f));
    Step();
    got = TakeMessages();
    ASSERT_EQ(got.size(), 2u) << DescribeReceived2D(got);
    EXPECT_EQ(got[0].message, "OnCollisionExit2D");
}

TEST_F(ContactMessageTest, StaticAndKinematicPairsNeedFullKinematicContactsOrATrigger)
{
    struct Case
    {
        const char* name;
        int32_t typeA;
        int32_t typeB;
        bool fullKinematic;
        bool trigger; // on a
        bool messages;
    };
    // Two static bodies never touch in the world (neither is ever awake), trigger or not.
    const Case cases[] = {
        {"kinematic", Rigidbody2D::kKinematic, Rigidbody2D::kKinematic, false, false, false},
        {"static", Rigidbody2D::kStatic, Rigidbody2D::kStatic, false, false, false},
        {"kinematic and static", Rigidbody2D::kKinematic, Rigidbody2D::kStatic, false, false, false},
        {"full kinematic", Rigidbody2D::kKinematic, Rigidbody2D::kKinematic, true, false, true},
        {"kinematic trigger", Rigidbody2D::kKinematic, Rigidbody2D::kKinematic, false, true, true},
        {"static trigger and kinematic", Rigidbody2D::kStatic, Rigidbody2D::kKinematic, false, true, true},
    };
    // Each case gets its own place 10 units further on, so its circles cannot meet those of the
    // case before.
    float x = 0.0f;
    for (const Case& c : cases)
    {
        CircleCollider2D* a = FloatingCircle("a", Vector3f(x, 10.0f, 0.0f), c.trigger);
        CircleCollider2D* b = FloatingCircle("b", Vector3f(x + 0.5f, 10.0f, 0.0f), false);
        a->GetAttachedRigidbody(false)->SetBodyType(c.typeA, false);
        b->GetAttachedRigidbody(false)->SetBodyType(c.typeB, false);
        // The flag is set on both bodies. In the first and fourth rows both are kinematic without
        // a trigger, and this flag alone decides whether messages arrive.
        for (CircleCollider2D* circle : {a, b})
            circle->GetAttachedRigidbody(false)->SetUseFullKinematicContacts(c.fullKinematic);
        Step(2);
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        EXPECT_EQ(!got.empty(), c.messages) << c.name << ": " << DescribeReceived2D(got);
        // Both circles leave the scene, and one more step with its messages discarded lets their
        // pair finish, so the next case starts with an empty queue.
        a->GetGameObjectPtr()->SetActive(false);
        b->GetGameObjectPtr()->SetActive(false);
        Step();
        TakeMessages();
        x += 10.0f;
    }
}

TEST_F(ContactMessageTest, IgnoredPairsPartAndMeetAgain)
{
    CircleCollider2D* a = FloatingCircle("a", Vector3f(0.0f, 0.0f, 0.0f), false);
    CircleCollider2D* b = FloatingCircle("b", Vector3f(0.9f, 0.0f, 0.0f), false);
    PhysicsContacts2D& contacts = manager->GetContacts();
    Step();
    ASSERT_EQ(TakeMessages()[0].message, "OnCollisionEnter2D");
    // A collider paired with itself is refused: the call has no effect and the query keeps
    // answering false.
    contacts.IgnoreCollision(a, a, true);
    EXPECT_FALSE(contacts.IsCollisionIgnored(a, a));
    contacts.IgnoreCollision(a, b, true);
    // Asked with the sides swapped, since an ignored pair has no order.
    EXPECT_TRUE(contacts.IsCollisionIgnored(b, a));
    Step();
    std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, "OnCollisionExit2D");
    // Keep them overlapping (their push apart stopped with the contact).
    TransformOf(*b->GetGameObjectPtr()).SetPosition(Vector3f(0.9f, 0.0f, 0.0f));
    Step(3);
    EXPECT_TRUE(TakeMessages().empty());
    contacts.IgnoreCollision(a, b, false);
    got = StepUntil("OnCollisionEnter2D", 5);
    ASSERT_EQ(got.size(), 2u);
    // Deactivating a collider drops its ignored pairs.
    contacts.IgnoreCollision(a, b, true);
    b->GetGameObjectPtr()->SetActive(false);
    EXPECT_FALSE(contacts.IsCollisionIgnored(a, b));
}

// Disabling or deactivating a touching collider: with the disable callbacks its pairs exit at
// once, and both sides hear it (the deactivated one too); without them a disabled collider's
// pairs exit with the next step's messages and a deactivated one's vanish without any.
TEST_F(ContactMessageTest, DisablingATouchingColliderExitsAtOnceOrWithTheNextStep)
{
    // atOnce is the message expected before any further step, nextStep the one expected after a
    // single step, and nullptr means silence. The row {false, false, false, nullptr,
    // "OnCollisionExit2D"} disables the collider without callbacks: nothing at first, then an Exit
    // for both sides.
    struct Case
    {
        bool callbacks;
        bool deactivate;
        bool trigger;
        const char* atOnce;
        const char* nextStep;
    };
    const Case cases[] = {
        {true, false, false, "OnCollisionExit2D", nullptr},
        {false, false, false, nullptr, "OnCollisionExit2D"},
        {true, true, false, "OnCollisionExit2D", nullptr},
        {true, true, true, "OnTriggerExit2D", nullptr},
        {false, true, false, nullptr, nullptr},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.callbacks << c.deactivate << c.trigger);
        settings->SetCallbacksOnDisable(c.callbacks);
        CircleCollider2D* a = FloatingCircle("a", Vector3f(x, 0.0f, 0.0f), c.trigger);
        CircleCollider2D* b = FloatingCircle("b", Vector3f(x + 0.9f, 0.0f, 0.0f), c.trigger);
        x += 20.0f;
        // Gets the pair past its Enter and empties the queue, so whatever is read next comes from
        // the disabling.
        Step(2);
        TakeMessages();
        if (c.deactivate)
            b->GetGameObjectPtr()->SetActive(false);
        else
            b->SetEnabled(false);
        // The first pass reads the queue before any step and the second after the Step that ends
        // the first pass. The order {atOnce, nextStep} therefore has to match the timing of the
        // reads.
        for (const char* want : {c.atOnce, c.nextStep})
        {
            const std::vector<ReceivedMessage2D> got = TakeMessages();
            if (want == nullptr)
            {
                EXPECT_TRUE(got.empty()) << DescribeReceived2D(got);
            }
            else
            {
                // The collider with the smaller instance ID hears first.
                const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
                const std::string first = aFirst ? "a:" : "b:", second = aFirst ? "b:" : "a:";
                EXPECT_EQ(Names(got), (std::vector<std::string>{first + want, second + want})) << DescribeReceived2D(got);
            }
            Step();
        }
        Step(2);
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        EXPECT_TRUE(got.empty()) << DescribeReceived2D(got);
        // The record must be gone in every case, including the one where the pair vanishes without
        // a message.
        EXPECT_EQ(manager->GetContacts().FindRecord(a, b), nullptr);
        a->GetGameObjectPtr()->SetActive(false);
    }
}

TEST_F(ContactMessageTest, ContactPointsFromStayAndNoneFromExit)
{
    BoxCollider2D* ground = Ground();
    BoxCollider2D* crate = Crate("crate", Vector3f(0.0f, -0.99f, 0.0f));
    Step(2);
    TakeMessages();
    dynamic_array<ContactPoint2DData> points(kMemTest);
    Rigidbody2D* crateBody = crate->GetAttachedRigidbody(false);
    // The result is from the first collider's point of view: its IDs fill the plain fields, the
    // second's fill the "other" fields, and the normal points from the first to the second. A flat
    // box on a flat box gives two points, and a missing body is reported as ID 0.
    manager->GetContacts().CreateCollisionContacts(crate, ground, crateBody, nullptr, true, points);
    ASSERT_EQ(points.size(), 2u);
    for (const ContactPoint2DData& p : points)
    {
        EXPECT_NEAR(p.normal.y, -1.0f, 1e-4f) << "from the crate towards the ground";
        EXPECT_EQ(p.colliderID, crate->GetInstanceID());
        EXPECT_EQ(p.otherColliderID, ground->GetInstanceID());
        EXPECT_EQ(p.rigidbodyID, crateBody->GetInstanceID());
        EXPECT_EQ(p.otherRigidbodyID, 0);
        EXPECT_EQ(p.enabled, 1);
    }
    // With the sides swapped the normal flips from -1 to 1. The array is reused on purpose: it
    // still holds two points when the crate is paired with itself, and that call must leave it
    // empty.
    manager->GetContacts().CreateCollisionContacts(ground, crate, nullptr, crateBody, true, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].normal.y, 1.0f, 1e-4f);
    manager->GetContacts().CreateCollisionContacts(crate, crate, nullptr, nullptr, true, points);
    EXPECT_TRUE(points.empty());

    // The Exit message's pair is gone by the time a script asks.
    TransformOf(*crate->GetGameObjectPtr()).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    Step();
    const std::vector<ReceivedMessage2D> got = TakeMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, "OnCollisionExit2D");
    EXPECT_EQ(got[0].contactPoints, 0u);
    manager->GetContacts().CreateCollisionContacts(crate, ground, crateBody, nullptr, true, points);
    EXPECT_TRUE(points.empty());
}

TEST_F(ContactMessageTest, ReceiversThatChangeTheSceneAreSurvived)
{
    // The side messaged first changes the other side inside its receiver; the other side still
    // hears that copy after its GameObject went inactive or its collider was disabled, unless
    // a change stops the callbacks; a destroyed side hears nothing.
    enum Action { kDeactivate, kDisable, kDestroy };
    struct Case
    {
        Action action;
        bool stopOnChange;
        bool secondHears;
    };
    const Case cases[] = {{kDeactivate, false, true}, {kDeactivate, true, false}, {kDisable, false, true},
                          {kDisable, true, false},     {kDestroy, false, false}};
    float x = 0.0f;
    // With the callbacks on, deactivating or disabling a touching collider sends Exit at once,
    // which would add messages to the counts checked below.
    settings->SetCallbacksOnDisable(false);
    for (const Case& c : cases)
    {
        settings->SetChangeStopsCallbacks(c.stopOnChange);
        CircleCollider2D* a = FloatingCircle("a", Vector3f(x, 0.0f, 0.0f), true);
        CircleCollider2D* b = FloatingCircle("b", Vector3f(x + 0.5f, 0.0f, 0.0f), true);
        x += 10.0f;
        // The side with the smaller instance ID is messaged first, so the action is hung on that
        // one. The other has not yet heard its copy when it is changed.
        CircleCollider2D* first = a->GetInstanceID() < b->GetInstanceID() ? a : b;
        CircleCollider2D* second = first == a ? b : a;
        // Kept as an ID because the pointer dangles after the kDestroy case. The later lookup by
        // ID gives null for a destroyed object, so the cleanup runs only where something is left
        // to destroy.
        const int32_t secondObjectID = second->GetGameObjectPtr()->GetInstanceID();
        first->GetGameObjectPtr()->QueryComponent<ContactRecorder2D>()->onMessage = [&c, second](ContactRecorder2D&, const ReceivedMessage2D&) {
            if (c.action == kDeactivate)
                second->GetGameObjectPtr()->SetActive(false);
            else if (c.action == kDisable)
                second->SetEnabled(false);
            else
            {
                // A receiver that forces the destruction through: the later deliveries find
                // the objects gone by their instance IDs.
                const uint32_t restrictions = SetExecutionRestrictions(kNoRestriction);
                DestroyObjectChecked(second->GetGameObjectPtr());
                SetExecutionRestrictions(restrictions);
            }
        };
        Step();
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        ASSERT_EQ(got.size(), c.secondHears ? 2u : 1u) << c.action << c.stopOnChange << ": " << DescribeReceived2D(got);
        EXPECT_EQ(got[0].receiver, first->GetGameObjectPtr()->GetName());
        // Cleared before the next steps, which may deliver an Exit to this receiver. The callback
        // would otherwise act on the second circle again, possibly after it was destroyed, and it
        // also refers to the loop's current case.
        first->GetGameObjectPtr()->QueryComponent<ContactRecorder2D>()->onMessage = nullptr;
        Step(2);
        TakeMessages();
        if (Object* secondObject = PPtrToObject(secondObjectID))
            DestroyObjectChecked(secondObject);
        Step();
        EXPECT_TRUE(TakeMessages().empty());
        first->GetGameObjectPtr()->SetActive(false);
    }
}
// Inside a trigger message and inside a joint-break message, destroying a component at once is
// refused with the engine's error; the component stays, and the broken joint still goes.
TEST_F(ContactMessageTest, ImmediateDestructionInsideTheStepsMessagesIsRefused)
{
    enum Source { kTrigger, kJointBreak };
    float x = 0.0f;
    for (Source source : {kTrigger, kJointBreak})
    {
        SCOPED_TRACE(source == kTrigger ? "trigger" : "joint break");
        // The victim sits at y 50, far from the objects that cause the messages, so it is only the
        // target of the destruction and no part of the contact or joint.
        CircleCollider2D* victim = FloatingCircle("victim", Vector3f(x, 50.0f, 0.0f), false);
        const int32_t victimID = victim->GetInstanceID();
        ContactRecorder2D* receiver = nullptr;
        int32_t jointID = 0;
        if (source == kTrigger)
        {
            CircleCollider2D* a = FloatingCircle("a", Vector3f(x, 0.0f, 0.0f), true);
            FloatingCircle("b", Vector3f(x + 0.5f, 0.0f, 0.0f), true);
            receiver = a->GetGameObjectPtr()->QueryComponent<ContactRecorder2D>();
        }
        else
        {
            // Unlike the circles, this body keeps its gravity. The joint has to break within the
            // single step below, since that break is the only message its recorder can get.
            GameObject* go = MakeObject("hinged", Vector3f(x, -20.0f, 0.0f));
            AddBody(*go);
            receiver = Add<ContactRecorder2D>(*go);
            TestJoint2D* joint = Add<TestJoint2D>(*go);
            joint->Connect(5.0f, BreakableJoint2D::kUnbreakable, 0.0f, 0.0f);
            jointID = joint->GetInstanceID();
        }
        x += 10.0f;
        int calls = 0;
        // Captures locals of this loop pass by reference, so it is removed right after the step,
        // before they go out of scope.
        receiver->onMessage = [&](ContactRecorder2D&, const ReceivedMessage2D&) {
            ++calls;
            DestroyObjectChecked(victim);
        };
        LogCapture log;
        Step();
        receiver->onMessage = nullptr;
        // Without this, a step that sent no message could not be told apart from one where the
        // destruction was attempted.
        EXPECT_GT(calls, 0);
        EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, animation "
                                 "event callbacks or OnValidate. You must use Destroy instead."))
            << log.Text();
        // Looking the ID up again and getting the same pointer shows that the component is still
        // registered and was not destroyed or replaced.
        EXPECT_EQ(PPtrToObject(victimID), victim) << "the component stays";
        if (source == kJointBreak)
        {
            EXPECT_EQ(PPtrToObject(jointID), nullptr) << "the broken joint still goes";
        }
        TakeMessages();
    }
}
} // namespace
