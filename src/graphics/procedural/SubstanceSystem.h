#pragma once
// The procedural material system: materials never call the kit themselves. The main thread
// turns requests into messages; one worker, "TolvaSubstanceThread", links packages and runs
// the kit's computations; the main thread integrates the generated pixels into the textures,
// at most 40 materials per update. One system per process, made by the ProceduralMaterial
// class's initialisation.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "graphics/procedural/ProceduralTypes.h"

class Image;
struct SubstanceLinkedHandle;

enum SubstanceMessageKind : int32_t
{
    kSubstanceMessageHandleUser = 0,       // main: material's image inputs hold buffers for a handle
    kSubstanceMessageMinimumBudget = 1,    // worker: a handle's budget to the minimum, data destroyed
    kSubstanceMessageError = 2,            // main: a kit error to log
    kSubstanceMessageLink = 3,             // worker: the link step
    kSubstanceMessageGenerate = 6,         // worker: the generation step
    kSubstanceMessageRelease = 7,          // main: QueueSubstance with release
    kSubstanceMessageQueueLink = 8,        // worker: into the link list
    kSubstanceMessageLinked = 9,           // main: integrate, then queue a generation
    kSubstanceMessageReleaseHandle = 10,   // worker: release a kit handle
    kSubstanceMessageIntegrate = 11,       // main: integrate
    kSubstanceMessageOutput = 12,          // main: one output awaiting integration
    kSubstanceMessageFence = 13,           // worker: wait on a device fence
    kSubstanceMessageNothingGenerated = 14 // main: the pending-generation count goes down
};

// 32 bytes, copied by value into the queues.
struct SubstanceMessage
{
    int32_t kind = 0;
    int32_t materialID = 0;
    union
    {
        ProceduralMaterialData* data;
        SubstanceHandle* handle;
        uint64_t fence;
        struct
        {
            int32_t code;
            const char* text;
        } error;
        struct
        {
            int32_t textureID;
            SubstanceTextureData texture;
        } output;
    };
    SubstanceMessage() : data(nullptr) {}
};

struct SubstanceWaitProgress
{
    float* target = nullptr;
    float scale = 1.0f;
    int32_t done = 0;
    int32_t total = 0;
};

class SubstanceSystem
{
public:
    static constexpr int32_t kMaxIntegratedPerUpdate = 40;

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // ---- Main thread
    void Update(bool fromLoading);
    bool IsProcessing() const;
    void WaitForProcessing(SubstanceWaitProgress* progress = nullptr);
    void PushWorkerMessage(const SubstanceMessage& message);
    std::vector<SubstanceMessage>& GetWorkerQueue() { return m_WorkerQueue; }
    void AddLinkRequest() { m_LinkRequests.fetch_add(1); }
    void AddAnimated(int32_t materialID);
    void RemoveAnimated(int32_t materialID);
    bool IsAnimated(int32_t materialID) const;
    // Frees the slot images of every material that holds buffers for the handle.
    std::set<int32_t> GetHandleUsers(SubstanceHandle* handle);
    void RemoveHandleUser(SubstanceHandle* handle, int32_t materialID);
    // The pending-outputs map's size (materials awaiting integration).
    size_t GetPendingMaterialCount() const { return m_PendingOutputs.size(); }
    // Whether the worker has handled every batch handed to it.
    bool IsWorkerIdle() const { return m_WorkerBusy.load() == 0; }
    // Load operations count themselves here as they start (on the loading thread).
    void IncrementLoadingCount() { m_LoadingCount.fetch_add(1); }
    int32_t GetLoadingCount() const { return m_LoadingCount.load(); }

    // ---- Either thread
    // Releases a kit handle at once, or through the worker when it is busy (main thread).
    void ReleaseKitHandle(SubstanceHandle* handle);
    // A handle going away leaves the users map and the current budget slot.
    void ForgetLinkedHandle(SubstanceLinkedHandle* handle);
    void* Allocate(size_t bytes, size_t alignment);
    void Free(void* pointer);
    SubstanceContext* GetContext() const { return m_Context; }

    // ---- Worker thread
    void LockMainQueue();
    void UnlockMainQueue() { m_MainQueueLock.store(0); }
    // Pushes on the main queue; without lockHeld the lock is taken for the push.
    void PushMainMessage(const SubstanceMessage& message, bool lockHeld);
    void PushError(int32_t materialID, const char* text, int32_t code);
    // Hands the image request to the main thread and waits until it was served.
    void RequestImageInput(int32_t materialID, int32_t textureID, Image* target);
    // Makes the handle's budget active for a computation.
    void ActivateBudget(SubstanceLinkedHandle* handle);
    void SetMemoryBudget(SubstanceLinkedHandle* handle, bool activate, bool raise);
    ProceduralMaterialData* GetCurrentData() const { return m_CurrentData; }
    std::map<uint32_t, ProceduralTextureDesc>& GetRequestedOutputs() { return m_RequestedOutputs; }
    std::map<int32_t, SubstanceTextureData>& GetCurrentOutputs() { return m_CurrentOutputs; }

    // Kit callbacks.
    static void OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex, void* userData);
    static void OnOutOfMemory(SubstanceHandle* handle, void* userData);
    static void* OnMalloc(size_t bytes, size_t alignment, void* userData);
    static void OnFree(void* pointer, void* userData);
    static void OnInputImageLock(SubstanceHandle* handle, uint32_t inputIndex, const SubstanceTextureInputRequest* request, void* userData);
    static void OnInputImageUnlock(SubstanceHandle* handle, uint32_t inputIndex, void* userData);

private:
    static void* WorkerMain(void* self);
    void StartWorkerOnce();
    void HandleMessage(const SubstanceMessage& message);
    void HandleQueue(std::vector<SubstanceMessage>& queue);
    void LinkStep();
    void GenerationStep(ProceduralMaterialData* data);
    void ServeImageRequest();
    void IntegrateOutputs();

    SubstanceContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTextureDesc> m_RequestedOutputs;
    Semaphore m_WakeSemaphore;
    Semaphore m_WorkerSemaphore;
    std::atomic<int32_t> m_MessagesInFlight{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    std::vector<SubstanceMessage> m_WorkerQueue;
    std::vector<SubstanceMessage> m_WorkerBatch;
    std::vector<SubstanceMessage> m_MainQueue;
    std::atomic<int32_t> m_MainQueueLock{0};
    std::atomic<int32_t> m_WorkerWaiting{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::atomic<int32_t> m_LoadingCount{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    // The link list's size as the main thread's progress reads it (the list is the worker's).
    std::atomic<int32_t> m_LinkListSize{0};
    ProceduralMaterialData* m_CurrentData = nullptr;
    std::map<int32_t, SubstanceTextureData> m_CurrentOutputs;
    // Outputs waiting for the main thread, per material. Several generations of one material can
    // finish before the main thread integrates: each one counted takes one pending generation.
    struct PendingOutputs
    {
        std::vector<std::pair<int32_t, SubstanceTextureData> > outputs;
        int32_t generations = 0;
    };
    std::map<int32_t, PendingOutputs> m_PendingOutputs;
    // Materials whose generation was integrated and whose first output has not arrived yet.
    std::set<int32_t> m_GenerationsOpening;
    std::atomic<int32_t> m_OutputsAwaiting{0};
    std::atomic<int32_t> m_PendingFences{0};
    struct ImageRequest
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        Image* target = nullptr;
    } m_ImageRequest;
    std::atomic<int32_t> m_ImageRequestFlag{0};
    std::vector<int32_t> m_Animated;
    std::atomic<SubstanceLinkedHandle*> m_CurrentBudgetHandle{nullptr};
    Thread m_Thread;
    bool m_WorkerStarted = false;
    int32_t m_ProcessorUsage = 1;
    bool m_Waiting = false;
    std::mutex m_HandleUsersMutex;
    std::map<SubstanceHandle*, std::set<int32_t> > m_HandleUsers;
};

SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void DestroySubstanceSystem();
