// The engine's start-up and shutdown over the bundled sample in this process, observed
// through recording fakes: the persistent-manager services the early manager load goes
// through, recorders on the start-up and shutdown callback lists, the object-destroyed
// callback and the batch-delete worker's record observer. The engine comes up and goes down
// once per process, so one test walks the whole cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "audio/module/AudioModule.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/modules/ModuleCallbacks.h"
#include "files/persistent/PersistentManager.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "graphics/renderer/RendererAnimationBinding.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/application/ApplicationPause.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/TypeManager.h"
#include "player/init/PlayerStartup.h"
#include "player/input/InputManager.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/ShaderServices.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"
#include "scripting/bindings/BuildClassList.h"
#include "scripting/bindings/StaticModuleList.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gEvents;

// A device whose capability record names a reason not to run.
// Records the built-in shader times it is given and forwards everything to the shader
// library's services.
class TimeRecordingShaderServices : public ShaderServices
{
public:
    explicit TimeRecordingShaderServices(ShaderServices& forward) : next(forward) {}
    void ProcessQueuedShaderReloads() override { next.ProcessQueuedShaderReloads(); }
    void WarmUpPreloadedShaders() override { next.WarmUpPreloadedShaders(); }
    void SetBuiltinTimeShaderParams(float time) override
    {
        times.push_back(time);
        next.SetBuiltinTimeShaderParams(time);
    }
    ShaderServices& next;
    std::vector<float> times;
};

class RefusingGfxDevice : public NullGfxDevice
{
public:
    core::string CheckGPURequirements() override { return "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"; }
};

// Forwards to the persistent manager and records the local identifiers asked for in
// "globalgamemanagers".
class RecordingPersistentServices : public PersistentManagerServices
{
public:
    explicit RecordingPersistentServices(PersistentManagerServices& real) : m_Real(real) {}
    void MakeObjectUnpersistent(int32_t id, bool destroying) override { m_Real.MakeObjectUnpersistent(id, destroying); }
    Object* ReadObject(int32_t id) override { return m_Real.ReadObject(id); }
    Object* ReadObjectThreaded(int32_t id) override { return m_Real.ReadObjectThreaded(id); }
    Object* FindLoadedNotIntegrated(int32_t id) override { return m_Real.FindLoadedNotIntegrated(id); }
    bool IsInstanceIDAvailableOnDisk(int32_t id) override { return m_Real.IsInstanceIDAvailableOnDisk(id); }
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t id) override { return m_Real.InstanceIDToLocalIdentifier(id); }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier& i) override { return m_Real.LocalIdentifierToInstanceID(i); }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char* path, int64_t localIdentifier) override
    {
        if (std::string(path) == "globalgamemanagers")
            managerSlots.push_back(int(localIdentifier) - 1);
        return m_Real.GetInstanceIDFromPathAndLocalIdentifier(path, localIdentifier);
    }
    void LoadPreloadDataObjects(Object* preloadData) override { m_Real.LoadPreloadDataObjects(preloadData); }
    bool LoadAndIntegrateAllObjects(const char* path) override { return m_Real.LoadAndIntegrateAllObjects(path); }

    std::vector<int> managerSlots;

private:
    PersistentManagerServices& m_Real;
};

void RecordList12() { gEvents.push_back("list 12"); }
void RecordList14() { gEvents.push_back("list 14"); }
void RecordList15() { gEvents.push_back("list 15"); }
void RecordList18() { gEvents.push_back("list 18"); }
void RecordList19() { gEvents.push_back("list 19"); }
void RecordList20() { gEvents.push_back("list 20"); }
void RecordList32() { gEvents.push_back("list 32"); }
void RecordList38() { gEvents.push_back("list 38"); }

// Stands in for the text module: its cached meshes must go before the objects they use.
struct RecordingTextRendering : TextRendering::ITextRendering
{
    void FlushGeneratorCache() override { gEvents.push_back("text flush"); }
};
std::vector<std::pair<int32_t, int32_t> > gActiveSceneChanges;
void RecordActiveSceneChange(int32_t previous, int32_t current) { gActiveSceneChanges.emplace_back(previous, current); }

std::map<int32_t, int> gManagerSlotByID;
void RecordDestroyed(int32_t instanceID)
{
    auto found = gManagerSlotByID.find(instanceID);
    if (found != gManagerSlotByID.end())
        gEvents.push_back("manager " + std::to_string(found->second));
}

std::atomic<int> gDeletedRecords{0};
void CountDeletedRecord(int32_t) { gDeletedRecords.fetch_add(1); }

// A script clears the quit flags while "OnApplicationQuit" is delivered.
void RefuseQuit(const MessageIdentifier&, MessageData&) { GetApplicationServices().ClearQuitFlags(); }

// What the audio module passes on to its video players at scene loads and at the quit.
class RecordingVideoPlayback : public VideoPlaybackClient
{
public:
    void OnQuit() override { ++quits; }
    void OnSceneLoaded() override { ++sceneLoads; }
    int quits = 0;
    int sceneLoads = 0;
};

std::vector<std::string> EventsFrom(size_t first)
{
    return std::vector<std::string>(gEvents.begin() + std::ptrdiff_t(first), gEvents.end());
}
} // namespace

TEST(StartupCycle, SampleStartsRunsTheFirstSceneAndShutsDownInOrder)
{
    GlobalCallbacks& lists = GlobalCallbacks::Get();
    lists.initializedEngineNoGraphics.Register(&RecordList12);
    lists.engineGraphicsInitialized.Register(&RecordList14);
    lists.initializedEngineGraphics.Register(&RecordList15);
    lists.beforeFirstSceneLoad.Register(&RecordList38);
    lists.playerQuitting.Register(&RecordList32);
    lists.beforeShutdownObjectDestruction.Register(&RecordList18);
    lists.afterShutdownSceneObjectsDestroyed.Register(&RecordList19);
    lists.afterShutdownObjectsDestroyed.Register(&RecordList20);
    SetEngineClassList(&RegisterBuildClasses);
    SetGeneratedModuleList(&RegisterStaticModules);

    // Without graphics: the worker starts with the engine, the early managers load in their order.
    ASSERT_FALSE(IsObjectModelInitialized());
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    CreatePersistentManager();
    RecordingPersistentServices recording(GetPersistentManager());
    SetPersistentManagerServices(&recording);
    LogCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(TOLVA_SAMPLE_DATA_DIR, TOLVA_SAMPLE_DATA_DIR "/.."));
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    // The class list ran before the first object: the non-object types, then the classes
    // with their namespaces.
    const char* const nonObjectTypes[] = {"int", "bool", "float", "MonoObject", "Collision", "Vector3f", "RootMotionData",
                                          "Collision2D", "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool",
                                          "Polygon2D", "void"};
    for (int32_t i = 0; i < 12; ++i)
    {
        const RuntimeTypeInfo* type = FindTypeByClassID(100000 + i);
        ASSERT_NE(type, nullptr) << i;
        EXPECT_STREQ(type->className, nonObjectTypes[i]);
        EXPECT_STREQ(type->module, "Core");
        EXPECT_STREQ(type->classNamespace, "");
    }
    EXPECT_STREQ(FindTypeByClassID(2)->classNamespace, "Tolva");
    EXPECT_STREQ(FindTypeByClassID(224)->classNamespace, "UI");
    EXPECT_STREQ(FindTypeByClassID(4)->classNamespace, "");
    for (const BuildClassEntry& entry : GetBuildClassList())
    {
        const std::string name = entry.name;
        EXPECT_NE(FindTypeByName(name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1).c_str()), nullptr)
            << name;
    }
    // The module list ran once, one callback per registration in each list.
    ModuleCallbacks& modules = *GetModuleCallbacks();
    EXPECT_EQ(modules.initialize.GetNumRegistered(), 15u);
    EXPECT_EQ(modules.second.GetNumRegistered(), 15u);
    EXPECT_EQ(modules.cleanup.GetNumRegistered(), 15u);
    InitializeModules(modules);
    EXPECT_EQ(modules.initialize.GetNumRegistered(), 15u);
    ASSERT_GE(recording.managerSlots.size(), 6u);
    EXPECT_EQ(std::vector<int>(recording.managerSlots.begin(), recording.managerSlots.begin() + 6),
              (std::vector<int>{0, 1, 10, 6, 11, 18}));
    EXPECT_EQ(GetPersistentManager().RemapPath("library/tolva default resources"),
              TOLVA_SAMPLE_DATA_DIR "/tolva default resources");
    EXPECT_EQ(GetPersistentManager().RemapPath("resources/tolva_builtin_extra"), "Resources/tolva_builtin_extra");

    // A GPU the capability record refuses stops the graphics start-up with the reason.
    {
        RefusingGfxDevice refusing;
        SetPlayerGfxDevice(&refusing);
        EXPECT_FALSE(PlayerInitEngineGraphics());
        SetPlayerGfxDevice(nullptr);
        EXPECT_EQ(console.Count("PlayerInitEngineGraphics: GPU not supported; Your GPU (Test GPU) or driver doesn't support OpenGL ES 3\n"), 1u)
            << console.Text();
    }

    // With graphics: the version line once, the lists' callbacks once, for two initialisations;
    // the built-in shader time is set once, from the time manager's current time.
    TimeRecordingShaderServices timeRecorder(GetShaderServices());
    SetShaderServices(&timeRecorder);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    SetShaderServices(&timeRecorder.next);
    ASSERT_NE(GetTimeManager(), nullptr);
    EXPECT_EQ(timeRecorder.times, std::vector<float>{float(GetTimeManager()->GetCurTime())});
    EXPECT_NE(GetJobQueue(), nullptr);
    const uint32_t list37 = lists.exitPlayMode.GetNumRegistered();
    const uint32_t list38 = lists.beforeFirstSceneLoad.GetNumRegistered();
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(console.Count("Initialize engine version: 2017.3.1f1 (fc1d3344e6ea)\n"), 1u);
    EXPECT_EQ(lists.exitPlayMode.GetNumRegistered(), list37);
    EXPECT_EQ(lists.beforeFirstSceneLoad.GetNumRegistered(), list38);
    EXPECT_EQ(list38, 2u); // the recorder and the preloaded shaders' warm-up
    EXPECT_TRUE(AreBuiltinResourcesReady());
    // The renderers' and scripts' animation bindings reach the registry although their classes
    // were initialised before the animation module existed.
    ASSERT_NE(GetAnimationBindingRegistry(), nullptr);
    for (int32_t slot : {kRendererMaterialSlotBindingKind, kRendererMaterialPropertyBindingKind, kSpriteRendererBindingKind,
                         24 /* script components */, kRendererGenericPropertyBindingKind})
        EXPECT_NE(GetAnimationBindingRegistry()->GetCustomBinding(slot), nullptr) << slot;

    // The first scene: level0 with its shared assets, single-and-first mode, time reset.
    const FirstSceneRequest& request = GetFirstSceneRequest();
    EXPECT_STREQ(request.levelName, "level0");
    EXPECT_STREQ(request.sharedAssetsName, "sharedassets0.assets");
    EXPECT_EQ(request.loadMode, 2);
    EXPECT_EQ(request.priority, 0);
    ASSERT_NE(GetTimeManager(), nullptr);
    ManualPlatformClock clock;
    SetPlatformClock(&clock);
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Advance(0.1);
        GetTimeManager()->Update();
    }
    ASSERT_GT(GetTimeManager()->GetCurTime(), 0.0);
    ASSERT_NE(GetIAudio(), nullptr) << "the audio module came up with the engine";
    RecordingVideoPlayback videoPlayback;
    AddVideoPlaybackClient(&videoPlayback);
    gActiveSceneChanges.clear();
    lists.activeSceneChanged.Register(&RecordActiveSceneChange);
    EXPECT_EQ(PlayerStartFirstScene(false), nullptr);
    lists.activeSceneChanged.Unregister(&RecordActiveSceneChange);
    EXPECT_EQ(videoPlayback.sceneLoads, 1) << "the first scene's single load ran the audio module's level-load step";
    RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    // An empty scene was active first; the first scene's load replaced it.
    ASSERT_EQ(gActiveSceneChanges.size(), 2u);
    EXPECT_EQ(gActiveSceneChanges[0].first, 0);
    EXPECT_NE(gActiveSceneChanges[0].second, scene->GetHandle());
    EXPECT_EQ(gActiveSceneChanges[1], std::make_pair(0, scene->GetHandle()));
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneByHandle(gActiveSceneChanges[0].second), nullptr);
    EXPECT_EQ(scene->GetPath(), "Assets/Scenes/Sample.tolva");
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
    // The scene's twenty and the renderers' hidden identity transform, which is in no scene.
    ASSERT_EQ(gameObjects.size(), 21u);
    size_t inScene = 0;
    for (const Object* go : gameObjects)
        inScene += static_cast<const GameObject*>(go)->GetSceneHandle() == scene->GetHandle() ? 1 : 0;
    EXPECT_EQ(inScene, 20u);
    EXPECT_EQ(GetTimeManager()->GetCurTime(), 0.0);
    SetPlatformClock(nullptr);
    // The built-in shaders are found by name, and sprite renderers start with the built-in
    // sprite material.
    ScriptMapper* names = GetScriptMapper();
    ASSERT_NE(names, nullptr);
    for (const char* name : {"Hidden/Internal-GUITextureBlit", "Sprites/Default", "UI/Default", "Hidden/Internal-Clear",
                             "Hidden/Internal-GUITexture", "Hidden/BlitCopy", "Hidden/BlitCopyDepth"})
    {
        const Shader* shader = names->FindShader(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_STREQ(shader->GetName(), name);
    }
    ASSERT_NE(GetGraphicsSettings(), nullptr);
    const Object* spriteMaterial = PPtrToObject(GetGraphicsSettings()->GetSpritesDefaultMaterial(false));
    ASSERT_NE(spriteMaterial, nullptr);
    EXPECT_STREQ(spriteMaterial->GetName(), "Sprites-Default");
    EXPECT_EQ(gEvents, (std::vector<std::string>{"list 12", "list 14", "list 15", "list 38"}));
    EXPECT_EQ(console.Count("UnloadTime: "), 1u);
    EXPECT_EQ(console.Count("rror"), 0u) << console.Text();

    // A refused quit changes nothing but the pause state.
    SetApplicationMessageSender(&RefuseQuit);
    EXPECT_FALSE(PlayerCleanup(false));
    SetApplicationMessageSender(nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    EXPECT_NE(GetInputManager(), nullptr);
    EXPECT_EQ(gEvents.size(), 4u);
    EXPECT_EQ(videoPlayback.quits, 0) << "a refused quit does not reach the audio module";

    // Batches handed to the worker before the shutdown are all deleted by its end.
    std::vector<int32_t> doomed;
    for (int i = 0; i < 3; ++i)
        doomed.push_back(CreateGameObjectWithComponents("Doomed", true, {})->GetInstanceID());
    SetBatchDeleteRecordObserver(&CountDeletedRecord);
    const size_t batchesBefore = GetCommittedBatchDeleteCount();
    BatchDeleteObjects(doomed.data(), doomed.size());

    for (int slot = 0; slot < kManagerCount; ++slot)
        if (GameManager* manager = GetGameManagerByIndex(slot))
            gManagerSlotByID[manager->GetInstanceID()] = slot;
    SetObjectDestroyedCallback(&RecordDestroyed);
    const size_t shutdownStart = gEvents.size();
    RecordingTextRendering text;
    SetITextRendering(&text);
    EXPECT_TRUE(PlayerCleanup(true));
    SetITextRendering(nullptr);  // whatever text module there was has been cleaned up
    StopPlayerJobSystem();
    EXPECT_EQ(GetJobQueue(), nullptr) << "the graphics initialisation started the job system";
    EXPECT_EQ(videoPlayback.quits, 1);
    EXPECT_EQ(videoPlayback.sceneLoads, 1);
    RemoveVideoPlaybackClient(&videoPlayback);
    SetObjectDestroyedCallback(nullptr);
    SetBatchDeleteRecordObserver(nullptr);

    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(size_t(gDeletedRecords.load()), GetCommittedBatchDeleteCount() - batchesBefore);
    EXPECT_GE(gDeletedRecords.load(), 1);
    // Quitting, the first passes, the managers from the last entry down, the player settings
    // with the remaining objects, the end.
    std::vector<std::string> expected = {"list 32", "text flush", "list 18", "list 19"};
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
        for (const auto& [id, s] : gManagerSlotByID)
            if (s == slot)
                expected.push_back("manager " + std::to_string(slot));
    expected.push_back("manager 0");
    expected.push_back("list 20");
    EXPECT_EQ(EventsFrom(shutdownStart), expected);
    EXPECT_GT(gManagerSlotByID.size(), 6u);
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetGameManagerByIndex(slot), nullptr) << slot;
    EXPECT_FALSE(IsObjectModelInitialized());
    EXPECT_FALSE(IsEngineGraphicsInitialized());
}
