/*
 * Passes response bytes from the delivering thread to managed code on the main thread. ReceiveData
 * copies each block into a queue of segments, and PumpScriptDownloadHandler takes them out in
 * chunks and makes the managed calls. The m_Queued count limits how far the producer runs ahead,
 * and m_ProducerSemaphore wakes it when room appears or the handler fails. Failure is final:
 * m_Failed is never reset here.
 */
#include "online/web/ScriptDownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "online/web/TolvaWebRequest.h"

namespace
{
// Holds a bare pointer, so the installed object must outlive every pump round that may use it. The
// release store and acquire load make its contents visible to the pumping thread.
std::atomic<ScriptDownloadHandlerCalls*> gCalls{nullptr};
}

void SetScriptDownloadHandlerCalls(ScriptDownloadHandlerCalls* calls) { gCalls.store(calls, std::memory_order_release); }
ScriptDownloadHandlerCalls* GetScriptDownloadHandlerCalls() { return gCalls.load(std::memory_order_acquire); }

ScriptDownloadHandler* ScriptDownloadHandler::Create()
{
    ScriptDownloadHandler* handler = TOLVA_NEW_WEB_REQUEST(ScriptDownloadHandler)();
    GetTolvaWebRequestManager().AddScriptDownloadHandler(handler);
    return handler;
}

uint32_t ScriptDownloadHandler::ReceiveData(const void* bytes, uint32_t length)
{
    if (length == 0)
        return 0;
    // Wait while the queue is full; the pump signals after taking bytes out, an abort wakes
    // the wait for good.
    while (m_Queued.load(std::memory_order_acquire) >= kMaxQueuedBytes && !HasFailed())
        m_ProducerSemaphore.Wait();
    // The wait also ends on failure, so the flag is tested again. Returning 0 tells the transport
    // that the bytes were not accepted.
    if (HasFailed())
        return 0;
    // The caller's buffer is copied because the pump reads the bytes after this call has returned.
    // The limit is tested before adding, so one block may overshoot it: 1,000,000 queued bytes
    // plus a block of 100,000 gives 1,100,000, and only the next call waits.
    dynamic_array<uint8_t> segment(kMemWebRequest);
    segment.resize_uninitialized(length, true);
    memcpy(segment.data(), bytes, length);
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Segments.push_back(std::move(segment));
    }
    m_Queued.fetch_add(length, std::memory_order_acq_rel);
    return length;
}

void ScriptDownloadHandler::ReceiveContentLength(uint64_t length)
{
    m_PendingContentLength.store(length, std::memory_order_release);
}

void ScriptDownloadHandler::CompleteContent()
{
    // The base flag is set first, so a thread that sees HasFinished also sees IsComplete.
    DownloadHandler::CompleteContent();
    m_Finished.store(true, std::memory_order_release);
}

void ScriptDownloadHandler::OnAbort()
{
    // The flag must be set before the signal, otherwise a woken producer could find the queue
    // still full and go back to waiting.
    m_Failed.store(true, std::memory_order_release);
    m_ProducerSemaphore.Signal();
}

uint32_t ScriptDownloadHandler::TakeQueued(uint8_t* out, uint32_t max)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    uint32_t taken = 0;
    // A chunk may span segments. With segments of 100 and 50 bytes and a max of 120, it takes 100,
    // drops that segment, takes 20 more and leaves m_ReadPosition at 20 for the next call.
    while (taken < max && !m_Segments.empty())
    {
        dynamic_array<uint8_t>& front = m_Segments.front();
        const size_t n = std::min<size_t>(max - taken, front.size() - m_ReadPosition);
        memcpy(out + taken, front.data() + m_ReadPosition, n);
        m_ReadPosition += n;
        taken += uint32_t(n);
        if (m_ReadPosition == front.size())
        {
            m_Segments.pop_front();
            m_ReadPosition = 0;
        }
    }
    const uint64_t before = m_Queued.fetch_sub(taken, std::memory_order_acq_rel);
    // A producer waits only when the queue is at the limit, so the count before the subtraction
    // tells whether one may need waking.
    if (before >= kMaxQueuedBytes)
        m_ProducerSemaphore.Signal();
    return taken;
}

bool ScriptDownloadHandler::PumpScriptDownloadHandler()
{
    if (HasFailed() || HasFinished())
        return true;
    ScriptDownloadHandlerCalls* calls = GetScriptDownloadHandlerCalls();
    ScriptingObjectPtr target = GetScriptingObject();
    // Taking and clearing the length in one step delivers it at most once, and one announced
    // meanwhile stays for the next round. Zero means that none is pending.
    const uint64_t length = m_PendingContentLength.exchange(0, std::memory_order_acq_rel);
    if (length != 0 && calls != nullptr && target != nullptr && !calls->ReceiveContentLength(target, int32_t(length)))
    {
        m_Failed.store(true, std::memory_order_release);
        m_ProducerSemaphore.Signal();
        return true;
    }
    if (!IsBusy())
        return false;
    dynamic_array<uint8_t> chunk(kMemWebRequest);
    chunk.resize_uninitialized(kPumpChunk, true);
    while (IsBusy())
    {
        const uint32_t taken = TakeQueued(chunk.data(), kPumpChunk);
        if (taken == 0)
            break;
        // Without a wrapper (or the managed calls) nobody takes the bytes: that is a failure
        // of the handler, not a reason to hold the producer for ever.
        if (calls == nullptr || target == nullptr || !calls->ReceiveData(target, chunk.data(), taken))
        {
            OnAbort();
            return true;
        }
        // Counted only after the managed call accepted the chunk, so GetBytesReceived reports
        // delivered bytes, not queued ones.
        AddBytesReceived(taken);
    }
    m_ProducerSemaphore.Signal();
    return false;
}
