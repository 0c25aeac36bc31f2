/*
 * Feeds event blocks, live from the producer or reloaded from the archive folder, to a REST client
 * batch by batch. DispatchNext picks a block, SendBlock posts its next batch, OnDownloadDone
 * judges the answer, and AfterRequest removes the batch and goes on until FinishBlock deletes the
 * folder. A failed post leaves m_Current in place and stores a wait that UpdateTimer later turns
 * into a Retry job. The state, idle flag and retry numbers are atomics because the timer and
 * completions use them outside the worker's jobs.
 */
#include "online/cloud/DataDispatcher.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/hash/SpookyHash.h"
#include "core/logging/Log.h"
#include "online/cloud/CloudClock.h"
#include "online/cloud/CloudJobScheduler.h"
#include "online/cloud/CloudServiceEvent.h"
#include "player/platform/PlatformClock.h"

namespace TolvaEngine::CloudWebService
{
namespace
{
// The retry wait when no intervals are configured.
const int32_t kDefaultRetrySeconds = 60;

int32_t NowSeconds() { return int32_t(std::floor(GetTimeSinceStartup())); }

std::string Decimal(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof(text), "%" PRIu64, value);
    return text;
}

// Tests only the outer braces, not the JSON between them: {oops} passes, while an empty text or
// [1] is skipped by SendBlock.
bool IsValidEvent(const std::string& text) { return !text.empty() && text.front() == '{' && text.back() == '}'; }

void RunDispatchNext(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->DispatchNext(); }
void RunAfterRequest(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->AfterRequest(); }
void RunRetry(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->Retry(); }
} // namespace

// Works only in the off state, so a second Init changes nothing until Shutdown. The buffer,
// scheduler and client are kept as bare pointers and must outlive their use here.
bool DataDispatcher::Init(const std::string& archiveFolder, char* workBuffer, size_t workBufferSize, ICloudJobScheduler* scheduler,
                          IRestClient* client)
{
    if (GetState() != kProducerOff)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_WorkBuffer = workBuffer;
    m_WorkBufferSize = workBufferSize;
    m_Scheduler = scheduler;
    m_Client = client;
    m_ArchiveBlock.Reset();
    m_ArchiveBlock.Setup(archiveFolder, 0xFFFF, nullptr);
    m_Downloader.SetListener(this);
    m_Client->SetDownloader(&m_Downloader);
    m_State.store(kProducerIdle, std::memory_order_release);
    return true;
}

// Keeps the config by address, so it must stay alive while blocks are sent. When already running,
// a new config is ignored and the call still succeeds.
bool DataDispatcher::Start(const DispatchConfig* config)
{
    const int32_t state = GetState();
    if (state == kProducerOff)
        return false;
    if (state == kProducerRunning)
        return true;
    m_Config = config;
    m_State.store(kProducerRunning, std::memory_order_release);
    if (IsIdle())
        Schedule(&RunDispatchNext);
    return true;
}

bool DataDispatcher::Stop()
{
    int32_t state = GetState();
    if (state != kProducerRunning && state != kProducerPaused)
        return false;
    m_State.store(kProducerIdle, std::memory_order_release);
    return true;
}

void DataDispatcher::Shutdown()
{
    m_State.store(kProducerOff, std::memory_order_release);
    m_Scheduler = nullptr;
}

// Replaces a pending wait but not its start time, so time already waited counts. With a first
// interval of 5, a 300 second wait begun 20 seconds ago is due at the next timer check.
void DataDispatcher::NotifyNewSession()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_RetryWait.load(std::memory_order_acquire) != 0)
    {
        const bool none = m_Config == nullptr || m_Config->retryIntervals.empty();
        m_RetryWait.store(none ? kDefaultRetrySeconds : m_Config->retryIntervals[0], std::memory_order_release);
    }
}

void DataDispatcher::LookForWork()
{
    if (GetState() != kProducerOff)
        Schedule(&RunDispatchNext);
}

void DataDispatcher::Schedule(void (*job)(void*))
{
    // Loaded once into a local, so a Shutdown between the test and the call can't turn the pointer
    // null.
    if (ICloudJobScheduler* scheduler = m_Scheduler.load(std::memory_order_acquire))
        scheduler->ScheduleJob(job, this);
}

void DataDispatcher::OnBlockStarted(DataBlock& block) { m_FillingBlockName = block.GetFolderName(); }

// Sends the live block straight from memory when idle. Otherwise taken stays unset, the producer
// resets the block, and its archived copy waits for DispatchNext.
void DataDispatcher::OnBlockReady(DataBlock& block)
{
    m_FillingBlockName.clear();
    if (IsIdle() && HasEndpoint())
        SendFirst(block);
}

bool DataDispatcher::HasEndpoint() const
{
    if (m_Config == nullptr)
        return false;
    if (m_Config->mode == 3)
        return true; // the URL travels with each block
    return !(m_Config->mode == 1 ? m_Config->eventsUrl : m_Config->secondEventsUrl).empty();
}

// A creation time of zero or in the future never expires, which also keeps the unsigned
// subtraction from wrapping. With an expiry of 3600, a block made at 1000 expires at 4600.
bool DataDispatcher::IsExpired(uint64_t creationTime) const
{
    if (m_Config == nullptr || m_Config->archiveExpiry <= 0)
        return false;
    const uint64_t now = GetCloudWallClockSeconds();
    return creationTime >= 1 && creationTime <= now && now - creationTime >= uint64_t(m_Config->archiveExpiry);
}

// Walks the listed folders until one loads, deleting those it passes over, and stops at the folder
// the producer is still filling. The result is the single m_ArchiveBlock, so a block in use must
// be released before the next search.
DataBlock* DataDispatcher::FindNextArchivedBlock()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const std::string& name : ListArchiveFolder(m_ArchiveFolder))
        {
            if (!IsSending())
                return nullptr;
            if (!m_FillingBlockName.empty() && name == m_FillingBlockName)
                return nullptr;
            // A folder that resisted deletion earlier is not loaded again, which could send its
            // events twice. It only gets another deletion attempt.
            if (m_Undeletable.find(name) == m_Undeletable.end())
            {
                if (IsExpired(BlockCreationTimeFromName(name)))
                    ++m_ExpiredDropped;
                else if (!ArchivePathExists(m_ArchiveFolder + "/" + name + "/d"))
                {
                    if (m_ArchiveBlock.LoadBlock(name, m_WorkBuffer, m_WorkBufferSize))
                        return &m_ArchiveBlock;
                    WarningStringMsg("Deleting the unreadable archived event block %s/%s", m_ArchiveFolder.c_str(), name.c_str());
                }
            }
            m_ArchiveBlock.Reset();
            m_ArchiveBlock.SetFolderName(name);
            if (m_ArchiveBlock.DeleteFolder())
                m_Undeletable.erase(name);
            else
                ++m_Undeletable[name];
            m_ArchiveBlock.Reset();
        }
    }
    return nullptr;
}

// Loops because SendFirst leaves m_Current null for a block with nothing to send. A pending
// request ends the loop, and its completion brings control back through AfterRequest.
void DataDispatcher::DispatchNext()
{
    while (m_Current == nullptr)
    {
        DataBlock* block = IsSending() && HasEndpoint() ? FindNextArchivedBlock() : nullptr;
        if (block == nullptr)
        {
            BecomeIdle();
            m_ContinuousRequests = 0;
            return;
        }
        SendFirst(*block);
    }
}

void DataDispatcher::BecomeIdle() { m_Idle.store(true, std::memory_order_release); }

void DataDispatcher::SendFirst(DataBlock& block)
{
    if (!IsSending())
        return;
    m_Idle.store(false, std::memory_order_release);
    block.inUse = true;
    block.taken = true;
    m_Current = &block;
    if (SendBlock(block) == 0)
    {
        block.DeleteFolder();
        ReleaseCurrentBlock();
    }
}

void DataDispatcher::ReleaseCurrentBlock()
{
    if (m_Current != nullptr)
        m_Current->Reset();
    m_Current = nullptr;
    BecomeIdle();
}

// Needs the finished body, since the hash of its bytes becomes the data_block_id: 16 bytes give 32
// hex digits. Retry calls only SendRequest, so a repeated batch gets no new id while m_Attempt
// counts on from the zero set here.
void DataDispatcher::SetCommonHeaders(uint64_t eventCount)
{
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    m_Client->SetRequestHeader("event_count", Decimal(eventCount));
    m_Client->SetBody(m_Body.data(), m_Body.size());
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(m_Body.data(), m_Body.size(), &hash1, &hash2);
    const uint64_t words[2] = {hash1, hash2};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    char id[33];
    for (int i = 0; i < 16; ++i)
        snprintf(id + 2 * i, 3, "%02x", bytes[i]);
    m_Client->SetRequestHeader("data_block_id", id);
    m_Client->SetRequestHeader("expired_session_dropped", Decimal(uint64_t(m_ExpiredDropped)));
    m_ExpiredDropped = 0;
    m_Attempt = 0;
}

// Prepares the next batch from the front of the block and returns its number of valid events, 0
// when none are left. Events stay in the block until AfterRequest removes them. With 250 valid
// events and a groupSize of 100, successive calls take 100, 100 and 50.
size_t DataDispatcher::SendBlock(DataBlock& block)
{
    for (;;)
    {
        const std::vector<EventEnvelope*>& events = block.GetEvents();
        size_t n = events.size();
        if (m_Config->groupSize > 0)
            n = std::min(n, size_t(m_Config->groupSize));
        if (n == 0)
            return 0;
        int32_t mode = m_Config->mode;
        uint64_t parsedMode = 0;
        // A number at the start of the block's key overrides the configured mode: "2" gives 2, and
        // "3|" followed by a URL gives 3.
        if (!block.GetKey().empty() && sscanf(block.GetKey().c_str(), "%" SCNu64, &parsedMode) == 1)
            mode = int32_t(parsedMode);
        m_EventsSent = m_EventsSendNow = m_EventsSkipped = 0;
        m_Body.clear();
        if (mode == 3)
        {
            const std::string& key = block.GetKey();
            const size_t bar = key.find('|');
            m_Client->SetUrl(bar != std::string::npos && bar + 1 < key.size() ? key.substr(bar + 1) : key);
            m_Body = events[0]->GetText();
            m_EventsSent = 1;
        }
        else
        {
            const bool json = mode == 1;
            m_Client->SetUrl(json ? m_Config->eventsUrl : m_Config->secondEventsUrl);
            const std::string& header = block.GetHeader();
            if (json)
            {
                m_Body += '{';
                if (!header.empty())
                    m_Body += "\"" + m_Config->headerKey + "\":" + header + ",";
                m_Body += "\"" + m_Config->eventsKey + "\":[";
            }
            else if (!header.empty())
                m_Body += "{\"" + m_Config->commonKey + "\":" + header + "}\n";
            // Follows what was written, not the index, so a skipped first event leaves no stray
            // comma.
            bool first = true;
            for (size_t i = 0; i < n; ++i)
            {
                const std::string& text = events[i]->GetText();
                if (!IsValidEvent(text))
                {
                    ++m_EventsSkipped;
                    continue;
                }
                ++m_EventsSent;
                if ((events[i]->GetPriority() & kEventSendNow) != 0)
                    ++m_EventsSendNow;
                if (json)
                {
                    if (!first)
                        m_Body += ',';
                    m_Body += text;
                }
                else
                {
                    m_Body += text;
                    m_Body += '\n';
                }
                first = false;
            }
            if (json)
                m_Body += "]}";
            // A batch with no valid event is removed without a request, and the loop tries the
            // next one.
            if (m_EventsSkipped == n)
            {
                block.RemoveFront(n);
                continue;
            }
        }
        SetCommonHeaders(m_EventsSent);
        ++m_ContinuousRequests;
        // Past the limit the prepared request is held back and the retry timer posts it later.
        // With a limit of 10, the eleventh waits and counts as the first of the next run.
        if (m_Config->continuousRequestLimit > 0 && m_ContinuousRequests > m_Config->continuousRequestLimit &&
            m_Config->continuousRequestTimeout > 0)
        {
            // The start is stored before the wait because UpdateTimer reads them the other way
            // round and must not pair a new wait with an old start.
            m_RetryWaitStart.store(NowSeconds(), std::memory_order_release);
            m_RetryWait.store(m_Config->continuousRequestTimeout, std::memory_order_release);
            m_ContinuousRequests = 1;
        }
        else
            SendRequest();
        return size_t(m_EventsSent);
    }
}

void DataDispatcher::SendRequest()
{
    ++m_Attempt;
    m_Client->SetRequestHeader("data_retry_count", Decimal(m_Attempt));
    m_Client->SetRequestHeader("continuous_request", Decimal(uint64_t(m_ContinuousRequests)));
    // A request that cannot even start is retried like one that failed.
    if (m_Client->Post())
        FailedRequest();
}

// The index moves on before the wait is read and stops at the last entry. With intervals of 5, 10
// and 30 and an index of 1, the next failure waits 30 seconds, as do those after it.
void DataDispatcher::FailedRequest()
{
    const size_t count = m_Config != nullptr ? m_Config->retryIntervals.size() : 0;
    uint64_t index = m_RetryIndex.load(std::memory_order_acquire);
    if (index + 1 < count)
        m_RetryIndex.store(++index, std::memory_order_release);
    m_RetryWaitStart.store(NowSeconds(), std::memory_order_release);
    m_RetryWait.store(count != 0 ? m_Config->retryIntervals[size_t(index)] : kDefaultRetrySeconds, std::memory_order_release);
}

void DataDispatcher::OnDownloadDone(RestDownloader& downloader)
{
    if (GetState() == kProducerOff)
        return;
    const int32_t status = m_Client->GetResponseCode();
    // A 4xx answer is final, so its batch is removed like a delivered one: a 404 moves on, while a
    // failure with 503 keeps the batch.
    const bool keep = downloader.IsFailed() && !(status >= 400 && status <= 499);
    if (keep && IsSending())
    {
        FailedRequest();
        return;
    }
    // Stopped while the request ran: the block still goes back to the archive (with what
    // was sent taken out), so the dispatcher does not stay busy with it.
    m_KeepLastBatch.store(keep, std::memory_order_release);
    if (!keep)
    {
        m_RetryWait.store(0, std::memory_order_release);
        m_RetryIndex.store(0, std::memory_order_release);
    }
    Schedule(&RunAfterRequest);
}

void DataDispatcher::AfterRequest()
{
    if (m_Current == nullptr)
    {
        if (IsSending())
            DispatchNext();
        return;
    }
    DataBlock& block = *m_Current;
    // Skipped events were part of the batch and leave with it: 97 sent and 3 skipped remove 100.
    // The exchange also clears the flag for the next request.
    if (!m_KeepLastBatch.exchange(false, std::memory_order_acq_rel))
        block.RemoveFront(size_t(m_EventsSent + m_EventsSkipped));
    m_EventsSent = m_EventsSkipped = 0;
    if (!IsSending())
    {
        if (block.dirty)
        {
            if (block.GetEvents().empty())
                block.DeleteFolder();
            else
                block.RewriteEvents();
        }
        ReleaseCurrentBlock();
        return;
    }
    if (SendBlock(block) == 0 && FinishBlock(block))
        DispatchNext();
}

// Returns true once the folder is gone and the block released. If deletion fails, the folder is
// marked and remembered so its events are not loaded again, and a request is made to report it.
// The false result then tells the caller not to dispatch, as AfterRequest does so when that
// request completes.
bool DataDispatcher::FinishBlock(DataBlock& block)
{
    if (block.DeleteFolder())
    {
        ReleaseCurrentBlock();
        return true;
    }
    block.CreateDeletedMarker();
    ++m_Undeletable[block.GetFolderName()];
    DataErrorEvent error;
    error.path = m_ArchiveFolder;
    error.folder = block.GetFolderName();
    const BlockDeletionReport& report = block.GetDeletionReport();
    error.files[0] = {"e", report.eventsResult, report.eventsLocked};
    error.files[1] = {"s", report.headerResult, report.headerLocked};
    std::string envelope;
    WriteEventEnvelope(error, envelope, 0, nullptr);
    int32_t mode = m_Config->mode;
    uint64_t parsedMode = 0;
    if (!block.GetKey().empty() && sscanf(block.GetKey().c_str(), "%" SCNu64, &parsedMode) == 1)
        mode = int32_t(parsedMode);
    const std::string header = block.GetHeader();
    if (mode == 1)
    {
        m_Body = "{";
        if (!header.empty())
            m_Body += "\"" + m_Config->headerKey + "\":" + header + ",";
        m_Body += "\"" + m_Config->eventsKey + "\":[" + envelope + "]}";
        m_Client->SetUrl(m_Config->eventsUrl);
    }
    else if (mode != 3)
    {
        m_Body = header.empty() ? std::string() : "{\"" + m_Config->commonKey + "\":" + header + "}\n";
        m_Body += envelope;
        m_Client->SetUrl(m_Config->secondEventsUrl);
    }
    ReleaseCurrentBlock();
    SetCommonHeaders(mode == 3 ? 0 : 1);
    SendRequest();
    return false;
}

void DataDispatcher::UpdateTimer()
{
    if (GetState() != kProducerRunning)
        return;
    if (m_Client != nullptr && m_Client->NeedsPump())
        m_Client->Pump();
    const int32_t wait = m_RetryWait.load(std::memory_order_acquire);
    if (wait == 0 || NowSeconds() - m_RetryWaitStart.load(std::memory_order_acquire) < wait)
        return;
    int32_t expected = wait;
    // Succeeds only if the wait is unchanged, so one Retry is queued and a wait just replaced by
    // NotifyNewSession survives for the next check.
    if (m_RetryWait.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        Schedule(&RunRetry);
}

void DataDispatcher::Retry()
{
    if (m_Current == nullptr || !IsSending())
        return;
    // A block can pass its expiry during a long wait; what is left of it is then dropped and
    // counted, not posted.
    if (!IsExpired(m_Current->GetCreationTime()))
    {
        SendRequest();
        return;
    }
    ++m_ExpiredDropped;
    if (FinishBlock(*m_Current))
        DispatchNext();
}
} // namespace TolvaEngine::CloudWebService
