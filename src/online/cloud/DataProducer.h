#pragma once
// Collects queued event envelopes into blocks (at most four at a time), writes the blocks to
// the service's archive and hands closed blocks to its listener (the dispatcher). Appends,
// closes and archive writes run as jobs on the service's worker thread; only the block timer
// runs per frame.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "online/cloud/DataBlock.h"

namespace TolvaEngine::CloudWebService
{
class EventEnvelope;
class ICloudJobScheduler;

class IDataProducerListener
{
public:
    virtual ~IDataProducerListener() = default;
    virtual void OnBlockStarted(DataBlock& block) = 0;
    virtual void OnBlockReady(DataBlock& block) = 0;
};

enum DataProducerState : int32_t
{
    kProducerOff = 0,
    kProducerRunning = 1,
    kProducerPaused = 2,
    kProducerIdle = 3,
};

class DataProducer
{
public:
    static constexpr int kBlockCount = 4;
    static constexpr int kNoBlock = 4;

    DataProducer() = default;
    ~DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Configure(const std::string& header, int32_t maxEventsPerBlock, int32_t blockTimeoutSeconds);
    bool Pause(bool flush);
    void Flush();
    bool Stop();
    // Takes a reference on the envelope for the queued append; false unless running or paused.
    bool QueueEvent(EventEnvelope* envelope);
    void Shutdown() { m_State.store(kProducerOff, std::memory_order_release); }
    // Per frame on the main thread: closes a block whose time-out passed (through a job).
    void UpdateTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    DataBlock& GetBlock(int index) { return m_Blocks[index]; }
    int32_t GetCurrentBlockIndex() const { return m_Current; }
    int32_t GetQueuedAppends() const { return m_QueuedAppends.load(std::memory_order_acquire); }
    // Dropped because all four blocks were in use.
    uint64_t GetDroppedEvents() const { return m_Dropped.load(std::memory_order_acquire); }

    // Worker-thread parts (jobs; public for the job trampolines).
    void Append(EventEnvelope* envelope);
    // Appends every queued envelope in arrival order.
    void DrainQueuedAppends();
    void CloseCurrentBlock();
    void CloseTimedBlock(int slot);

private:
    bool IsSending() const
    {
        const int32_t state = GetState();
        return state == kProducerRunning || state == kProducerPaused;
    }
    DataBlock* OpenBlock();
    void CloseBlock(DataBlock& block);
    void ScheduleClose();

    std::atomic<int32_t> m_State{kProducerOff};
    // Set by Configure on the caller's thread while a drain job queued before it may run.
    std::atomic<int32_t> m_MaxEvents{0};
    std::atomic<int32_t> m_BlockTimeout{0};
    std::string m_Header; // under m_Mutex
    std::mutex m_Mutex;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Blocks[kBlockCount];
    int32_t m_Current = kNoBlock;
    std::atomic<int32_t> m_QueuedAppends{0};
    std::atomic<int32_t> m_TimerPending{0};
    std::atomic<uint64_t> m_TimedKey{0};
    uint64_t m_LastSeenKey = UINT64_MAX;
    int64_t m_LastSeenSecond = 0;
    std::atomic<uint64_t> m_Dropped{0};
    // Envelopes waiting for their append: one job drains a whole burst, so a queued event
    // costs no job of its own.
    std::mutex m_PendingMutex;
    std::vector<EventEnvelope*> m_Pending;
    bool m_DrainScheduled = false;
};
} // namespace TolvaEngine::CloudWebService
