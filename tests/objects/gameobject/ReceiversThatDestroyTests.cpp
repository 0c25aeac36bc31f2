/*
 * Destroys objects from inside message handlers, then checks which handlers ran, what survived and
 * whether the hierarchies still hold together. One test sends a layer message through a single
 * object's component list; the other moves a child while a handler kills one of the objects around
 * it. Both run through tables of cases and take instance IDs beforehand, because references may
 * dangle once a handler has acted. A local flag lets the handler act once per case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"

// Message receivers that destroy objects while a message is being delivered: delivery and
// re-parenting stop or skip cleanly, and the hierarchies stay sound.
namespace
{
class ReceiversThatDestroyTest : public testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }

    GameObjectFactory factory;
    TestSceneServices scene;
};

// Asks by ID, because a kept pointer to a destroyed object could not be tested.
bool IsAlive(int32_t id) { return dynamic_instanceID_cast<GameObject>(id) != nullptr; }

// Does nothing when the ID no longer resolves. Otherwise the destroy call must return 1; another
// value fails the test but lets it go on.
void DestroyByID(int32_t id)
{
    if (GameObject* go = dynamic_instanceID_cast<GameObject>(id))
    {
        EXPECT_EQ(DestroyObjectChecked(go), 1);
    }
}

// Three recorders A, B, C on one game object; one of them acts when it hears the layer
// message. The rest of the list is still served, each component at most once.
TEST_F(ReceiversThatDestroyTest, ComponentListDeliverySurvivesDestroyedReceivers)
{
    // The first three values double as indexes 0 to 2 into recorderIDs, so their order must match
    // tags. kVictimGameObject is 3, past the end of that array, and has to be handled before the
    // lookup.
    enum Victim
    {
        kVictimA,
        kVictimB,
        kVictimC,
        kVictimGameObject,
    };
    struct Case
    {
        const char* actor;
        Victim victim;
        std::vector<std::string> heard;
        bool gameObjectSurvives;
    };
    // In the first row A removes B before its turn, so B stays silent and C still hears. In the
    // third row B removes A, which has already heard; if the list closes up behind it, C must
    // still not be skipped.
    const Case cases[] = {
        {"A", kVictimB, {"A", "C"}, true},
        {"A", kVictimA, {"A", "B", "C"}, true},
        {"B", kVictimA, {"A", "B", "C"}, true},
        {"C", kVictimA, {"A", "B", "C"}, true},
        {"B", kVictimGameObject, {"A", "B"}, false},
        {"A", kVictimGameObject, {"A"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.actor) + " destroys victim " + std::to_string(int(c.victim)));
        GameObject& go = factory.Make("G");
        const int32_t goID = go.GetInstanceID();
        TestRecorderComponent* recorders[3] = {&factory.AddRecorder(go), &factory.AddRecorder(go), &factory.AddRecorder(go)};
        const char* const tags[3] = {"A", "B", "C"};
        int32_t recorderIDs[3];
        for (int i = 0; i < 3; ++i)
            recorderIDs[i] = recorders[i]->GetInstanceID();
        std::vector<std::string> heard;
        bool acted = false;
        for (int i = 0; i < 3; ++i)
        {
            const std::string tag = tags[i];
            recorders[i]->onMessage = [&, tag](TestRecorderComponent&, const std::string& message) {
                if (message != "OnLayersChanged")
                    return;
                heard.push_back(tag);
                if (acted || tag != c.actor)
                    return;
                // Set before destroying, so a layer message raised meanwhile cannot act again. The
                // handler may be destroying the very recorder that holds it, so it reads no
                // capture after the destroy call.
                acted = true;
                if (c.victim == kVictimGameObject)
                    DestroyByID(goID);
                else if (Object* victim = PPtrToObject(recorderIDs[c.victim]))
                {
                    EXPECT_EQ(DestroyObjectChecked(victim), 1);
                }
            };
        }
        go.SetLayer(3);
        EXPECT_EQ(heard, c.heard);
        // The object may be gone by now, so survival is asked through goID, and go is used again
        // only in the cases where it lives.
        EXPECT_EQ(IsAlive(goID), c.gameObjectSurvives);
        if (c.gameObjectSurvives)
        {
            EXPECT_EQ(go.GetComponentCount(), 3); // the Transform and two recorders
            // One recorder is gone, so each is looked up again by ID. Clearing the handlers keeps
            // the final destruction from running them.
            for (int i = 0; i < 3; ++i)
                if (TestRecorderComponent* r = dynamic_instanceID_cast<TestRecorderComponent>(recorderIDs[i]))
                    r->onMessage = nullptr;
            DestroyByID(goID);
        }
    }
}

// Old (root) > C > C1, and New (root); C moves under New (or becomes a root). The receiver
// on `actor` destroys `victim` the first time it hears `message`.
struct ReparentCase
{
    const char* message;
    const char* actor;
    const char* victim;
    bool toRoot;
    // What SetParent must return: true once the move has taken place, even if the child is
    // destroyed right after it.
    bool result;
    // Where C ends: "Old", "New", "root" or "gone".
    const char* childEnds;
};

// WithParamInterface adds just the parameter; testing::TestWithParam would bring in a second
// testing::Test beside the fixture's own.
class ReparentWithDestroyingReceiverTest : public ReceiversThatDestroyTest, public testing::WithParamInterface<ReparentCase>
{
};

TEST_P(ReparentWithDestroyingReceiverTest, StopsOrSkipsCleanly)
{
    const ReparentCase& c = GetParam();
    GameObject& oldParent = factory.Make("Old");
    GameObject& child = factory.Make("C", &oldParent.GetTransform());
    GameObject& grandChild = factory.Make("C1", &child.GetTransform());
    GameObject& newParent = factory.Make("New");
    GameObject* all[] = {&oldParent, &child, &grandChild, &newParent};
    int32_t victimID = 0;
    for (GameObject* go : all)
        if (std::string(go->GetName()) == c.victim)
            victimID = go->GetInstanceID();
    // Catches a victim name in the table that matches none of the four objects.
    ASSERT_NE(victimID, 0);
    const int32_t childID = child.GetInstanceID();
    const int32_t oldID = oldParent.GetInstanceID();
    const int32_t newID = newParent.GetInstanceID();

    bool acted = false;
    for (GameObject* go : all)
    {
        TestRecorderComponent& recorder = factory.AddRecorder(*go);
        if (std::string(go->GetName()) != c.actor)
            continue;
        recorder.onMessage = [&](TestRecorderComponent&, const std::string& message) {
            if (acted || message != c.message)
                return;
            acted = true;
            DestroyByID(victimID);
        };
    }
    ClearTestEvents();
    const bool result = child.GetTransform().SetParent(c.toRoot ? nullptr : &newParent.GetTransform());
    // Without this message the victim is never destroyed and the case tests nothing.
    EXPECT_TRUE(acted);
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(IsAlive(victimID));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");

    const std::string ends = c.childEnds;
    GameObject* survivor = dynamic_instanceID_cast<GameObject>(childID);
    ASSERT_EQ(survivor != nullptr, ends != "gone");
    if (survivor == nullptr)
        return;
    Transform* parent = survivor->GetTransform().GetParent();
    if (ends == "root")
    {
        EXPECT_EQ(parent, nullptr);
        // A null parent alone is not enough: the scene's roots must list the transform too.
        const std::vector<Transform*> roots = scene.RootOrder();
        EXPECT_NE(std::find(roots.begin(), roots.end(), &survivor->GetTransform()), roots.end());
    }
    else
    {
        const int32_t expectedID = ends == "Old" ? oldID : newID;
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->GetGameObject().GetInstanceID(), expectedID);
    }
}

const char kBefore[] = "OnBeforeTransformParentChanged";
const char kAfter[] = "OnTransformParentChanged";
const char kChildren[] = "OnTransformChildrenChanged";

// Destroying a parent takes its current children along, which decides where C ends. With kBefore,
// C is still under Old, so killing Old kills C and the result is false. With kAfter, C already
// hangs under New: killing Old leaves it there, while killing New removes it although the result
// stays true.
INSTANTIATE_TEST_SUITE_P(
    Receivers, ReparentWithDestroyingReceiverTest,
    testing::Values(
        // Before the move: a destroyed mover or new parent stops it.
        ReparentCase{kBefore, "C", "C", false, false, "gone"}, ReparentCase{kBefore, "C1", "C", false, false, "gone"},
        ReparentCase{kBefore, "C", "New", false, false, "Old"}, ReparentCase{kBefore, "C", "Old", false, false, "gone"},
        ReparentCase{kBefore, "C", "C1", false, true, "New"}, ReparentCase{kBefore, "C", "Old", true, false, "gone"},
        // After the move: the remaining messages skip what is gone.
        ReparentCase{kAfter, "C", "C", false, true, "gone"}, ReparentCase{kAfter, "C1", "Old", false, true, "New"},
        ReparentCase{kAfter, "C", "New", false, true, "gone"}, ReparentCase{kAfter, "C", "Old", true, true, "root"},
        // The old parent's children-changed message destroys the new parent or itself.
        ReparentCase{kChildren, "Old", "New", false, true, "gone"}, ReparentCase{kChildren, "Old", "Old", false, true, "New"},
        ReparentCase{kChildren, "Old", "Old", true, true, "root"}, ReparentCase{kChildren, "New", "C", false, true, "gone"}));
} // namespace
