#pragma once
// Sends a cloud service's event blocks through its REST client: live blocks as soon as they
// close, older ones read back from the archive. It batches events per request, paces runs of
// requests, retries failed ones with growing waits, drops blocks that are too old and deletes
// a block's folder once all its events went out. Its work runs as jobs on the service's
// worker thread; its timer runs per frame.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/cloud/DataBlock.h"
#include "online/cloud/DataProducer.h"
#include "online/cloud/WebRequestRestClient.h"

namespace TolvaEngine::CloudWebService
{
class ICloudJobScheduler;

struct DispatchConfig
{
    // 1: a JSON body; 3: one raw event; any other value: a body of lines.
    int32_t mode = 1;
    // The most events per request; 0: no limit.
    int32_t groupSize = 0;
    // Seconds after which an archived block is dropped unsent; 0: never.
    int32_t archiveExpiry = 0;
    // Requests in a row before a pause of continuousRequestTimeout seconds; 0: no limit.
    int32_t continuousRequestLimit = 0;
    int32_t continuousRequestTimeout = 0;
    std::string headerKey = "header";
    std::string commonKey = "common";
    std::string eventsKey = "events";
    // An empty URL means nothing is sent: blocks stay archived.
    std::string eventsUrl;
    std::string secondEventsUrl;
    std::vector<int32_t> retryIntervals;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    bool Init(const std::string& archiveFolder, char* workBuffer, size_t workBufferSize, ICloudJobScheduler* scheduler,
              IRestClient* client);
    bool Start(const DispatchConfig* config);
    bool Stop();
    void Shutdown();
    void NotifyNewSession();
    void LookForWork();
    void OnBlockStarted(DataBlock& block) override;
    void OnBlockReady(DataBlock& block) override;
    void OnDownloadDone(RestDownloader& downloader) override;
    // Per frame on the main thread: schedules the retry once its wait passed.
    void UpdateTimer();

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    // The pending retry wait in seconds, 0 when none.
    int32_t GetRetryWait() const { return m_RetryWait.load(std::memory_order_acquire); }
    uint64_t GetRetryIndex() const { return m_RetryIndex.load(std::memory_order_acquire); }

    // Worker-thread parts (jobs).
    void DispatchNext();
    void AfterRequest();
    void Retry();

private:
    bool IsSending() const
    {
        const int32_t state = GetState();
        return state == kProducerRunning || state == kProducerPaused;
    }
    bool HasEndpoint() const;
    DataBlock* FindNextArchivedBlock();
    bool IsExpired(uint64_t creationTime) const;
    void SendFirst(DataBlock& block);
    size_t SendBlock(DataBlock& block);
    void SendRequest();
    bool FinishBlock(DataBlock& block);
    void ReleaseCurrentBlock();
    void BecomeIdle();
    void FailedRequest();
    void Schedule(void (*job)(void*));
    void SetCommonHeaders(uint64_t eventCount);

    std::atomic<int32_t> m_State{kProducerOff};
    const DispatchConfig* m_Config = nullptr;
    std::string m_ArchiveFolder;
    // Read by request completions on other threads; forgotten at shut-down.
    std::atomic<ICloudJobScheduler*> m_Scheduler{nullptr};
    std::string m_FillingBlockName;
    std::atomic<bool> m_Idle{true};
    char* m_WorkBuffer = nullptr;
    size_t m_WorkBufferSize = 0;
    uint64_t m_EventsSent = 0;
    uint64_t m_EventsSendNow = 0;
    uint64_t m_EventsSkipped = 0;
    uint64_t m_Attempt = 0;
    std::atomic<uint64_t> m_RetryIndex{0};
    std::atomic<int32_t> m_RetryWaitStart{0};
    std::atomic<int32_t> m_RetryWait{0};
    // The last request failed after a stop: its events stay in the block.
    std::atomic<bool> m_KeepLastBatch{false};
    int32_t m_ContinuousRequests = 0;
    int32_t m_ExpiredDropped = 0;
    IRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    std::string m_Body;
    DataBlock* m_Current = nullptr;
    DataBlock m_ArchiveBlock;
    std::map<std::string, int32_t> m_Undeletable;
};
} // namespace TolvaEngine::CloudWebService
