/*
 * Drives the runtime scene manager through resolving, loading, activating, merging and unloading
 * scenes, and checks the scene states, logs and notices that follow. LoadSceneAsync only queues an
 * operation; its scene stays in the loading state until frames are run through the preload
 * manager, so tests check the queue first and the loaded result after running frames. New objects
 * land in the active scene, which is why several tests switch it before making any. Callbacks,
 * scene services and the audio module are shared by the whole process, so a test that sets them
 * also takes them back.
 */
#include <gtest/gtest.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/scenes/SceneTestSupport.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

TEST_F(SceneTest, ResolutionErrorsUseTheExactTexts)
{
    // An index other than -1 decides alone: "Intro" with index 7 fails on the 7 although that
    // scene exists. With -1 the name is looked up, and a null name is reported just like an empty
    // one.
    struct Case
    {
        const char* name;
        int32_t index;
        const char* message;
    } cases[] = {
        {"", 2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to "
         "the build settings use the menu File->Build Settings..."},
        {"Intro", 7,
         "Scene with build index: 7 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to "
         "the build settings use the menu File->Build Settings..."},
        {"Missing", -1,
         "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
         "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {nullptr, -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of 1 below means one entry per failed load. A
        // message holding a line break still counts as one entry.
        LogCapture log;
        EXPECT_EQ(nullptr, GetRuntimeSceneManager().LoadSceneAsync(c.name, c.index, false, false));
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_EQ(1u, log.Lines().size());
    }
    // A refused load leaves nothing behind, neither a scene in the list nor work in the queue.
    EXPECT_EQ(0, GetRuntimeSceneManager().GetSceneCount());
    EXPECT_FALSE(GetPreloadManager().IsLoading());
}

TEST_F(SceneTest, ResolvesByNamePathAndIndex)
{
    // A scene is found by its short name or by its full path. A valid index wins over the name, so
    // "ignored" with index 0 gives scene 0.
    struct Case
    {
        const char* name;
        int32_t index;
        int32_t expectedIndex;
    } cases[] = {{"Level", -1, 1}, {"Assets/Scenes/Intro.scene", -1, 0}, {"", 1, 1}, {"ignored", 0, 0}};
    for (const Case& c : cases)
    {
        core::string path, file, shared;
        // Neither a build index nor the -1 for "no index", so a result that was never written
        // shows up.
        int32_t index = -5;
        ASSERT_TRUE(GetRuntimeSceneManager().ResolveScene(c.name, c.index, path, file, shared, index)) << c.name;
        EXPECT_EQ(c.expectedIndex, index);
        EXPECT_EQ(std::string(m_Services.m_Scenes[size_t(c.expectedIndex)]), path.c_str());
        // Both file names derive from the index found: "Level" resolves to 1 and so to "level1"
        // and "sharedassets1.assets".
        EXPECT_EQ("level" + std::to_string(c.expectedIndex), file.c_str());
        EXPECT_EQ("sharedassets" + std::to_string(c.expectedIndex) + ".assets", shared.c_str());
    }
}

TEST_F(SceneTest, SingleLoadQueuesACollectionBehindItAdditiveDoesNot)
{
    WriteNodes("level0", {1});
    WriteNodes("level1", {2});
    LoadSceneOperation* single = GetRuntimeSceneManager().LoadSceneAsync("Intro", -1, false, false);
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(kSceneLoadSingle, single->GetMode());
    EXPECT_EQ(2u, PendingCount());
    EXPECT_EQ(kSceneLoading, single->GetScene()->GetLoadState());
    EXPECT_EQ(1u, GetRuntimeSceneManager().GetLoadingSceneCount());
    // Idle rather than done: the collection has to leave the queue too, or the additive load below
    // would not be counted alone.
    RunFramesUntilIdle();
    EXPECT_TRUE(single->IsDone());

    LoadSceneOperation* additive = GetRuntimeSceneManager().LoadSceneAsync("Level", -1, true, false);
    ASSERT_NE(nullptr, additive);
    EXPECT_EQ(kSceneLoadAdditive, additive->GetMode());
    EXPECT_EQ(1u, PendingCount());
    RunFramesUntilIdle();
    EXPECT_TRUE(additive->IsDone());
    EXPECT_EQ(2, GetRuntimeSceneManager().GetSceneCount());
    EXPECT_EQ(single->GetScene(), GetRuntimeSceneManager().GetActiveScene());  // additive does not activate
    EXPECT_EQ(kSceneLoaded, additive->GetScene()->GetLoadState());
    // The caller holds a reference to each operation, which keeps it and its scene readable after
    // the load. It is given up after the last check.
    single->Release();
    additive->Release();
}

namespace
{
RuntimeScene* gActiveDuringAwake = nullptr;
int32_t gAwakeSceneHandle = 0;
// Runs in the middle of the load, before the objects awake. The callback is a plain function
// without a context argument, so it passes what it sees to the test through globals.
void RecordActiveScene(int32_t handle, LoadedObjectQueues&, int32_t)
{
    gActiveDuringAwake = GetRuntimeSceneManager().GetActiveScene();
    gAwakeSceneHandle = handle;
}
} // namespace

TEST_F(SceneTest, ActiveSceneDuringFirstIntegrationIsTheSceneBeingLoaded)
{
    WriteNodes("level0", {1, 2});
    // Cleared so that a pointer left from an earlier run can't pass for this one's result.
    gActiveDuringAwake = nullptr;
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(&RecordActiveScene);
    LogCapture log;
    LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync("", 0, false, false);
    ASSERT_NE(nullptr, op);
    RunFramesUntilDone(*op);
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Unregister(&RecordActiveScene);
    EXPECT_EQ(op->GetScene(), gActiveDuringAwake);
    EXPECT_EQ(op->GetScene()->GetHandle(), gAwakeSceneHandle);
    EXPECT_EQ(op->GetScene(), GetRuntimeSceneManager().GetActiveScene());
    // The time itself changes from run to run, so only the fixed text on both sides of it is
    // compared.
    EXPECT_TRUE(log.Contains("UnloadTime: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms\n")) << log.Text();
    ASSERT_EQ(1u, m_Services.loaded.size());
    EXPECT_EQ(op->GetScene()->GetHandle(), m_Services.loaded[0].first);
    EXPECT_EQ(kSceneLoadSingle, m_Services.loaded[0].second);
    EXPECT_FLOAT_EQ(1.0f, op->GetProgress());
    op->Release();
}

TEST_F(SceneTest, AllowSceneActivationFalseHoldsTheSceneAtNinetyPercent)
{
    WriteNodes("level1", {5});
    LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync("Level", -1, true, false);
    ASSERT_NE(nullptr, op);
    // Set before the first frame is run, since a later frame could already bring the scene in.
    op->SetAllowSceneActivation(false);
    // Gives the loading thread time to finish, at most 200 frames with a pause of 1 ms each.
    // Running out of frames isn't an error here; the checks below would show it.
    for (int frame = 0; frame < 200 && op->GetState() != kAsyncOperationPerformed; ++frame)
    {
        GetPreloadManager().UpdatePreloadingPerFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Further frames show that the scene is really held back and not just a frame late.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloadingPerFrame();
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(0.9f, op->GetProgress());
    EXPECT_EQ(kSceneLoading, op->GetScene()->GetLoadState());
    op->SetAllowSceneActivation(true);
    RunFramesUntilDone(*op);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(kSceneLoaded, op->GetScene()->GetLoadState());
    EXPECT_EQ((std::vector<int32_t>{5}), NodeValues());
    op->Release();
}

TEST_F(SceneTest, DuplicateLevelManagersAreReportedAndTheFirstKept)
{
    // Makes SerTestNode the class of manager slot 1, so both nodes in the level file compete for
    // that slot.
    SetLevelManagerClassOverride(1, TypeOf<SerTestNode>());
    WriteNodes("level1", {11, 12});
    LogCapture log;
    LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync("Level", -1, true, false);
    ASSERT_NE(nullptr, op);
    RunFramesUntilDone(*op);
    // Two nodes make one duplicate and so one report. The node read first, with value 11, keeps
    // the slot.
    EXPECT_EQ(1u, log.Count("Multiple managers are loaded of type: SerTestNode"));
    SerTestNode* manager = dynamic_instanceID_cast<SerTestNode>(op->GetScene()->GetLevelManager(1));
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(11, manager->m_Value);
    // Slots hold instance IDs, and 0 marks a slot without a manager.
    EXPECT_EQ(0, op->GetScene()->GetLevelManager(0));
    op->Release();
}

TEST_F(SceneTest, MissingLevelManagersAreCreatedForAnEmptyScene)
{
    SetLevelManagerClassOverride(2, TypeOf<SerTestNode>());
    RuntimeScene* scene = GetRuntimeSceneManager().CreateAndActivateEmptyScene();
    SerTestNode* manager = dynamic_instanceID_cast<SerTestNode>(scene->GetLevelManager(2));
    ASSERT_NE(nullptr, manager);
    // No file supplies data for this manager, so it is reset to its defaults once and then
    // awakened once.
    EXPECT_EQ(1, manager->m_ResetCount);
    EXPECT_EQ(1, manager->m_AwakeCount);
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(scene, GetRuntimeSceneManager().GetActiveScene());
    EXPECT_LT(scene->GetHandle(), 0);
    // The remainder of a negative even number is 0 in C++ too, as in -4 % 2, while an odd one
    // would give -1.
    EXPECT_EQ(0, scene->GetHandle() % 2);
}

TEST_F(SceneTest, UnloadingTheLastLoadedSceneWarnsAndLoadingSceneSilently)
{
    RuntimeScene* only = GetRuntimeSceneManager().CreateAndActivateEmptyScene();
    LogCapture log;
    EXPECT_FALSE(GetRuntimeSceneManager().UnloadScene(only));
    EXPECT_TRUE(log.Contains("Unloading the last loaded scene (build index: -1), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."))
        << log.Text();
    // The refusal changes nothing: the scene stays loaded. Its build index is logged as -1 because
    // it was created from code.
    EXPECT_EQ(kSceneLoaded, only->GetLoadState());

    WriteNodes("level1", {1});
    LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync("Level", -1, true, false);
    log.Clear();
    // Refused for another reason than above: this scene is still loading. That case logs nothing,
    // hence the cleared log.
    EXPECT_FALSE(GetRuntimeSceneManager().UnloadScene(op->GetScene()));
    EXPECT_TRUE(log.Lines().empty());
    // The refused unload doesn't cancel the load, so it is run to its end before the operation is
    // released.
    RunFramesUntilDone(*op);
    op->Release();
}

TEST_F(SceneTest, UnloadSceneWalksASnapshotSoARefusedDestroyEnds)
{
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    RuntimeScene* first = sm.CreateAndActivateEmptyScene();
    RuntimeScene* second = sm.CreateScene();
    // Makes the second scene the target for the objects created next.
    ASSERT_TRUE(sm.SetActiveScene(second));
    GameObject& a = MakeSceneObject("a");
    GameObject& b = MakeSceneObject("b", false);
    EXPECT_EQ(second, a.QueryTransform()->GetScene());
    EXPECT_EQ(2u, second->GetRootCount());
    const int32_t handle = second->GetHandle();

    // Static, because a lambda that is turned into a function pointer can't capture locals. It
    // outlives the test run and is therefore cleared first.
    static std::vector<std::pair<int32_t, int32_t>> changes;
    changes.clear();
    auto* record = +[](int32_t previous, int32_t next) { changes.emplace_back(previous, next); };
    GlobalCallbacks::Get().activeSceneChanged.Register(record);
    // The roots now survive their destroy requests. A loop that ran until the scene had no roots
    // would never end; walking a snapshot asks once per root, which gives the 2 requests checked
    // below.
    m_Services.refuseDestroy = true;
    EXPECT_TRUE(sm.UnloadScene(second));
    GlobalCallbacks::Get().activeSceneChanged.Unregister(record);
    // The active scene passes from the unloaded scene to the first other loaded one.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{handle, first->GetHandle()}}), changes);
    EXPECT_EQ(2, m_Services.destroyRequests);
    // Surviving objects are unlinked, so their transforms don't point at a scene that is gone.
    EXPECT_EQ(nullptr, a.QueryTransform()->GetScene());
    EXPECT_EQ(nullptr, b.QueryTransform()->GetScene());
    EXPECT_EQ(first, sm.GetActiveScene());
    EXPECT_EQ(1, sm.GetSceneCount());
    EXPECT_EQ(nullptr, sm.GetSceneByHandle(handle));
    EXPECT_EQ((std::vector<int32_t>{handle}), m_Services.unloaded);
}

TEST_F(SceneTest, UnloadSceneDestroysItsRoots)
{
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    // A second loaded scene has to exist, because unloading the last one is refused.
    sm.CreateAndActivateEmptyScene();
    RuntimeScene* second = sm.CreateScene();
    sm.SetActiveScene(second);
    // IDs are kept instead of references, as the objects no longer exist when they are checked.
    const int32_t a = MakeSceneObject("a").GetInstanceID();
    const int32_t child = MakeGameObject("loose").GetInstanceID();
    ASSERT_TRUE(sm.UnloadScene(second));
    EXPECT_EQ(nullptr, PPtrToObject(a));
    EXPECT_EQ(nullptr, PPtrToObject(child));
}

TEST_F(SceneTest, DontDestroyOnLoadRefusesChildrenAndMovesRootsOfComponents)
{
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    RuntimeScene* scene = sm.CreateAndActivateEmptyScene();
    GameObject& root = MakeSceneObject("root");
    Transform& childTransform = root.QueryTransform()->GetChild(0);
    LogCapture log;
    EXPECT_FALSE(sm.DontDestroyOnLoad(childTransform.GetGameObjectPtr()));
    EXPECT_TRUE(log.Contains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.")) << log.Text();
    EXPECT_EQ(scene, root.QueryTransform()->GetScene());

    log.Clear();
    // Any component will do as the argument; what counts is that its game object is a root.
    EXPECT_TRUE(sm.DontDestroyOnLoad(root.QueryTransform()));  // a component of a root object
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(&sm.GetDontDestroyOnLoadScene(), root.QueryTransform()->GetScene());
    EXPECT_EQ(0u, scene->GetRootCount());
    // The special scene can be looked up by its handle like an ordinary one.
    EXPECT_EQ(&sm.GetDontDestroyOnLoadScene(), sm.GetSceneByHandle(sm.GetDontDestroyOnLoadScene().GetHandle()));
    EXPECT_FALSE(sm.DontDestroyOnLoad(nullptr));
}

namespace
{
// An audio module that counts the scene-loaded notices it is given.
class CountingAudio : public IAudio
{
public:
    // The interface requires these three, but the test uses none of their results.
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetOutputSampleRate() override { return 0; }
    uint32_t GetDSPBufferSize() override { return 0; }
    void VideoPlaybackSceneLoaded() override { ++sceneLoads; }
    int sceneLoads = 0;
};
} // namespace

TEST_F(SceneTest, OnlyASingleLoadRunsTheAudioModulesLevelLoadStep)
{
    WriteNodes("level0", {1});
    WriteNodes("level1", {2});
    struct Case
    {
        const char* name;
        bool additive;
        bool withModule;
        int sceneLoads;
    };
    const Case cases[] = {
        {"single", false, true, 1},
        {"additive", true, true, 0},
        {"single without an audio module", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingAudio audio;
        // The third case runs a single load with no module set, which has to complete all the
        // same.
        SetIAudio(c.withModule ? &audio : nullptr);
        LoadSceneOperation* op = GetRuntimeSceneManager().LoadSceneAsync(c.additive ? "Level" : "Intro", -1, c.additive, false);
        ASSERT_NE(nullptr, op);
        // Waits for the collection as well, so that no work of this case runs into the next one.
        RunFramesUntilIdle();
        EXPECT_TRUE(op->IsDone());
        // The module lives only for this pass of the loop and must be taken out before it is
        // destroyed.
        SetIAudio(nullptr);
        EXPECT_EQ(audio.sceneLoads, c.sceneLoads);
        op->Release();
    }
}

namespace
{
// Scene services whose level files are named otherwise than by the default rule.
class RenamedLevelSceneServices : public RecordingSceneServices
{
public:
    // Has no range check, unlike the default rule tested below, which gives an empty name for 2
    // and -1.
    core::string GetLevelPathName(int32_t index) override { return core::string(("stage" + std::to_string(index)).c_str()); }
};
} // namespace

// The level file a scene loads from is the scene services' name for its build index.
TEST_F(SceneTest, TheLevelFileNameComesFromTheSceneServices)
{
    EXPECT_EQ(core::string("level1"), m_Services.GetLevelPathName(1));
    EXPECT_EQ(core::string(""), m_Services.GetLevelPathName(2));
    EXPECT_EQ(core::string(""), m_Services.GetLevelPathName(-1));

    RenamedLevelSceneServices renamed;
    // Names are looked up in the list of the current services, so "Level" would not be found
    // without this copy.
    renamed.m_Scenes = m_Services.m_Scenes;
    SetSceneServices(&renamed);
    const struct
    {
        const char* name;
        int32_t index;
        const char* file;
    } cases[] = {{"Level", -1, "stage1"}, {"", 0, "stage0"}};
    for (const auto& c : cases)
    {
        core::string path, file, shared;
        int32_t index = -5;
        // No "stage" file is ever written, as resolving only works out names. An EXPECT, so that a
        // failure still reaches the line that restores the services.
        EXPECT_TRUE(GetRuntimeSceneManager().ResolveScene(c.name, c.index, path, file, shared, index)) << c.name;
        EXPECT_EQ(core::string(c.file), file) << c.name;
    }
    SetSceneServices(&m_Services);
}

namespace
{
std::vector<std::pair<int32_t, int32_t>> gMerges;
void RecordMerge(int32_t source, int32_t destination) { gMerges.emplace_back(source, destination); }

// Collects the roots in list order, which lets the merge test compare the order and not just the
// members.
std::vector<Transform*> RootsOf(RuntimeScene& scene)
{
    std::vector<Transform*> roots;
    for (TransformSceneNode* n = scene.GetRoots().begin(); n != scene.GetRoots().end(); n = n->next)
        roots.push_back(n->owner);
    return roots;
}
} // namespace

// A merge moves the source's roots behind the destination's, tells the merge listeners and
// unloads the emptied source; the moved objects live on in the destination.
TEST_F(SceneTest, MergeScenesMovesTheRootsBehindTheDestinationsAndUnloadsTheSource)
{
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    RuntimeScene* destination = sm.CreateAndActivateEmptyScene();
    GameObject& kept = MakeSceneObject("kept", false);
    RuntimeScene* source = sm.CreateScene();
    // "kept" is already in the destination; from here on new objects go to the source.
    ASSERT_TRUE(sm.SetActiveScene(source));
    GameObject& first = MakeSceneObject("first");
    GameObject& second = MakeSceneObject("second", false);
    const int32_t sourceHandle = source->GetHandle();
    const int32_t firstID = first.GetInstanceID();
    ASSERT_EQ(2u, source->GetRootCount());

    gMerges.clear();
    GlobalCallbacks::Get().scenesMerged.Register(&RecordMerge);
    sm.MergeScenes(source, destination);
    GlobalCallbacks::Get().scenesMerged.Unregister(&RecordMerge);

    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{sourceHandle, destination->GetHandle()}}), gMerges);
    EXPECT_EQ((std::vector<Transform*>{kept.QueryTransform(), first.QueryTransform(), second.QueryTransform()}),
              RootsOf(*destination));
    for (GameObject* go : {&kept, &first, &second})
        EXPECT_EQ(destination, go->QueryTransform()->GetScene()) << go->GetName();
    EXPECT_NE(nullptr, PPtrToObject(firstID));
    // The roots are relinked, not destroyed and made again, so their IDs stay valid.
    EXPECT_EQ(0, m_Services.destroyRequests);
    EXPECT_EQ(nullptr, sm.GetSceneByHandle(sourceHandle));
    EXPECT_EQ(1, sm.GetSceneCount());
    // The source was the active scene, so the active role has to pass on when it is unloaded.
    EXPECT_EQ(destination, sm.GetActiveScene());
    EXPECT_EQ((std::vector<int32_t>{sourceHandle}), m_Services.unloaded);
}

// The loaded-scene list leaves out scenes that are not loaded; unloading every loaded scene
// tells the listeners, destroys their level managers, unlinks their roots, keeps the scenes
// still loading and leaves no active scene.
TEST_F(SceneTest, UnloadAllLoadedScenesKeepsOnlyTheScenesStillLoading)
{
    SetLevelManagerClassOverride(1, TypeOf<SerTestNode>());
    RuntimeSceneManager& sm = GetRuntimeSceneManager();
    RuntimeScene* a = sm.CreateAndActivateEmptyScene();
    GameObject& root = MakeSceneObject("root", false);
    RuntimeScene* b = sm.CreateScene();
    // The managers' IDs are read now because the scenes can't be asked once they are unloaded.
    const int32_t managerA = a->GetLevelManager(1);
    const int32_t managerB = b->GetLevelManager(1);
    ASSERT_NE(nullptr, PPtrToObject(managerA));
    const int32_t handleA = a->GetHandle(), handleB = b->GetHandle();
    // Refused: the active scene again, and a scene that is still loading.
    EXPECT_FALSE(sm.SetActiveScene(a));
    WriteNodes("level1", {1});
    LoadSceneOperation* op = sm.LoadSceneAsync("Level", -1, true, false);
    ASSERT_NE(nullptr, op);
    RuntimeScene* loading = op->GetScene();
    EXPECT_FALSE(sm.SetActiveScene(loading));

    std::vector<RuntimeScene*> loaded;
    sm.GetLoadedScenes(loaded);
    // The scene still loading is listed too, last because it was added last.
    EXPECT_EQ((std::vector<RuntimeScene*>{a, b, loading}), loaded);

    sm.UnloadAllLoadedScenes();
    // Notices come in list order and only for the two scenes unloaded, not for the one still
    // loading.
    EXPECT_EQ((std::vector<int32_t>{handleA, handleB}), m_Services.unloaded);
    EXPECT_EQ(nullptr, PPtrToObject(managerA));
    EXPECT_EQ(nullptr, PPtrToObject(managerB));
    // The root is unlinked but not destroyed, so the reference to it is still good here.
    EXPECT_EQ(nullptr, root.QueryTransform()->GetScene());
    EXPECT_EQ(1, sm.GetSceneCount());
    EXPECT_EQ(loading, sm.GetSceneAt(0));
    EXPECT_EQ(nullptr, sm.GetSceneByHandle(handleA));
    EXPECT_EQ(nullptr, sm.GetActiveScene());

    // The load finishes into the emptied list and becomes the active scene.
    RunFramesUntilDone(*op);
    EXPECT_EQ(kSceneLoaded, loading->GetLoadState());
    // An additive load leaves an existing active scene alone; here there is none, so the new scene
    // takes the role.
    EXPECT_EQ(loading, sm.GetActiveScene());
    op->Release();
}
