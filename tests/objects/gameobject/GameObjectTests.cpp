/*
 * Tests game objects from activation to their stored form: active state through the hierarchy,
 * layers, tags, component lists, load-time repairs, stream layouts old and new, path lookup and
 * replacement of the Transform. Trees come from GameObjectFactory, and recorder components report
 * what happened through the global event log, which is cleared just before the step under test.
 * Damaged objects are built by hand, by editing component lists or fields directly, and are then
 * passed to the repair code. Log captures check the reported texts. Bare objects are unknown to
 * the factory, so the test that makes one must also destroy it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "objects/base/ContextLog.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/clone/CloneObject.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/gameobject/LoadedObjectRepairs.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
// The log is global and may hold events of an earlier test, hence the clearing in SetUp. TearDown
// runs while the factory still holds its objects, so a test must leave every tracked tree with a
// consistent hierarchy.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }
    GameObjectFactory factory;
    TestSceneServices scene;
};

TEST_F(GameObjectTest, ActivationRunsChildrenBeforeTheParentsComponents)
{
    GameObject& parent = factory.Make("P", nullptr, false);
    factory.AddRecorder(parent);
    // The child is made active under an inactive parent: its own flag is set, but it stays out of
    // the active list until the parent is switched on.
    GameObject& child = factory.Make("C", &parent.GetTransform(), true);
    factory.AddRecorder(child);
    GameObject& grandChild = factory.Make("G", &child.GetTransform(), true);
    factory.AddRecorder(grandChild);
    // Own flag set, parent inactive: not active in the hierarchy.
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(child.IsInActiveList());
    ClearTestEvents();

    parent.SetActive(true);
    EXPECT_TRUE(child.IsActive());
    EXPECT_TRUE(grandChild.IsActive());
    // Activation goes depth first, so the deepest recorder wakes first and the object that was
    // switched on wakes last.
    EXPECT_EQ(TestEventsWithPrefix("awake:"), (std::vector<std::string>{"awake:G", "awake:C", "awake:P"}));
    EXPECT_TRUE(child.IsInActiveList());

    ClearTestEvents();
    parent.SetActive(false);
    // Deactivation keeps the same children-first order.
    EXPECT_EQ(TestEventsWithPrefix("deactivate:"),
              (std::vector<std::string>{"deactivate:G:0", "deactivate:C:0", "deactivate:P:0"}));
    EXPECT_FALSE(grandChild.IsActive());
    EXPECT_FALSE(parent.IsInActiveList());
    // Switching the parent off leaves the child's own flag alone, so the child comes back when the
    // parent does.
    EXPECT_TRUE(child.IsSelfActive());
}

TEST_F(GameObjectTest, ActivatingAnObjectBeingDestroyedIsRefused)
{
    GameObject& go = factory.Make("Doomed", nullptr, false);
    factory.AddRecorder(go);
    // From here on SetActive must refuse: it logs an error, leaves the object's own flag off,
    // wakes no component and adds no supported messages.
    go.WillDestroyGameObject();
    ClearTestEvents();
    LogCapture log;
    go.SetActive(true);
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u) << log.Text();
    EXPECT_FALSE(go.IsActive());
    EXPECT_FALSE(go.IsSelfActive());
    EXPECT_TRUE(TestEventsWithPrefix("awake:").empty());
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
}

TEST_F(GameObjectTest, ReactivatingFromADeactivateCallbackIsRefused)
{
    GameObject& go = factory.Make("Busy");
    TestRecorderComponent& c = factory.AddRecorder(go);
    // Runs in the middle of SetActive(false), when the object is half switched off. The nested
    // call must be refused with a log line, not queued, or the object would end up active.
    c.onDeactivate = [&](TestRecorderComponent&) { go.SetActive(true); };
    ClearTestEvents();
    LogCapture log;
    go.SetActive(false);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u) << log.Text();
    EXPECT_FALSE(go.IsActive());
    EXPECT_FALSE(go.IsSelfActive());
    EXPECT_TRUE(TestEventsWithPrefix("awake:").empty());
    // The busy state must be back to 0 after the refused call, or later activations would be
    // refused too.
    EXPECT_EQ(go.GetActivationState(), 0);
    // The hook refers to a local of this test, while the component lives on until the factory is
    // destroyed.
    c.onDeactivate = nullptr;
}

TEST_F(GameObjectTest, PersistentObjectsAreNeverActiveInTheHierarchy)
{
    GameObject& go = factory.Make("Prefab", nullptr, false);
    // Persistent objects keep their own active flag, but it has no effect on IsActive, so a prefab
    // is not treated as part of a running scene.
    go.SetIsPersistent(true);
    go.SetActive(true);
    EXPECT_TRUE(go.IsSelfActive());
    EXPECT_FALSE(go.IsActive());
    go.SetIsPersistent(false);
}

TEST_F(GameObjectTest, LayersOutOfRangeAreRefusedAndValidOnesAnnounced)
{
    GameObject& go = factory.Make("L");
    factory.AddRecorder(go);
    go.SetLayer(5);
    ClearTestEvents();
    {
        LogCapture log;
        // 32 is the first value beyond the range. The refused call must leave layer 5 in place and
        // send no message, while 31, the last valid layer, is stored and announced.
        go.SetLayer(32);
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    }
    EXPECT_EQ(go.GetLayer(), 5u);
    EXPECT_TRUE(TestEvents().empty());
    go.SetLayer(31);
    EXPECT_EQ(go.GetLayer(), 31u);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"msg:OnLayersChanged:L"}));
}

TEST_F(GameObjectTest, TagsMoveObjectsBetweenTheActiveLists)
{
    GameObject& go = factory.Make("Tagged");
    factory.AddRecorder(go);
    GameObjectList* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    // Walks one linked list up to its end node. List 0 holds active objects with a tag, list 1
    // those whose tag is 0.
    auto contains = [&](int list) {
        for (GameObjectListNode* n = lists[list].begin(); n != lists[list].end(); n = n->next)
            if (n->owner == &go)
                return true;
        return false;
    };
    EXPECT_TRUE(contains(1));
    ClearTestEvents();
    // A new tag moves the object from list 1 to list 0 and is announced with the same message as a
    // layer change.
    go.SetTag(20001);
    EXPECT_TRUE(contains(0));
    EXPECT_FALSE(contains(1));
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"msg:OnLayersChanged:Tagged"}));
    go.SetTag(0);
    EXPECT_TRUE(contains(1));
}

TEST_F(GameObjectTest, ComponentQueriesAndRemoval)
{
    GameObject& go = factory.Make("Q");
    TestRecorderComponent& recorder = factory.AddRecorder(go);
    TestOtherComponent* other = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*other);
    // QueryComponentByType accepts derived classes and returns the first match, here the Transform
    // at index 0. The exact query finds nothing, because no entry is a plain Component.
    EXPECT_EQ(go.QueryComponentByType(TypeOf<Tolva::Component>()), &go.GetTransform());
    EXPECT_EQ(go.QueryComponentByExactType(TypeOf<Tolva::Component>()), nullptr);
    EXPECT_EQ(go.QueryComponentByExactType(TypeOf<TestOtherComponent>()), other);
    EXPECT_EQ(go.QueryComponentByType(TypeOf<TestRecorderComponent>()), &recorder);
    // The Transform is 0, the recorder 1 and this component 2.
    EXPECT_EQ(go.GetComponentIndex(other), 2);
    EXPECT_EQ(other->GetName(), std::string("Q"));
    ClearTestEvents();
    // Removal detaches the component without destroying it, so the test still owns it and destroys
    // it below. The remaining recorder receives the message that names the removed class.
    go.RemoveComponentAtIndex(2);
    EXPECT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(other->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"msg:OnDidRemoveComponent:Q:TestOtherComponent"}));
    // Detached: the class name.
    EXPECT_EQ(other->GetName(), std::string("TestOtherComponent"));
    {
        LogCapture log;
        other->SetEnabled(false);
        EXPECT_TRUE(log.Contains("Component of class 'TestOtherComponent' does not support SetEnabled calls. Do not call SetEnabled on this class."));
    }
    DestroySingleObject(other);
    // A null component gets the type index 0x80000000, the value the load-repair tests use for
    // entries that resolved to nothing.
    EXPECT_EQ(MakeComponentPair(nullptr).typeIndex, 0x80000000u);
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionAndChangesAreAnnounced)
{
    GameObject& go = factory.Make("S");
    TestRecorderComponent& a = factory.AddRecorder(go);
    TestRecorderComponent* b = ProduceComponent<TestRecorderComponent>();
    b->supportedMessages = 6;
    // Set after a was added, so the game object does not know this mask until the append below
    // collects all masks again: 1 | 6 = 7.
    a.supportedMessages = 1;
    ClearTestEvents();
    go.AppendComponent(*b);
    EXPECT_EQ(go.GetSupportedMessages(), 7u);
    // Both recorders are told about the new union, hence two equal events. The second update finds
    // 7 again and stays silent.
    EXPECT_EQ(TestEventsWithPrefix("supported:"), (std::vector<std::string>{"supported:S:7", "supported:S:7"}));
    ClearTestEvents();
    go.UpdateSupportedMessages();
    EXPECT_TRUE(TestEventsWithPrefix("supported:").empty());
}

// ---------------------------------------------------------------------------------------
// Load-time repairs.
TEST_F(GameObjectTest, DuplicateComponentEntriesKeepOneAndLogOnce)
{
    GameObject& go = factory.Make("Dup");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*c);
    // Pushes a second entry for the same component straight into the list, as a damaged file
    // could. The repair must leave the Transform and one entry.
    go.GetComponentContainerInternal().push_back(MakeComponentPair(c));
    LogCapture log;
    go.CheckConsistency();
    EXPECT_EQ(log.Count("Object GameObject (named 'Dup') has multiple entries of the same TestOtherComponent component. Removing it!"), 1u)
        << log.Text();
    EXPECT_EQ(go.GetComponentCount(), 2);
}

// Makes a game object without a Transform and without the factory's knowledge. The caller adds
// components as needed and destroys the object, usually through DestroyTree.
GameObject* ProduceBareGameObject(const char* name)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
    go->SetName(name);
    return go;
}

// Callers keep what they found in component lists while the change count stays the same:
// every way a list changes (in content or order) must grow it, and reading must not.
TEST_F(GameObjectTest, EveryComponentListChangeGrowsTheChangeCount)
{
    ScopedLifecycleTestServices services;
    // prepare does the set-up that may itself change lists, and run is the part that is measured;
    // changes says whether the count must grow or stay the same.
    struct Step
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
        bool changes;
    };
    GameObject& go = factory.Make("Counted");
    TestOtherComponent* other = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*other);
    // These variables are shared by the steps, which build on each other: "remove" needs the spare
    // that "append" made, and the repair steps need the bare object. The order of the table
    // therefore matters.
    GameObject* bare = nullptr;
    TestOtherComponent* spare = nullptr;
    Transform* transform = nullptr;
    Transform* bareTransform = nullptr;
    std::vector<uint8_t> bytes;
    Object* clone = nullptr;
    const std::vector<Step> steps = {
        {"queries", nullptr, [&] {
             EXPECT_EQ(go.QueryComponentByType(TypeOf<TestOtherComponent>()), other);
             EXPECT_EQ(go.GetComponentIndex(other), 1);
             EXPECT_EQ(go.GetComponentContainer().size(), 2u);
         }, false},
        {"a message to the components", nullptr, [&] {
             MessageData data;
             go.SendMessageAny(kLayersChanged, data);
         }, false},
        {"hide flags", nullptr, [&] { go.SetHideFlags(0); }, false},
        {"repairs of a consistent object", nullptr, [&] { go.CheckConsistency(); }, false},
        {"writing to a stream", nullptr, [&] { ASSERT_TRUE(WriteObjectToMemory(go, bytes, 0)); }, false},
        {"append", [&] { spare = ProduceComponent<TestOtherComponent>(); }, [&] { go.AppendComponent(*spare); }, true},
        {"remove", nullptr, [&] { go.RemoveComponentAtIndex(go.GetComponentIndex(spare)); }, true},
        {"add without notifying", nullptr, [&] { go.AddComponentNoNotify(*spare); }, true},
        {"destroy a component", nullptr, [&] { DestroyObjectChecked(spare, true); }, true},
        {"add at the front", [&] {
             bare = ProduceBareGameObject("Bare");
             bareTransform = ProduceComponent<Transform>();
         }, [&] { bare->AddComponentAtFront(*bareTransform); }, true},
        {"replace the transform", [&] { transform = ProduceComponent<RectTransform>(); }, [&] { go.ReplaceTransform(*transform); }, true},
        {"internal push", [&] { spare = ProduceComponent<TestOtherComponent>(); },
         [&] { bare->GetComponentContainerInternal().push_back(MakeComponentPair(spare)); }, true},
        {"internal pop", nullptr, [&] { bare->GetComponentContainerInternal().pop_back(); }, true},
        {"transform moved to the front on repair", [&] {
             // Rebuilds the list with the Transform in second place, so the repair has to reorder
             // it without adding or dropping an entry.
             bare->GetComponentContainerInternal().clear();
             bare->AddComponentNoNotify(*spare);
             bare->AddComponentNoNotify(*bareTransform);
         }, [&] { bare->CheckConsistency(); }, true},
        {"duplicate removed on repair", [&] { bare->GetComponentContainerInternal().push_back(MakeComponentPair(spare)); },
         [&] { bare->CheckConsistency(); }, true},
        {"stale type index repaired", [&] {
             // Swaps the spare's entry for one with the right component but the recorder's type
             // index. The size stays the same, yet the change must still count, since type queries
             // can give another result.
             bare->GetComponentContainerInternal().pop_back();
             bare->GetComponentContainerInternal().push_back(ComponentPair{TypeOf<TestRecorderComponent>()->runtimeTypeIndex, spare});
         }, [&] { bare->CheckConsistency(); }, true},
        {"read from a stream", [&] { ASSERT_TRUE(WriteObjectToMemory(*bare, bytes, 0)); },
         [&] { ASSERT_TRUE(ReadObjectBytesExactly(*bare, bytes)); }, true},
        {"internal clear", nullptr, [&] { bare->GetComponentContainerInternal().clear(); }, true},
        {"clone", nullptr, [&] { clone = CloneObject(go); }, true},
    };
    LogCapture log;
    for (const Step& step : steps)
    {
        if (step.prepare)
            step.prepare();
        // Read after prepare, so changes made there are not credited to run.
        const uint64_t before = GetComponentListChangeCount();
        step.run();
        if (step.changes)
            EXPECT_GT(GetComponentListChangeCount(), before) << step.name;
        else
            EXPECT_EQ(GetComponentListChangeCount(), before) << step.name;
    }
    ASSERT_NE(clone, nullptr);
    // The clone has its own Transform and its own copy of the other component.
    EXPECT_EQ(static_cast<GameObject*>(clone)->GetComponentCount(), 2);
    DestroyObjectChecked(clone, true);
    // The "internal clear" step emptied the list while both components stayed alive. They are
    // entered again so that DestroyTree can reach them.
    bare->AddComponentNoNotify(*bareTransform);
    bare->AddComponentNoNotify(*spare);
    factory.DestroyTree(*bare);
}

TEST_F(GameObjectTest, MissingTransformIsAddedAtTheFront)
{
    GameObject* go = ProduceBareGameObject("NoTransform");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    go->AddComponentNoNotify(*c);
    {
        LogCapture log;
        go->CheckConsistency();
        EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
        EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    }
    // The new Transform goes to index 0 and pushes the existing component to index 1; a repair
    // that appended it would break the rule that the Transform comes first.
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_TRUE(go->GetComponentAtIndex(0).Is<Transform>());
    EXPECT_EQ(&go->GetComponentAtIndex(1), c);
    EXPECT_EQ(go->GetTransform().GetGameObjectPtr(), go);
    EXPECT_EQ(CheckTransformHierarchyInvariants(go->GetTransform().GetHierarchy()), "");
    factory.DestroyTree(*go);
}

TEST_F(GameObjectTest, TransformAndRectTransformMergeIntoTheRectTransform)
{
    GameObject& parent = factory.Make("Parent");
    GameObject* go = ProduceBareGameObject("Twice");
    Transform* plain = ProduceComponent<Transform>();
    RectTransform* rect = ProduceComponent<RectTransform>();
    TestOtherComponent* other = ProduceComponent<TestOtherComponent>();
    // As read from a file: links set, no hierarchy yet.
    go->AddComponentNoNotify(*plain);
    go->AddComponentNoNotify(*other);
    go->AddComponentNoNotify(*rect);
    // Writes the field directly, because there is no hierarchy yet that a setter could update.
    plain->m_LocalPosition = Vector3f(4, 5, 6);
    // The link between parent and child is stored on both sides, so both are set by hand before
    // the hierarchy is rebuilt from them.
    plain->SetParentInternal(&parent.GetTransform());
    parent.GetTransform().GetChildrenInternal().push_back(plain);
    parent.GetTransform().RebuildHierarchyFromRoot();
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1u) << log.Text();
    ASSERT_EQ(go->GetComponentCount(), 2);
    // The RectTransform survives although it was listed last. It takes the plain Transform's place
    // at index 0, its parent and its local position, and from (4, 5, 6) the anchored position
    // becomes (4, 5).
    EXPECT_EQ(&go->GetComponentAtIndex(0), rect);
    EXPECT_EQ(rect->GetParent(), &parent.GetTransform());
    EXPECT_EQ(parent.GetTransform().GetChildrenCount(), 1);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(rect->GetAnchoredPositionRaw().x, 4.0f);
    EXPECT_EQ(rect->GetAnchoredPositionRaw().y, 5.0f);
    EXPECT_EQ(CheckTransformHierarchyInvariants(parent.GetTransform().GetHierarchy()), "");
}

TEST_F(GameObjectTest, PrefabWithTwoTransformsIsLeftAlone)
{
    GameObject* go = ProduceBareGameObject("Prefab");
    Transform* a = ProduceComponent<Transform>();
    Transform* b = ProduceComponent<Transform>();
    go->AddComponentNoNotify(*a);
    go->AddComponentNoNotify(*b);
    // Makes the repair treat the object as a prefab: the problem is reported and both entries
    // stay.
    go->SetIsPersistent(true);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(log.Count("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1u);
    EXPECT_EQ(go->GetComponentCount(), 2);
    go->SetIsPersistent(false);
    // Takes b out by hand, so that DestroyTree finds an object with a single Transform.
    go->GetComponentContainerInternal().pop_back();
    DestroySingleObject(b);
    factory.DestroyTree(*go);
}

TEST_F(GameObjectTest, BrokenBackReferencesAreRepaired)
{
    GameObject& go = factory.Make("Owner");
    GameObject& stranger = factory.Make("Stranger");
    TestOtherComponent* orphan = ProduceComponent<TestOtherComponent>();
    TestOtherComponent* foreign = ProduceComponent<TestOtherComponent>();
    stranger.AddComponentNoNotify(*foreign);
    // Three kinds of damage in one list: orphan has no owner, foreign belongs to another object,
    // and the last entry is null. The first is adopted and the other two are dropped, leaving the
    // Transform and orphan.
    go.GetComponentContainerInternal().push_back(MakeComponentPair(orphan));
    go.GetComponentContainerInternal().push_back(MakeComponentPair(foreign));
    go.GetComponentContainerInternal().push_back(ComponentPair{0, nullptr});
    LogCapture log;
    go.CheckConsistency();
    EXPECT_TRUE(log.Contains("Component (TestOtherComponent) has a broken GameObject reference. Fixing!")) << log.Text();
    EXPECT_TRUE(log.Contains("Failed to load component (TestOtherComponent)! Removing it!"));
    EXPECT_TRUE(log.Contains("Component could not be loaded when loading game object. Cleaning up!"));
    EXPECT_EQ(orphan->GetGameObjectPtr(), &go);
    EXPECT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(foreign->GetHideFlags(), 61u);
    // Dropping the entry must not touch the link to the real owner.
    EXPECT_EQ(foreign->GetGameObjectPtr(), &stranger);
}

TEST_F(GameObjectTest, ComponentNotListedByItsGameObjectIsReattached)
{
    GameObject& go = factory.Make("Forgetful");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    go.AddComponentNoNotify(*c);
    // Drops the list entry while the component still points at the game object, the reverse of a
    // broken back reference. The component's own check has to put the entry back.
    go.GetComponentContainerInternal().pop_back();
    LogCapture log;
    c->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component TestOtherComponent. Fixing.")) << log.Text();
    EXPECT_EQ(go.GetComponentIndex(c), 1);
}

TEST_F(GameObjectTest, LoadedObjectsLoseNaNsAndGainATransform)
{
    GameObject* go = ProduceBareGameObject("Loaded");
    GameObject* child = ProduceBareGameObject("LoadedChild");
    Transform* childTransform = ProduceComponent<Transform>();
    child->AddComponentNoNotify(*childTransform);
    // A NaN in one axis and a rotation of all zeros, neither of which is a usable transform value.
    // After the repair and the awake, x is 0 while y and z keep 1 and 2, and the rotation is the
    // identity.
    childTransform->m_LocalPosition = Vector3f(std::nanf(""), 1, 2);
    childTransform->m_LocalRotation = Quaternionf(0, 0, 0, 0);
    Object* loaded[] = {go, child, childTransform};
    {
        LogCapture log;
        RepairLoadedObjects(loaded, 3);
        EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    }
    childTransform->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(childTransform->GetLocalPosition(), Vector3f(0, 1, 2));
    EXPECT_EQ(childTransform->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    ASSERT_NE(go->QueryTransform(), nullptr);
    // The repair must not leave message sending switched off behind it.
    EXPECT_EQ(GetExecutionRestrictions() & kDisableSendMessage, 0u);
    factory.DestroyTree(*go);
    factory.DestroyTree(*child);
}

TEST_F(GameObjectTest, ComponentEntriesThatResolvedToNothingAreDroppedBeforeAnyComponentRepair)
{
    // As read from a damaged file: the list's Transform entry (and one more) named an object
    // the file does not hold, while the Transform itself points at its game object.
    GameObject* go = ProduceBareGameObject("EventSystem");
    Transform* transform = ProduceComponent<Transform>();
    TestOtherComponent* other = ProduceComponent<TestOtherComponent>();
    go->AddComponentNoNotify(*transform);
    go->AddComponentNoNotify(*other);
    ComponentList& list = go->GetComponentContainerInternal();
    // Turns the list into null, other, null, while the Transform still refers to its game object.
    list.erase(list.begin());
    list.insert(list.begin(), ComponentPair{0x80000000u, nullptr});
    list.push_back(ComponentPair{0x80000000u, nullptr});
    Object* loaded[] = {go, transform, other};
    LogCapture log;
    // The result is the number of dropped entries. The order of repairs matters: the Transform has
    // to find its way back into the list before anything looks for a missing one, or the object
    // would get a second Transform.
    EXPECT_EQ(RepairLoadedObjects(loaded, 3), 2u);
    EXPECT_EQ(log.Count("The game object 'EventSystem' lists 2 component(s) that its files do not hold. Removing them!"), 1u)
        << log.Text();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component Transform. Fixing.")) << log.Text();
    EXPECT_FALSE(log.Contains("Transform component could not be found on game object")) << log.Text();
    ASSERT_EQ(go->GetComponentCount(), 2);
    for (int i = 0; i < go->GetComponentCount(); ++i)
        EXPECT_NE(go->GetComponentContainer()[size_t(i)].component, nullptr);
    EXPECT_EQ(go->QueryTransform(), transform);
    // The reattached Transform returns to the front even though the other component was already
    // listed.
    EXPECT_EQ(go->GetComponentIndex(transform), 0);
    EXPECT_EQ(go->GetComponentIndex(other), 1);
    // A sound batch reports nothing.
    LogCapture quiet;
    // Runs the same batch again: the first pass must have left nothing to repair.
    EXPECT_EQ(RepairLoadedObjects(loaded, 3), 0u);
    EXPECT_FALSE(quiet.Contains("Removing them!")) << quiet.Text();
    factory.DestroyTree(*go);
}

namespace
{
// A namer fills in the file name and returns true, or returns false when it does not know the
// object. In the second case the name of the batch is used.
bool NamesEveryObjectFromTheAssets(int32_t, core::string& fileName)
{
    fileName = "sharedassets0.assets";
    return true;
}
bool KnowsNoObject(int32_t, core::string&) { return false; }
} // namespace

// A load's repairs report by object; while a load names its files, each line starts with the
// file the damaged object came from, so a reader can tell which file is damaged.
TEST_F(GameObjectTest, TheRepairsOfALoadNameTheDamagedFileTable)
{
    // When both names are set, the file named for the object wins over the scene's file; with
    // neither, the line has no prefix.
    const struct
    {
        const char* name;
        const char* batchFile;   // the file a scene's load names its batch by, or null
        ContextFileNamer namer;  // the load's own namer by object, or null
        const char* expected;
    } rows[] = {
        {"no load naming", nullptr, nullptr, "The game object 'Damaged' lists 1 component(s)"},
        {"a scene's file", "level2", nullptr, "level2: The game object 'Damaged' lists 1 component(s)"},
        {"the object's own file first", "level2", &NamesEveryObjectFromTheAssets,
         "sharedassets0.assets: The game object 'Damaged' lists 1 component(s)"},
        {"an object the namer does not know", "level2", &KnowsNoObject, "level2: The game object 'Damaged' lists 1 component(s)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        GameObject* go = ProduceBareGameObject("Damaged");
        Transform* transform = ProduceComponent<Transform>();
        go->AddComponentNoNotify(*transform);
        go->GetComponentContainerInternal().push_back(ComponentPair{0x80000000u, nullptr});
        Object* loaded[] = {go, transform};
        LogCapture log;
        {
            const core::string batchFile = row.batchFile != nullptr ? row.batchFile : "";
            // Optionals let each row install just the namers it asks for. The inner scope removes
            // them before the next row, and batchFile is declared first so that it outlives
            // byScene.
            std::optional<ScopedContextFileNamer> byScene, byObject;
            if (row.batchFile != nullptr)
                byScene.emplace(batchFile);
            if (row.namer != nullptr)
                byObject.emplace(row.namer);
            EXPECT_EQ(RepairLoadedObjects(loaded, 2), 1u);
        }
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << log.Text();
        // rfind with position 0 can match only at the start, so this checks that the line begins
        // with the expected text, prefix included.
        EXPECT_EQ(lines[0].rfind(row.expected, 0), 0u) << lines[0];
        factory.DestroyTree(*go);
    }
    // Once the load is over the lines name no file again.
    GameObject* go = ProduceBareGameObject("Later");
    go->GetComponentContainerInternal().push_back(ComponentPair{0x80000000u, nullptr});
    LogCapture log;
    // Called directly instead of through RepairLoadedObjects, so no Transform is added and
    // DestroyTree below handles an object without one.
    go->RemoveUnresolvedComponents();
    EXPECT_TRUE(log.Contains("The game object 'Later' lists 1 component(s)")) << log.Text();
    EXPECT_FALSE(log.Contains("level2")) << log.Text();
    factory.DestroyTree(*go);
}

// ---------------------------------------------------------------------------------------
// Serialized form.
TEST_F(GameObjectTest, Version5StreamLayout)
{
    GameObject& go = factory.Make("Hero");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*c);
    go.SetLayer(9);
    go.SetTag(3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(go, bytes, 0));
    ByteBuilder expected;
    // The component count comes first, then a 32-bit instance ID and a 64-bit zero for each
    // reference: 4 + 2 * 12 = 28 bytes. Layer, name, 16-bit tag and the active byte follow. A
    // change in order or width here makes existing data unreadable.
    expected.Put(int32_t(2))
        .Put(go.GetTransform().GetInstanceID()).Put(int64_t(0))
        .Put(c->GetInstanceID()).Put(int64_t(0))
        .Pad()
        .Put(uint32_t(9))
        .Text("Hero")
        .Put(uint16_t(3))
        .Put(uint8_t(1));
    EXPECT_EQ(bytes, expected.bytes);
    TypeTree tree;
    GenerateObjectTypeTree(go, tree, 0);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 5);
    EXPECT_EQ(TreeFieldNames(tree).front(), "m_Component");

    // Read back into a fresh object.
    GameObject* copy = ProduceBareGameObject("");
    EXPECT_TRUE(ReadObjectBytesExactly(*copy, bytes));
    EXPECT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(&copy->GetComponentAtIndex(1), c);
    // The stream holds references without types, so the reader has to work out the type index from
    // the component it found.
    EXPECT_EQ(copy->GetComponentTypeIndexAtIndex(1), TypeOf<TestOtherComponent>()->runtimeTypeIndex);
    EXPECT_EQ(copy->GetName(), std::string("Hero"));
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsSelfActive());
    // The copy lists components that belong to go. They are taken out of its list before it is
    // destroyed, so that they stay with their owner.
    copy->GetComponentContainerInternal().clear();
    DestroySingleObject(copy);

    // Component: its game object reference.
    ASSERT_TRUE(WriteObjectToMemory(*c, bytes, 0));
    EXPECT_EQ(bytes, ByteBuilder().Put(go.GetInstanceID()).Put(int64_t(0)).bytes);
}

TEST_F(GameObjectTest, SkippingOwnerLinksLeavesOutComponentsAndOwner)
{
    GameObject& go = factory.Make("A");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*c);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(go, bytes, kTransferSkipOwnerLinks));
    // The component list is missing altogether, not written with a count of 0: the data starts
    // with the layer.
    EXPECT_EQ(bytes, ByteBuilder().Put(uint32_t(0)).Text("A").Put(uint16_t(0)).Put(uint8_t(1)).bytes);
    ASSERT_TRUE(WriteObjectToMemory(*c, bytes, kTransferSkipOwnerLinks));
    EXPECT_TRUE(bytes.empty());
}

namespace
{
// GameObject data of version 4 and older: the components as "pair" of class ID and reference.
struct OldComponentPair
{
    // The class ID of the old layout. It takes up space in the stream, but the reader does not use
    // its value.
    int32_t first = 0;
    ObjectReference second;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Writes data in the old form, so the converting reader can be tested without a stored file. The
// order of the Transfer calls is the order in the stream, and the names are what the reader
// matches fields by.
struct OldGameObjectLayout
{
    // A variable, not a constant, because the test also describes version 3 data.
    int version = 4;
    std::vector<OldComponentPair> components;
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    bool active = false;
    static const char* GetTypeString() { return "GameObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component", kOwnerLinkMetaFlags);
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
};
}

TEST_F(GameObjectTest, OlderPairLayoutIsReadByTheConvertingReader)
{
    GameObject& source = factory.Make("Old");
    TestOtherComponent* c = ProduceComponent<TestOtherComponent>();
    source.AppendComponent(*c);
    OldGameObjectLayout old;
    // The middle entry has a null reference and must vanish. The class IDs are arbitrary on
    // purpose: 999 still has to yield c, since the reference alone decides.
    old.components = {{4, ObjectReference{source.GetTransform().GetInstanceID()}}, {114, ObjectReference{0}},
                      {999, ObjectReference{c->GetInstanceID()}}};
    old.layer = 2;
    old.name = "Old";
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    // Old data is read with its component list even when the flags ask to skip owner links.
    for (uint32_t flags : {0u, uint32_t(kTransferSkipOwnerLinks)})
    {
        GameObject* go = ProduceBareGameObject("");
        EXPECT_TRUE(ReadObjectConverting(*go, tree, bytes, flags));
        // The null entry is dropped; the class IDs are ignored.
        ASSERT_EQ(go->GetComponentCount(), 2) << flags;
        EXPECT_EQ(&go->GetComponentAtIndex(0), &source.GetTransform());
        EXPECT_EQ(&go->GetComponentAtIndex(1), c);
        EXPECT_EQ(go->GetLayer(), 2u);
        EXPECT_EQ(go->GetName(), std::string("Old"));
        EXPECT_FALSE(go->IsSelfActive());
        // The entries point at components owned by source, so they are removed before this object
        // is destroyed.
        go->GetComponentContainerInternal().clear();
        DestroySingleObject(go);
    }
    // Version 3 data of a serialized file comes up active.
    old.version = 3;
    // Only the type tree changes; the bytes written above are reused. They still hold active =
    // false, so the active state expected below comes from the version rule and not from the data.
    GenerateTypeTree(old, tree);
    GameObject* persistent = ProduceBareGameObject("");
    persistent->SetIsPersistent(true);
    EXPECT_TRUE(ReadObjectConverting(*persistent, tree, bytes));
    EXPECT_TRUE(persistent->IsSelfActive());
    persistent->GetComponentContainerInternal().clear();
    persistent->SetIsPersistent(false);
    DestroySingleObject(persistent);
}

TEST_F(GameObjectTest, FindSearchesActiveObjectsByPath)
{
    GameObject& a = factory.Make("A");
    GameObject& b = factory.Make("B", &a.GetTransform());
    GameObject& c = factory.Make("C", &b.GetTransform(), false);
    GameObject& ab = factory.Make("AB");
    // A leading slash ties the path to a root object, so "/B" finds nothing while a bare "B" is
    // found below A. Names must match as a whole: "A" does not stop at "AB". The empty path and a
    // lone slash give null.
    EXPECT_EQ(GameObject::Find("/A/B"), &b.GetTransform());
    EXPECT_EQ(GameObject::Find("A"), &a.GetTransform());
    EXPECT_EQ(GameObject::Find("AB"), &ab.GetTransform());
    // C itself was made inactive and is still found through its active parent B.
    EXPECT_EQ(GameObject::Find("/A/B/C"), &c.GetTransform());
    EXPECT_EQ(GameObject::Find("/B"), nullptr);
    EXPECT_EQ(GameObject::Find("B"), &b.GetTransform());
    EXPECT_EQ(GameObject::Find("/"), nullptr);
    EXPECT_EQ(GameObject::Find(""), nullptr);
    // With B switched off, the path breaks at B, and C below it can no longer be reached either.
    b.SetActive(false);
    EXPECT_EQ(GameObject::Find("/A/B"), nullptr);
    EXPECT_EQ(GameObject::Find("/A/B/C"), nullptr);
}

TEST_F(GameObjectTest, SceneHandleComesFromTheTransformsScene)
{
    GameObject& root = factory.Make("Root");
    GameObject& child = factory.Make("Child", &root.GetTransform());
    // 7 is the handle TestSceneServices gives for its one scene; the child reports the same scene
    // as its root.
    EXPECT_EQ(root.GetSceneHandle(), 7);
    EXPECT_EQ(child.GetSceneHandle(), 7);
    // Has to come before Make: an object created while no scene is available belongs to none and
    // reports -1.
    scene.sceneAvailable = false;
    GameObject& loose = factory.Make("Loose");
    EXPECT_EQ(loose.GetSceneHandle(), -1);
}
}

namespace
{
// Uses the same tear-down check as above: after a replacement, parent, children and hierarchy must
// still agree.
class ReplaceTransformTest : public testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }
    GameObjectFactory factory;
    TestSceneServices scene;
};

TEST_F(ReplaceTransformTest, NewTransformTakesTheOldOnesPlace)
{
    GameObject& parent = factory.Make("P");
    GameObject& go = factory.Make("Swap", &parent.GetTransform());
    GameObject& sibling = factory.Make("S", &parent.GetTransform());
    GameObject& child = factory.Make("C", &go.GetTransform());
    go.GetTransform().SetLocalPosition(Vector3f(3, 4, 5));
    Transform* old = &go.GetTransform();
    // The replaced Transform is destroyed, so its pointer is dead afterwards; the ID can still be
    // looked up to show that the object is gone.
    const int32_t oldID = old->GetInstanceID();
    RectTransform* rect = ProduceComponent<RectTransform>();
    go.ReplaceTransform(*rect);
    EXPECT_EQ(PPtrToObject(oldID), nullptr);
    EXPECT_EQ(&go.GetTransform(), rect);
    EXPECT_EQ(&go.GetComponentAtIndex(0), rect);
    EXPECT_EQ(go.GetComponentTypeIndexAtIndex(0), TypeOf<RectTransform>()->runtimeTypeIndex);
    // The new Transform must take the same place among the siblings, first and not last, and the
    // child must now name it as parent.
    EXPECT_EQ(&parent.GetTransform().GetChild(0), rect);
    EXPECT_EQ(&parent.GetTransform().GetChild(1), &sibling.GetTransform());
    EXPECT_EQ(child.GetTransform().GetParent(), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(3, 4, 5));
    // The anchored position of the new RectTransform is taken from x and y of the old local
    // position (3, 4, 5).
    EXPECT_EQ(rect->GetAnchoredPositionRaw().x, 3.0f);
    EXPECT_EQ(rect->GetAnchoredPositionRaw().y, 4.0f);
    // The parent sits at the origin and the child has no offset of its own, so the child's world
    // position equals the moved one. A lost position or a broken link would show here.
    EXPECT_EQ(child.GetTransform().GetPosition(), Vector3f(3, 4, 5));

    // A root keeps its scene place.
    GameObject& root = factory.Make("Root");
    Transform* rootRect = ProduceComponent<RectTransform>();
    root.ReplaceTransform(*rootRect);
    const std::vector<Transform*> roots = scene.RootOrder();
    // Checks that the new Transform is among the scene's roots, not at which index.
    EXPECT_NE(std::find(roots.begin(), roots.end(), rootRect), roots.end());
}
}
