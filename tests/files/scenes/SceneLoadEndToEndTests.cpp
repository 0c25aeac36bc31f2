#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/preload/PreloadData.h"
#include "files/scenes/SceneTestSupport.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "support/LogCapture.h"

namespace
{
// Stands in for the scene's renderers: while a scene is loaded, the nodes it loaded (scene
// objects and shared assets) are in use. Values 100-199 belong to the first scene, 300-399 to
// the second.
std::map<int32_t, std::pair<int32_t, int32_t>> gInUseByScene;  // handle -> value range
std::vector<int32_t> gSceneObjects;                            // game objects made at awake

void MarkSceneAssets(UnusedAssetCollector& collector)
{
    std::vector<Object*> nodes;
    Object::FindObjectsOfType(TypeOf<SerTestNode>(), nodes, false);
    for (Object* o : nodes)
        for (const auto& entry : gInUseByScene)
        {
            const int32_t v = static_cast<SerTestNode*>(o)->m_Value;
            if (v >= entry.second.first && v <= entry.second.second)
                MarkInstanceIDReachable(o->GetInstanceID(), collector);
        }
}

void OnSceneUnloaded(int32_t handle) { gInUseByScene.erase(handle); }

// The scene's game objects appear while it awakes and land in the scene being loaded.
void MakeObjectsOfLoadingScene(int32_t handle, LoadedObjectQueues&, int32_t)
{
    RuntimeScene* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
    ASSERT_NE(nullptr, scene);
    const int32_t base = scene->GetBuildIndex() == 0 ? 100 : 300;
    gInUseByScene[handle] = {base, base + 99};
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetActive(true);
    EXPECT_EQ(scene, t->GetScene());
    gSceneObjects.push_back(go->GetInstanceID());
}
} // namespace

class SceneLoadEndToEndTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        gInUseByScene.clear();
        gSceneObjects.clear();
        GlobalCallbacks& g = GlobalCallbacks::Get();
        g.collectUnusedAssetRoots.Register(&MarkSceneAssets);
        g.sceneUnloaded.Register(&OnSceneUnloaded);
        g.sceneLoadedAfterAwake.Register(&MakeObjectsOfLoadingScene);
    }
    void TearDown() override
    {
        GlobalCallbacks& g = GlobalCallbacks::Get();
        g.collectUnusedAssetRoots.Unregister(&MarkSceneAssets);
        g.sceneUnloaded.Unregister(&OnSceneUnloaded);
        g.sceneLoadedAfterAwake.Unregister(&MakeObjectsOfLoadingScene);
        SceneTest::TearDown();
    }
};

TEST_F(SceneLoadEndToEndTest, TwoSingleLoadsFromTheDataFolder)
{
    // Written by the serialized-file writer into Data/: scene files and their shared assets.
    WriteNodes("level0", {100, 101, 102});
    WriteNodes("sharedassets0.assets", {150, 151}, {1});
    WriteNodes("level1", {300});
    WriteNodes("sharedassets1.assets", {350});
    // A run-time asset nobody uses: the first collection removes it.
    SerTestNode* stray = MakeTestObject<SerTestNode>();
    stray->m_Value = 999;
    const int32_t strayID = stray->GetInstanceID();

    LogCapture log;
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    LoadSceneOperation* first = sm.LoadSceneAsync("Intro", -1, false, false);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2u, PendingCount());  // the load and the collection behind it
    const int frames = RunFramesUntilDone(*first);
    EXPECT_TRUE(first->IsDone());
    EXPECT_GE(frames, 2);  // integration starts one frame after the loading thread finished
    RuntimeScene* sceneA = first->GetScene();
    EXPECT_EQ(kSceneLoaded, sceneA->GetLoadState());
    EXPECT_EQ(sceneA, sm.GetActiveScene());
    EXPECT_EQ("Intro", std::string(sceneA->GetName().c_str()));
    EXPECT_EQ(1u, sceneA->GetRootCount());
    // A single load hides the on-screen keyboard first and restarts the level time last.
    EXPECT_EQ(1, m_Services.keyboardHides);
    EXPECT_EQ(1, m_Services.levelLoadsFinished);
    RunFramesUntilIdle();
    EXPECT_FALSE(GetPreloadManager().IsLoading());
    EXPECT_EQ(nullptr, PPtrToObject(strayID));
    EXPECT_EQ((std::vector<int32_t>{100, 101, 102, 150, 151}), NodeValues());
    ASSERT_EQ(1u, gSceneObjects.size());
    const int32_t firstSceneObject = gSceneObjects[0];
    const int32_t handleA = sceneA->GetHandle();

    // The second single-mode load destroys the first scene's objects and queues a
    // collection that removes what only the first scene used.
    log.Clear();
    LoadSceneOperation* second = sm.LoadSceneAsync("", 1, false, false);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2u, PendingCount());
    RunFramesUntilDone(*second);
    EXPECT_EQ(nullptr, PPtrToObject(firstSceneObject));
    EXPECT_EQ(nullptr, sm.GetSceneByHandle(handleA));
    EXPECT_EQ(second->GetScene(), sm.GetActiveScene());
    EXPECT_EQ(1, sm.GetSceneCount());
    EXPECT_TRUE(log.Contains("UnloadTime: ")) << log.Text();
    EXPECT_EQ(2, m_Services.keyboardHides);
    EXPECT_EQ(2, m_Services.levelLoadsFinished);
    RunFramesUntilIdle();
    EXPECT_FALSE(GetPreloadManager().IsLoading());
    EXPECT_EQ((std::vector<int32_t>{300, 350}), NodeValues());
    EXPECT_TRUE(log.Contains("\nUnloading 5 unused Assets to reduce memory usage. Loaded Objects now: ")) << log.Text();
    EXPECT_EQ(kSceneNotLoaded, sceneA->GetLoadState());  // still referenced by its operation
    ASSERT_EQ(2u, gSceneObjects.size());
    EXPECT_NE(nullptr, PPtrToObject(gSceneObjects[1]));
    first->Release();
    second->Release();
}

namespace
{
std::mutex gReadOrderMutex;
std::vector<int32_t> gReadOrder;  // node values in the order the loading thread read them
} // namespace

class ScenePreloadListTest : public SceneLoadEndToEndTest, public testing::WithParamInterface<bool>
{
};

TEST_P(ScenePreloadListTest, SharedAssetsPreloadListLoadsFirstInLoadOrder)
{
    // The preload data lists 153 and 151 in that order; without it the file is read front
    // to back. Scene objects come after the shared assets either way.
    const bool withPreloadData = GetParam();
    const std::vector<int32_t> expectedOrder =
        withPreloadData ? std::vector<int32_t>{151, 153, 150, 152, 100, 101} : std::vector<int32_t>{150, 151, 152, 153, 100, 101};
    WriteNodes("level0", {100, 101});
    WriteNodes("sharedassets0.assets", {150, 151, 152, 153}, withPreloadData ? std::vector<size_t>{3, 1} : std::vector<size_t>{});

    gReadOrder.clear();
    SerTestNode::s_OnAwakeAfterRead = [](SerTestNode* n) {
        std::lock_guard<std::mutex> lock(gReadOrderMutex);
        gReadOrder.push_back(n->m_Value);
    };
    LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync("Intro", -1, false, false);
    ASSERT_NE(nullptr, op);
    RunFramesUntilDone(*op);
    ASSERT_TRUE(op->IsDone());
    RunFramesUntilIdle();
    SerTestNode::s_OnAwakeAfterRead = nullptr;
    {
        std::lock_guard<std::mutex> lock(gReadOrderMutex);
        EXPECT_EQ(expectedOrder, gReadOrder);
    }
    EXPECT_EQ((std::vector<int32_t>{100, 101, 150, 151, 152, 153}), NodeValues());
    EXPECT_EQ(1.0f, op->GetProgress());
    // Nothing keeps the preload data once the scene is in.
    std::vector<Object*> left;
    Object::FindObjectsOfType(TypeOf<PreloadData>(), left, false);
    EXPECT_TRUE(left.empty());
    op->Release();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPreloadData, ScenePreloadListTest, testing::Bool());
