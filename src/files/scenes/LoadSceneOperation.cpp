#include "files/scenes/LoadSceneOperation.h"

#include <algorithm>
#include <cstring>

#include "core/callbacks/CallbackArray.h"
#include "core/logging/Log.h"
#include "files/persistent/LoadListOrdering.h"
#include "files/preload/PreloadData.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "objects/base/ContextLog.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/TypeManager.h"

namespace
{
CallbackArrayBase<int32_t, const char*, float, float, float, float> gSceneLoadTiming;

// Assets whose after-load step is costly are integrated in slices; everything else goes
// through the awake queue.
bool IsAssetClass(const RuntimeTypeInfo* type)
{
    static const char* const kNames[] = {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"};
    for (const char* name : kNames)
    {
        const RuntimeTypeInfo* t = FindTypeByName(name);
        if (t != nullptr && type != nullptr && type->IsDerivedFrom(t))
            return true;
    }
    return false;
}
// The objects the shared-assets file's preload data lists, in load order; empty when the
// file has no preload data at local identifier 1.
void CollectPreloadList(PersistentManager& pm, const char* sharedPath, std::vector<int32_t>& out)
{
    const int32_t id = pm.GetInstanceIDFromPathAndLocalID(sharedPath, 1);
    if (id == 0)
        return;
    Object* object = InstanceIDToObjectThreadSafe(id, true);
    if (object == nullptr)
    {
        pm.LoadObjectsThreaded(&id, 1, nullptr, false);
        object = pm.FindCompletedThreadedObject(id);
    }
    if (object == nullptr || !object->Is<PreloadData>())
        return;
    const PreloadData& preload = *static_cast<PreloadData*>(object);
    out.assign(preload.GetAssets().begin(), preload.GetAssets().end());
    // Loaded bundles are what the dependency names would be searched in; this system
    // registers none, so the names are not needed for the ordering.
    PrepareLoadList(pm, out);
}
} // namespace

void RegisterSceneLoadTimingCallback(SceneLoadTimingCallback callback) { gSceneLoadTiming.Register(callback); }
void UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback callback) { gSceneLoadTiming.Unregister(callback); }

LoadSceneOperation::LoadSceneOperation(MemLabelId label, RuntimeScene* scene, const char* sceneFileName, int32_t mode,
                                       bool mustCompleteNextFrame)
    : LoadOperation(label), m_Scene(scene), m_SceneFileName(sceneFileName), m_HandOver(kMemSceneLoad),
      m_AwakeQueue(kMemSceneLoad), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation() { m_Scene->Release(); }

void LoadSceneOperation::Perform()
{
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    if (services.HasSubstanceSystem())
        services.SubstanceIncrementLoading();
    if (IEnlighten* gi = GetIEnlighten())
        gi->BeginSceneLoad();

    PersistentManager& pm = GetPersistentManager();
    const char* scenePath = m_SceneFileName.c_str();
    const core::string& sharedPath = m_Scene->GetSharedAssetsPath();

    std::vector<int32_t> preloadList;
    if (!sharedPath.empty())
        CollectPreloadList(pm, sharedPath.c_str(), preloadList);

    pm.LockLoading();
    std::vector<int64_t> locals;
    pm.GetLoadableLocalIdentifiers(scenePath, locals);
    std::vector<int64_t> sceneObjects;
    std::vector<size_t> awakePositions;
    const RuntimeTypeInfo* globalManager = TypeOf<GlobalGameManager>();
    for (int64_t local : locals)
    {
        const int32_t id = pm.GetInstanceIDFromPathAndLocalID(scenePath, local);
        const RuntimeTypeInfo* type = pm.GetRuntimeTypeOfInstanceID(id);
        if (type != nullptr && type->IsDerivedFrom(globalManager))
            continue;
        if (!IsAssetClass(type))
            awakePositions.push_back(sceneObjects.size());
        sceneObjects.push_back(local);
    }
    pm.UnlockLoading();

    // Asked once the listing above has opened the scene file: before that the file has no
    // opening to report on, and a damaged scene file would load as an empty scene unnoticed.
    const core::string loadError = pm.GetFileLoadError(scenePath);
    if (!loadError.empty())
        NoteUnreadableDataFile();
    FailLoad(loadError);

    LoadProgress progress;
    progress.progressValue = GetProgressField();
    progress.progressScale = 0.9f;
    progress.totalCount = float(preloadList.size() + sceneObjects.size());
    progress.callbacks.push_back({&LoadOperation::OnObjectLoaded, static_cast<LoadOperation*>(this)});
    if (!preloadList.empty())
        pm.LoadObjectsThreaded(preloadList.data(), int32_t(preloadList.size()), &progress, false);
    std::vector<int32_t>().swap(preloadList);

    std::vector<int32_t> threaded;
    if (!sharedPath.empty())
    {
        // A scene may have no shared assets; one whose file is there and does not read fails
        // the scene like its own file.
        if (pm.LoadFileCompletelyThreaded(sharedPath.c_str(), nullptr, nullptr, -1, false, &progress) &&
            FileExists(PathString(pm.RemapPath(sharedPath).c_str())))
            FailLoad(pm.GetLoadError(sharedPath.c_str()));
        pm.ListThreadedObjects(threaded);
        for (int32_t id : threaded)
            m_QueueA.Push(id);
    }

    pm.LockLoading();
    std::vector<int32_t> ids(sceneObjects.size(), 0);
    if (!sceneObjects.empty() &&
        pm.LoadFileCompletelyThreaded(scenePath, sceneObjects.data(), ids.data(), int32_t(ids.size()), true, &progress))
        FailLoad(pm.GetLoadError(scenePath));
    std::vector<int32_t> awakeIDs;
    for (size_t position : awakePositions)
        awakeIDs.push_back(ids[position]);
    LoadedObjectQueues loaded(kMemSceneLoad);
    pm.MoveThreadedObjectsToQueues(awakeIDs.data(), int32_t(awakeIDs.size()), loaded);
    // Scene objects belong to the scene, not to the file: once the file is released they are
    // destroyed with their scene, never reloaded from it.
    for (int q = 0; q < LoadedObjectQueues::kQueueCount; ++q)
        for (const LoadedObjectQueues::Item& item : loaded.GetQueue(q))
            item.object->SetIsPersistent(false);
    for (int32_t id : ids)
        if (Object* o = pm.FindCompletedThreadedObject(id))
            o->SetIsPersistent(false);
    {
        Mutex::AutoLock lock(m_HandOverLock);
        m_HandOver.TakeAll(loaded);
    }
    threaded.clear();
    pm.ListThreadedObjects(threaded);
    for (int32_t id : threaded)
        m_QueueA.Push(id);
    pm.UnloadStream(scenePath, true);
    if (!sharedPath.empty())
        pm.UnloadStream(sharedPath.c_str(), true);
    pm.UnlockLoading();
    SetProgress(0.9f);
}

void LoadSceneOperation::FailLoad(const core::string& error)
{
    // The first failure is the scene's; a later one is only logged.
    if (error.empty())
        return;
    ErrorStringMsg("%s", error.c_str());
    if (m_Scene->GetLoadError().empty())
        m_Scene->SetLoadError(error);
}

void LoadSceneOperation::TakeHandedOverObjects()
{
    Mutex::AutoLock lock(m_HandOverLock);
    m_AwakeQueue.TakeAll(m_HandOver);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    TakeHandedOverObjects();
    if (!m_IntegrationDelayed && GetState() == kAsyncOperationPerformed)
    {
        // Integration starts one frame after the loading thread finished.
        m_IntegrationDelayed = true;
        return false;
    }
    // The scene's GI data loads in the same slices, once its objects are integrated.
    if (IEnlighten* gi = GetIEnlighten())
    {
        Object* lightmapSettings = nullptr;
        const RuntimeTypeInfo* lightmapType = FindTypeByName("LightmapSettings");
        if (m_Mode == kSceneLoadMode3 || m_Mode == kSceneLoadMode4)
        {
            Object* current = GetGameManagerByIndex(kLightmapSettingsIndex);
            if (current != nullptr && lightmapType != nullptr && current->GetType() == lightmapType)
                lightmapSettings = current;
        }
        else if (lightmapType != nullptr)
        {
            for (int q = 0; q < LoadedObjectQueues::kQueueCount && lightmapSettings == nullptr; ++q)
                for (const LoadedObjectQueues::Item& item : m_AwakeQueue.GetQueue(q))
                    if (item.type == lightmapType)
                    {
                        lightmapSettings = item.object;
                        break;
                    }
        }
        if (lightmapSettings != nullptr && !gi->LoadSceneData(budgetMs, m_Scene->GetHandle(), lightmapSettings, m_Mode))
            return false;
    }
    return true;
}

void LoadSceneOperation::IntegrateMainThread()
{
    TakeHandedOverObjects();
    {
        // The repairs of a damaged scene name the scene's file.
        const ScopedContextFileNamer naming(m_SceneFileName);
        GetRuntimeSceneManager().IntegrateSceneLoad(m_Scene, m_AwakeQueue, m_Mode);
    }
    // The repairs named each game object; the scene counts as damaged.
    if (m_AwakeQueue.GetUnresolvedComponentCount() > 0 && m_Scene->GetLoadError().empty())
        m_Scene->SetLoadError(core::string("Failed to load '") + m_SceneFileName +
                              "': component references of its game objects name objects that could not be loaded.");
    LoadOperation::IntegrateMainThread();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}

void LoadSceneOperation::ReportLoadTimes(float threadMs, float mainThreadMs, float integrationMs, float totalMs)
{
    gSceneLoadTiming.Invoke(m_Scene->GetBuildIndex(), m_Scene->GetName().c_str(), threadMs, mainThreadMs, integrationMs,
                            totalMs);
}
