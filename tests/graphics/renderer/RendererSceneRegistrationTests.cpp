// Renderers entering and leaving the renderer scene, the node fields they keep, the counts per
// game object, the update manager's passes and the sorting-group resets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "files/scenes/RuntimeScene.h"
#include "graphics/renderer/IntHashSet.h"
#include "graphics/renderer/RendererSceneRegistration.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "objects/managers/ScopedSortingLayers.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
// The scene, the update manager and the message list are global and outlive a test, so the
// constructor and destructor bring them back to a known state. m_Objects and m_IDs run in
// parallel: entry i of both belongs to the i-th object that Make returned.
class RendererRegistrationTest : public testing::Test
{
protected:
    RendererRegistrationTest()
    {
        VisibilityMessages().clear();
        // Registered before a test makes its objects, because the manager refreshes renderers of
        // this type only while it knows their update function.
        GetRendererUpdateManager().RegisterRendererType(kTestRendererType, &UpdateTestRenderers, &CreateRendererBatchJobData,
                                                        &CreateRendererSingleJobData, &ReleaseRendererJobData);
        // Earlier tests' changes are not this test's.
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
    }
    // A test may have destroyed an object itself, so each pointer is checked against the ID noted
    // at creation before it is used. The type is unregistered last, so that remaining renderers
    // leave the scene while the manager still knows their type.
    ~RendererRegistrationTest() override
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (IsObjectAlive(m_IDs[i], m_Objects[i]))
                DestroyRendererObject(m_Objects[i]);
        // One test has already unregistered the type when it gets here, so a second call for the
        // same type has to be accepted.
        GetRendererUpdateManager().UnregisterRendererType(kTestRendererType);
    }
    // Notes the object for the destructor. The recorder is there by default so that visibility
    // messages have a receiver; a test that passes its own component list gets no recorder unless
    // it names one.
    GameObject& Make(const char* name, const std::vector<std::string>& components = {"TestRenderer", "VisibilityRecorder"})
    {
        GameObject* go = MakeRendererObject(name, components);
        m_Objects.push_back(go);
        m_IDs.push_back(go->GetInstanceID());
        return *go;
    }
    // The handle is used as an index without a check, so the renderer must be in the scene (handle
    // 0 or above). The node is looked up again on each call, which keeps the result right after a
    // renderer has left and come back under another handle.
    static SceneNode& NodeOf(const Renderer& renderer) { return GetRendererScene().GetSceneNodes()[renderer.GetSceneHandle()]; }
    // Each transform has a word of interest bits at its index in the hierarchy, one bit per change
    // system. This reads the bit of the system that the renderers registered.
    static bool HierarchyInterested(GameObject& go)
    {
        Transform& t = *go.QueryTransform();
        return (t.GetHierarchy()->hierarchyInterest[t.GetHierarchyIndex()] >> GetRendererHierarchySystem()) & 1u;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<int32_t> m_IDs;
};
} // namespace

// Four ways out, each tried with an invisible and a visible renderer, give eight rounds. Each
// round makes its own object, because the earlier ones are left disabled, inactive or without a
// renderer.
TEST_F(RendererRegistrationTest, EachWayOutDropsTheNodeAndOnlyAVisibleRendererSaysSo)
{
    const struct
    {
        const char* way;
        std::function<void(GameObject&, TestRenderer&)> leave;
    } ways[] = {
        {"disable", [](GameObject&, TestRenderer& r) { r.SetEnabled(false); }},
        {"disallow", [](GameObject&, TestRenderer& r) { r.SetRenderingAllowed(false); }},
        {"deactivate", [](GameObject& go, TestRenderer&) { go.SetActive(false); }},
        {"destroy", [](GameObject&, TestRenderer& r) { DestroyObjectChecked(&r, true); }},
    };
    for (const auto& way : ways)
        for (bool visible : {false, true})
        {
            SCOPED_TRACE(std::string(way.way) + (visible ? " visible" : " invisible"));
            VisibilityMessages().clear();
            GameObject& go = Make("Leaving");
            TestRenderer& renderer = *RendererOf(go);
            // Counted after Make, so the new renderer's node is included and leaving must give
            // exactly one less, whatever else is in the scene.
            const int32_t nodes = GetRendererScene().GetNodeCount();
            ASSERT_GE(renderer.GetSceneHandle(), 0);
            EXPECT_EQ(renderer.entered, 1);
            EXPECT_EQ(NodeOf(renderer).renderer, &renderer);
            if (visible)
            {
                // Called directly, since no camera culls anything in this test.
                renderer.RendererBecameVisible();
                EXPECT_TRUE(renderer.IsVisibleInScene());
            }
            way.leave(go, renderer);
            EXPECT_EQ(GetRendererScene().GetNodeCount(), nodes - 1);
            // The invisible message is owed only after a visible one. A renderer that was never
            // seen leaves silently, so its list stays empty.
            const std::vector<std::string> expected =
                visible ? std::vector<std::string>{"OnBecameVisible:Leaving", "OnBecameInvisible:Leaving"}
                        : std::vector<std::string>{};
            EXPECT_EQ(VisibilityMessages(), expected);
            // After "destroy" the reference points at a deleted component, so its fields may be
            // read only for the other three ways.
            if (std::string(way.way) != "destroy")
            {
                EXPECT_EQ(renderer.GetSceneHandle(), -1);
                EXPECT_EQ(renderer.left, 1);
                EXPECT_FALSE(renderer.IsVisibleInScene());
            }
            // The game object itself survives all four ways, so its ID can still be asked for. The
            // entry has to be gone, not left behind with a count of zero.
            EXPECT_EQ(GetRenderersPerGameObject().Find(go.GetInstanceID()), GetRenderersPerGameObject().End());
        }
}

TEST_F(RendererRegistrationTest, VisibilityChangesOrderTheObjectEventAndTheMessage)
{
    // Becoming visible raises the object event before the message; becoming invisible sends
    // the message first, so listeners of the event see the message's effects.
    GameObject& go = Make("Seen");
    TestRenderer& renderer = *RendererOf(go);
    // Writes into the same list as the message recorder, so that one comparison shows how events
    // and messages interleave. Kind 0 stands for becoming visible and kind 1 for becoming
    // invisible.
    const ObjectEventCallback record = [](void*, Object*, int kind) {
        VisibilityMessages().push_back("event:" + std::to_string(kind));
    };
    renderer.AddEvent(record, nullptr);
    VisibilityMessages().clear();
    renderer.RendererBecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    renderer.RendererBecameInvisible();
    EXPECT_FALSE(renderer.IsVisibleInScene());
    EXPECT_EQ(VisibilityMessages(),
              (std::vector<std::string>{"event:0", "OnBecameVisible:Seen", "OnBecameInvisible:Seen", "event:1"}));
    // An event is taken off with the same function and user pointer it was added with.
    renderer.RemoveEvent(record, nullptr);
}

TEST_F(RendererRegistrationTest, ARendererEnabledDuringCullingWaitsForThePendingList)
{
    RendererScene& scene = GetRendererScene();
    GameObject& go = Make("Late");
    TestRenderer& renderer = *RendererOf(go);
    // Make has already put the renderer into the scene, so it is taken out first; otherwise there
    // would be no addition to delay.
    renderer.SetEnabled(false);

    // While the callback depth is set, enabling only queues the renderer: the handle stays -1 and
    // the pending count becomes 1. The nodes are not changed under a running cull.
    scene.SetCallbackDepth(true);
    renderer.SetEnabled(true);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    EXPECT_EQ(scene.GetPendingAdditionCount(), 1u);
    scene.SetCallbackDepth(false);
    // Applies the pending list. The depth is cleared beforehand, as it would be once culling has
    // returned.
    scene.EndCameraRender();
    ASSERT_GE(renderer.GetSceneHandle(), 0);
    EXPECT_EQ(NodeOf(renderer).renderer, &renderer);
    // The count is 1 and not 2, so queueing and applying together count the renderer once.
    EXPECT_EQ(GetRenderersPerGameObject().Find(go.GetInstanceID())->value, 1);

    // Deactivated before the list is applied: the add is cancelled.
    renderer.SetEnabled(false);
    scene.SetCallbackDepth(true);
    renderer.SetEnabled(true);
    // The renderer is still enabled here; only its object is inactive. The pending entry must go
    // all the same.
    go.SetActive(false);
    scene.SetCallbackDepth(false);
    scene.EndCameraRender();
    EXPECT_EQ(renderer.GetSceneHandle(), -1);

    // Disabled before the list is applied: it stays out too.
    go.SetActive(true);
    ASSERT_GE(renderer.GetSceneHandle(), 0);
    renderer.SetEnabled(false);
    scene.SetCallbackDepth(true);
    renderer.SetEnabled(true);
    renderer.SetEnabled(false);
    scene.SetCallbackDepth(false);
    scene.EndCameraRender();
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
}

// The interest bit belongs to the transform, not to a renderer, so the count per game object
// decides when it is cleared: 2, then 1 with the bit kept, then no entry and no bit.
TEST_F(RendererRegistrationTest, TwoRenderersOnOneObjectShareTheHierarchyInterest)
{
    GameObject& go = Make("Pair", {"TestRenderer", "TestRenderer"});
    // Index 0 is the Transform, which MakeRendererObject puts before the named components.
    // QueryComponent would not tell the two renderers apart, so they are taken by index.
    TestRenderer& first = static_cast<TestRenderer&>(go.GetComponentAtIndex(1));
    TestRenderer& second = static_cast<TestRenderer&>(go.GetComponentAtIndex(2));
    ASSERT_GE(first.GetSceneHandle(), 0);
    ASSERT_GE(second.GetSceneHandle(), 0);
    EXPECT_EQ(GetRenderersPerGameObject().Find(go.GetInstanceID())->value, 2);
    EXPECT_TRUE(HierarchyInterested(go));
    first.SetEnabled(false);
    EXPECT_TRUE(HierarchyInterested(go)) << "the second renderer keeps it";
    second.SetEnabled(false);
    EXPECT_FALSE(HierarchyInterested(go));
    EXPECT_EQ(GetRenderersPerGameObject().Find(go.GetInstanceID()), GetRenderersPerGameObject().End());
    // Going from no renderer to one must set the bit again, not just the first time the object
    // gets a renderer.
    first.SetEnabled(true);
    EXPECT_TRUE(HierarchyInterested(go));
}

TEST_F(RendererRegistrationTest, NodeFieldsFollowLayerSceneAndShadows)
{
    GameObject& go = Make("Fields");
    TestRenderer& renderer = *RendererOf(go);
    const int32_t handle = renderer.GetSceneHandle();
    EXPECT_EQ(NodeOf(renderer).sceneMask, ~uint64_t(0)) << "a root in no scene";
    EXPECT_EQ(NodeOf(renderer).dynamicOccludee, 1);
    // The word holds the renderer flags from the shift upwards, so the comparison also shows that
    // no flag above the shadow mode is set.
    EXPECT_EQ(NodeOf(renderer).lodGroupAndFlags >> kSceneNodeRendererFlagsShift, 1u) << "cast shadows 1";
    EXPECT_EQ(NodeOf(renderer).lodMask, 0);

    go.SetLayer(9);
    EXPECT_EQ(renderer.GetSceneHandle(), handle) << "a layer change updates the node in place";
    EXPECT_EQ(NodeOf(renderer).layer, 9);

    renderer.SetCastShadows(2);
    EXPECT_EQ(NodeOf(renderer).lodGroupAndFlags >> kSceneNodeRendererFlagsShift, 2u);

    // A scene's mask reaches the node when its root joins the scene, and through the message.
    RuntimeScene scene(kMemTest, "Assets/Test.scene", "", 0);
    scene.SetSceneCullingMask(0x30);
    // Stores the scene pointer in the transform; the callback on the next line is what announces
    // the change. The mask in the node is checked after both.
    go.QueryTransform()->SetSceneField(&scene);
    GlobalCallbacks::Get().rootGameObjectAddedToScene.Invoke(&go);
    EXPECT_EQ(NodeOf(renderer).sceneMask, 0x30u);
    scene.SetSceneCullingMask(0x50);
    // The second path: the object stays in its scene and only the mask changes, from 0x30 to 0x50.
    // The renderer learns of it by message and reads the new mask from the scene.
    MessageData data;
    go.SendMessageAny(kCullSceneChanged, data);
    EXPECT_EQ(NodeOf(renderer).sceneMask, 0x50u);
    // The scene is a local and dies before the fixture destroys the object, so the transform must
    // not keep a pointer to it.
    go.QueryTransform()->SetSceneField(nullptr);
}

TEST_F(RendererRegistrationTest, TheNodeKnowsWhetherTheObjectReceivesOnWillRenderObject)
{
    // The ID is used below to work out a shift, so it must have been assigned first.
    ASSERT_GE(kOnWillRenderObject.messageID, 0);
    GameObject& go = Make("Will");
    TestRenderer& renderer = *RendererOf(go);
    VisibilityRecorder& recorder = *go.QueryComponent<VisibilityRecorder>();
    // Looks the node up at each call, because the renderer leaves and re-enters the scene further
    // down and may get another handle.
    const auto flagged = [&renderer] { return (NodeOf(renderer).lodGroupAndFlags & kSceneNodeNeedsWillRenderCallback) != 0; };
    EXPECT_FALSE(flagged());

    // A receiver appearing on the object sets the bit in place; entering the scene again
    // reads it from the object.
    recorder.supportedMessages = 1u << (uint32_t(kOnWillRenderObject.messageID) % 32u);
    // The recorder merely returns its field when asked, so the object has to be told to gather the
    // masks of its components again.
    go.UpdateSupportedMessages();
    EXPECT_TRUE(flagged());
    // Shadow flags and the callback bit share one word of the node, so rewriting the settings must
    // leave the bit as it is.
    renderer.SetCastShadows(0);
    EXPECT_TRUE(flagged()) << "a settings change keeps it";
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    ASSERT_GE(renderer.GetSceneHandle(), 0);
    EXPECT_TRUE(flagged());

    recorder.supportedMessages = 0;
    go.UpdateSupportedMessages();
    EXPECT_FALSE(flagged());
}

TEST_F(RendererRegistrationTest, TheUpdateManagerRefreshesOnlyWhatMoved)
{
    RendererUpdateManager& manager = GetRendererUpdateManager();
    GameObject* objects[3] = {&Make("A"), &Make("B"), &Make("C")};
    TestRenderer* renderers[3];
    for (int i = 0; i < 3; ++i)
    {
        renderers[i] = RendererOf(*objects[i]);
        // A stamp of -1 marks a renderer that has not been refreshed yet; the update function then
        // uses the current matrix as the previous one.
        EXPECT_EQ(renderers[i]->GetTransformFrameStamp(), -1);
    }

    manager.UpdateAll(GetRendererScene());
    for (TestRenderer* r : renderers)
        EXPECT_EQ(r->refreshed, 1) << "a new renderer is refreshed once though it never moved";

    // Nothing has moved since the last pass, so this one must refresh nobody. The counts checked
    // further down would be one higher otherwise.
    manager.UpdateAll(GetRendererScene());
    objects[1]->QueryTransform()->SetPosition(Vector3f(4, 0, 0));
    manager.UpdateAll(GetRendererScene());
    EXPECT_EQ(renderers[0]->refreshed, 1);
    EXPECT_EQ(renderers[1]->refreshed, 2);
    EXPECT_EQ(renderers[2]->refreshed, 1);
    EXPECT_EQ(GetRendererScene().GetBoundingBoxes()[renderers[1]->GetSceneHandle()].center.x, 4.0f);

    // A move in frame f gives the previous matrix; once a later frame is processed without a
    // move, previous = current.
    manager.AdvanceFrameIndex();
    objects[0]->QueryTransform()->SetPosition(Vector3f(0, 2, 0));
    manager.UpdateAll(GetRendererScene());
    // Kept by reference, so the checks after the next pass read the renderer's updated values.
    const RendererTransformInfo& moved = renderers[0]->GetTransformInfo();
    // Row 1, column 3 is the y translation: 2 after the move, and 0 in the matrix of the frame
    // before.
    EXPECT_EQ(moved.worldMatrix.Get(1, 3), 2.0f);
    EXPECT_EQ(moved.previousWorldMatrix.Get(1, 3), 0.0f);
    EXPECT_EQ(manager.GetLastProcessedFrame(), manager.GetFrameIndex());
    manager.AdvanceFrameIndex();
    manager.UpdateAll(GetRendererScene());
    EXPECT_EQ(moved.previousWorldMatrix.Get(1, 3), 2.0f);
    // Still 2, one for the first pass and one for the move. The manager settles the previous
    // matrix by itself, without calling the update function.
    EXPECT_EQ(renderers[0]->refreshed, 2);

    // The single update: nothing when unchanged, at once when marked stale.
    renderers[2]->UpdateTransformDataNow();
    EXPECT_EQ(renderers[2]->refreshed, 1);
    renderers[2]->MarkTransformDataStale();
    renderers[2]->UpdateTransformDataNow();
    EXPECT_EQ(renderers[2]->refreshed, 2);
    // Outside the scene the update writes no node's bounds.
    renderers[2]->SetEnabled(false);
    // The renderer has handle -1 now, while the other two are still in the scene. The first box is
    // watched to show that an update with this handle does not land there.
    const AABB before = GetRendererScene().GetBoundingBoxes()[0];
    objects[2]->QueryTransform()->SetPosition(Vector3f(9, 9, 9));
    renderers[2]->UpdateTransformDataNow();
    EXPECT_EQ(renderers[2]->refreshed, 3);
    EXPECT_EQ(GetRendererScene().GetBoundingBoxes()[0].center.x, before.center.x);
}

TEST_F(RendererRegistrationTest, ARendererOfAnUnregisteredTypeStillEntersAndLeaves)
{
    // Done before Make, so the renderer enters the scene while the manager has no functions for
    // its type. It still gets a node, but no pass refreshes it.
    GetRendererUpdateManager().UnregisterRendererType(kTestRendererType);
    GameObject& go = Make("Plain");
    TestRenderer& renderer = *RendererOf(go);
    EXPECT_GE(renderer.GetSceneHandle(), 0);
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    EXPECT_EQ(renderer.refreshed, 0);
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
}

TEST_F(RendererRegistrationTest, SortingGroupsAreResetAndTheRegistryStaysEmpty)
{
    // No renderer here: the reset must reach the child because its place in the hierarchy changes,
    // not because of anything on the parent.
    GameObject& parent = Make("Parent", {});
    GameObject& child = Make("Child");
    TestRenderer& renderer = *RendererOf(child);
    ScopedSortingLayers layers({{"Default", 0}, {"Front", 3}});
    renderer.SetSortingGroupID(17);
    renderer.SetSortingGroupOrder(5);
    renderer.SetSortingLayerName("Front");
    renderer.SetSortingOrder(4);
    EXPECT_EQ(renderer.GetSortingGroupID(), 17u) << "sorting data leaves the group word alone";
    child.QueryTransform()->SetParent(parent.QueryTransform());
    EXPECT_EQ(renderer.GetSortingGroupID(), kNoSortingGroup) << "a hierarchy change resets the group";
    // Only the group ID is reset; the order within the group keeps its 5.
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 5u);

    ClearRendererSortingGroups(renderer);
    // The group ID starts at bit 44 of a sort entry, above the other sorting data, so the shift
    // leaves the ID alone.
    EXPECT_EQ(renderer.GetSortEntry(0) >> 44, uint64_t(kNoSortingGroup));

    CreateSortingGroupRegistry();
    SortingGroupRegistry* registry = GetSortingGroupRegistry();
    ASSERT_NE(registry, nullptr);
    // Creating the registry installs its step in the player loop and destroying it takes the step
    // out again, as the last check of this test shows.
    EXPECT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotSortingGroups], nullptr);
    dynamic_array<SortingGroupRecord> records(kMemTempAlloc);
    // Starts with three unset records on purpose: CopyRecords has to replace the contents, and
    // with no groups that means emptying the array.
    records.resize_uninitialized(3);
    for (int frame = 0; frame < 2; ++frame)
    {
        CallPlayerLoopSlot(kPlayerLoopSlotSortingGroups);
        registry->CopyRecords(records);
        EXPECT_TRUE(records.empty());
    }
    DestroySortingGroupRegistry();
    EXPECT_EQ(GetSortingGroupRegistry(), nullptr);
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotSortingGroups], nullptr);
}

namespace
{
class FlaggedCameras : public NullCameraServices
{
public:
    // True only when all the asked bits are set: flags 2 do not satisfy a request for 4 or for 6,
    // while flags 6 satisfy both.
    bool AnyEnabledCameraHasFlags(uint32_t flags) override { return (cameraFlags & flags) == flags; }
    uint32_t cameraFlags = 0;
};
} // namespace

// The player loop step asks the camera services whether motion data is wanted. Flags 2 fail and
// flags 6 pass, so the request includes bit 4 and nothing outside 6.
TEST_F(RendererRegistrationTest, TheFrameIndexAdvancesOnlyWhenACameraAsksForIt)
{
    RendererUpdateManager& manager = GetRendererUpdateManager();
    ASSERT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotRendererFrameIndex], nullptr);
    const int32_t start = manager.GetFrameIndex();
    CallPlayerLoopSlot(kPlayerLoopSlotRendererFrameIndex);
    EXPECT_EQ(manager.GetFrameIndex(), start) << "no camera";
    FlaggedCameras cameras;
    SetCameraServices(&cameras);
    cameras.cameraFlags = 2;
    CallPlayerLoopSlot(kPlayerLoopSlotRendererFrameIndex);
    EXPECT_EQ(manager.GetFrameIndex(), start);
    cameras.cameraFlags = 4 | 2;
    CallPlayerLoopSlot(kPlayerLoopSlotRendererFrameIndex);
    EXPECT_EQ(manager.GetFrameIndex(), start + 1);
    // The services object is a local, so the global pointer has to be cleared before the test
    // returns.
    SetCameraServices(nullptr);
}

// Enough objects are moved at once to give the worker threads something to share. The order in
// which they are refreshed does not matter, only that each is refreshed once.
TEST_F(RendererRegistrationTest, MovedRenderersAreRefreshedOnceByTheWorkerJobs)
{
    CreateMainJobQueue("Renderer update test", "Worker Thread", 3);
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 300; ++i)
        renderers.push_back(RendererOf(Make("Worker")));
    // Uses up the refresh that a new renderer gets without moving, which leaves each count at 1
    // before the real pass.
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    // The fixture starts empty and each Make adds one object, so m_Objects[i] is the owner of
    // renderers[i].
    for (size_t i = 0; i < renderers.size(); ++i)
        m_Objects[i]->QueryTransform()->SetPosition(Vector3f(float(i), 1, 0));
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    ShutdownJobSystem();
    CleanupJobSystem();
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // A renderer that was skipped would show 1 here, and one handled by two jobs 3.
        EXPECT_EQ(renderers[i]->refreshed, 2) << i;
        // Each object has its own x, so bounds written to another renderer's box would be noticed.
        EXPECT_EQ(GetRendererScene().GetBoundingBoxes()[renderers[i]->GetSceneHandle()].center.x, float(i)) << i;
    }
}
