/*
 * Stands in for the parts of the engine that the flow tests need, such as scene loading, the audio
 * mixer, the data path and animator lookup. The native functions write what the game asks for into
 * shared lists, and read back from them what a test has set, such as whether a load has finished.
 * FlowTest::SetUp clears those lists and the save folder, so each test starts from the same state.
 * Managed objects made here are held by handles until TearDown, and Step and RunFor move the clock
 * and the delayed calls by hand.
 */
#include "FlowTestWorld.h"

#include <filesystem>
#include <unistd.h>

#include <map>

#include "api/animation/Animator.h"
#include "api/async/AsyncOperation.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/type/TypeManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "api/objects/Object.h"
#include "api/scenes/SceneManager.h"
#include "cilnat/RuntimeApi.h"
#include "api/rendering/Renderer.h"
#include "game/actors/WeaponShot.h"
#include "game/hub/ItemRack.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
namespace
{
struct HeldObjects
{
    std::vector<uint32_t> handles;
    // Kept alive for the test: the collector does not see C++ containers.
    void Keep(System::Object* object) { handles.push_back(RuntimeApiGcHandleNew(reinterpret_cast<RuntimeObject*>(object), false)); }
    // The list is emptied after the handles are freed, so a second call frees nothing twice.
    void Release()
    {
        for (uint32_t handle : handles)
            RuntimeApiGcHandleFree(handle);
        handles.clear();
    }
};
// The object is a static inside the function and is built on first use, so it does not depend on
// the order in which files are initialised.
HeldObjects& Held()
{
    static HeldObjects held;
    return held;
}

std::string& FlowDataPath()
{
    static std::string path;
    return path;
}

// A load's operation carries its index in SceneLoads() + 1.
SceneLoad& LoadOf(System::Object* operation)
{
    // The pointer field holds a number and no address: 1 stands for element 0. An index stays
    // valid when the vector grows, where the address of an element would not. An operation with 0
    // in the field makes at() throw instead of reading a wrong entry.
    auto* op = reinterpret_cast<TolvaEngine::AsyncOperation*>(operation);
    return SceneLoads().at(size_t(reinterpret_cast<uintptr_t>(op->m_Ptr)) - 1);
}

System::Object* LoadSceneNative(System::Object* name, int32_t, bool additive, bool immediate)
{
    SceneLoad load;
    load.scene = Text(Ref<System::String>::FromObject(name));
    load.additive = additive;
    load.immediate = immediate;
    SceneLoads().push_back(load);
    Ref<TolvaEngine::AsyncOperation> operation = cilnat::NewObject<TolvaEngine::AsyncOperation>();
    // The size is read after push_back, so the first load gets 1 and the pointer is never null.
    operation->m_Ptr = reinterpret_cast<void*>(uintptr_t(SceneLoads().size()));
    Held().Keep(operation.Object());
    return operation.Object();
}
bool IsDoneNative(System::Object* operation)
{
    const SceneLoad& load = LoadOf(operation);
    // A load is done only when the test has marked it finished and its activation is allowed, so a
    // loading screen can hold back a finished scene.
    return load.finished && load.allowed;
}
float ProgressNative(System::Object* operation)
{
    const SceneLoad& load = LoadOf(operation);
    // A progress of 0 or more set by the test wins. A negative one means that none was given, and
    // the value then follows from whether the load has finished.
    if (load.progress >= 0.0f)
        return load.progress;
    return load.finished ? 0.9f : 0.5f;
}
bool AllowedNative(System::Object* operation) { return LoadOf(operation).allowed; }
void SetAllowedNative(System::Object* operation, bool allowed) { LoadOf(operation).allowed = allowed; }
// There is nothing to free, because the operation's pointer is only a number.
void DestroyOperationNative(System::Object*) {}

// ActiveSceneNative gives out this handle, and SceneNameNative gives a name for no other one.
constexpr int32_t kFlowActiveHandle = 7;
void ActiveSceneNative(TolvaEngine::SceneManagement::Scene* scene) { *scene = TolvaEngine::SceneManagement::Scene(kFlowActiveHandle); }
System::Object* SceneNameNative(int32_t handle)
{
    if (handle != kFlowActiveHandle)
        return nullptr;
    Ref<System::String> name = Str(ActiveSceneName().c_str());
    Held().Keep(name.Object());
    return name.Object();
}

bool SetFloatNative(System::Object*, System::Object* name, float value)
{
    // The call is recorded in order with its value and always reported as successful, as the test
    // has no real mixer.
    MixerCalls().push_back(MixerCall{Text(Ref<System::String>::FromObject(name)), value});
    return true;
}
// The snapshot is stored as a plain pointer and not held here, so the test has to keep it alive
// for as long as it compares it.
void TransitionNative(System::Object* snapshot, float) { SnapshotTransitions().push_back(snapshot); }
void TargetFrameRateNative(int32_t rate) { TargetFrameRate() = rate; }
System::Object* FlowPersistentPathNative()
{
    Ref<System::String> path = Str(FlowDataPath().c_str());
    Held().Keep(path.Object());
    return path.Object();
}

// This world's component queries find no animator wrapper for a game object's Animator, so the
// animators tests give objects are answered here, by the object's instance ID.
std::map<int32_t, System::Object*>& GivenAnimators()
{
    static std::map<int32_t, System::Object*> animators;
    return animators;
}
using FastPath = void (*)(System::Object*, System::Object*, void*);
// These are the lookups that were registered before this file's own. Requests that are not for a
// given animator are passed on to them.
FastPath gObjectPath = nullptr;
FastPath gComponentPath = nullptr;
constexpr const char* kObjectPathName = "TolvaEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)";
constexpr const char* kComponentPathName = "TolvaEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)";

// Returns true only when it has written an answer; on false the slot is untouched and the caller
// must use the earlier lookup. The type is compared by its full name, so a request for a base type
// is not answered here.
bool AnswerAnimator(int32_t instanceID, System::Object* type, void* pastSlot)
{
    if (std::string(static_cast<System::Type*>(type)->m_Impl->fullName) != "TolvaEngine.Animator")
        return false;
    const auto found = GivenAnimators().find(instanceID);
    if (found == GivenAnimators().end())
        return false;
    // The caller passes the address just past its result slot, so the result goes one pointer
    // before it.
    reinterpret_cast<System::Object**>(pastSlot)[-1] = found->second;
    return true;
}
void ObjectPathWithAnimators(System::Object* self, System::Object* type, void* pastSlot)
{
    if (!AnswerAnimator(static_cast<TolvaEngine::GameObject*>(self)->GetInstanceID(), type, pastSlot))
        gObjectPath(self, type, pastSlot);
}
void ComponentPathWithAnimators(System::Object* self, System::Object* type, void* pastSlot)
{
    // A component is looked up by the ID of its game object, so both paths find the same entry in
    // the map.
    if (!AnswerAnimator(static_cast<TolvaEngine::Component*>(self)->get_gameObject()->GetInstanceID(), type, pastSlot))
        gComponentPath(self, type, pastSlot);
}

const EngineTests::TestImage gSaveKitImage(savekit::kSaveKitImageName, &savekit::RegisterSaveKitImage);

const EngineTests::TestNatives gFlowNatives([] {
    // The earlier functions must be fetched before the replacements are registered under the same
    // names. In the other order each replacement would find itself and call itself without end.
    gObjectPath = reinterpret_cast<FastPath>(RuntimeResolveInternalCall(kObjectPathName));
    gComponentPath = reinterpret_cast<FastPath>(RuntimeResolveInternalCall(kComponentPathName));
    ScriptingRegisterInternalCall(kObjectPathName, reinterpret_cast<void*>(&ObjectPathWithAnimators));
    ScriptingRegisterInternalCall(kComponentPathName, reinterpret_cast<void*>(&ComponentPathWithAnimators));
    ScriptingRegisterInternalCall("TolvaEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)",
                                  reinterpret_cast<void*>(&LoadSceneNative));
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::get_isDone()", reinterpret_cast<void*>(&IsDoneNative));
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::get_progress()", reinterpret_cast<void*>(&ProgressNative));
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::get_allowSceneActivation()", reinterpret_cast<void*>(&AllowedNative));
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)", reinterpret_cast<void*>(&SetAllowedNative));
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::InternalDestroy()", reinterpret_cast<void*>(&DestroyOperationNative));
    ScriptingRegisterInternalCall("TolvaEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(TolvaEngine.SceneManagement.Scene&)",
                                  reinterpret_cast<void*>(&ActiveSceneNative));
    ScriptingRegisterInternalCall("TolvaEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", reinterpret_cast<void*>(&SceneNameNative));
    ScriptingRegisterInternalCall("TolvaEngine.Audio.AudioMixer::SetFloat(System.String,System.Single)", reinterpret_cast<void*>(&SetFloatNative));
    ScriptingRegisterInternalCall("TolvaEngine.Audio.AudioMixerSnapshot::TransitionTo(System.Single)", reinterpret_cast<void*>(&TransitionNative));
    ScriptingRegisterInternalCall("TolvaEngine.Application::set_targetFrameRate(System.Int32)", reinterpret_cast<void*>(&TargetFrameRateNative));
    ScriptingRegisterInternalCall("TolvaEngine.Application::get_persistentDataPath()", reinterpret_cast<void*>(&FlowPersistentPathNative));
});
} // namespace

std::vector<SceneLoad>& SceneLoads()
{
    static std::vector<SceneLoad> loads;
    return loads;
}

std::string& ActiveSceneName()
{
    static std::string name;
    return name;
}

std::vector<MixerCall>& MixerCalls()
{
    static std::vector<MixerCall> calls;
    return calls;
}

int32_t& TargetFrameRate()
{
    static int32_t rate = 0;
    return rate;
}

std::vector<System::Object*>& SnapshotTransitions()
{
    static std::vector<System::Object*> calls;
    return calls;
}

void FlowTest::SetUp()
{
    GameTest::SetUp();
    SceneLoads().clear();
    MixerCalls().clear();
    SnapshotTransitions().clear();
    TargetFrameRate() = 0;
    ActiveSceneName() = "Hub";
    // One folder for the program, as the kit keeps the data path it first read; emptied per test.
    static const std::string folder = [] {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        // On failure the folder is an empty string, and the check below stops the set-up before
        // any path is used.
        char pattern[] = "/tmp/tolva-flow-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "");
    }();
    ASSERT_FALSE(folder.empty());
    m_Folder = folder;
    FlowDataPath() = m_Folder;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    Game::GameFlowManager::Instance = nullptr;
    // The world has no engine resources: the kit's type registry starts by its static path.
    if (!savekit::SaveKitTypeRegistry::initialised)
        savekit::SaveKitInit::Init();
}

void FlowTest::TearDown()
{
    // The statics are cleared before the base class tears down its world, so they no longer refer
    // to objects of this test.
    Game::GameFlowManager::Instance = nullptr;
    TolvaEngine::SceneManagement::SceneManager::sceneLoaded = nullptr;
    GameTest::TearDown();
    // The handles are released after the base tear-down, so the held objects are still valid while
    // it runs. The animator map holds plain pointers to some of them and is emptied straight
    // after.
    Held().Release();
    GivenAnimators().clear();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

Ref<Game::GameFlowManager> FlowTest::NewFlowManager()
{
    Ref<TolvaEngine::GameObject> go = NewInactive("GameFlowManager", 0, Vector3(0, 0, 0));
    Ref<Game::GameFlowManager> flow = go->AddComponent<Game::GameFlowManager>();
    for (int32_t set = 0; set < 5; ++set)
    {
        Ref<Game::GameFlowManager::Objects> chain = flow->WeaponSet(set);
        Ref<TolvaEngine::GameObject> next;
        // Each chain is built from the last entry to the first, so the next weapon exists when it
        // is needed. In set 2, W22 is level 3 with no successor and price 0, W21 leads to it for
        // 20, and W20 leads to W21 for 10.
        for (int32_t entry = 2; entry >= 0; --entry)
        {
            const std::string name = "W" + std::to_string(set) + std::to_string(entry);
            Ref<TolvaEngine::GameObject> weapon = NewInactive(name.c_str(), 0, Vector3(0, 0, 0));
            Ref<Game::WeaponShot> shot = weapon->AddComponent<Game::WeaponShot>();
            shot->level = entry + 1;
            shot->setIndex = set;
            shot->icon = NewSprite();
            shot->nextLevel = next;
            shot->upgradePrice = next != nullptr ? 10 * (entry + 1) : 0;
            (*chain)[entry] = weapon;
            next = weapon;
        }
    }
    // The manager is activated after all five sets are filled, so its startup code sees complete
    // chains.
    go->SetActive(true);
    return flow;
}

Ref<TolvaEngine::Animator> FlowTest::GiveAnimator(const Ref<TolvaEngine::GameObject>& object)
{
    // The animator is added to the native object and then wrapped by hand. Entering the wrapper in
    // the map under the object's ID is what lets GetComponent find it, and the handle keeps it
    // alive until TearDown.
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(object->GetInstanceID()));
    std::string error;
    Tolva::Component* added = AddComponentWithRequirements(*native, FindTypeByName("Animator"), nullptr, &error);
    EXPECT_NE(added, nullptr) << error;
    auto* wrapper = reinterpret_cast<System::Object*>(
        CreateScriptingWrapper(reinterpret_cast<ScriptingClassPtr>(cilnat::ClassOf<TolvaEngine::Animator>()), added));
    Held().Keep(wrapper);
    GivenAnimators()[object->GetInstanceID()] = wrapper;
    return Ref<TolvaEngine::Animator>::FromObject(wrapper);
}

void FlowTest::NewGates()
{
    for (int gate = 1; gate <= 5; ++gate)
    {
        Ref<TolvaEngine::GameObject> g = NewGameObject(("Gate" + std::to_string(gate)).c_str());
        g->AddComponent<TolvaEngine::SpriteRenderer>();
        GiveAnimator(g)->set_enabled(false);
        g->AddComponent<TolvaEngine::BoxCollider2D>();
        // The rack is added after the renderer, animator and collider, so they are already there
        // if it looks for them.
        g->AddComponent<Game::ItemRack>();
        NewGameObject(("GateIcon" + std::to_string(gate)).c_str())->AddComponent<TolvaEngine::SpriteRenderer>();
    }
}

Ref<TolvaEngine::GameObject> FlowTest::Weapon(const Ref<Game::GameFlowManager>& flow, int32_t set, int32_t entry)
{
    // The set runs from 0 to 4 and the entry from 0 to 2, the ranges filled by NewFlowManager.
    return (*flow->WeaponSet(set))[entry];
}

Ref<TolvaEngine::Sprite> FlowTest::NewSprite()
{
    Ref<TolvaEngine::Sprite> sprite = cilnat::NewObject<TolvaEngine::Sprite>();
    Held().Keep(sprite.Object());
    return sprite;
}

void FlowTest::Step()
{
    // The delayed calls run before the clock moves, so a call that falls due during this step's
    // 0.02 s or other delta waits for the next Step.
    GetDelayedCallManager().Update(kEndOfFrame);
    TestTime::Now() += TestTime::Delta();
    EndFrame();
}

void FlowTest::RunFor(float seconds)
{
    // The small margin absorbs rounding in the summed steps: 0.1 s at 0.02 s a step is 5 steps,
    // and a sum that ended just short of 0.1 would otherwise add a sixth. The delta must be above
    // 0, or the loop never ends.
    const float end = TestTime::Now() + seconds - 1e-4f;
    while (TestTime::Now() < end)
        Step();
}

std::string FlowTest::ProgressPath() const { return m_Folder + "/game.sav"; }
} // namespace GameTests
