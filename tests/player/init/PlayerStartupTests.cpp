// The scene loader's hooks around a single-mode load and the shutdown's script pass, against
// recording stand-ins for the neighbours they call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "player/PlayerTestSupport.h"
#include "player/init/PlayerSceneServices.h"
#include "player/init/PlayerStartup.h"
#include "player/platform/ShellInputDevices.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerScripting.h"
#include "player/services/RenderBufferServices.h"
#include "player/services/RenderManagerServices.h"
#include "support/LogCapture.h"

namespace
{
// One log shared by all recorders and callbacks in this file, so the order of calls across
// different services can be compared as a single list.
std::vector<std::string> gCalls;

class RecordingRenderBuffers : public NullRenderBufferServices
{
public:
    void GarbageCollectRenderBuffers(int32_t unusedFrames) override
    {
        // The argument goes into the text, so an expected "render buffers 0" checks the frame
        // count as well as the call.
        gCalls.push_back("render buffers " + std::to_string(unusedFrames));
    }
    void ApplyQualitySettings() override { gCalls.push_back("quality"); }
};

class RecordingRenderManager : public NullRenderManagerServices
{
public:
    void ClearRenderNodeQueues() override { gCalls.push_back("render nodes"); }
};

class RecordingGfxDevice : public NullGfxDevice
{
public:
    void InvalidateState() override { gCalls.push_back("invalidate"); }
};

// Script instances by name, in collection order, with an execution order each; a notice may
// destroy another script.
class RecordingScripting : public NullPlayerScripting
{
public:
    // Scripts are kept by instance ID and looked up at the time of the call, so one that is
    // already destroyed is left out instead of being returned as a dangling pointer.
    void CollectScriptsToUnload(std::vector<Object*>& out) override
    {
        for (int32_t id : scripts)
            if (Object* o = PPtrToObject(id))
                out.push_back(o);
    }
    // A strict comparison: two scripts with equal orders compare false both ways, which leaves
    // their relative order to the sort that uses it.
    bool CompareExecutionOrder(Object* a, Object* b) override { return order[a->GetInstanceID()] < order[b->GetInstanceID()]; }
    // The notice is logged before the victim is destroyed, so the log keeps a script's own notice
    // ahead of whatever its side effect causes.
    void WillUnloadScriptableObject(Object* script) override
    {
        gCalls.push_back("unload " + names[script->GetInstanceID()]);
        auto victim = destroys.find(script->GetInstanceID());
        if (victim != destroys.end())
            DestroySingleObject(PPtrToObject(victim->second));
    }
    void CollectGarbage() override { gCalls.push_back("collect"); }

    std::vector<int32_t> scripts;
    std::map<int32_t, int> order;
    std::map<int32_t, std::string> names;
    // Maps the script being notified to the script that its notice destroys, both by instance ID.
    std::map<int32_t, int32_t> destroys;
};

// Plain functions, because the same address has to be given to Register and later to Unregister.
void RecordList3() { gCalls.push_back("list 3"); }
void RecordList10() { gCalls.push_back("list 10"); }

class PlayerStartupTest : public testing::Test
{
protected:
    void SetUp() override { gCalls.clear(); }
    // Removes the services the tests install without removing them themselves. The graphics device
    // is not among them: the test that sets it also resets it.
    void TearDown() override
    {
        SetRenderBufferServices(nullptr);
        SetRenderManagerServices(nullptr);
        SetPlayerScripting(nullptr);
    }
};

GameObject* MakeGameObject(const char* name) { return CreateGameObjectWithComponents(name, true, {"Transform"}); }
} // namespace

TEST_F(PlayerStartupTest, DestroyingSceneObjectsForALoadSparesHiddenAndPrintsTheUnloadTime)
{
    // With nothing to destroy the line is still printed, with a small value.
    {
        // The inner scope ends this capture before the second one below starts.
        LogCapture console;
        DestroySceneObjectsForLoad();
        ASSERT_EQ(console.Lines().size(), 1u);
        const std::string line = console.Lines()[0];
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        ASSERT_EQ(line.rfind("UnloadTime: ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 4), " ms\n");
        // The prefix "UnloadTime: " has 12 characters, so the number starts at offset 12, and
        // strtod stops at the " ms" that follows it.
        EXPECT_LT(std::strtod(line.c_str() + 12, nullptr), 1000.0);
    }

    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child");
    child->GetTransform().SetParent(&root->GetTransform());
    GameObject* kept = MakeGameObject("Kept");
    // The hide flags are the only thing that sets this object apart from the root, so they are
    // what spares it from the load.
    kept->SetHideFlags(4);
    // The IDs are taken while the objects are alive, since the pointers to destroyed objects may
    // not be used afterwards; a lookup by ID then gives null.
    const int32_t ids[] = {root->GetInstanceID(), child->GetInstanceID(), kept->GetInstanceID()};
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Register(&RecordList3);
    LogCapture console;
    DestroySceneObjectsForLoad();
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Unregister(&RecordList3);
    EXPECT_EQ(PPtrToObject(ids[0]), nullptr);
    EXPECT_EQ(PPtrToObject(ids[1]), nullptr);
    EXPECT_NE(PPtrToObject(ids[2]), nullptr);
    // The callback list must run exactly once per load, whatever the number of objects destroyed.
    EXPECT_EQ(gCalls, std::vector<std::string>{"list 3"});
    EXPECT_EQ(console.Count("UnloadTime: "), 1u);
    // The spared object is still alive, so the test has to remove it to leave nothing behind for
    // the next one.
    DestroyObjectChecked(kept);
}

// Cases: with and without a manager in the 3D physics entry of the manager table.
TEST_F(PlayerStartupTest, ResetAfterASceneLoadRunsItsStepsInOrder)
{
    for (const bool withPhysics : {false, true})
    {
        SCOPED_TRACE(withPhysics);
        gCalls.clear();
        RecordingRenderBuffers buffers;
        RecordingRenderManager renderer;
        RecordingScripting scripting;
        RecordingGfxDevice device;
        SetRenderBufferServices(&buffers);
        SetRenderManagerServices(&renderer);
        SetPlayerScripting(&scripting);
        SetPlayerGfxDevice(&device);
        AfterLoadManager* physics = withPhysics ? MakePlayerObject<AfterLoadManager>() : nullptr;
        // The log pointer is static, so it is set for this pass and cleared again below.
        AfterLoadManager::log = &gCalls;
        SetGameManagerByIndex(kPhysicsManagerIndex, physics);
        GlobalCallbacks::Get().sceneIntegrationFinished.Register(&RecordList10);
        ResetAfterSceneLoad();
        GlobalCallbacks::Get().sceneIntegrationFinished.Unregister(&RecordList10);
        // Emptied before the manager is destroyed, so the table does not keep a pointer to it.
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        AfterLoadManager::log = nullptr;
        if (physics != nullptr)
            DestroySingleObject(physics);
        // The device is a local of this pass and TearDown does not reset it, so it is taken out
        // here.
        SetPlayerGfxDevice(nullptr);
        // The physics step sits between the render nodes and the quality settings. Without a
        // physics manager it drops out and the other six steps keep their order.
        std::vector<std::string> expected{"list 10", "render buffers 0", "invalidate", "collect", "render nodes"};
        if (withPhysics)
            expected.push_back("after load");
        expected.push_back("quality");
        EXPECT_EQ(gCalls, expected);
    }
}

TEST_F(PlayerStartupTest, ShutdownNotifiesScriptsInExecutionOrderAndDestroysEverything)
{
    RecordingScripting scripting;
    SetPlayerScripting(&scripting);
    // Collection order a, b, c, d; execution orders 5, -1, 5, 0: b, d, then a before c (stable).
    const char* names[] = {"a", "b", "c", "d"};
    const int orders[] = {5, -1, 5, 0};
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i)
    {
        // Textures serve as the scripts here: the recorder knows them only by instance ID, so
        // their class does not matter to it.
        const int32_t id = MakePlayerObject<Texture2D>()->GetInstanceID();
        ids.push_back(id);
        scripting.scripts.push_back(id);
        scripting.order[id] = orders[i];
        scripting.names[id] = names[i];
    }
    // d's notice destroys c, which is then not notified.
    scripting.destroys[ids[3]] = ids[2];
    GameObject* go = MakeGameObject("Scene object");
    const int32_t goID = go->GetInstanceID();

    DestroyAllObjectsAtShutdown();
    // Sorted by order the scripts are b (-1), d (0), a (5), c (5). The notice of d destroys c
    // before its turn, so the list ends with a, which shows that each script is looked up again
    // before it is notified.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"unload b", "unload d", "unload a"}));
    EXPECT_EQ(PPtrToObject(goID), nullptr);
    for (int32_t id : ids)
        EXPECT_EQ(PPtrToObject(id), nullptr);
    // Asking for the base class covers every kind of object, so an empty result means that nothing
    // survived the shutdown.
    std::vector<Object*> left;
    Object::FindObjectsOfType(TypeOf<Object>(), left, false);
    EXPECT_TRUE(left.empty());
}

// A game object the scene passes leave (a loaded asset's) goes whole in the final passes, its
// components from the last: no component's cleanup meets a freed one still in the list.
TEST_F(PlayerStartupTest, ShutdownDestroysALeftGameObjectWholeSoNoCleanupMeetsAFreedComponent)
{
    GameObject* go = CreateGameObjectWithComponents("Asset", true, {"Transform", "CountingBehaviour", "SiblingCountingComponent"});
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->GetComponentCount(), 3);
    const int32_t goID = go->GetInstanceID();
    auto* counting = static_cast<SiblingCountingComponent*>(&go->GetComponentAtIndex(2));
    ASSERT_TRUE(counting->Is<SiblingCountingComponent>());
    // The component remembers its two siblings by ID, so that its cleanup can count which of them
    // still exist.
    counting->siblings = {go->GetComponentAtIndex(0).GetInstanceID(), go->GetComponentAtIndex(1).GetInstanceID()};
    // Being persistent is what makes the scene passes leave the object for the final ones.
    go->SetIsPersistent(true);
    // The records are static and could still hold entries from earlier cleanups.
    SiblingCountingComponent::cleanups.clear();

    DestroyAllObjectsAtShutdown();
    ASSERT_EQ(SiblingCountingComponent::cleanups.size(), 1u);
    // At its cleanup the component still finds three entries in the object's list and both
    // siblings alive. Fewer than 2 alive with 3 entries would mean the list holds a freed
    // component.
    EXPECT_EQ(SiblingCountingComponent::cleanups[0].entries, 3);
    EXPECT_EQ(SiblingCountingComponent::cleanups[0].alive, 2);
    EXPECT_EQ(PPtrToObject(goID), nullptr);
    std::vector<Object*> left;
    Object::FindObjectsOfType(TypeOf<Object>(), left, false);
    EXPECT_TRUE(left.empty());
}

namespace
{
class RecordingKeyboard : public NullShellInputDevices
{
public:
    void HideKeyboard() override { gCalls.push_back("hide keyboard"); }
};
} // namespace

// The player's scene services hide the shell's keyboard when a single-mode load asks.
TEST_F(PlayerStartupTest, ASingleLoadHidesTheShellsKeyboard)
{
    RecordingKeyboard keyboard;
    SetShellInputDevices(&keyboard);
    // The scene services the test environment installed come back afterwards.
    SceneServices* installed = &GetSceneServices();
    InstallPlayerSceneServices();
    GetSceneServices().HideKeyboard();
    SetSceneServices(installed);
    SetShellInputDevices(nullptr);
    EXPECT_EQ(gCalls, std::vector<std::string>{"hide keyboard"});
}
