#include "player/init/PlayerStartup.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/config/BootConfig.h"
#include "core/init/EngineVersion.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "files/async/AsyncReadManager.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/AsyncOperation.h"
#include "files/preload/PreloadManager.h"
#include "files/scenes/LoadSceneOperation.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "files/vfs/FileSystem.h"
#include "files/vfs/FileSystemEntry.h"
#include "objects/application/ApplicationPause.h"
#include "objects/application/ApplicationStartup.h"
#include "objects/base/ObjectModel.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "player/init/PlayerRuntimeStatics.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSteps.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerScripting.h"
#include "player/services/RenderBufferServices.h"
#include "player/services/RenderManagerServices.h"
#include "player/services/ShaderServices.h"
#include "player/settings/BuildSettings.h"
#include "player/time/TimeManager.h"

namespace
{
// Objects the scene loader protects through a load, and the shutdown keeps for its last passes.
constexpr uint32_t kHideFlagDontUnload = 4;

EngineClassRegistration gClassRegistration = nullptr;
EngineClassRegistration gClassList = nullptr;
// InitializeEngine brought the object model up, so ShutdownEngine takes it down.
bool gOwnsObjectModel = false;
bool gGraphicsInitialized = false;
bool gOwnsJobSystem = false;
bool gBuiltinResourcesReady = false;

constexpr FirstSceneRequest kFirstSceneRequest = {"level0", "sharedassets0.assets", 0, 2};

void RegisterDefaultEngineClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
}

bool IsRootGameObject(GameObject& go)
{
    Transform* transform = go.QueryTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Instance IDs of every game object that is not persistent (and, unless `anyHideFlags`,
// does not carry the don't-unload flag). IDs, because each destroy may destroy others.
std::vector<int32_t> CollectSceneGameObjects(bool anyHideFlags)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, false);
    std::vector<int32_t> ids;
    for (Object* o : objects)
        if (!o->IsPersistent() && (anyHideFlags || (o->GetHideFlags() & kHideFlagDontUnload) == 0))
            ids.push_back(o->GetInstanceID());
    return ids;
}

void DestroyRootGameObjects(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(id);
        if (go != nullptr && IsRootGameObject(*go))
            DestroyObjectChecked(go);
    }
}

// Every object, by instance ID, for a destroy pass.
std::vector<int32_t> CollectAllObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<Object>(), objects, false);
    std::vector<int32_t> ids;
    ids.reserve(objects.size());
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
    return ids;
}

bool IsGameManagerObject(Object& o) { return o.Is<GameManager>(); }

// A component's cleanup may walk its game object's component list (an audio source looks
// for filters there), so a destroy pass must never leave a freed component in a list: each
// game object goes whole, its components from the last, each taken off the list once gone.
void DestroyGameObjectWhole(GameObject& go)
{
    ComponentList& list = go.GetComponentContainerInternal();
    while (!list.empty())
    {
        const size_t count = list.size();
        Tolva::Component* component = list[count - 1].component;
        DestroySingleObject(component);
        if (list.size() == count && list[count - 1].component == component)
            list.erase(list.begin() + (count - 1));
    }
    DestroySingleObject(&go);
}

// One destroy pass over what is left: game objects whole first, then everything else.
void DestroyLeftObjects(bool (*included)(Object&))
{
    for (int32_t id : CollectAllObjects())
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(id);
        if (go != nullptr && included(*go))
            DestroyGameObjectWhole(*go);
    }
    for (int32_t id : CollectAllObjects())
    {
        Object* o = InstanceIDToLoadedObject(id);
        if (o != nullptr && included(*o))
            DestroySingleObject(o);
    }
}

bool UnloadsAtShutdown(Object& o) { return !IsGameManagerObject(o) && (o.GetHideFlags() & kHideFlagDontUnload) == 0; }
bool IsNoGameManager(Object& o) { return !IsGameManagerObject(o); }

void UnloadScriptInstances()
{
    PlayerScripting& scripting = GetPlayerScripting();
    std::vector<Object*> scripts;
    scripting.CollectScriptsToUnload(scripts);
    std::stable_sort(scripts.begin(), scripts.end(),
                     [&scripting](Object* a, Object* b) { return scripting.CompareExecutionOrder(a, b); });
    std::vector<int32_t> ids;
    for (Object* o : scripts)
        ids.push_back(o->GetInstanceID());
    // A script's notice may destroy other scripts: each is looked up again by its ID.
    for (int32_t id : ids)
        if (Object* script = InstanceIDToLoadedObject(id))
            scripting.WillUnloadScriptableObject(script);
}
void WarmUpPreloadedShaders() { GetShaderServices().WarmUpPreloadedShaders(); }
void ClearSceneIntermediateRenderers() { GetRenderManagerServices().ClearSceneIntermediateRenderers(); }

void RegisterOnce(CallbackArray& list, CallbackArray::CallbackFunction function)
{
    if (!list.IsRegistered(function))
        list.Register(function);
}

// Logs why each start-up file that could not be opened was refused, naming the file; the
// stage's own line follows.
void ReportUnreadableFiles(std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
    {
        const core::string error = GetPersistentManager().GetFileLoadError(path);
        if (!error.empty())
            ErrorString(error.c_str());
    }
}
} // namespace

void SetEngineClassRegistration(EngineClassRegistration registration) { gClassRegistration = registration; }
void SetEngineClassList(EngineClassRegistration classList) { gClassList = classList; }

void PlayerRuntimeStaticInitialize()
{
    if (IsRuntimeStaticInitialized())
        return;
    RegisterFilesRuntimeInitializers();
    RegisterPlayerRuntimeInitializers();
    RuntimeStaticInitialize();
}

void PlayerRuntimeStaticCleanup() { RuntimeStaticCleanup(); }

void LoadDefaultResources(const char* dataFolder)
{
    PathNamePersistentManager& persistent = GetPersistentManager();
    const std::string defaultResources = std::string(dataFolder) + "/tolva default resources";
    persistent.SetPathRemap("library/tolva default resources", defaultResources.c_str());
    // Requests for the extra built-in resources may come lower-cased.
    std::string extra = "Resources/tolva_builtin_extra";
    std::string lower = extra;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    persistent.SetPathRemap(lower.c_str(), extra.c_str());
}

bool InitializeEngine()
{
    // The static initialisation recorded the main thread before any engine thread existed;
    // recording it again here would write what the background workers already read.
    if (!HasMainThreadID())
        SetMainThreadID();
    StartBatchDeleteThread();
    if (!IsObjectModelInitialized())
    {
        // The registration, the runtime type table, the message identifiers, the manager
        // slots' classes and the class-init callbacks.
        if (gClassList != nullptr)
            InitializeObjectModelWithClassList(gClassList);
        else
            InitializeObjectModel(gClassRegistration != nullptr ? gClassRegistration : &RegisterDefaultEngineClasses);
        gOwnsObjectModel = true;
    }
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    if (ModuleCallbacks* modules = GetModuleCallbacks())
        RunModuleInitializeCallbacks(*modules);
    RegisterPlayerLoopSubsystemSlots();
    SetPreloadWaitPoll(&WaitForPreloadPoll);
    return true;
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* /*applicationFolder: everything read lies in dataFolder*/)
{
    WaitForNativeDebuggerIfRequested();
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    GetFileSystem()->SetCurrentDirectory(dataFolder);
    CreatePersistentManager();
    LoadDefaultResources(dataFolder);
    if (!InitializeEngine())
    {
        PrintConsole(kInitializeEngineFailedMessage);
        return false;
    }
    const std::string archive = std::string(dataFolder) + "/data.tolva3d";
    if (FileSystemEntry(archive.c_str()).Exists())
        GetFileSystem()->MountPlayerDataArchive(dataFolder, archive.c_str());
    // Asked through the file system, so a mounted archive's files count.
    const std::string managers = std::string(dataFolder) + "/globalgamemanagers";
    FileSystemEntry managersEntry(managers.c_str());
    if (!managersEntry.Exists() || managersEntry.IsDirectory())
    {
        PrintConsole(kNoGlobalGameManagersMessage, dataFolder);
        return false;
    }
    const std::string error = LoadEarlyGlobalGameManagers("globalgamemanagers");
    if (!error.empty())
    {
        ReportUnreadableFiles({"globalgamemanagers"});
        PrintConsole(kEarlySettingsFailedMessage, error.c_str());
        return false;
    }
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    if (gGraphicsInitialized)
        return true;
    PrintConsole(kEngineVersionMessage, GetEngineVersionText());
    // The workers of the frame's batched work (animators, culling, transform dispatch).
    if (GetJobQueue() == nullptr)
    {
        InitializeJobSystem();
        gOwnsJobSystem = true;
    }
    InitializeObjectModelGraphics();
    // Every drawing needs the built-in shaders: without their file the run cannot go on, and
    // each later lookup would only say again that a resource is missing.
    if (GetPersistentManager().GetSerializedFile(kBuiltinResourcesPath) == nullptr)
    {
        ReportUnreadableFiles({kBuiltinResourcesPath});
        return false;
    }
    GetBuiltinResourceManager().RegisterResources();
    gBuiltinResourcesReady = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (IsGameManagerLoaded(kGraphicsSettingsIndex))
    {
        RegisterOnce(callbacks.beforeFirstSceneLoad, &WarmUpPreloadedShaders);
        GetRenderManagerServices().SelectShaderDefinesForPlatform();
    }
    RegisterOnce(callbacks.exitPlayMode, &ClearSceneIntermediateRenderers);
    gGraphicsInitialized = true;
    callbacks.engineGraphicsInitialized.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized() { return gGraphicsInitialized; }

void StopPlayerJobSystem()
{
    if (!gOwnsJobSystem)
        return;
    ShutdownJobSystem();
    CleanupJobSystem();
    gOwnsJobSystem = false;
}
bool AreBuiltinResourcesReady() { return gBuiltinResourcesReady; }

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole(kInitializeEngineGraphicsFailedMessage);
        return false;
    }
    const core::string unsupported = GetPlayerGfxDevice().CheckGPURequirements();
    if (!unsupported.empty())
    {
        PrintConsole(kGPUNotSupportedMessage, unsupported.c_str());
        return false;
    }
    const std::string error = LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu);
    if (!error.empty())
    {
        ReportUnreadableFiles({"globalgamemanagers", "globalgamemanagers.assets"});
        PrintConsole(kRemainingSettingsFailedMessage, error.c_str());
        return false;
    }
    const TimeManager* time = GetTimeManager();
    GetShaderServices().SetBuiltinTimeShaderParams(time != nullptr ? float(time->GetCurTime()) : 0.0f);
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

const FirstSceneRequest& GetFirstSceneRequest() { return kFirstSceneRequest; }

AsyncOperation* PlayerStartFirstScene(bool async)
{
    // An empty scene is active until the first scene replaces it, so objects made before
    // then have a scene and the level managers exist.
    GetRuntimeSceneManager().CreateAndActivateEmptyScene();
    GlobalCallbacks::Get().beforeFirstSceneLoad.Invoke();
    // No VR device is ever registered, so nothing defers the start.
    return PlayerLoadFirstScene(async);
}

AsyncOperation* PlayerLoadFirstScene(bool async)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Roots marked don't-destroy-on-load before the first scene do not survive it.
    TransformRootList& kept = scenes.GetDontDestroyOnLoadScene().GetRoots();
    while (!kept.empty())
        TransformRootList::Remove(*kept.begin()->owner);
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
    const BuildSettings* settings = GetBuildSettings();
    const core::string path = settings != nullptr && !settings->GetScenes().empty() ? settings->GetScenes()[0] : core::string();
    const FirstSceneRequest& request = kFirstSceneRequest;
    if (async)
    {
        LoadSceneOperation* op = scenes.LoadSceneAsyncInternal(path.c_str(), request.levelName, request.sharedAssetsName,
                                                               nullptr, 0, request.loadMode, false, nullptr);
        return op;
    }
    scenes.LoadScene(path.c_str(), request.levelName, request.sharedAssetsName, nullptr, 0, request.loadMode);
    return nullptr;
}

bool PlayerCleanup(bool force)
{
    SetPlayerPause(kPlayerPausedAndSuspended, false);
    if (!SendApplicationQuit(force))
    {
        SetPlayerPause(kPlayerRunning, false);
        return false;
    }
    GlobalCallbacks::Get().playerQuitting.Invoke();
    ReleasePreloadManager();
    GetApplicationServices().WritePreferences();
    // The cached text meshes go before the objects and modules they use.
    if (TextRendering::ITextRendering* text = GetITextRendering())
        text->FlushGeneratorCache();
    ShutdownEngine();
    ReleaseRuntimeSceneManager();
    ReleasePersistentManager();
    if (AsyncReadManager* reads = GetAsyncReadManager())
        reads->CloseAllCachedFiles();
    ReleaseAsyncReadManager();
    GetPlayerScripting().ShutdownRuntime();
    return true;
}

void ShutdownEngine()
{
    // The device's pending jobs, then everything it was sent: a threaded device's worker may
    // still be uploading what a load read, through the texture services and the read manager
    // that go below.
    if (IsPlayerGfxDeviceInstalled())
    {
        PlayerGfxDevice& device = GetPlayerGfxDevice();
        device.FinishPendingFrameWork();
        device.FinishRendering();
    }
    DestroyAllObjectsAtShutdown();
    if (ModuleCallbacks* modules = GetModuleCallbacks())
        RunModuleCleanupCallbacks(*modules);
    ShutdownEngineGraphics();
    // After every object is gone: the worker deletes what the passes above handed it.
    StopBatchDeleteThread();
    if (gOwnsObjectModel)
    {
        // The class-cleanup callbacks (in reverse registry order) and the message handler.
        CleanupObjectModel();
        gOwnsObjectModel = false;
    }
}

void ShutdownEngineGraphics()
{
    if (!gGraphicsInitialized)
        return;
    GetBuiltinResourceManager().DestroyAllResources();
    gBuiltinResourcesReady = false;
    gGraphicsInitialized = false;
}

void DestroyAllObjectsAtShutdown()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeShutdownObjectDestruction.Invoke();

    DestroyRootGameObjects(CollectSceneGameObjects(false));
    DestroyRootGameObjects(CollectSceneGameObjects(true));
    UnloadScriptInstances();

    // The passes below destroy everything under the object-creation lock. Detaching an object
    // from its file takes the loading lock, which loading takes before the creation lock:
    // every object is detached first, so the passes never take the loading lock under it.
    if (PersistentManagerServices* persistent = GetPersistentManagerServices())
    {
        for (int32_t id : CollectAllObjects())
        {
            Object* o = InstanceIDToLoadedObject(id);
            if (o != nullptr && o->IsPersistent())
                persistent->MakeObjectUnpersistent(id, true);
        }
    }
    LockObjectCreation();
    DestroyLeftObjects(&UnloadsAtShutdown);
    callbacks.afterShutdownSceneObjectsDestroyed.Invoke();
    DestroyLeftObjects(&IsNoGameManager);
    // The managers from the last entry down (already detached from their file); the player
    // settings stay for the final pass.
    for (int index = kManagerCount - 1; index >= 1; --index)
    {
        GameManager* manager = GetGameManagerByIndex(index);
        if (manager == nullptr)
            continue;
        DestroySingleObject(manager);
        SetGameManagerByIndex(index, nullptr);
    }
    for (int32_t id : CollectAllObjects())
        if (Object* o = InstanceIDToLoadedObject(id))
            DestroySingleObject(o);
    UnlockObjectCreation();
    callbacks.afterShutdownObjectsDestroyed.Invoke();
}

void DestroySceneObjectsForLoad()
{
    if (IsPlayerGfxDeviceInstalled())
        GetPlayerGfxDevice().FinishPendingFrameWork();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int32_t> ids = CollectSceneGameObjects(false);
    DestroyRootGameObjects(ids);
    for (int32_t id : ids)
        if (Object* o = InstanceIDToLoadedObject(id))
            DestroyObjectChecked(o);
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->UnloadAllLoadedScenes();
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Invoke();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    PrintConsole(kUnloadTimeMessage, ms);
}

void ResetAfterSceneLoad()
{
    GlobalCallbacks::Get().sceneIntegrationFinished.Invoke();
    GetRenderBufferServices().GarbageCollectRenderBuffers(0);
    GetPlayerGfxDevice().InvalidateState();
    ClearLogMessageOnceSet();
    GetPlayerScripting().CollectGarbage();
    GetRenderManagerServices().ClearRenderNodeQueues();
    // The 3D physics manager puts its gravity, bounce threshold and default material on the
    // physics scene again.
    if (GameManager* physics = GetGameManagerByIndex(kPhysicsManagerIndex))
        physics->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
    GetRenderBufferServices().ApplyQualitySettings();
}
