/*
 * Gathers envelopes into blocks, archives them and offers closed blocks to a listener. QueueEvent
 * puts an envelope on a locked list, and one drain job passes the waiting ones to Append, which
 * fills the current block and closes it when it is full, urgent or of another key. Pause, Flush,
 * Stop and the timer close blocks through jobs too, so the block contents are worked on by the
 * worker alone. Init must come before Configure, which starts the producer.
 */
#include "online/cloud/DataProducer.h"

#include <cmath>

#include "core/memory/MemoryManager.h"
#include "online/cloud/CloudJobScheduler.h"
#include "online/cloud/CloudServiceEvent.h"
#include "player/platform/PlatformClock.h"

namespace TolvaEngine::CloudWebService
{
namespace
{
struct TimedCloseJob
{
    DataProducer* producer;
    int slot;
};

void RunDrain(void* producer) { static_cast<DataProducer*>(producer)->DrainQueuedAppends(); }

void RunCloseCurrent(void* producer) { static_cast<DataProducer*>(producer)->CloseCurrentBlock(); }

void RunCloseTimed(void* data)
{
    TimedCloseJob* job = static_cast<TimedCloseJob*>(data);
    job->producer->CloseTimedBlock(job->slot);
    TOLVA_DELETE(job, kMemCloudService);
}

// Puts the slot in the low bits and the creation time above bit 32, so a slot reused at a later
// second gives a new key. Slot 2 made at 100 gives (100 << 32) | 2, and UpdateTimer gets the 2
// back with the mask 0xFFFF.
uint64_t TimerKey(const DataBlock& block) { return uint64_t(block.GetSlotIndex()) | (uint64_t(block.GetCreationTime()) << 32); }

// The dispatcher reads the leading number as the mode and the text after the bar as the URL; an
// empty key leaves the configured mode.
std::string BlockKeyOf(const EventEnvelope& envelope)
{
    if (envelope.GetFormatMarker() == 3)
        return "3|" + envelope.GetSecondText();
    if (envelope.GetFormatMarker() == 2)
        return "2";
    return std::string();
}
} // namespace

DataProducer::~DataProducer()
{
    // Gives back the references QueueEvent took for envelopes that no drain reached.
    for (EventEnvelope* envelope : m_Pending)
        envelope->Release();
}

bool DataProducer::Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (GetState() != kProducerOff)
        return false;
    m_Scheduler = scheduler;
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].Setup(archiveFolder, uint16_t(i), this);
    }
    m_Current = kNoBlock;
    m_State.store(kProducerIdle, std::memory_order_release);
    return true;
}

// Stores nothing if already running, so new settings need a Pause or Stop first. An open block
// keeps the header it got in OpenBlock.
bool DataProducer::Configure(const std::string& header, int32_t maxEventsPerBlock, int32_t blockTimeoutSeconds)
{
    const int32_t state = GetState();
    if (state == kProducerOff)
        return false;
    if (state == kProducerRunning)
        return true;
    // A drain job queued while idle may be appending now: the header goes under the blocks'
    // lock, the numbers are atomics.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Header = header;
    }
    m_MaxEvents.store(maxEventsPerBlock, std::memory_order_release);
    m_BlockTimeout.store(blockTimeoutSeconds, std::memory_order_release);
    m_TimerPending.store(0, std::memory_order_release);
    m_State.store(kProducerRunning, std::memory_order_release);
    return true;
}

bool DataProducer::Pause(bool flush)
{
    int32_t expected = kProducerRunning;
    if (!m_State.compare_exchange_strong(expected, kProducerPaused, std::memory_order_acq_rel))
        return false;
    if (flush)
        ScheduleClose();
    return true;
}

void DataProducer::Flush()
{
    if (GetState() != kProducerOff)
        ScheduleClose();
}

bool DataProducer::Stop()
{
    if (!IsSending())
        return false;
    m_State.store(kProducerIdle, std::memory_order_release);
    m_TimerPending.store(0, std::memory_order_release);
    // The open block is closed on the worker, after any append still queued.
    if (m_QueuedAppends.load(std::memory_order_acquire) == 0)
        ScheduleClose();
    return true;
}

void DataProducer::ScheduleClose()
{
    if (m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob(&RunCloseCurrent, this);
}

bool DataProducer::QueueEvent(EventEnvelope* envelope)
{
    if (!IsSending() || m_Scheduler == nullptr)
        return false;
    // Counted before the envelope is listed, so its append can't lower the count first.
    m_QueuedAppends.fetch_add(1, std::memory_order_acq_rel);
    envelope->SetProducer(this);
    envelope->Retain();
    bool schedule;
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Pending.push_back(envelope);
        schedule = !m_DrainScheduled;
        m_DrainScheduled = true;
    }
    if (schedule)
        m_Scheduler->ScheduleJob(&RunDrain, this);
    return true;
}

void DataProducer::DrainQueuedAppends()
{
    std::vector<EventEnvelope*> batch;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            if (m_Pending.empty())
            {
                // Cleared under the same lock that saw the list empty, so a later QueueEvent
                // schedules a new job and no event is stranded.
                m_DrainScheduled = false;
                return;
            }
            batch.swap(m_Pending);
        }
        for (EventEnvelope* envelope : batch)
            Append(envelope);
        batch.clear();
    }
}

DataBlock* DataProducer::OpenBlock()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (int i = 0; i < kBlockCount; ++i)
    {
        DataBlock& block = m_Blocks[i];
        if (block.inUse)
            continue;
        block.inUse = true;
        block.SetHeader(m_Header);
        block.headerFilesNeeded = true;
        m_Current = i;
        return &block;
    }
    return nullptr;
}

// Events share a block only if their keys match, and those with marker 3 never share. Two events
// with marker 2 followed by one with an empty key fill one block "2", close it and open another.
// An empty block simply takes over the new key.
void DataProducer::Append(EventEnvelope* envelope)
{
    DataBlock* block = nullptr;
    const std::string key = BlockKeyOf(*envelope);
    for (;;)
    {
        block = m_Current != kNoBlock ? &m_Blocks[m_Current] : OpenBlock();
        if (block == nullptr)
            break;
        if (key.empty() && block->GetKey().empty())
            break;
        if (block->GetEvents().empty())
        {
            block->SetKey(key);
            block->headerFilesNeeded = true;
            break;
        }
        if (key == block->GetKey() && envelope->GetFormatMarker() != 3)
            break;
        CloseBlock(*block);
    }
    if (block == nullptr)
    {
        // All four blocks are waiting for the dispatcher.
        m_Dropped.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        block->AddEvent(envelope);
        const int32_t maxEvents = m_MaxEvents.load(std::memory_order_acquire);
        // A limit of 0 or less makes a block full after its first event, since 1 >= 0.
        const bool full = int64_t(block->GetEvents().size()) >= int64_t(maxEvents);
        if (IsSending())
        {
            if ((envelope->GetPriority() & kEventSendNow) != 0 || full)
                CloseBlock(*block);
            else
            {
                if ((envelope->GetPriority() & kEventArchiveNow) != 0)
                {
                    block->WriteToArchive();
                    if (block->GetEvents().size() == 1 && m_Listener != nullptr)
                        m_Listener->OnBlockStarted(*block);
                }
                // Armed once per block, so later events don't put off the time-out. The key is
                // stored before the flag, so UpdateTimer can't see the flag with an older key.
                if (!block->timerArmed)
                {
                    block->timerArmed = true;
                    block->timerExpired = false;
                    m_TimedKey.store(TimerKey(*block), std::memory_order_release);
                    m_TimerPending.store(1, std::memory_order_release);
                }
            }
        }
        else if (full || m_QueuedAppends.load(std::memory_order_acquire) == 1)
            CloseBlock(*block);
    }
    envelope->Release();
    m_QueuedAppends.fetch_sub(1, std::memory_order_acq_rel);
}

void DataProducer::CloseCurrentBlock()
{
    if (m_Current != kNoBlock)
        CloseBlock(m_Blocks[m_Current]);
}

// Archives before calling the listener, because a block the listener doesn't take is reset here
// and lives on only in its folder. If the dispatcher sets taken, it does the reset itself after
// sending. After a Stop the listener isn't called and the block just stays archived.
void DataProducer::CloseBlock(DataBlock& block)
{
    if (m_Current == int32_t(block.GetSlotIndex()))
        m_Current = kNoBlock;
    block.timerArmed = block.timerExpired = false;
    if (block.dirty)
        block.WriteToArchive();
    if (IsSending() && m_Listener != nullptr)
        m_Listener->OnBlockReady(block);
    if (!block.taken)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        block.Reset();
    }
}

void DataProducer::UpdateTimer()
{
    if (GetState() != kProducerRunning || m_TimerPending.load(std::memory_order_acquire) == 0)
        return;
    const uint64_t key = m_TimedKey.load(std::memory_order_acquire);
    const int64_t now = int64_t(std::floor(GetTimeSinceStartup()));
    // Counting starts at the frame that first sees the key: with a time-out of 30, a block first
    // seen at second 100 gets its job at 130.
    if (key != m_LastSeenKey)
    {
        m_LastSeenKey = key;
        m_LastSeenSecond = now;
    }
    if (now - m_LastSeenSecond < m_BlockTimeout.load(std::memory_order_acquire))
        return;
    int32_t pending = 1;
    if (!m_TimerPending.compare_exchange_strong(pending, 0, std::memory_order_acq_rel))
        return;
    TimedCloseJob* job = TOLVA_NEW(TimedCloseJob, kMemCloudService){this, int(key & 0xFFFF)};
    // RunCloseTimed frees the job after running it, so one the scheduler refused must be freed
    // here.
    if (!m_Scheduler->ScheduleJob(&RunCloseTimed, job))
        TOLVA_DELETE(job, kMemCloudService);
}

void DataProducer::CloseTimedBlock(int slot)
{
    if (slot < 0 || slot >= kBlockCount || !IsSending())
        return;
    DataBlock& block = m_Blocks[slot];
    // The block may have been closed for another reason while this job waited, and CloseBlock
    // clears timerArmed.
    if (!block.timerArmed || m_Current != slot)
        return;
    block.timerExpired = true;
    CloseBlock(block);
}
} // namespace TolvaEngine::CloudWebService
