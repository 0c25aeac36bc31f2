/*
 * Runs Substance linking and generation on a low-priority worker thread and trades messages with
 * it through two queues. Update hands m_WorkerQueue over as a whole batch when the worker is idle,
 * and handles what the worker has put in m_MainQueue. LinkStep links the queued material data and
 * sends it back; GenerationStep computes it, while engine callbacks collect the output buffers
 * that IntegrateOutputs later applies to textures. Counters of messages, outputs and fences tell
 * WaitForProcessing when the work is done. Update has to keep running, because the worker can
 * block on the main queue or on an image input until it does.
 */
#include "graphics/procedural/SubstanceSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/procedural/SubstanceLinker.h"
#include "graphics/textures/Texture2D.h"
#include "player/time/TimeManager.h"

namespace
{
SubstanceSystem* gSubstanceSystem = nullptr;
constexpr size_t kKeptQueueCapacity = 32;

// Handled queues are emptied; large ones give their storage back.
void ResetSubstanceQueue(std::vector<SubstanceMessage>& queue)
{
    // clear() keeps the capacity, so only the swap with a temporary gives memory back: a queue of
    // 33 messages is freed, one of 32 keeps its storage for the next batch.
    if (queue.size() > kKeptQueueCapacity)
        std::vector<SubstanceMessage>().swap(queue);
    else
        queue.clear();
}

void PushSubstanceMessage(std::vector<SubstanceMessage>& queue, const SubstanceMessage& message)
{
    // Doubling growth, at least one element.
    if (queue.size() == queue.capacity())
        queue.reserve(std::max<size_t>(1, queue.capacity() * 2));
    queue.push_back(message);
}

void DeleteSubstanceData(ProceduralMaterialData* data)
{
    if (data != nullptr)
        TOLVA_DELETE(data, kMemSubstance);
}
} // namespace

SubstanceSystem* GetSubstanceSystem() { return gSubstanceSystem; }

void CreateSubstanceSystem()
{
    // A second call keeps the existing system, so the queues and the worker are not replaced while
    // in use.
    if (gSubstanceSystem == nullptr)
        gSubstanceSystem = TOLVA_NEW(SubstanceSystem, kMemSubstance)();
}

void DestroySubstanceSystem()
{
    if (gSubstanceSystem != nullptr)
        TOLVA_DELETE(gSubstanceSystem, kMemSubstance);
    gSubstanceSystem = nullptr;
}

SubstanceSystem::SubstanceSystem()
{
    // The system itself goes in as user data; the static callbacks below cast it back to reach the
    // current generation's state.
    if (substanceContextInit(&m_Context, kSubstanceEngineVersion, this) != 0)
        ErrorString("Failed to initialize substance engine context");
    if (m_Context != nullptr)
    {
        substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
        substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
        substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageLock, reinterpret_cast<void*>(&OnInputImageLock));
        substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageUnlock, reinterpret_cast<void*>(&OnInputImageUnlock));
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&OnOutOfMemory));
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    }
}

// The worker starts with the first batch handed to it: a world with no procedural material
// never has the thread, and a world torn down without the class clean-up leaves none behind.
void SubstanceSystem::StartWorkerOnce()
{
    if (m_WorkerStarted)
        return;
    // Set before the thread runs, and read by the destructor to know whether there is a thread to
    // stop.
    m_WorkerStarted = true;
    m_Thread.SetName("TolvaSubstanceThread");
    m_Thread.Run(&WorkerMain, this, 0, -1);
    m_Thread.SetPriority(kLowPriority);
}

SubstanceSystem::~SubstanceSystem()
{
    if (m_WorkerStarted)
    {
        // The quit flag must be raised before the semaphore: the worker tests it right after
        // waking and would otherwise go back to sleep. A batch already in progress is finished
        // before the thread exits, so the queues below have no other user.
        m_Thread.SignalQuit();
        m_WakeSemaphore.Signal();
        m_Thread.WaitForExit(false);
    }
    // Work never handled goes with the system.
    for (std::vector<SubstanceMessage>* queue : {&m_WorkerQueue, &m_WorkerBatch, &m_MainQueue})
    {
        for (const SubstanceMessage& m : *queue)
        {
            switch (m.kind)
            {
            case kSubstanceMessageMinimumBudget:
            case kSubstanceMessageGenerate:
            case kSubstanceMessageQueueLink:
            case kSubstanceMessageLinked:
            case kSubstanceMessageIntegrate:
                DeleteSubstanceData(m.data);
                break;
            case kSubstanceMessageReleaseHandle:
                substanceHandleRelease(m.handle);
                break;
            case kSubstanceMessageOutput:
                Free(m.output.texture.buffer);
                break;
            default:
                break;
            }
        }
        queue->clear();
    }
    for (ProceduralMaterialData* data : m_LinkList)
        DeleteSubstanceData(data);
    m_LinkList.clear();
    // These buffers have left their messages but were not yet applied to a texture, so the queue
    // loop above did not reach them.
    for (auto& entry : m_PendingOutputs)
        for (auto& output : entry.second.outputs)
            Free(output.second.buffer);
    m_PendingOutputs.clear();
    m_GenerationsOpening.clear();
    {
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        m_HandleUsers.clear();
    }
    // The context goes last, after the kit handles still waiting in the queues have been released.
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
    m_Context = nullptr;
}

void* SubstanceSystem::WorkerMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    while (!system.m_Thread.IsQuitSignaled())
    {
        system.m_WakeSemaphore.Wait();
        // Tested again after the wait, because the destructor's signal carries no batch.
        if (system.m_Thread.IsQuitSignaled())
            break;
        system.HandleQueue(system.m_WorkerBatch);
        int32_t busy = 1;
        // The batch is empty again before the flag falls, which is what allows Update to swap the
        // queues without a lock. A failed exchange overwrites busy with the value it found, and
        // the weak form may fail for no reason, so busy is set back to 1 for each try.
        while (!system.m_WorkerBusy.compare_exchange_weak(busy, 0))
            busy = 1;
    }
    return nullptr;
}

void SubstanceSystem::HandleQueue(std::vector<SubstanceMessage>& queue)
{
    // Handling may push on the same kind of queue only through the other side: iterate by index.
    for (size_t i = 0; i < queue.size(); ++i)
        HandleMessage(queue[i]);
    ResetSubstanceQueue(queue);
}

bool SubstanceSystem::IsProcessing() const
{
    // Work moves from a message to an awaiting output and then to a fence, so all three counters
    // have to be zero before the system counts as idle.
    return m_MessagesInFlight.load() != 0 || m_OutputsAwaiting.load() != 0 || m_PendingFences.load() != 0;
}

// Takes no lock: m_WorkerQueue stays on the side that calls Update, and the worker sees its
// messages only after the swap into m_WorkerBatch. The count rises at push time, so a message
// still waiting for an idle worker already keeps IsProcessing true.
void SubstanceSystem::PushWorkerMessage(const SubstanceMessage& message)
{
    m_MessagesInFlight.fetch_add(1);
    PushSubstanceMessage(m_WorkerQueue, message);
}

// Takes the main queue, sleeping instead of spinning when it is held. The waiting flag asks Update
// to signal after it lets the queue go; waking does not grant the lock, so the exchange is tried
// again.
void SubstanceSystem::LockMainQueue()
{
    int32_t expected = 0;
    while (!m_MainQueueLock.compare_exchange_strong(expected, 1))
    {
        expected = 0;
        m_WorkerWaiting.store(1);
        m_WorkerSemaphore.Wait();
    }
}

void SubstanceSystem::PushMainMessage(const SubstanceMessage& message, bool lockHeld)
{
    // The lock is not recursive: a caller that already holds it must pass lockHeld, or it would
    // wait for itself.
    if (!lockHeld)
        LockMainQueue();
    m_MessagesInFlight.fetch_add(1);
    PushSubstanceMessage(m_MainQueue, message);
    if (!lockHeld)
        UnlockMainQueue();
}

// Sends an error through the main queue, so the material's name is looked up and logged when
// Update handles the message; a material destroyed by then is logged as INVALID.
void SubstanceSystem::PushError(int32_t materialID, const char* text, int32_t code)
{
    SubstanceMessage message;
    message.kind = kSubstanceMessageError;
    message.materialID = materialID;
    message.error.code = code;
    message.error.text = text;
    PushMainMessage(message, false);
}

void SubstanceSystem::Update(bool fromLoading)
{
    // 1. Materials queued for linking since the last update are linked together.
    int32_t requests = m_LinkRequests.load();
    // Takes all requests in one exchange. A failed try reloads the count, so a request added
    // meanwhile is included: three requests give one link message, and the counter restarts at 0.
    while (!m_LinkRequests.compare_exchange_weak(requests, 0))
    {
    }
    if (requests > 0)
    {
        SubstanceMessage link;
        link.kind = kSubstanceMessageLink;
        // The link message goes behind those already queued, so data from earlier queue-link
        // messages is in m_LinkList when LinkStep runs.
        PushWorkerMessage(link);
    }
    // 2. The main queue, when the worker does not hold it.
    int32_t expected = 0;
    // Only one try: if the queue is held, its messages wait for the next update and the caller is
    // not blocked.
    if (m_MainQueueLock.compare_exchange_strong(expected, 1))
    {
        std::vector<SubstanceMessage> batch;
        // The messages are moved to a local batch and the lock is dropped before any is handled.
        // The worker can then go on pushing, and a handler that pushes to the main queue neither
        // waits for itself nor disturbs the batch being walked.
        batch.swap(m_MainQueue);
        m_MainQueueLock.store(0);
        int32_t waiting = 1;
        if (m_WorkerWaiting.compare_exchange_strong(waiting, 0))
            m_WorkerSemaphore.Signal();
        HandleQueue(batch);
    }
    // 3. Hand the worker queue over when the worker is idle.
    int32_t idle = 0;
    // An idle worker has emptied m_WorkerBatch, so the swap leaves an empty queue for new
    // messages. Turning the flag from 0 to 1 gives one wake signal per batch; while it is 1,
    // messages pile up for a later update.
    if (!m_WorkerQueue.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_WorkerQueue.swap(m_WorkerBatch);
        StartWorkerOnce();
        m_WakeSemaphore.Signal();
    }
    // 4. A waiting image input.
    ServeImageRequest();
    // 5. Animated materials follow the clock while the world runs.
    if (!m_Waiting && !fromLoading && IsGameWorldRunning())
    {
        const TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
        for (size_t i = 0; i < m_Animated.size();)
        {
            const int32_t id = m_Animated[i];
            ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(id);
            if (material == nullptr)
            {
                // A destroyed material is dropped here. Its successor moves into the same index,
                // so i must not advance.
                m_Animated.erase(m_Animated.begin() + ptrdiff_t(i));
                continue;
            }
            ProceduralMaterial::AnimationStep(*material, now);
            ++i;
        }
    }
    // 6 and 7. Outputs.
    IntegrateOutputs();
}

void SubstanceSystem::IntegrateOutputs()
{
    int32_t integrated = 0;
    // The limit counts materials, not textures: all outputs of a chosen material are applied in
    // the same update. The map is ordered by ID, so the lowest material IDs go first.
    size_t n = std::min<size_t>(m_PendingOutputs.size(), size_t(kMaxIntegratedPerUpdate));
    while (n-- > 0 && !m_PendingOutputs.empty())
    {
        auto entry = m_PendingOutputs.begin();
        const int32_t materialID = entry->first;
        std::vector<std::pair<int32_t, SubstanceTextureData> > outputs = std::move(entry->second.outputs);
        const int32_t generations = entry->second.generations;
        // The entry is moved out and erased before any texture is touched, so outputs that arrive
        // through re-entered code start a new entry instead of changing this one.
        m_PendingOutputs.erase(entry);
        ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(materialID);
        if (material != nullptr)
        {
            for (auto& output : outputs)
            {
                // Each texture is looked up again: applying an output may re-enter other code.
                if (ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(output.first))
                    texture->ApplyOutput(output.second);
                Free(output.second.buffer);
                m_OutputsAwaiting.fetch_sub(1);
            }
            // Applying outputs may have destroyed the material, so the earlier pointer is not
            // reused.
            if ((material = dynamic_instanceID_cast<ProceduralMaterial>(materialID)) != nullptr)
                material->AddPendingGenerations(-generations);
            ++integrated;
        }
        else
        {
            // Without its material nothing is applied, but the buffers must still be freed and the
            // count lowered, or IsProcessing would stay true.
            for (auto& output : outputs)
                Free(output.second.buffer);
            m_OutputsAwaiting.fetch_sub(int32_t(outputs.size()));
        }
    }
    // One fence follows the last awaiting output rather than each texture. The worker waits on it
    // and then lowers m_PendingFences, so WaitForProcessing also covers the device work queued
    // before the fence.
    if (integrated > 0 && m_OutputsAwaiting.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        SubstanceMessage fence;
        fence.kind = kSubstanceMessageFence;
        fence.fence = GetTextureDevice().InsertCPUFence();
        PushWorkerMessage(fence);
    }
}

void SubstanceSystem::HandleMessage(const SubstanceMessage& m)
{
    switch (m.kind)
    {
    case kSubstanceMessageHandleUser:
    {
        // The map is also read and changed outside message handling, through GetHandleUsers,
        // RemoveHandleUser and ForgetLinkedHandle, hence the mutex.
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        m_HandleUsers[m.handle].insert(m.materialID);
        break;
    }
    case kSubstanceMessageMinimumBudget:
        if (m.data->linkedHandle != nullptr)
            SetMemoryBudget(m.data->linkedHandle, false, false);
        DeleteSubstanceData(m.data);
        break;
    case kSubstanceMessageError:
    {
        const ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(m.materialID);
        LogTextureMessageFormat(kLogError, m.materialID, "%s Material(%s) Error Code (%u)", m.error.text,
                                material != nullptr ? material->GetName() : "INVALID", uint32_t(m.error.code));
        break;
    }
    case kSubstanceMessageLink:
        LinkStep();
        break;
    case kSubstanceMessageGenerate:
        GenerationStep(m.data);
        break;
    case kSubstanceMessageRelease:
        if (ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(m.materialID))
            ProceduralMaterial::QueueSubstance(*material, true);
        break;
    case kSubstanceMessageQueueLink:
        m_LinkList.push_back(m.data);
        m_LinkListSize.store(int32_t(m_LinkList.size()));
        break;
    case kSubstanceMessageLinked:
    {
        // The ID is copied because the data is deleted before its second use. The material is
        // looked up again after Integrate, which may have run code that destroyed it, and is then
        // queued again now that it is linked.
        const int32_t id = m.data->materialID;
        if (ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(id))
            ProceduralMaterial::Integrate(*material, *m.data);
        DeleteSubstanceData(m.data);
        if (ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(id))
            ProceduralMaterial::QueueSubstance(*material, false);
        break;
    }
    case kSubstanceMessageReleaseHandle:
        substanceHandleRelease(m.handle);
        break;
    case kSubstanceMessageIntegrate:
        // Marks a generation whose outputs may follow. The first output message, or the one saying
        // that nothing was generated, removes the mark.
        m_GenerationsOpening.insert(m.data->materialID);
        if (ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(m.data->materialID))
            ProceduralMaterial::Integrate(*material, *m.data);
        DeleteSubstanceData(m.data);
        break;
    case kSubstanceMessageOutput:
    {
        PendingOutputs& pending = m_PendingOutputs[m.materialID];
        pending.outputs.push_back({m.output.textureID, m.output.texture});
        // Only the first output after an integrate message finds the mark, so a generation with
        // three outputs adds 1, not 3. IntegrateOutputs later takes this number off the material's
        // pending generations.
        if (m_GenerationsOpening.erase(m.materialID) != 0)
            pending.generations += 1;
        m_OutputsAwaiting.fetch_add(1);
        break;
    }
    case kSubstanceMessageFence:
        GetTextureDevice().WaitOnCPUFence(uint32_t(m.fence));
        m_PendingFences.fetch_sub(1);
        break;
    case kSubstanceMessageNothingGenerated:
        m_GenerationsOpening.erase(m.materialID);
        if (ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(m.materialID))
            material->AddPendingGenerations(-1);
        break;
    default:
        break;
    }
    // Lowered last: a handler that creates more work has already raised its counter, as the output
    // case does with m_OutputsAwaiting, so IsProcessing sees no idle gap between the two.
    m_MessagesInFlight.fetch_sub(1);
}

void SubstanceSystem::LinkStep()
{
    if (m_LinkList.empty())
        return;
    PackSubstances(m_LinkList);
    const bool worldRunning = IsGameWorldRunning();
    bool releaseAfter = false;
    for (ProceduralMaterialData* data : m_LinkList)
    {
        const bool doNothing = data->loadingBehavior == kProceduralLoadingDoNothing || data->loadingBehavior == kProceduralLoadingDoNothingAndCache;
        SubstanceMessage message;
        message.data = data;
        message.materialID = data->materialID;
        // Failed data is only integrated. So is data with a do-nothing behavior that was linked
        // while the world runs and nobody requested it. The rest goes back as linked, which
        // integrates it and queues the material again; with the world stopped, that includes
        // do-nothing materials.
        if (data->IsFailed() || (!data->HasFlag(kSubstanceRequested) && worldRunning && doNothing))
        {
            message.kind = kSubstanceMessageIntegrate;
        }
        else
        {
            message.kind = kSubstanceMessageLinked;
            releaseAfter = releaseAfter || !doNothing;
        }
        PushMainMessage(message, false);
    }
    if (releaseAfter)
    {
        SubstanceMessage release;
        release.kind = kSubstanceMessageRelease;
        release.materialID = m_LinkList.back()->materialID;
        PushMainMessage(release, false);
    }
    m_LinkList.clear();
    // WaitForProcessing reads this size from the other thread to measure link progress.
    m_LinkListSize.store(0);
}

void SubstanceSystem::GenerationStep(ProceduralMaterialData* data)
{
    // The engine callbacks have no material argument; they find the material and collect its
    // outputs through these two members, which must be set before the computation starts.
    m_CurrentData = data;
    m_CurrentOutputs.clear();
    ProceduralMaterial::RunComputation(*data);
    // The lock is held over the whole group, so Update receives the integrate message and its
    // outputs in one batch and in this order. It also keeps the data alive for the reads of
    // materialID below, as the main thread cannot handle and delete it before the unlock.
    LockMainQueue();
    SubstanceMessage integrate;
    integrate.kind = kSubstanceMessageIntegrate;
    integrate.materialID = data->materialID;
    integrate.data = data;
    PushMainMessage(integrate, true);
    // Outputs produced or restored go to the main thread; without any the count falls.
    if (!m_CurrentOutputs.empty())
    {
        for (const auto& entry : m_CurrentOutputs)
        {
            SubstanceMessage output;
            output.kind = kSubstanceMessageOutput;
            output.materialID = data->materialID;
            output.output.textureID = entry.first;
            output.output.texture = entry.second;
            PushMainMessage(output, true);
        }
    }
    else
    {
        SubstanceMessage nothing;
        nothing.kind = kSubstanceMessageNothingGenerated;
        nothing.materialID = data->materialID;
        PushMainMessage(nothing, true);
    }
    // The buffers now belong to the output messages, so the map is emptied without freeing them.
    m_CurrentOutputs.clear();
    UnlockMainQueue();
    m_CurrentData = nullptr;
}

void SubstanceSystem::WaitForProcessing(SubstanceWaitProgress* progress)
{
    // Makes Update leave animated materials alone for as long as the wait lasts.
    m_Waiting = true;
    int32_t count = m_LinkListSize.load();
    if (progress != nullptr)
        progress->total += count;
    const bool mainThread = CurrentThreadIsMainThread();
    while (IsProcessing())
    {
        // The main thread has to pump Update itself, since the worker's results are handled
        // nowhere else. Other threads only sleep and rely on the main thread to go on updating.
        if (mainThread)
            Update(false);
        if (progress != nullptr)
        {
            const int32_t n = m_LinkListSize.load();
            // Progress is the drop in link list size since the last pass: when 4 waiting materials
            // become 0, done rises by 4. With a total of 4 and a scale of 1 the target then reads
            // 1.0; a total of 0 also gives 1.0 and avoids the division.
            progress->done = std::min(progress->done + count - n, progress->total);
            if (progress->target != nullptr)
                *progress->target = progress->total == 0 ? 1.0f : float(progress->done) * progress->scale / float(progress->total);
            count = n;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::AddAnimated(int32_t materialID)
{
    // IDs are kept unique, so a material gets one animation step per update however often it is
    // added.
    if (!IsAnimated(materialID))
        m_Animated.push_back(materialID);
}

void SubstanceSystem::RemoveAnimated(int32_t materialID)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), materialID), m_Animated.end());
}

bool SubstanceSystem::IsAnimated(int32_t materialID) const
{
    return std::find(m_Animated.begin(), m_Animated.end(), materialID) != m_Animated.end();
}

std::set<int32_t> SubstanceSystem::GetHandleUsers(SubstanceHandle* handle)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    const auto found = m_HandleUsers.find(handle);
    // Returns a copy, so the caller can walk the set after the mutex is released.
    return found != m_HandleUsers.end() ? found->second : std::set<int32_t>();
}

void SubstanceSystem::RemoveHandleUser(SubstanceHandle* handle, int32_t materialID)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    const auto found = m_HandleUsers.find(handle);
    // An emptied set stays in the map until ForgetLinkedHandle removes the handle's entry.
    if (found != m_HandleUsers.end())
        found->second.erase(materialID);
}

void SubstanceSystem::ReleaseKitHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    // The worker may be computing with this handle, so the main thread defers the release. The
    // message joins the next batch, which starts only after the current one has ended. With an
    // idle worker, or off the main thread, the handle is released at once.
    if (CurrentThreadIsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceMessage message;
        message.kind = kSubstanceMessageReleaseHandle;
        message.handle = handle;
        PushWorkerMessage(message);
        return;
    }
    substanceHandleRelease(handle);
}

// Removes the traces of a handle that is going away. It needs kitHandle as the map key, so it must
// run while that field is still set; a later handle at the same address would otherwise inherit
// the old users.
void SubstanceSystem::ForgetLinkedHandle(SubstanceLinkedHandle* handle)
{
    {
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        m_HandleUsers.erase(handle->kitHandle);
    }
    SubstanceLinkedHandle* expected = handle;
    // Clears the current budget handle only if it is this one; another active handle is left in
    // place.
    m_CurrentBudgetHandle.compare_exchange_strong(expected, nullptr);
}

void* SubstanceSystem::Allocate(size_t bytes, size_t alignment)
{
    // A request for 0 bytes with alignment 4 becomes 1 byte aligned to 16. Failure returns null to
    // the engine instead of ending the program.
    void* p = MemoryAllocate(bytes != 0 ? bytes : 1, alignment < 16 ? 16 : alignment, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
    if (p == nullptr)
        ErrorStringMsg("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int32_t(bytes));
    return p;
}

void SubstanceSystem::Free(void* pointer)
{
    if (pointer != nullptr)
        TOLVA_FREE(kMemSubstance, pointer);
}

void* SubstanceSystem::OnMalloc(size_t bytes, size_t alignment, void* userData)
{
    return static_cast<SubstanceSystem*>(userData)->Allocate(bytes, alignment);
}

void SubstanceSystem::OnFree(void* pointer, void* userData) { static_cast<SubstanceSystem*>(userData)->Free(pointer); }

void SubstanceSystem::OnInputImageUnlock(SubstanceHandle*, uint32_t, void*) {}

void SubstanceSystem::OnInputImageLock(SubstanceHandle*, uint32_t inputIndex, const SubstanceTextureInputRequest* request, void* userData)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(userData);
    // m_CurrentData is set only during GenerationStep, so a lock request that comes at another
    // time is ignored.
    if (system.m_CurrentData != nullptr && request != nullptr)
        ProceduralMaterial::ApplyTextureInput(*system.m_CurrentData, inputIndex, *request);
}

void SubstanceSystem::OnOutOfMemory(SubstanceHandle*, void* userData)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(userData);
    if (system.m_CurrentData == nullptr || system.m_CurrentData->linkedHandle == nullptr)
        return;
    // Each call moves the budget one step up, from 0 to 3 at most; at step 3 the settings are left
    // as they are.
    if (system.m_CurrentData->linkedHandle->budgetStep < 3)
        system.SetMemoryBudget(system.m_CurrentData->linkedHandle, true, true);
}

void SubstanceSystem::OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex, void* userData)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(userData);
    SubstanceOutputDesc desc{};
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    const auto found = system.m_RequestedOutputs.find(desc.uid);
    // Outputs that were not requested are skipped silently, before their texture is taken from the
    // engine.
    if (found == system.m_RequestedOutputs.end())
        return;
    const int32_t materialID = system.m_CurrentData != nullptr ? system.m_CurrentData->materialID : 0;
    if (found->second.CurrentUID() != desc.uid)
    {
        LogTextureMessageFormat(kLogWarning, materialID, "Received Substance output %08x with no associated texture", desc.uid);
        return;
    }
    SubstanceTextureData texture{};
    if (substanceHandleGetOutputTexture(handle, outputIndex, &texture) != 0)
    {
        LogTextureMessage("Failed to retrieve substance texture data", kLogError, materialID);
        return;
    }
    SubstanceTextureData& slot = system.m_CurrentOutputs[found->second.textureID];
    // Each texture keeps one result. A repeated output replaces the earlier buffer, which is freed
    // first; a new slot has a null buffer, which Free ignores.
    system.Free(slot.buffer);
    slot = texture;
}

void SubstanceSystem::RequestImageInput(int32_t materialID, int32_t textureID, Image* target)
{
    // The request is written before the flag is raised, because ServeImageRequest reads it once it
    // sees the flag. The caller sleeps until the image is filled, so target must stay valid until
    // then. Calling this on the thread that runs Update would block for good.
    m_ImageRequest = ImageRequest{materialID, textureID, target};
    int32_t expected = 0;
    while (!m_ImageRequestFlag.compare_exchange_weak(expected, 1))
        expected = 0;
    m_WorkerSemaphore.Wait();
}

void SubstanceSystem::ServeImageRequest()
{
    int32_t expected = 1;
    // Lowering the flag claims the request, so it is served once; without a request the call costs
    // one failed exchange.
    if (!m_ImageRequestFlag.compare_exchange_strong(expected, 0))
        return;
    const ImageRequest request = m_ImageRequest;
    Image& target = *request.target;
    const Texture2D* texture = dynamic_instanceID_cast<Texture2D>(request.textureID);
    if (texture != nullptr)
    {
        if (texture->GetTextureData() != nullptr && texture->ExtractImage(target, kBlitBilinearScale, true, 0))
        {
            if (texture->GetUsageMode() == 3)
            {
                // A packed normal map: x in alpha, y in green; z rebuilt.
                for (int32_t y = 0; y < target.GetHeight(); ++y)
                {
                    uint8_t* row = target.GetRowPtr(y);
                    const int32_t step = target.GetFormat() == 3 ? 3 : 4;
                    for (int32_t x = 0; x < target.GetWidth(); ++x)
                    {
                        uint8_t* p = row + x * step;
                        // Alpha is read before the fourth byte is overwritten with 255 below.
                        const uint8_t alpha = step == 4 ? p[3] : 255;
                        const float nx = alpha / 127.5f - 1.0f, ny = p[1] / 127.5f - 1.0f;
                        // Bytes 255 and 255 give nx = ny = 1 and a difference of -1; the clamp to
                        // 0 keeps the square root defined.
                        const float z = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                        p[0] = alpha;
                        p[2] = uint8_t(std::min(255.0f, z * 255.0f));
                        if (step == 4)
                            p[3] = 255;
                    }
                }
            }
            target.FlipImageY();
            // After this signal the requester may use or free the image, so target must not be
            // touched any more. Each path that claimed a request signals once, or the requester
            // would sleep forever.
            m_WorkerSemaphore.Signal();
            return;
        }
        const ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(request.materialID);
        const char* name = material != nullptr ? material->GetName() : "";
        if (texture->GetTextureData() == nullptr)
            LogTextureMessageFormat(kLogError, request.textureID, "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                                    name);
        else
            LogTextureMessageFormat(kLogError, request.textureID,
                                    "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material",
                                    name);
    }
    // A missing texture, one without data in memory and a failed extraction all end here: the
    // input becomes opaque red and the generation can continue.
    target.ClearImage(ColorRGBA32(255, 0, 0, 255), kClearAll);
    m_WorkerSemaphore.Signal();
}

void SubstanceSystem::ActivateBudget(SubstanceLinkedHandle* handle)
{
    // Takes the old handle out and lowers its budget before the new one is raised, so two linked
    // handles do not hold a full budget together. Activating the same handle again skips the
    // lowering.
    SubstanceLinkedHandle* previous = m_CurrentBudgetHandle.exchange(nullptr);
    if (previous != nullptr && previous != handle)
        SetMemoryBudget(previous, false, false);
    SetMemoryBudget(handle, true, false);
    m_CurrentBudgetHandle.store(handle);
}

void SubstanceSystem::SetMemoryBudget(SubstanceLinkedHandle* handle, bool activate, bool raise)
{
    if (handle == nullptr || handle->kitHandle == nullptr)
        return;
    uint8_t settings[112] = {};
    settings[4] = 9;
    // Fills bytes 5 to 35 with the processor usage; byte 4 keeps the value set above.
    for (int i = 1; i < 32; ++i)
        settings[4 + i] = uint8_t(m_ProcessorUsage);
    if (raise)
        handle->budgetStep = std::min(handle->budgetStep + 1, 3);
    // An inactive handle gets a budget of 1, the least this function sets.
    uint64_t budget = 1;
    if (activate)
    {
        static const uint64_t kBudgets[4] = {67108864ull, 134217728ull, 268435456ull, 0};
        // The step belongs to the linked handle and persists: a handle raised once from step 0
        // uses 134217728 instead of 67108864 at its next activation too.
        budget = kBudgets[std::clamp(handle->budgetStep, 0, 3)];
    }
    std::memcpy(settings + 72, &budget, sizeof(budget));
    if (substanceHandleSetResources(handle->kitHandle, settings, sizeof(settings)) != 0)
        ErrorString("Failed to set substance memory budget");
    // A compute call applies the new settings. It is left out when raising, which happens inside
    // the engine's out-of-memory callback.
    if (!raise && substanceHandleCompute(handle->kitHandle) != 0)
        ErrorString("Failed to update substance memory budget");
}
