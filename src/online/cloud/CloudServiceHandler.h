#pragma once
// One cloud service: its folder on the device, its private worker (CloudJobScheduler), a REST
// client over the engine's web requests, a queue of file downloads that honour ETags, and the
// event pipeline (DataProducer, DataDispatcher). CloudWebServicesManager keeps one handler
// per service type and updates them each frame.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/vfs/FileAccessor.h"
#include "online/cloud/CloudJobScheduler.h"
#include "online/cloud/DataDispatcher.h"
#include "online/cloud/DataProducer.h"
#include "online/cloud/WebRequestRestClient.h"
#include "online/cloud/CloudWebServicesManager.h"

class ICloudServiceHandlerListener
{
public:
    virtual ~ICloudServiceHandlerListener() = default;
    // Main thread.
    virtual void OnFileDownloaded(const std::string& fileName, const std::string& etag, bool changed, int32_t status) = 0;
    // The service's worker thread.
    virtual void OnFileLoaded(const std::string& fileName, const std::string& text, bool read) = 0;
};

// Where the service folders go: the persistent data path, or the caches-based one when that
// is empty. The defaults are the platform's folders; tests install their own.
struct CloudDataPaths
{
    std::string persistentDataPath;
    std::string cachesDataPath;
};
typedef CloudDataPaths (*CloudDataPathsFunc)();
void SetCloudDataPaths(CloudDataPathsFunc paths);

namespace TolvaEngine::CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
};
const char* CloudServiceTypeName(int32_t type);

// Writes a response body into a file as it arrives.
class RestFileDownloader : public RestDownloader
{
public:
    ~RestFileDownloader() override { CloseFile(); }
    // Creates the parent folders and the file; false when either fails.
    bool PrepareFile(const std::string& path);
    uint32_t OnData(const void* bytes, uint32_t length) override;
    void OnComplete() override;
    void OnFailed() override;
    bool OpenFailed() const { return m_OpenFailed; }

private:
    void CloseFile();
    bool m_FileReady = false;
    bool m_FileOpen = false;
    bool m_OpenFailed = false;
    std::string m_Path;
    FileAccessor m_File;
};

// A download into the service folder with its own REST client (of a Client whose headers
// are a HeaderMap).
template<class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() { m_Client.SetDownloader(this); }
    Client& GetClient() { return m_Client; }
    const HeaderMap& GetResponseHeaders() { return m_Client.GetResponseHeaders(); }
    // Starts the request: GET without a body, POST with one.
    void Start()
    {
        bool failed;
        if (body.empty())
            failed = m_Client.Get();
        else
        {
            m_Client.SetBody(body.data(), body.size());
            failed = m_Client.Post();
        }
        // A request that could not start ends the download at once.
        if (failed)
            OnFailed();
    }

    std::string fileName;
    std::string body;
    std::string etag;
    bool changed = true;

private:
    Client m_Client;
};

// The cloud service's downloads go through web requests.
typedef WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap> WebRequestFileDownloader;
} // namespace TolvaEngine::CloudWebService

class CloudServiceHandler
{
public:
    static constexpr size_t kWorkBufferSize = 2048;

    CloudServiceHandler(int32_t type);
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    // A listener taken away is not called by jobs that start afterwards; DetachListener
    // also waits for the jobs already queued, so the listener may then go away.
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener.store(listener, std::memory_order_release); }
    void DetachListener(ICloudServiceHandlerListener* listener);
    // Flags bit 1: delete the service folder first; bit 0: delete the archive first.
    bool Initialize(const std::string& applicationId, uint32_t flags);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release shuts the handler down and destroys it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    bool ConfigureDataProducer(const std::string& header, int32_t maxEventsPerBlock, int32_t blockTimeoutSeconds);
    bool PauseDataProducer(bool flush);
    bool StopDataProducer();
    bool StartDispatcher(const TolvaEngine::CloudWebService::DispatchConfig& config,
                         const std::vector<std::pair<std::string, std::string>>& headers);
    bool StopDispatcher();
    void NotifyNewSession();
    bool QueueEvent(TolvaEngine::CloudWebService::EventEnvelope* envelope);
    void Flush();

    // File names are single names inside the service folder: one with a separator, a ".."
    // segment, or empty is refused (false, logged).
    bool DownloadFile(const std::string& fileName, const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);
    bool SaveFile(const std::string& fileName, const std::string& text);
    bool ReadFile(const std::string& fileName, std::string& text);
    bool LoadFileAsync(const std::string& fileName);
    void Shutdown();
    // Per frame; true when the handler leaves the update list.
    bool Update();

    int32_t GetServiceType() const { return m_ServiceType; }
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    TolvaEngine::CloudWebService::CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    TolvaEngine::CloudWebService::DataProducer& GetProducer() { return m_Producer; }
    TolvaEngine::CloudWebService::DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    size_t GetQueuedDownloads() const { return m_Downloads.size(); }

    // Worker-thread part of LoadFileAsync.
    void LoadFile(const std::string& fileName);

private:
    ~CloudServiceHandler();
    bool IsSafeFileName(const std::string& fileName) const;
    std::string FilePath(const std::string& fileName) const { return m_ServiceFolder + "/" + fileName; }

    int32_t m_ServiceType;
    std::string m_ApplicationId;
    std::string m_ServiceName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    TolvaEngine::CloudWebService::DispatchConfig m_DispatchConfig;
    TolvaEngine::CloudWebService::CloudJobScheduler m_Scheduler;
    TolvaEngine::CloudWebService::DataProducer m_Producer;
    TolvaEngine::CloudWebService::DataDispatcher m_Dispatcher;
    TolvaEngine::CloudWebService::WebRequestRestClient m_RestClient;
    char* m_WorkBuffer = nullptr;
    std::atomic<bool> m_Initialized{false};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<TolvaEngine::CloudWebService::WebRequestFileDownloader*> m_Downloads;
    std::atomic<ICloudServiceHandlerListener*> m_Listener{nullptr};
};

