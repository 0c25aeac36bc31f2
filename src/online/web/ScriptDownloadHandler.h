#pragma once
// A download handler whose bytes are handed to its managed wrapper: the delivering thread
// queues them and the request manager's per-frame pump (main thread) passes them on through
// the wrapper's "ReceiveContentLength" and "ReceiveData". The queue is bounded: a producer
// that finds it full waits until the pump has taken bytes out.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/threads/Semaphore.h"
#include "online/web/DownloadHandler.h"

// The managed calls the pump makes; the scripting layer installs them. Each answers false
// when the call raised a managed exception (ReceiveData also when it returned false).
class ScriptDownloadHandlerCalls
{
public:
    virtual ~ScriptDownloadHandlerCalls() = default;
    virtual bool ReceiveContentLength(ScriptingObjectPtr wrapper, int32_t length) = 0;
    virtual bool ReceiveData(ScriptingObjectPtr wrapper, const uint8_t* bytes, uint32_t length) = 0;
};
void SetScriptDownloadHandlerCalls(ScriptDownloadHandlerCalls* calls);
ScriptDownloadHandlerCalls* GetScriptDownloadHandlerCalls();

class ScriptDownloadHandler : public DownloadHandler
{
public:
    // Queued bytes beyond which the producer waits for the pump.
    static constexpr uint64_t kMaxQueuedBytes = 1u << 20;
    // The most bytes one managed "ReceiveData" call gets.
    static constexpr uint32_t kPumpChunk = 64u * 1024u;

    // Registered with the manager's pump until it finishes or fails.
    static ScriptDownloadHandler* Create();

    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    // A failed handler is never busy: its queued bytes are dropped, not waited for.
    bool IsBusy() const override { return !HasFailed() && m_Queued.load(std::memory_order_acquire) != 0; }
    float GetProgress() const override { return IsComplete() ? 1.0f : 0.0f; }

    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool HasFinished() const { return m_Finished.load(std::memory_order_acquire); }
    uint64_t GetQueuedBytes() const { return m_Queued.load(std::memory_order_acquire); }

    // One pump round on the main thread; true when the handler is done with the pump.
    bool PumpScriptDownloadHandler();

protected:
    ScriptDownloadHandler() = default;
    ~ScriptDownloadHandler() override = default;

private:
    // Copies up to max queued bytes into out; the count taken.
    uint32_t TakeQueued(uint8_t* out, uint32_t max);

    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<uint64_t> m_PendingContentLength{0};
    std::atomic<uint64_t> m_Queued{0};
    std::mutex m_QueueMutex;
    std::deque<dynamic_array<uint8_t>> m_Segments;
    size_t m_ReadPosition = 0; // in the front segment
    Semaphore m_ProducerSemaphore;
};
