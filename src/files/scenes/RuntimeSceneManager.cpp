/*
 * Keeps the list of scenes and carries each one from request to unload. LoadSceneAsync resolves a
 * name or build index, creates the scene and queues a LoadSceneOperation; when its objects are
 * read, that operation calls IntegrateSceneLoad, which replaces or extends the world, wakes the
 * objects and ends in FinishSceneLoad. Scenes are counted references: m_Scenes, m_LoadingScenes
 * and the operation hold one each, and m_IntegratingScenes holds none. What depends on the
 * application, such as build settings, destruction and notifications, goes through the replaceable
 * SceneServices.
 */
#include "files/scenes/RuntimeSceneManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "files/persistent/LoadListOrdering.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/PreloadManager.h"
#include "files/scenes/LoadSceneOperation.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "objects/application/ApplicationPause.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/type/TypeManager.h"

// Its parameter is the build index of the loaded scene.
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, TypeOf<int>());

// The order is a contract: entry i is the class for the scene's level manager slot i and for the
// global manager index kOcclusionCullingSettingsIndex + i.
const char* const kLevelManagerClassNames[kLevelManagerCount] = {"OcclusionCullingSettings", "RenderSettings",
                                                                 "LightmapSettings", "NavMeshSettings"};

namespace
{
// A null entry means that the class is looked up by its name in the list above.
const RuntimeTypeInfo* gLevelManagerOverride[kLevelManagerCount] = {};
SceneServices gDefaultSceneServices;
SceneServices* gSceneServicesImpl = &gDefaultSceneServices;
RuntimeSceneManager* gSceneManager = nullptr;

const uint32_t kHideFlagDontUnload = 4;

// Every game object of a transform tree, parents before children.
void CollectHierarchy(Transform& transform, std::vector<int32_t>& out)
{
    // A transform without a game object adds nothing itself, but its children are still visited.
    if (GameObject* go = transform.GetGameObjectPtr())
        out.push_back(go->GetInstanceID());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i), out);
}

std::vector<Transform*> SnapshotRoots(RuntimeScene& scene)
{
    // Callers unlink or destroy roots as they go, which would break a walk over the linked nodes.
    // The pointers are plain, so a caller whose steps can destroy other roots must check that a
    // root is still listed before using it.
    std::vector<Transform*> roots;
    for (TransformSceneNode* n = scene.GetRoots().begin(); n != scene.GetRoots().end(); n = n->next)
        roots.push_back(n->owner);
    return roots;
}
} // namespace

void SetLevelManagerClassOverride(int index, const RuntimeTypeInfo* type)
{
    // An index outside 0 to 3 is ignored, and a null type brings back the lookup by name.
    if (index >= 0 && index < kLevelManagerCount)
        gLevelManagerOverride[index] = type;
}

const RuntimeTypeInfo* GetLevelManagerClass(int index)
{
    // The index is not checked here, so callers must keep it within 0 to 3. The result can be null
    // when the name is unknown, and LoadLevelManagers skips such a slot.
    if (gLevelManagerOverride[index] != nullptr)
        return gLevelManagerOverride[index];
    return FindTypeByName(kLevelManagerClassNames[index]);
}

SceneServices& GetSceneServices() { return *gSceneServicesImpl; }
// Null puts the defaults back, so GetSceneServices has an object to return at any time.
void SetSceneServices(SceneServices* services) { gSceneServicesImpl = services != nullptr ? services : &gDefaultSceneServices; }

core::string SceneServices::GetLevelPathName(int32_t index)
{
    // Index 3 of five scenes gives "level3"; index 5 or -1 gives an empty string, which
    // ResolveScene treats as no file.
    if (index < 0 || index >= GetSceneCount())
        return core::string();
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "level%d", index);
    return core::string(buffer);
}

int32_t SceneServices::GetSceneIndex(const char* name)
{
    const int32_t count = GetSceneCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const core::string path = GetScenePath(i);
        const char* p = path.c_str();
        // A name matches either the full path or the bare file name without its extension. For
        // "Assets/Maps/Town.unity" both that path and "Town" match, but "Maps/Town" does not. Case
        // counts, and the lowest index wins when two scenes share a name.
        if (std::strcmp(p, name) == 0)
            return i;
        const char* slash = std::strrchr(p, '/');
        const char* base = slash != nullptr ? slash + 1 : p;
        const char* dot = std::strrchr(base, '.');
        // The last dot ends the name, so "Town.v2.unity" is found as "Town.v2".
        const size_t length = dot != nullptr ? size_t(dot - base) : std::strlen(base);
        if (std::strlen(name) == length && std::strncmp(base, name, length) == 0)
            return i;
    }
    return -1;
}

void SceneServices::DestroyGameObject(GameObject& gameObject) { DestroyObjectChecked(&gameObject); }

void SceneServices::DestroyWorldObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    // Instance IDs are kept instead of pointers, because destroying one object can take others
    // with it. Each ID is looked up again just before use, and those already gone are passed over.
    std::vector<int32_t> roots, rest;
    for (Object* o : objects)
    {
        GameObject* go = static_cast<GameObject*>(o);
        // Persistent game objects are not part of the world. The flag spares those that SingleLoad
        // protects for the "DontDestroyOnLoad" scene.
        if (go->IsPersistent() || (go->GetHideFlags() & kHideFlagDontUnload))
            continue;
        // Parents go first, so the second loop is left with the children that did not go with
        // their root.
        Transform* t = go->QueryTransform();
        (t == nullptr || t->GetParent() == nullptr ? roots : rest).push_back(go->GetInstanceID());
    }
    for (int32_t id : roots)
        if (GameObject* go = dynamic_instanceID_cast<GameObject>(id))
            GetSceneServices().DestroyGameObject(*go);
    for (int32_t id : rest)
        if (GameObject* go = dynamic_instanceID_cast<GameObject>(id))
            GetSceneServices().DestroyGameObject(*go);
}

void SceneServices::DestroyWorld()
{
    const auto start = std::chrono::steady_clock::now();
    // Game objects go before the scenes: UnloadAllLoadedScenes merely unlinks the roots it still
    // finds and does not destroy them.
    DestroyWorldObjects();
    if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
        manager->UnloadAllLoadedScenes();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LogStringMsg("UnloadTime: %f ms\n", ms);
}

// ---------------------------------------------------------------------------------------
RuntimeScene::RuntimeScene(MemLabelId label, const char* path, const char* sharedAssetsPath, int32_t buildIndex)
    : m_Label(label), m_Handle(AllocateRuntimeInstanceID()), m_Path(path, kMemString), m_SharedAssetsPath(sharedAssetsPath, kMemString),
      m_BuildIndex(buildIndex)
{
    // The name is the file name without folder and extension: "Assets/Maps/Town.unity" gives
    // "Town". A path with neither slash nor dot is taken whole, as for "DontDestroyOnLoad". The
    // path must not be null.
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    m_Name.assign(base, dot != nullptr ? size_t(dot - base) : std::strlen(base));
}

RuntimeScene::~RuntimeScene() = default;

void RuntimeScene::Release()
{
    // Release and acquire together make what other threads wrote to the scene visible to the one
    // that destroys it.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        RuntimeScene* self = this;
        // Copied out first, since the member dies with the scene while the label is still needed
        // to free the memory.
        MemLabelId label = m_Label;
        TOLVA_DELETE(self, label);
    }
}

void RuntimeScene::AddRootTransform(Transform& transform)
{
    // A transform already linked in some list is left there, without any error. Moving a root to
    // another scene therefore takes a removal first, as DontDestroyOnLoad does.
    if (transform.GetSceneNode().IsInList())
        return;
    m_Roots.PushBack(transform, this);
    if (GameObject* go = transform.GetGameObjectPtr())
        GlobalCallbacks::Get().rootGameObjectAddedToScene.Invoke(go);
}

void RuntimeScene::RemoveRootTransform(Transform& transform) { TransformRootList::Remove(transform); }

size_t RuntimeScene::GetRootCount() const
{
    // Counted by walking the list, so the cost grows with the number of roots.
    size_t n = 0;
    for (TransformSceneNode* node = m_Roots.begin(); node != m_Roots.end(); node = node->next)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------
RuntimeSceneManager& GetRuntimeSceneManager()
{
    if (gSceneManager == nullptr)
        CreateRuntimeSceneManager();
    return *gSceneManager;
}
RuntimeSceneManager* GetRuntimeSceneManagerPtr() { return gSceneManager; }

namespace
{
void StopLoadingAtQuit()
{
    // The order matters: Stop finishes the loads already started, which still need their scenes,
    // and drops those that were not. The scenes of the dropped loads are then what is left to
    // unload.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    if (gSceneManager != nullptr)
        gSceneManager->UnloadLoadingScenes();
}
} // namespace

void CreateRuntimeSceneManager()
{
    if (gSceneManager != nullptr)
        return;
    gSceneManager = TOLVA_NEW(RuntimeSceneManager, kMemSceneManager)();
    SetTransformSceneServices(gSceneManager);
    SetApplicationQuitLoadingHook(&StopLoadingAtQuit);
}

void ReleaseRuntimeSceneManager()
{
    if (gSceneManager == nullptr)
        return;
    // Unhooked only if this manager is still the one installed, so that a replacement set by
    // someone else stays. Both hooks are cleared before the delete, so neither can reach a manager
    // that is gone.
    if (GetTransformSceneServices() == gSceneManager)
        SetTransformSceneServices(nullptr);
    SetApplicationQuitLoadingHook(nullptr);
    TOLVA_DELETE(gSceneManager, kMemSceneManager);
}

RuntimeSceneManager::RuntimeSceneManager() : m_DontDestroyOnLoad(kMemSceneManager, "DontDestroyOnLoad", "", -1)
{
    // This scene is a member and not an entry of m_Scenes. It counts as loaded from the start, and
    // CanUnloadScene refuses it because it is not in the list.
    m_DontDestroyOnLoad.SetLoadState(kSceneLoaded);
    GlobalCallbacks& g = GlobalCallbacks::Get();
    g.sceneUnloaded.Register(&RuntimeSceneManager::OnSceneUnloaded, this);
    g.activeSceneChanged.Register(&RuntimeSceneManager::OnActiveSceneChanged, this);
    g.collectUnusedAssetRoots.Register(&RuntimeSceneManager::MarkLevelManagers, this);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks& g = GlobalCallbacks::Get();
    g.sceneUnloaded.Unregister(&RuntimeSceneManager::OnSceneUnloaded, this);
    g.activeSceneChanged.Unregister(&RuntimeSceneManager::OnActiveSceneChanged, this);
    g.collectUnusedAssetRoots.Unregister(&RuntimeSceneManager::MarkLevelManagers, this);
    // Roots still linked must not keep pointers into scenes that are going away.
    for (RuntimeScene* s : m_Scenes)
    {
        // Each removal shortens the list, so taking the first root again and again comes to an
        // end.
        while (!s->GetRoots().empty())
            TransformRootList::Remove(*s->GetRoots().begin()->owner);
        s->Release();
    }
    // A scene still loading stands in both lists with a reference for each, so this second release
    // is not a double one.
    for (RuntimeScene* s : m_LoadingScenes)
        s->Release();
    while (!m_DontDestroyOnLoad.GetRoots().empty())
        TransformRootList::Remove(*m_DontDestroyOnLoad.GetRoots().begin()->owner);
}

void RuntimeSceneManager::OnSceneUnloaded(const void*, int32_t handle) { GetSceneServices().NotifySceneUnloaded(handle); }
void RuntimeSceneManager::OnActiveSceneChanged(const void*, int32_t previous, int32_t current)
{
    GetSceneServices().NotifyActiveSceneChanged(previous, current);
}

void RuntimeSceneManager::MarkLevelManagers(const void* self, UnusedAssetCollector& collector)
{
    const RuntimeSceneManager* manager = static_cast<const RuntimeSceneManager*>(self);
    // A scene holds its level managers by instance ID alone, so the collection of unused assets is
    // told about them here. Scenes that are not active are included, as their managers are needed
    // when they become active.
    for (RuntimeScene* s : manager->m_Scenes)
        for (int i = 0; i < kLevelManagerCount; ++i)
            collector.MarkInstanceIDReachable(s->GetLevelManager(i));
}

bool RuntimeSceneManager::IsInList(RuntimeScene* scene) const
{
    return std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
}

RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (RuntimeScene* s : m_Scenes)
        if (s->GetHandle() == handle)
            return s;
    // Checked apart, since this scene is not in m_Scenes.
    if (m_DontDestroyOnLoad.GetHandle() == handle)
        return &m_DontDestroyOnLoad;
    return nullptr;
}

bool RuntimeSceneManager::ResolveScene(const char* name, int32_t buildIndex, core::string& path, core::string& fileName,
                                       core::string& sharedAssetsPath, int32_t& outBuildIndex)
{
    // Cleared up front, so a failed lookup leaves no path or index from an earlier call in the
    // caller's variables.
    path.clear();
    fileName.clear();
    sharedAssetsPath.clear();
    outBuildIndex = -1;
    SceneServices& services = GetSceneServices();
    char buffer[64];
    // Just -1 asks for a lookup by name. Any other negative index, such as -2, is refused below
    // even if a name was given.
    if (buildIndex == -1)
    {
        if (name == nullptr || name[0] == '\0')
            return false;
        // A scene of a loaded bundle is taken from the bundle; any other name is looked up in
        // the build settings (no bundle is ever registered here, so it always is).
        const AssetBundleManager* bundles = GetAssetBundleManager();
        const bool inBundle = bundles != nullptr && bundles->ResolveSceneInBundle(name, path, fileName);
        const int32_t index = inBundle ? -1 : services.GetSceneIndex(name);
        if (index >= 0 && index < services.GetSceneCount())
        {
            outBuildIndex = index;
            path = services.GetScenePath(index);
            fileName = services.GetLevelPathName(index);
        }
    }
    else
    {
        if (buildIndex < 0 || buildIndex >= services.GetSceneCount())
            return false;
        outBuildIndex = buildIndex;
        path = services.GetScenePath(buildIndex);
        fileName = services.GetLevelPathName(buildIndex);
    }
    // Reached with both empty when the name was found neither in a bundle nor in the build
    // settings.
    if (path.empty() && fileName.empty())
        return false;
    // Build index 2 gives "sharedassets2.assets".
    std::snprintf(buffer, sizeof(buffer), "sharedassets%d.assets", outBuildIndex);
    sharedAssetsPath = buffer;
    return true;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* sceneName, int32_t buildIndex, bool additive,
                                                        bool mustCompleteNextFrame)
{
    core::string path, fileName, sharedAssets;
    int32_t resolvedIndex = -1;
    if (!ResolveScene(sceneName, buildIndex, path, fileName, sharedAssets, resolvedIndex))
    {
        // A non-negative index decides the message even if a name was passed too, because
        // ResolveScene ignores the name in that case.
        if (buildIndex >= 0)
            ErrorStringMsg("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
                           "To add a scene to the build settings use the menu File->Build Settings...",
                           buildIndex);
        else if (sceneName != nullptr && sceneName[0] != '\0')
            ErrorStringMsg("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
                           "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                           sceneName);
        else
            ErrorStringMsg("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        return nullptr;
    }
    const uint8_t identifier[16] = {};
    return LoadSceneAsyncInternal(path.c_str(), fileName.c_str(), sharedAssets.c_str(), identifier, resolvedIndex,
                                  additive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame, nullptr);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncInternal(const char* scenePath, const char* sceneFileName,
                                                                const char* sharedAssetsPath, const uint8_t* identifier,
                                                                int32_t buildIndex, int32_t mode, bool mustCompleteNextFrame,
                                                                RuntimeScene** outScene)
{
    RuntimeScene* scene = TOLVA_NEW(RuntimeScene, kMemSceneLoad)(kMemSceneLoad, scenePath, sharedAssetsPath, buildIndex);
    if (identifier != nullptr)
        std::memcpy(scene->m_Identifier, identifier, 16);
    // The reference from creation passes to m_Scenes. The operation's constructor takes a second
    // and m_LoadingScenes a third, so the count is 3 when the load is queued.
    m_Scenes.push_back(scene);
    LoadSceneOperation* op = TOLVA_NEW(LoadSceneOperation, kMemFile)(kMemFile, scene, sceneFileName, mode, mustCompleteNextFrame);
    scene->SetLoadState(kSceneLoading);
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    // Queued after the state and both lists are set, because the loading thread may take the
    // operation at once. The queue retains it for itself, and the caller must release the
    // reference returned here.
    GetPreloadManager().AddToQueue(op);
    // These modes also ask for a collection of unused assets. Nothing here waits for that
    // operation, so its reference is given back at once.
    if (mode == kSceneLoadSingle || mode == kSceneLoadMode3)
        UnloadUnusedAssetsOperation::UnloadUnusedAssets(true)->Release();
    if (outScene != nullptr)
        *outScene = scene;
    return op;
}

RuntimeScene* RuntimeSceneManager::LoadScene(const char* scenePath, const char* sceneFileName, const char* sharedAssetsPath,
                                             const uint8_t* identifier, int32_t buildIndex, int32_t mode)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* op =
        LoadSceneAsyncInternal(scenePath, sceneFileName, sharedAssetsPath, identifier, buildIndex, mode, true, &scene);
    // Blocks until every queued operation is complete, not just this one. That includes scene
    // loads whose activation was being held back.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    op->Release();
    // The pointer is borrowed from m_Scenes. It is returned even if the file could not be read;
    // the scene's load error tells that case.
    return scene;
}

RuntimeScene* RuntimeSceneManager::CreateScene()
{
    RuntimeScene* scene = TOLVA_NEW(RuntimeScene, kMemSceneManager)(kMemSceneManager, "", "", -1);
    m_Scenes.push_back(scene);
    // With nothing in the queues, LoadLevelManagers finds no loaded managers and makes new ones.
    // They must exist before the scene counts as loaded and can be made active.
    LoadedObjectQueues empty(kMemTempAlloc);
    LoadLevelManagers(scene, empty);
    scene->SetLoadState(kSceneLoaded);
    return scene;
}

RuntimeScene* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    RuntimeScene* scene = CreateScene();
    SetActiveScene(scene);
    return scene;
}

bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    // Making the active scene active again also returns false, and no change is reported.
    if (scene == nullptr || scene->GetLoadState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    RuntimeScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    // A slot whose object is missing leaves the global manager at that index as it was. The
    // managers are switched before the callback, so listeners already see those of the new scene.
    for (int i = 0; i < kLevelManagerCount; ++i)
        if (GameManager* m = dynamic_instanceID_cast<GameManager>(scene->GetLevelManager(i)))
            SetGameManagerByIndex(kOcclusionCullingSettingsIndex + i, m);
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0, scene->GetHandle());
    return true;
}

RuntimeScene* RuntimeSceneManager::GetActiveScene()
{
    // Falls back to the scene being integrated when none is active, as after a world destroy.
    // GetLoadingOrActiveScene prefers them the other way round: during an additive load the two
    // give different scenes.
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

RuntimeScene* RuntimeSceneManager::GetLoadingOrActiveScene()
{
    if (!m_IntegratingScenes.empty())
        return m_IntegratingScenes.back();
    return m_ActiveScene;
}

void RuntimeSceneManager::AddRootTransform(RuntimeScene* scene, Transform& transform)
{
    if (scene != nullptr)
        scene->AddRootTransform(transform);
}

void RuntimeSceneManager::RemoveRootTransform(RuntimeScene* scene, Transform& transform)
{
    if (scene != nullptr)
        scene->RemoveRootTransform(transform);
    else
        TransformRootList::Remove(transform);
}

void RuntimeSceneManager::GetLoadedScenes(std::vector<RuntimeScene*>& out)
{
    out.clear();
    for (RuntimeScene* s : m_Scenes)
        if (s->GetLoadState() != kSceneNotLoaded)
            out.push_back(s);
}

bool RuntimeSceneManager::CanUnloadScene(RuntimeScene* scene)
{
    if (scene == nullptr || !IsInList(scene))
        return false;
    switch (scene->GetLoadState())
    {
        case kSceneNotLoaded: return true;
        case kSceneLoading:
        case kSceneUnloading: return false;
        default: break;
    }
    int loaded = 0;
    for (RuntimeScene* s : m_Scenes)
        if (s->GetLoadState() == kSceneLoaded)
            ++loaded;
    // The scene itself is in the loaded state at this point, so a count of 1 means there is no
    // other. One loaded scene beside another that is still loading is therefore refused too.
    if (loaded == 1)
    {
        WarningStringMsg("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                         "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                         scene->GetPath().c_str(), scene->GetBuildIndex());
        return false;
    }
    return true;
}

void RuntimeSceneManager::DestroyLevelManagers(RuntimeScene* scene)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const int32_t id = scene->GetLevelManager(i);
        // The slot is emptied first, so code that runs during the destroy cannot find the manager
        // through the scene.
        scene->SetLevelManager(i, 0);
        Object* o = PPtrToObject(id);
        // The global index is cleared only if it still points at this scene's manager. When
        // another scene has become active, its manager stands there and must stay.
        if (o != nullptr && GetGameManagerByIndex(kOcclusionCullingSettingsIndex + i) == o)
            SetGameManagerByIndex(kOcclusionCullingSettingsIndex + i, nullptr);
        if (o != nullptr)
            DestroyObjectChecked(o);
    }
}

void RuntimeSceneManager::RunUnloadSteps(RuntimeScene* scene)
{
    // Set first: callbacks and destroy code run below, and this state makes CanUnloadScene refuse
    // a second unload of the same scene. The caller must hold a reference until the end.
    scene->SetLoadState(kSceneUnloading);
    if (m_ActiveScene == scene)
    {
        // The change is reported from the scene that goes to the one that takes its place.
        for (RuntimeScene* s : m_Scenes)
            if (s != scene && s->GetLoadState() == kSceneLoaded)
            {
                // The first other loaded scene in list order takes over. SetActiveScene also
                // installs its level managers, so DestroyLevelManagers then leaves the global ones
                // alone.
                SetActiveScene(s);
                break;
            }
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    // A snapshot of the roots: a destroy that is refused or deferred leaves its root in the
    // list, and walking the live list would then never end.
    for (Transform* root : SnapshotRoots(*scene))
    {
        // Destroying an earlier root can destroy or move this one. Its address is compared with
        // the live list before it is dereferenced.
        bool stillRoot = false;
        for (TransformSceneNode* n = scene->GetRoots().begin(); n != scene->GetRoots().end(); n = n->next)
            stillRoot = stillRoot || n->owner == root;
        if (stillRoot && root->GetGameObjectPtr() != nullptr)
            GetSceneServices().DestroyGameObject(*root->GetGameObjectPtr());
    }
    // Whatever survived no longer belongs to the scene.
    while (!scene->GetRoots().empty())
        TransformRootList::Remove(*scene->GetRoots().begin()->owner);
    // Listeners are told while the level managers still exist; these go afterwards.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
    DestroyLevelManagers(scene);
    scene->SetLoadState(kSceneNotLoaded);
}

bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    // Keeps the scene alive through the steps and past the release of the list's reference, which
    // could otherwise be the last.
    scene->Retain();
    RunUnloadSteps(scene);
    // Searched for after the steps, since callbacks run in them may have changed m_Scenes and made
    // an earlier iterator invalid.
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (it != m_Scenes.end())
    {
        m_Scenes.erase(it);
        scene->Release();
    }
    scene->Release();
    return true;
}

void RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    for (Transform* root : SnapshotRoots(*source))
    {
        // Linked straight into the list, so rootGameObjectAddedToScene is not raised as it is by
        // AddRootTransform; scenesMerged reports the move instead.
        TransformRootList::Remove(*root);
        destination->GetRoots().PushBack(*root, destination);
    }
    GlobalCallbacks::Get().scenesMerged.Invoke(source->GetHandle(), destination->GetHandle());
    // The source has no moved roots left by now, so the unload takes its level managers and not
    // the game objects that were merged.
    UnloadScene(source);
}

void RuntimeSceneManager::UnloadAllLoadedScenes()
{
    // All loaded scenes are reported before any of them is taken apart, so a listener can still
    // look at the others.
    for (RuntimeScene* s : m_Scenes)
        if (s->GetLoadState() == kSceneLoaded)
            GlobalCallbacks::Get().sceneUnloaded.Invoke(s->GetHandle());
    std::vector<RuntimeScene*> kept;
    for (RuntimeScene* s : m_Scenes)
    {
        if (s->GetLoadState() == kSceneLoaded)
        {
            DestroyLevelManagers(s);
            while (!s->GetRoots().empty())
                TransformRootList::Remove(*s->GetRoots().begin()->owner);
            // A handle still held elsewhere must not report a scene that is gone as loaded.
            s->SetLoadState(kSceneNotLoaded);
            s->Release();
        }
        else if (s->GetLoadState() == kSceneLoading)
            kept.push_back(s);
        else
            s->Release();
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    std::vector<RuntimeScene*> loading;
    // Swapped out first, so callbacks that change m_LoadingScenes cannot disturb the loop. The
    // steps are called directly because UnloadScene refuses a scene that is still loading.
    loading.swap(m_LoadingScenes);
    for (RuntimeScene* s : loading)
    {
        s->Release();
        s->Retain();
        RunUnloadSteps(s);
        auto it = std::find(m_Scenes.begin(), m_Scenes.end(), s);
        if (it != m_Scenes.end())
        {
            m_Scenes.erase(it);
            s->Release();
        }
        s->Release();
    }
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Tolva::Component>())
        go = static_cast<Tolva::Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    // Only a root can move: a child belongs to the scene of its parent. For a component, its game
    // object is what moves.
    Transform* t = go->QueryTransform();
    if (t == nullptr || t->GetParent() != nullptr)
    {
        WarningStringMsg("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    if (t->GetScene() == &m_DontDestroyOnLoad)
        return true;
    // Unlinked first, since AddRootTransform leaves a transform that is still in a list where it
    // is.
    TransformRootList::Remove(*t);
    m_DontDestroyOnLoad.AddRootTransform(*t);
    return true;
}

void RuntimeSceneManager::PushIntegratingScene(RuntimeScene* scene) { m_IntegratingScenes.push_back(scene); }

void RuntimeSceneManager::FinishSceneLoad(RuntimeScene* scene, int32_t mode)
{
    // Marked as loaded before SetActiveScene below, which refuses a scene in any other state.
    if (!m_IntegratingScenes.empty())
        m_IntegratingScenes.back()->SetLoadState(kSceneLoaded);
    auto it = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (it != m_LoadingScenes.end())
    {
        m_LoadingScenes.erase(it);
        // Gives back the reference of m_LoadingScenes; the scene lives on through the one in
        // m_Scenes.
        scene->Release();
    }
    RuntimeScene* popped = nullptr;
    if (!m_IntegratingScenes.empty())
    {
        popped = m_IntegratingScenes.back();
        m_IntegratingScenes.pop_back();
    }
    // After a single load the world destroy has cleared the active scene, so the new one takes its
    // place. After an additive load the scene that was active stays so.
    if (m_ActiveScene == nullptr && popped != nullptr)
        SetActiveScene(popped);
    GetSceneServices().NotifySceneLoaded(scene->GetHandle(), mode);
}

void RuntimeSceneManager::LoadLevelManagers(RuntimeScene* scene, LoadedObjectQueues& awakeQueue)
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const RuntimeTypeInfo* type = GetLevelManagerClass(i);
        if (type == nullptr)
            continue;
        for (int q = 0; q < LoadedObjectQueues::kQueueCount; ++q)
            for (const LoadedObjectQueues::Item& item : awakeQueue.GetQueue(q))
            {
                // The type must be the same, not merely derived. The first match fills the slot; a
                // second is reported and does not replace it.
                if (item.type != type)
                    continue;
                if (scene->GetLevelManager(i) != 0)
                    ErrorStringMsg("Multiple managers are loaded of type: %s", type->className);
                else
                    scene->SetLevelManager(i, item.instanceID);
            }
    }
    // Second pass: a slot that the file did not fill gets a new manager. It is reset before its
    // awake step, so that step works on reset values.
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const RuntimeTypeInfo* type = GetLevelManagerClass(i);
        if (type == nullptr || scene->GetLevelManager(i) != 0)
            continue;
        Object* made = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (made == nullptr)
            continue;
        made->Reset();
        made->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
        made->SetName(type->className);
        scene->SetLevelManager(i, made->GetInstanceID());
    }
}

void RuntimeSceneManager::LevelManagerStep(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode)
{
    LoadLevelManagers(scene, awakeQueue);
    // An additive scene keeps its managers to itself until it becomes active. In the other modes
    // they become global now, before any object awakes, so awake code meets the new scene's
    // settings.
    if (mode != kSceneLoadAdditive && mode != kSceneLoadAdditiveAlt)
        for (int i = 0; i < kLevelManagerCount; ++i)
            if (GameManager* m = dynamic_instanceID_cast<GameManager>(scene->GetLevelManager(i)))
                SetGameManagerByIndex(kOcclusionCullingSettingsIndex + i, m);
    GlobalCallbacks& g = GlobalCallbacks::Get();
    g.sceneLoadedBeforeAwake.Invoke(scene->GetHandle(), awakeQueue, mode);
    awakeQueue.AwakeAll();
    g.sceneLoadedAfterAwake.Invoke(scene->GetHandle(), awakeQueue, mode);
}

void RuntimeSceneManager::SingleLoad(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode)
{
    SceneServices& services = GetSceneServices();
    GlobalCallbacks& g = GlobalCallbacks::Get();
    services.HideKeyboard();

    // Everything reachable from the "DontDestroyOnLoad" scene is protected from the world
    // destroy for its duration.
    std::set<int32_t> reachable;
    for (Transform* root : SnapshotRoots(m_DontDestroyOnLoad))
    {
        std::vector<int32_t> gameObjects;
        CollectHierarchy(*root, gameObjects);
        for (int32_t id : gameObjects)
            if (Object* o = PPtrToObject(id))
            {
                // The game object itself is added, then what it refers to. The set removes
                // duplicates, so an object shared by several roots is handled once.
                reachable.insert(id);
                CollectStrongReferences(*o, reachable);
            }
    }
    std::vector<int32_t> protectedIDs;
    for (int32_t id : reachable)
    {
        Object* o = PPtrToObject(id);
        // Only objects without the flag are recorded, so one that had it beforehand keeps it
        // afterwards. Flags of 1 become 5 and later 1 again, while flags of 4 are left alone.
        if (o != nullptr && !(o->GetHideFlags() & kHideFlagDontUnload))
        {
            o->SetHideFlags(o->GetHideFlags() | kHideFlagDontUnload);
            protectedIDs.push_back(id);
        }
    }

    g.loadingWaitTick.Invoke(true);
    GetPreloadNeighbourServices().AudioLevelLoad();

    services.DestroyWorld();

    // Looked up again by ID, because an object may have gone during the world destroy in spite of
    // the flag.
    for (int32_t id : protectedIDs)
        if (Object* o = PPtrToObject(id))
            o->SetHideFlags(o->GetHideFlags() & ~kHideFlagDontUnload);

    // The new scene goes back into the list the world destroy emptied.
    if (!IsInList(scene))
    {
        // The entry in m_Scenes needs a reference of its own.
        scene->Retain();
        m_Scenes.push_back(scene);
    }
    {
        LockObjectCreation();
        // The new objects get their IDs registered after the old world is destroyed and before any
        // of them awakes, so that references between them can be looked up in awake code.
        awakeQueue.RegisterAllInstanceIDs();
        UnlockObjectCreation();
    }
    LevelManagerStep(scene, awakeQueue, mode);
    services.RunAfterSceneLoadSteps();
    g.loadingWaitTick.Invoke(true);
    // The first scene of a run does not send this message, though it goes through the same steps.
    if (mode == kSceneLoadSingle)
    {
        MessageData data;
        data.SetInt(nullptr, scene->GetBuildIndex());
        SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, data);
    }
    g.afterReplacingSceneLoad.Invoke();
    services.TimeDidFinishLoadingLevel();
}

void RuntimeSceneManager::IntegrateSceneLoad(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode)
{
    GlobalCallbacks& g = GlobalCallbacks::Get();
    // Pushed before any other step, so that code asking for the loading scene during awake gets
    // this one. FinishSceneLoad pops it again.
    PushIntegratingScene(scene);
    g.loadingWaitTick.Invoke(true);
    switch (mode)
    {
        case kSceneLoadAdditive:
        case kSceneLoadAdditiveAlt:
            // Nothing is destroyed in these modes: the new objects are registered beside the
            // existing ones and then awakened.
            LockObjectCreation();
            awakeQueue.RegisterAllInstanceIDs();
            UnlockObjectCreation();
            LevelManagerStep(scene, awakeQueue, mode);
            g.loadingWaitTick.Invoke(true);
            break;
        case kSceneLoadSingle:
            SingleLoad(scene, awakeQueue, mode);
            break;
        case kSceneLoadFirstScene:
            SingleLoad(scene, awakeQueue, mode);
            g.loadingWaitTick.Invoke(true);
            // The physics manager goes through its after-load step once more when the first
            // scene's objects are in place.
            if (GameManager* physics = GetGameManagerByIndex(kPhysicsManagerIndex))
                physics->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
            break;
        default:
            break;
    }
    g.loadingWaitTick.Invoke(true);
    // Done while the queues are still filled, as the operation clears them after this returns, and
    // before the scene is announced as loaded.
    GetPreloadNeighbourServices().LightmapsTakeScene(scene->GetHandle(), awakeQueue, mode);
    FinishSceneLoad(scene, mode);
    if (mode == kSceneLoadFirstScene || mode == kSceneLoadMode4)
        GetSceneServices().RunInitializeOnLoadAfterSceneLoad();
}
