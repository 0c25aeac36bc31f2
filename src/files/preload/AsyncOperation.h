#pragma once
// Asynchronous operations: loads that may take longer than a frame. The preload thread
// performs the thread-safe part (Perform); the main thread integrates the results within a
// per-frame budget (IntegrateTimeSliced) and finally runs IntegrateMainThread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/strings/String.h"
#include "files/preload/IntegrationQueue.h"
#include "objects/base/Object.h"

class Object;

// Machine ticks are steady-clock nanoseconds here; the timebase is kept so the conversion
// stays the one the reports use.
uint64_t GetMachTicks();
void SetMachTimebase(uint64_t numerator, uint64_t denominator);
uint64_t MachTicksToNanoseconds(uint64_t ticks);
inline float MachTicksToMilliseconds(uint64_t ticks) { return float(double(MachTicksToNanoseconds(ticks)) * 1e-9 * 1000.0); }

typedef void (*AsyncOperationCompletionCallback)(Object* object, void* userData);
typedef void (*AsyncOperationCleanupCallback)(void* userData);

enum AsyncOperationState : int32_t
{
    kAsyncOperationQueued = 0,
    kAsyncOperationPerformed = 1,
    kAsyncOperationDone = 2,
};

class AsyncOperation
{
public:
    explicit AsyncOperation(MemLabelId label);
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation();

    virtual bool IsDone() const { return GetState() == kAsyncOperationDone; }
    virtual float GetProgress() const { return m_Progress.load(std::memory_order_relaxed); }
    virtual int32_t GetPriority() const { return m_Priority; }
    virtual void SetPriority(int32_t priority) { m_Priority = priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void ReportLoadTimes(float, float, float, float) {}
    virtual void Perform() = 0;
    virtual bool IntegrateTimeSliced(int32_t budgetMs) = 0;
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() const { return false; }
    virtual bool CanLoadNextBeforeIntegration() const { return true; }
    virtual core::string GetDebugName() const { return core::string(); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Dropping the last reference deletes the operation with its own label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void SetCompletionCallback(AsyncOperationCompletionCallback completion, AsyncOperationCleanupCallback cleanup,
                               void* userData, int32_t targetInstanceID)
    {
        m_Completion = completion;
        m_Cleanup = cleanup;
        m_UserData = userData;
        m_TargetInstanceID = targetInstanceID;
    }
    bool HasCompletionCallback() const { return m_Completion != nullptr; }
    // Runs the clean-up callback once (when set) and forgets both callbacks.
    void ReleaseUserData();
    void SetCachedScriptingObject(MonoObject* managed);
    // Drops the handle on the managed wrapper, when one is held (the wrapper's destroy binding
    // calls this before it releases its reference of the operation).
    void ReleaseScriptingObject();
    void InvokeCompletionEvent();

    int32_t GetState() const { return __atomic_load_n(&m_State, __ATOMIC_ACQUIRE); }
    void SetState(int32_t state) { __atomic_store_n(&m_State, state, __ATOMIC_RELEASE); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    std::atomic<float>* GetProgressField() { return &m_Progress; }

    uint64_t m_StartTime = 0;
    uint64_t m_IntegrationTime = 0;
    uint64_t m_ThreadTime = 0;

protected:
    MemLabelId m_Label;

private:
    std::atomic<int32_t> m_RefCount{1};
    AsyncOperationCompletionCallback m_Completion = nullptr;
    AsyncOperationCleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_TargetInstanceID = 0;
    ScriptingGCHandle m_Wrapper;
    int32_t m_State = kAsyncOperationQueued;
    int32_t m_Priority = 0;
    // The loading thread reports it while the main thread reads it.
    std::atomic<float> m_Progress{0.0f};
};
typedef AsyncOperation PreloadManagerOperation;

// The completion event's managed side, installed by the scripting layer.
class AsyncOperationScriptingServices
{
public:
    virtual ~AsyncOperationScriptingServices() = default;
    virtual void InvokeCompletion(MonoObject* wrapper) = 0;
};
void SetAsyncOperationScriptingServices(AsyncOperationScriptingServices* services);

// What the loading code asks of the texture and procedural-material modules (the GI runtime
// it reaches through IEnlighten). Null services stand in until those modules are built.
class PreloadNeighbourServices
{
public:
    virtual ~PreloadNeighbourServices() = default;
    // Asynchronous uploads.
    virtual void UploadManagerStep() {}
    virtual bool GetUploadDescriptor(Object*, uint64_t (&descriptor)[2]) { (void)descriptor; return false; }
    virtual bool IsUploadFinished(const uint64_t (&)[2]) { return true; }
    // Procedural materials (absent by default).
    virtual bool HasSubstanceSystem() { return false; }
    virtual void SubstanceIncrementLoading() {}
    virtual bool SubstanceIsBusy() { return false; }
    virtual void SubstanceUpdate(bool) {}
    // The integrated scene's lightmaps join the active lightmap settings: runs the hook the
    // lighting library installs (nothing without one).
    virtual void LightmapsTakeScene(int32_t sceneHandle, class LoadedObjectQueues& loaded, int32_t mode);
    // Audio: the level-load hook before a single-mode load tells the audio module, when there
    // is one, that a scene loads (its video players' scene-loaded step).
    virtual void AudioLevelLoad();
};
PreloadNeighbourServices& GetPreloadNeighbourServices();
// The lighting library's scene-loaded hook: (scene handle, loaded objects, load mode).
typedef void (*SceneLightmapsHook)(int32_t sceneHandle, const class LoadedObjectQueues& loaded, int32_t mode);
void SetSceneLightmapsHook(SceneLightmapsHook hook);
// Null restores the null services.
void SetPreloadNeighbourServices(PreloadNeighbourServices* services);

// Queue B's record: the upload manager's descriptor of the object's upload, then the object.
struct UploadRecord
{
    uint64_t descriptor[2];
    int32_t instanceID;
};
static_assert(sizeof(UploadRecord) == 24, "queue B holds 24-byte records");

class LoadOperation : public AsyncOperation
{
public:
    explicit LoadOperation(MemLabelId label) : AsyncOperation(label) {}
    void SetInstanceIDs(const std::vector<int32_t>& ids) { m_InstanceIDs = ids; }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;

    IntegrationQueue<int32_t>& GetQueueA() { return m_QueueA; }
    IntegrationQueue<UploadRecord>& GetQueueB() { return m_QueueB; }
    // The per-object callback of a load (loading thread).
    static void OnObjectLoaded(void* operation, Object* object);

protected:
    std::vector<int32_t> m_InstanceIDs;
    bool m_DontSort = true;
    // Queue A: instance IDs; queue B: upload records.
    IntegrationQueue<int32_t> m_QueueA{4096, 4096};
    IntegrationQueue<UploadRecord> m_QueueB{32768, 24576};
    core::string m_Path;
};

// The unused-asset collection: unused files are released on the loading thread; the
// collection itself runs on the main thread while the loading thread waits.
class UnloadUnusedAssetsOperation : public AsyncOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeScripts) : AsyncOperation(kMemDefault), m_IncludeScripts(includeScripts) {}
    void Perform() override;
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override;
    bool CanLoadNextBeforeIntegration() const override { return false; }

    // Creates the operation and queues it at once; the caller owns the returned reference.
    static UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool includeScripts);

private:
    uint8_t m_IncludeScripts;
};

// The collection the operation runs; the unused-asset collector installs it.
typedef void (*UnloadUnusedAssetsFunction)(bool includeScripts);
void SetUnloadUnusedAssetsFunction(UnloadUnusedAssetsFunction function);
