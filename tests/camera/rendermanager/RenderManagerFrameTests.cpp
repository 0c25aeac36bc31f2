// The render manager's frame: render order, changes queued while the lists render, display
// and offscreen roads, the reflection probe update and the "OnRenderObject" list.
#include "CameraFrameTestSupport.h"

using namespace cameratest;

namespace
{
// Cameras that log their messages are run through a render manager, and the order of the logged
// events is compared with the expected one. Hooks called in the middle of a pass enable cameras or
// relink list nodes, to show which changes wait and which take effect at once. The event log and
// the hooks are shared by the passes of a test, so they are cleared in between. The later tests
// leave the frame aside and check what a camera sets off when it is disabled, destroyed or
// awakened.
class RenderManagerFrame : public CameraFrameWorld
{
};

// A manager whose inside-rendering flag the test sets.
class FlaggedManager : public RenderManager
{
public:
    using RenderManager::SetInsideRendering;
};

TEST_F(RenderManagerFrame, CamerasRenderInDepthThenArrivalOrder)
{
    Camera* first = MakeEventCamera("First");
    Camera* back = MakeEventCamera("Back");
    Camera* third = MakeEventCamera("Third");
    // Arrival order is First, Back, Third. Depth -1 puts Back in front, and the two with equal
    // depth keep the order they arrived in. Back shows up once in the log, so adding a camera
    // again moves it and does not duplicate it.
    back->SetDepth(-1.0f);
    // Re-adding takes the new depth.
    Manager().AddCamera(back);
    (void)first;
    (void)third;
    RenderFrame();
    EXPECT_EQ(Events("OnPreRender:"),
              (std::vector<std::string>{"OnPreRender:Back", "OnPreRender:First", "OnPreRender:Third"}));
    EXPECT_EQ(Manager().GetCurrentCamera(), third) << "the last rendered camera stays current";
}

TEST_F(RenderManagerFrame, ChangesWhileRenderingAreQueued)
{
    // A separate manager, so that switching the flag by hand does not touch the one the fixture's
    // cameras use.
    FlaggedManager manager;
    Camera* a = MakeCamera("A");
    manager.SetInsideRendering(true);
    manager.AddCamera(a);
    manager.RemoveCamera(a);
    // The removal cancels the waiting addition and is queued itself, so a camera never waits in
    // both queues and the latest request wins.
    EXPECT_TRUE(manager.GetPendingAdditions().empty());
    EXPECT_EQ(manager.GetPendingRemovals().size(), 1u);
    manager.RemoveCamera(a);
    manager.AddCamera(a);
    // Two removals have been asked for by now; a single addition is enough to clear the queue of
    // them.
    EXPECT_TRUE(manager.GetPendingRemovals().empty());
    EXPECT_EQ(manager.GetPendingAdditions().size(), 1u);
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());
    manager.SetInsideRendering(false);
    // The flag goes down before the queues are applied, and this call is what moves the camera
    // into the onscreen list.
    manager.AddRemovePendingCameras();
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 1u);
    EXPECT_TRUE(manager.GetPendingAdditions().empty());
}

TEST_F(RenderManagerFrame, DestroyedCameraQueuedForRemovalLeavesTheLists)
{
    FlaggedManager manager;
    Camera* a = MakeCamera("A");
    manager.AddCamera(a);
    manager.SetInsideRendering(true);
    manager.RemoveCamera(a);
    // From here on the pointer a is dangling and must not be used, while the manager still has the
    // camera's removal queued. Applying the queue has to work without the camera object.
    DestroyObjectChecked(a->GetGameObjectPtr());
    manager.SetInsideRendering(false);
    manager.AddRemovePendingCameras();
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());
    // The count covers onscreen and offscreen cameras together, so zero rules out a leftover in
    // either list.
    EXPECT_EQ(manager.GetCameraCount(), 0);
}

TEST_F(RenderManagerFrame, CameraEnabledDuringTheFrameRendersFromTheNextFrame)
{
    MakeEventCamera("Main");
    Camera* late = MakeEventCamera("Late");
    // Disabling takes Late out of the manager before the frame starts, so enabling it in the hook
    // is a fresh addition made during rendering.
    late->SetEnabled(false);
    // The hook gets the bare message name and the object separately; the log entries checked below
    // join the two with a colon.
    CameraEventHook() = [late](const std::string& message, GameObject& go) {
        if (message == "OnPreRender" && go.GetName() == std::string("Main"))
            late->SetEnabled(true);
    };
    RenderFrame();
    EXPECT_EQ(Events("OnPreRender:"), (std::vector<std::string>{"OnPreRender:Main"}));
    EXPECT_EQ(Manager().GetCameraCount(), 2) << "queued, then added when the list was done";
    CameraEventLog().clear();
    // Without this the hook would run again in the second frame and would still hold the camera
    // pointer once the test is over.
    CameraEventHook() = nullptr;
    RenderFrame();
    EXPECT_EQ(Events("OnPreRender:"), (std::vector<std::string>{"OnPreRender:Main", "OnPreRender:Late"}));
}

TEST_F(RenderManagerFrame, CameraWithATargetTextureRendersOnlyOffscreen)
{
    Camera* screen = MakeEventCamera("Screen");
    Camera* textured = MakeEventCamera("Textured");
    textured->SetTargetTexture(MakeRenderTexture(64, 32));
    (void)screen;
    // Setting the texture moved the camera from the onscreen to the offscreen list.
    EXPECT_EQ(Manager().GetOffscreenCameras().size(), 1u);
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(Events("OnPreRender:"), (std::vector<std::string>{"OnPreRender:Screen"}));
    // The log must be empty here, or the screen camera's entry would still be in it when the
    // offscreen pass is checked.
    CameraEventLog().clear();
    Manager().RenderOffscreenCameras();
    EXPECT_EQ(Events("OnPreRender:"), (std::vector<std::string>{"OnPreRender:Textured"}));
}

// A display's pass renders only the onscreen cameras that target it, and only while that
// display is active. On this platform every camera targets display 0, whatever display its
// data names, and display 0 alone is active.
TEST_F(RenderManagerFrame, ADisplayPassRendersOnlyTheCamerasOfAnActiveDisplay)
{
    Camera* first = MakeEventCamera("First");
    Camera* second = MakeEventCamera("Second");
    // The camera names display 1 but is expected in the pass for display 0, and the pass for
    // display 1 is expected to render nothing.
    second->SetTargetDisplay(1);
    (void)first;
    struct Case
    {
        int32_t display;
        std::vector<std::string> rendered;
        std::vector<std::string> culled;
    };
    for (const Case& c : {Case{0, {"OnPreRender:First", "OnPreRender:Second"}, {"OnPreCull:First", "OnPreCull:Second"}},
                          Case{1, {}, {}}})
    {
        SCOPED_TRACE(c.display);
        CameraEventLog().clear();
        Manager().RenderDisplayCameras(c.display, nullptr);
        EXPECT_EQ(Events("OnPreRender:"), c.rendered);
        EXPECT_EQ(Events("OnPreCull:"), c.culled) << "a camera not taken is not culled either";
    }
}

TEST_F(RenderManagerFrame, OffscreenPassUpdatesReflectionProbesEvenWithoutCameras)
{
    // Makes sure the update counted next cannot have been caused by a camera.
    ASSERT_TRUE(Manager().GetOffscreenCameras().empty());
    Manager().RenderOffscreenCameras();
    EXPECT_EQ(m_Lighting.probeUpdates, 1);
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(m_Lighting.probeUpdates, 1) << "the display pass does not update them";
}

TEST_F(RenderManagerFrame, OnRenderObjectRunsInLinkOrderAgainstChanges)
{
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    Camera* c = MakeCamera("C");
    Camera* d = MakeCamera("D");
    // The nodes live in this function while the manager's list goes on, which is why they are all
    // unlinked at the end.
    IntrusiveListNode<Behaviour> nodes[4];
    Camera* owners[4] = {a, b, c, d};
    // Links A, B and C. D's node gets an owner but stays out of the list until the callback adds
    // it.
    for (int i = 0; i < 3; ++i)
    {
        nodes[i].owner = owners[i];
        Manager().AddRenderObjectBehaviour(nodes[i]);
    }
    nodes[3].owner = d;
    // A's call unlinks B (as destroying it would) and links D.
    m_Events.onRenderObject = [&](Behaviour& behaviour) {
        if (&behaviour == a)
        {
            nodes[1].RemoveFromList();
            Manager().AddRenderObjectBehaviour(nodes[3]);
        }
    };
    Manager().InvokeOnRenderObjectCallbacks();
    // B was unlinked before its turn and is skipped, C is still reached, and D, linked during the
    // pass, has to wait for the next one.
    EXPECT_EQ(Events("OnRenderObject:"), (std::vector<std::string>{"OnRenderObject:A", "OnRenderObject:C"}));
    CameraEventLog().clear();
    // Left in place, the callback would link D's node a second time during the next pass.
    m_Events.onRenderObject = nullptr;
    Manager().InvokeOnRenderObjectCallbacks();
    // D joined the list while A had gone back to it and C had not.
    EXPECT_EQ(Events("OnRenderObject:"),
              (std::vector<std::string>{"OnRenderObject:A", "OnRenderObject:D", "OnRenderObject:C"}));
    for (IntrusiveListNode<Behaviour>& node : nodes)
        node.RemoveFromList();
}

TEST_F(RenderManagerFrame, ListingForScriptsIsOnscreenThenOffscreen)
{
    Camera* textured = MakeCamera("Textured");
    textured->SetTargetTexture(MakeRenderTexture(16, 16));
    Camera* screen = MakeCamera("Screen");
    EXPECT_EQ(Manager().GetCameraCount(), 2);
    // The textured camera was made first but comes second: the list it is in decides, not the
    // order of creation.
    EXPECT_EQ(Manager().GetAllCameras(), (std::vector<Camera*>{screen, textured}));
}
} // namespace

// ---- The camera's own lifecycle around the manager ----------------------------------------

#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
// Plain globals, because the list operations are function pointers and cannot carry state of their
// own.
int gListsCleared = 0;
int gListsDestroyed = 0;
IntermediateRenderers* MakeCountedList() { return new IntermediateRenderers(); }
void ClearCountedList(IntermediateRenderers* list, size_t start)
{
    ++gListsCleared;
    list->Clear(start);
}
// Counts and then deletes, matching the new in MakeCountedList; the two have to be installed
// together.
void DestroyCountedList(IntermediateRenderers* list)
{
    ++gListsDestroyed;
    delete list;
}

TEST_F(RenderManagerFrame, LeavingTheManagerClearsTheCamerasIntermediateRenderersAndDestructionRemovesThem)
{
    // The lists are global and may already exist. The test cleans them up at the end only if it
    // set them up here.
    const bool ownsLists = GetPerCameraIntermediateRenderers() == nullptr;
    if (ownsLists)
        InitializePerCameraIntermediateRenderers();
    IntermediateRendererListOps ops;
    ops.create = &MakeCountedList;
    ops.clear = &ClearCountedList;
    ops.destroy = &DestroyCountedList;
    SetIntermediateRendererListOps(ops);
    PerCameraIntermediateRenderers& lists = *GetPerCameraIntermediateRenderers();
    struct Case
    {
        const char* what;
        bool destroy;
        int cleared;
        int destroyed;
        int32_t listsLeft;
    };
    // Disabling empties the camera's list but keeps it, so one is left; destroying empties it,
    // destroys it and leaves none.
    const Case cases[] = {
        {"disabled", false, 1, 0, 1},
        {"destroyed", true, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera("Cam");
        // Read before the camera's list is asked for. The request on the next line adds that list,
        // so a list that survives shows up as a difference of 1.
        const int32_t listsBefore = lists.GetCameraCount();
        ASSERT_NE(lists.GetRenderers(camera->GetInstanceID()), nullptr);
        // Reset after the list exists, so the counters hold just what disabling or destroying sets
        // off.
        gListsCleared = gListsDestroyed = 0;
        if (c.destroy)
            DestroyObjectChecked(camera->GetGameObjectPtr());
        else
            camera->SetEnabled(false);
        // The list may be cleared more than once on the way out, so this is a lower bound; the
        // number of destroyed lists is exact.
        EXPECT_GE(gListsCleared, c.cleared);
        EXPECT_EQ(gListsDestroyed, c.destroyed);
        EXPECT_EQ(lists.GetCameraCount() - listsBefore, c.listsLeft);
        // A disabled camera's list would outlive the case, so it is removed by hand while the
        // counting operations are still installed. After destruction the list is gone and the
        // camera pointer must not be used.
        if (!c.destroy)
            lists.RemoveCamera(camera->GetInstanceID());
    }
    SetIntermediateRendererListOps(IntermediateRendererListOps());
    if (ownsLists)
        CleanupPerCameraIntermediateRenderers();
}

TEST_F(RenderManagerFrame, AnInstantiatedCameraHasItsObjectsImageFiltersRegisteredAgain)
{
    struct Case
    {
        AwakeFromLoadMode mode;
        size_t registrations;
    };
    for (const Case& c : {Case{kDidLoadFromDisk, 0u}, Case{kActivateAwakeFromLoad, 0u},
                          Case{kInstantiateOrCreateFromCodeAwakeFromLoad, 1u}})
    {
        SCOPED_TRACE(int(c.mode));
        Camera* camera = MakeCamera("Cam");
        // Making the camera may already have registered something; what counts is the one awake
        // call that follows.
        m_Events.imageFilterObjects.clear();
        camera->AwakeAfterLoad(c.mode);
        // Builds a vector of that many copies of the name: 0 gives an empty one, 1 gives a single
        // "Cam".
        EXPECT_EQ(m_Events.imageFilterObjects, std::vector<std::string>(c.registrations, "Cam"));
        DestroyObjectChecked(camera->GetGameObjectPtr());
    }
}

TEST_F(RenderManagerFrame, AStereoCameraIsAnnouncedToTheDeviceAfterLoading)
{
    struct AnnouncedDevice : IVRDevice
    {
        bool IsActive() override { return active; }
        // Keeps the ID and not a pointer, so the record stays valid whatever happens to the
        // camera.
        void CameraAwakened(Camera& camera) override { announced.push_back(camera.GetInstanceID()); }
        bool active = true;
        std::vector<int32_t> announced;
    };
    struct Case
    {
        const char* what;
        bool device;
        bool active;
        int32_t targetEye;
        size_t announcements;
    };
    const Case cases[] = {
        {"no device", false, false, kStereoTargetEyeBoth, 0u},
        {"an inactive device", true, false, kStereoTargetEyeBoth, 0u},
        {"a camera without a target eye", true, true, kStereoTargetEyeNone, 0u},
        {"a stereo camera", true, true, kStereoTargetEyeBoth, 1u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnnouncedDevice device;
        device.active = c.active;
        Camera* camera = MakeCamera("Cam");
        camera->SetTargetEye(c.targetEye);
        // Installed after the camera is made and its eye is set, so that an announcement can only
        // come from the awake call below.
        SetIVRDevice(c.device ? &device : nullptr);
        camera->AwakeAfterLoad(kDidLoadFromDisk);
        // The device is a local of this loop, so the global pointer must be taken back before the
        // round ends.
        SetIVRDevice(nullptr);
        // The parentheses matter: they build that many copies of the ID, while braces would make a
        // list of the count and the ID. The ID is read here, before the camera is destroyed.
        EXPECT_EQ(device.announced, std::vector<int32_t>(c.announcements, camera->GetInstanceID()));
        DestroyObjectChecked(camera->GetGameObjectPtr());
    }
}
} // namespace
