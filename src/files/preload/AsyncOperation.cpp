/*
 * Implements the shared life cycle of asynchronous operations and two concrete kinds, object
 * loading and unused-asset collection. LoadOperation's Perform loads objects and feeds two queues,
 * and IntegrateTimeSliced drains them in slices until it returns true. IntegrateMainThread then
 * ends the operation. Lifetime is reference counted, and completion reaches a native callback
 * first, then the managed wrapper. Neighbouring modules are reached through replaceable pointers
 * held in this file, with fallbacks when nothing is installed.
 */
#include "files/preload/AsyncOperation.h"

#include <chrono>

#include "files/persistent/PersistentManager.h"
#include "files/preload/PreloadManager.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/TypeManager.h"

namespace
{
uint64_t gTimebaseNumerator = 1;
uint64_t gTimebaseDenominator = 1;
AsyncOperationScriptingServices* gScriptingServices = nullptr;
PreloadNeighbourServices gNullNeighbourServices;
// Never null, so GetPreloadNeighbourServices can dereference it without a check; the setter keeps
// this true by mapping null to the null services.
PreloadNeighbourServices* gNeighbourServices = &gNullNeighbourServices;
UnloadUnusedAssetsFunction gUnloadFunction = nullptr;
SceneLightmapsHook gSceneLightmapsHook = nullptr;
} // namespace

uint64_t GetMachTicks()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void SetMachTimebase(uint64_t numerator, uint64_t denominator)
{
    gTimebaseNumerator = numerator;
    gTimebaseDenominator = denominator;
}

uint64_t MachTicksToNanoseconds(uint64_t ticks)
{
    if (gTimebaseDenominator == 0)
        return 0;
    // The product is formed in 128 bits because ticks times numerator can exceed 64 bits. The
    // division truncates: 1000 ticks at 125/3 give 41666 ns.
    return uint64_t((unsigned __int128)ticks * gTimebaseNumerator / gTimebaseDenominator);
}

void SetAsyncOperationScriptingServices(AsyncOperationScriptingServices* services) { gScriptingServices = services; }
PreloadNeighbourServices& GetPreloadNeighbourServices() { return *gNeighbourServices; }
void SetPreloadNeighbourServices(PreloadNeighbourServices* services)
{
    gNeighbourServices = services != nullptr ? services : &gNullNeighbourServices;
}
void SetSceneLightmapsHook(SceneLightmapsHook hook) { gSceneLightmapsHook = hook; }
void PreloadNeighbourServices::LightmapsTakeScene(int32_t sceneHandle, LoadedObjectQueues& loaded, int32_t mode)
{
    if (gSceneLightmapsHook != nullptr)
        gSceneLightmapsHook(sceneHandle, loaded, mode);
}
void PreloadNeighbourServices::AudioLevelLoad()
{
    if (IAudio* audio = GetIAudio())
        audio->VideoPlaybackSceneLoaded();
}
void SetUnloadUnusedAssetsFunction(UnloadUnusedAssetsFunction function) { gUnloadFunction = function; }

// ---------------------------------------------------------------------------------------
AsyncOperation::AsyncOperation(MemLabelId label) : m_Label(label) {}

AsyncOperation::~AsyncOperation() { m_Wrapper.Release(); }

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by threads that released earlier visible before
    // deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        AsyncOperation* self = this;
        // The label is copied first because the member dies with the object, while the memory is
        // still to be freed under it.
        MemLabelId label = m_Label;
        TOLVA_DELETE(self, label);
    }
}

void AsyncOperation::ReleaseUserData()
{
    AsyncOperationCleanupCallback cleanup = m_Cleanup;
    void* userData = m_UserData;
    // The fields are cleared before the callback runs, so a nested call finds nothing and the
    // clean-up cannot run twice for the same data.
    m_Completion = nullptr;
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::SetCachedScriptingObject(MonoObject* managed)
{
    // Null is ignored and leaves a handle already held untouched.
    if (managed != nullptr)
        m_Wrapper.AcquireStrong(managed);
}

void AsyncOperation::ReleaseScriptingObject() { m_Wrapper.Release(); }

// Clearing the callbacks and releasing the handle after use makes a repeated call do nothing.
void AsyncOperation::InvokeCompletionEvent()
{
    if (m_Completion != nullptr)
    {
        // A target that no longer exists is skipped; its user data is still released.
        Object* target = PPtrToObject(m_TargetInstanceID);
        if (target != nullptr)
            m_Completion(target, m_UserData);
        if (m_Cleanup != nullptr)
            m_Cleanup(m_UserData);
        m_Completion = nullptr;
        m_Cleanup = nullptr;
        m_UserData = nullptr;
    }
    if (!m_Wrapper.HasHandle())
        return;
    MonoObject* wrapper = m_Wrapper.Resolve();
    if (wrapper == nullptr)
        return;
    if (gScriptingServices != nullptr)
        gScriptingServices->InvokeCompletion(wrapper);
    m_Wrapper.Release();
}

// ---------------------------------------------------------------------------------------
namespace
{
// Matches derived classes too; a name without a registered type is passed over.
bool IsEarlyIntegratedClass(const Object* object)
{
    static const char* const kNames[] = {"AnimationClip", "Texture", "AudioClip", "Mesh"};
    for (const char* name : kNames)
    {
        const RuntimeTypeInfo* t = FindTypeByName(name);
        if (t != nullptr && object->IsDerivedFrom(t))
            return true;
    }
    return false;
}

bool BudgetLeft(uint64_t start, int32_t budgetMs)
{
    // A negative budget counts as zero, which leaves no time at all. A budget of 2 allows work to
    // start while less than 2,000,000 ns have passed.
    return MachTicksToNanoseconds(GetMachTicks() - start) < uint64_t(budgetMs > 0 ? budgetMs : 0) * 1000000ull;
}
} // namespace

void LoadOperation::OnObjectLoaded(void* operation, Object* object)
{
    LoadOperation* self = static_cast<LoadOperation*>(operation);
    if (object == nullptr)
        return;
    UploadRecord record{};
    // An object with an upload descriptor goes to queue B, where integration waits for its upload.
    // Others are queued here only if they belong to the early classes.
    if (GetPreloadNeighbourServices().GetUploadDescriptor(object, record.descriptor))
    {
        record.instanceID = object->GetInstanceID();
        self->m_QueueB.Push(record);
    }
    else if (IsEarlyIntegratedClass(object))
        self->m_QueueA.Push(object->GetInstanceID());
}

void LoadOperation::Perform()
{
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    if (services.HasSubstanceSystem())
        services.SubstanceIncrementLoading();
    LoadProgress progress;
    progress.progressValue = GetProgressField();
    progress.progressScale = 0.9f;
    progress.totalCount = float(m_InstanceIDs.size());
    // The callback fills the queues during the load, so integration can start before Perform
    // returns.
    progress.callbacks.push_back({&LoadOperation::OnObjectLoaded, this});
    PersistentManager& pm = GetPersistentManager();
    if (!m_InstanceIDs.empty())
        pm.LoadObjectsThreaded(m_InstanceIDs.data(), int32_t(m_InstanceIDs.size()), &progress, !m_DontSort);
    std::vector<int32_t> loaded;
    pm.ListThreadedObjects(loaded);
    for (int32_t id : loaded)
        m_QueueA.Push(id);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<int32_t>().swap(m_InstanceIDs);
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    const uint64_t start = GetMachTicks();
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    PersistentManager* pm = GetPersistentManagerPtr();
    if (!m_QueueA.Empty() || !m_QueueB.Empty())
    {
        UploadRecord record;
        // The budget is checked between objects, so a single slow one can overrun it. Queue B goes
        // first, and an unfinished upload at its head also holds back queue A until a later call.
        while (BudgetLeft(start, budgetMs) && m_QueueB.Front(record))
        {
            if (!services.IsUploadFinished(record.descriptor) || pm == nullptr || !pm->TryLockIntegration())
                return false;
            pm->IntegrateThreadedObject(record.instanceID);
            // The record is popped only after integration, so a failed lock or unfinished upload
            // leaves it at the head for the next call.
            m_QueueB.Pop();
        }
        int32_t id;
        while (BudgetLeft(start, budgetMs) && m_QueueA.Front(id))
        {
            if (pm == nullptr || !pm->TryLockIntegration())
                return false;
            pm->IntegrateThreadedObject(id);
            m_QueueA.Pop();
        }
        // Reached when the queues are drained or time ran out; leftovers ask for another slice.
        if (!m_QueueA.Empty() || !m_QueueB.Empty())
            return false;
    }
    if (services.HasSubstanceSystem())
        return !services.SubstanceIsBusy();
    return true;
}

void LoadOperation::IntegrateMainThread()
{
    // Clear frees the chunks, so the loading thread must have finished pushing by now.
    m_QueueA.Clear();
    m_QueueB.Clear();
}

// ---------------------------------------------------------------------------------------
void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The fallback's leading :: matters: the unqualified name would find this class's static
    // method, which queues another operation instead of collecting.
    if (gUnloadFunction != nullptr)
        gUnloadFunction(m_IncludeScripts != 0);
    else
        ::UnloadUnusedAssets(m_IncludeScripts != 0);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::UnloadUnusedAssets(bool includeScripts)
{
    UnloadUnusedAssetsOperation* op = TOLVA_NEW(UnloadUnusedAssetsOperation, kMemDefault)(includeScripts);
    GetPreloadManager().AddToQueue(op);
    return op;
}
