#include "online/cloud/CloudServiceHandler.h"

#include <algorithm>
#include <atomic>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/async/AsyncReadManager.h"
#include "files/local/LocalFileSystem.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileSystem.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "player/loop/PlayerLoopSlots.h"

using namespace TolvaEngine::CloudWebService;

namespace
{
// Files of the service folder larger than this are not read.
const uint64_t kMaxServiceFileBytes = 64u << 20;
const uint32_t kWrittenFileFlags = 10;

std::atomic<CloudDataPathsFunc> gDataPaths{nullptr};

CloudDataPaths PlatformDataPaths()
{
    return CloudDataPaths{GetPersistentDataPath().c_str(), GetTemporaryCachePath().c_str()};
}

// A single name: not empty, no separator, not "." or "..".
bool IsSinglePathSegment(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

struct LoadFileJob
{
    CloudServiceHandler* handler;
    std::string fileName;
};

void RunLoadFile(void* data)
{
    LoadFileJob* job = static_cast<LoadFileJob*>(data);
    job->handler->LoadFile(job->fileName);
    TOLVA_DELETE(job, kMemCloudService);
}
} // namespace

void SetCloudDataPaths(CloudDataPathsFunc paths) { gDataPaths.store(paths, std::memory_order_release); }

namespace TolvaEngine::CloudWebService
{
const char* CloudServiceTypeName(int32_t type)
{
    switch (type)
    {
        case kCloudServiceAnalytics: return "Analytics";
        case kCloudServiceEditor: return "Editor";
        default: return "UnknownType";
    }
}

// ---- File downloads ----------------------------------------------------------------------------
void RestFileDownloader::CloseFile()
{
    if (m_FileOpen)
        m_File.Close();
    m_FileOpen = false;
}

bool RestFileDownloader::PrepareFile(const std::string& path)
{
    CloseFile();
    m_Path = path;
    m_OpenFailed = false;
    const size_t cut = path.find_last_of('/');
    const bool folder = cut == std::string::npos || cut == 0 || CreateArchiveFolder(path.substr(0, cut), true);
    const bool file = folder && GetFileSystem() != nullptr && CreateFileIfMissing(path.c_str());
    m_FileReady = folder && file;
    return m_FileReady;
}

uint32_t RestFileDownloader::OnData(const void* bytes, uint32_t length)
{
    if (m_OpenFailed || !m_FileReady)
        return 0;
    if (!m_FileOpen)
    {
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->GetLocalFileSystem()->SetAttributes(m_Path.c_str(), kWrittenFileFlags, kWrittenFileFlags);
        if (!m_File.OpenPath(m_Path.c_str(), kFileWrite))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpen = true;
    }
    uint64_t written = 0;
    if (length != 0 && !m_File.Write(length, bytes, &written))
        return uint32_t(written);
    return uint32_t(written);
}

void RestFileDownloader::OnComplete()
{
    CloseFile();
    RestDownloader::OnComplete();
}

void RestFileDownloader::OnFailed()
{
    CloseFile();
    RestDownloader::OnFailed();
}
} // namespace TolvaEngine::CloudWebService

// ---- Handler -----------------------------------------------------------------------------------
CloudServiceHandler::CloudServiceHandler(int32_t type) : m_ServiceType(type), m_ServiceName(CloudServiceTypeName(type)) {}

CloudServiceHandler::~CloudServiceHandler() { Shutdown(); }

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveHandler(this);
    CloudServiceHandler* self = this;
    self->~CloudServiceHandler();
    MemoryFree(self, kMemCloudService);
}

bool CloudServiceHandler::Initialize(const std::string& applicationId, uint32_t flags)
{
    if (IsInitialized())
        return false;
    if (!IsSinglePathSegment(applicationId))
    {
        ErrorStringMsg("Cannot initialize the %s service with the application id '%s'", m_ServiceName.c_str(), applicationId.c_str());
        return false;
    }
    m_ApplicationId = applicationId;
    CloudDataPathsFunc pathsFunc = gDataPaths.load(std::memory_order_acquire);
    const CloudDataPaths paths = pathsFunc != nullptr ? pathsFunc() : PlatformDataPaths();
    const std::string& base = paths.persistentDataPath.empty() ? paths.cachesDataPath : paths.persistentDataPath;
    m_ServiceFolder = base + "/Tolva/" + m_ApplicationId + "/" + m_ServiceName;
    if ((flags & 2u) != 0)
        DeleteArchivePath(m_ServiceFolder, true);
    m_ArchiveFolder = m_ServiceFolder + "/" + kArchivedEventsFolder;
    if ((flags & 1u) != 0)
        DeleteArchivePath(m_ArchiveFolder, true);
    if (!ArchivePathExists(m_ArchiveFolder))
        CreateArchiveFolder(m_ArchiveFolder, true);
    m_Scheduler.Start();
    m_WorkBuffer = static_cast<char*>(TOLVA_MALLOC(kMemCloudService, kWorkBufferSize));
    m_Producer.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, m_WorkBuffer, kWorkBufferSize, &m_Scheduler, &m_RestClient);
    m_Producer.SetListener(&m_Dispatcher);
    GetCloudWebServicesManager().AddToUpdateList(this);
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

void CloudServiceHandler::Shutdown()
{
    bool expected = true;
    if (!m_Initialized.compare_exchange_strong(expected, false, std::memory_order_acq_rel))
        return;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveHandler(this);
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    m_Scheduler.Stop();
    // The request in flight must not call back into this handler any more.
    m_RestClient.Abort();
    TOLVA_FREE(kMemCloudService, m_WorkBuffer);
    m_WorkBuffer = nullptr;
    for (WebRequestFileDownloader* download : m_Downloads)
    {
        download->GetClient().Abort();
        TOLVA_DELETE(download, kMemCloudService);
    }
    m_Downloads.clear();
}

bool CloudServiceHandler::ConfigureDataProducer(const std::string& header, int32_t maxEventsPerBlock, int32_t blockTimeoutSeconds)
{
    return IsInitialized() && m_Producer.Configure(header, maxEventsPerBlock, blockTimeoutSeconds);
}

bool CloudServiceHandler::PauseDataProducer(bool flush) { return IsInitialized() && m_Producer.Pause(flush); }
bool CloudServiceHandler::StopDataProducer() { return IsInitialized() && m_Producer.Stop(); }

bool CloudServiceHandler::StartDispatcher(const DispatchConfig& config, const std::vector<std::pair<std::string, std::string>>& headers)
{
    if (!IsInitialized())
        return false;
    // Only while the dispatcher is not running: its jobs read the record.
    if (m_Dispatcher.GetState() != kProducerRunning)
        m_DispatchConfig = config;
    for (const auto& header : headers)
        m_RestClient.SetRequestHeader(header.first, header.second);
    return m_Dispatcher.Start(&m_DispatchConfig);
}

bool CloudServiceHandler::StopDispatcher() { return IsInitialized() && m_Dispatcher.Stop(); }

void CloudServiceHandler::NotifyNewSession()
{
    if (IsInitialized())
        m_Dispatcher.NotifyNewSession();
}

bool CloudServiceHandler::QueueEvent(EventEnvelope* envelope) { return IsInitialized() && m_Producer.QueueEvent(envelope); }

void CloudServiceHandler::Flush()
{
    if (!IsInitialized())
        return;
    m_Dispatcher.LookForWork();
    m_Producer.Flush();
}

bool CloudServiceHandler::IsSafeFileName(const std::string& fileName) const
{
    if (IsSinglePathSegment(fileName))
        return true;
    ErrorStringMsg("Refusing the file name '%s': files of the %s service stay in its folder", fileName.c_str(), m_ServiceName.c_str());
    return false;
}

bool CloudServiceHandler::DownloadFile(const std::string& fileName, const std::string& url,
                                       const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body)
{
    if (!IsInitialized() || !IsSafeFileName(fileName))
        return false;
    WebRequestFileDownloader* download = TOLVA_NEW(WebRequestFileDownloader, kMemCloudService)();
    download->GetClient().SetUrl(url);
    download->fileName = fileName;
    if (!download->PrepareFile(FilePath(fileName)))
    {
        TOLVA_DELETE(download, kMemCloudService);
        return false;
    }
    for (const auto& header : headers)
        download->GetClient().SetRequestHeader(header.first, header.second);
    download->body = body;
    m_Downloads.push_back(download);
    if (m_Downloads.size() == 1)
        download->Start();
    return true;
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& text)
{
    if (!IsInitialized() || !IsSafeFileName(fileName))
        return false;
    RestFileDownloader writer;
    if (!writer.PrepareFile(FilePath(fileName)))
        return false;
    const uint32_t written = writer.OnData(text.data(), uint32_t(text.size()));
    return !writer.OpenFailed() && written == text.size();
}

bool CloudServiceHandler::ReadFile(const std::string& fileName, std::string& text)
{
    text.clear();
    if (!IsInitialized() || !IsSafeFileName(fileName))
        return false;
    return ReadArchiveFile(FilePath(fileName), text, kMaxServiceFileBytes) && !text.empty();
}

bool CloudServiceHandler::LoadFileAsync(const std::string& fileName)
{
    if (!IsInitialized() || !IsSafeFileName(fileName))
        return false;
    LoadFileJob* job = TOLVA_NEW(LoadFileJob, kMemCloudService){this, fileName};
    if (m_Scheduler.ScheduleJob(&RunLoadFile, job))
        return true;
    TOLVA_DELETE(job, kMemCloudService);
    return false;
}

void CloudServiceHandler::DetachListener(ICloudServiceHandlerListener* listener)
{
    ICloudServiceHandlerListener* expected = listener;
    m_Listener.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    if (m_Scheduler.IsStarted())
        m_Scheduler.WaitForQueuedJobs();
}

void CloudServiceHandler::LoadFile(const std::string& fileName)
{
    std::string text;
    const bool read = ReadFile(fileName, text);
    if (ICloudServiceHandlerListener* listener = m_Listener.load(std::memory_order_acquire))
        listener->OnFileLoaded(fileName, text, read);
}

bool CloudServiceHandler::Update()
{
    if (!IsInitialized() || m_ServiceType == kCloudServiceEditor)
        return true;
    if (!m_Downloads.empty())
    {
        WebRequestFileDownloader* download = m_Downloads.front();
        WebRequestRestClient& client = download->GetClient();
        if (client.NeedsPump())
            client.Pump();
        // The response headers are read once the request itself is done.
        if (download->IsDone() && (client.IsDone() || download->IsFailed()))
        {
            download->changed = true;
            if (const std::string* etag = download->GetResponseHeaders().Find("ETag"))
                download->etag = *etag;
            if (const std::string* sent = client.GetRequestHeader("If-None-Match"))
                download->changed = *sent != download->etag;
            if (ICloudServiceHandlerListener* listener = m_Listener.load(std::memory_order_acquire))
                listener->OnFileDownloaded(download->fileName, download->etag, download->changed, client.GetResponseCode());
            m_Downloads.erase(m_Downloads.begin());
            TOLVA_DELETE(download, kMemCloudService);
            if (!m_Downloads.empty())
                m_Downloads.front()->Start();
        }
    }
    m_Producer.UpdateTimer();
    m_Dispatcher.UpdateTimer();
    return false;
}

// ---- Manager -----------------------------------------------------------------------------------
namespace
{
CloudWebServicesManager* gManager = nullptr;
void UpdateCloudWebServices()
{
    if (gManager != nullptr)
        gManager->Update();
}
} // namespace

void CloudWebServicesManager::RegisterClass()
{
    ObjectClassDescription description{"CloudWebServicesManager", "", kCloudWebServicesManagerClassID, false, true,
                                       nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<CloudWebServicesManager>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CloudWebServicesManager)

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    if (gManager == nullptr)
    {
        gManager = this;
        GetPlayerLoopSlots().steps[kPlayerLoopSlotCloudWebServices] = &UpdateCloudWebServices;
    }
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr() { return gManager; }

CloudWebServicesManager& GetCloudWebServicesManager()
{
    if (gManager == nullptr)
    {
        Object* made = Object::Produce(TypeOf<CloudWebServicesManager>(), TypeOf<CloudWebServicesManager>(), 0,
                                       kMemCloudService, kCreateObjectDefault);
        made->Reset();
        if (GetGameManagerByIndex(kCloudWebServicesManagerIndex) == nullptr)
            SetGameManagerByIndex(kCloudWebServicesManagerIndex, static_cast<GameManager*>(made));
    }
    return *gManager;
}

void DestroyCloudWebServicesManager()
{
    if (gManager != nullptr)
        DestroySingleObject(gManager);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    if (gManager == this)
    {
        GetPlayerLoopSlots().steps[kPlayerLoopSlotCloudWebServices] = nullptr;
        gManager = nullptr;
    }
    for (GameManager*& slot : GetGameManagerTable().managers)
        if (slot == this)
            slot = nullptr;
    // A handler's last release removes it from the map.
    std::vector<CloudServiceHandler*> handlers;
    for (const auto& entry : m_Handlers)
        handlers.push_back(entry.second);
    m_Handlers.clear();
    m_Updated.clear();
    for (CloudServiceHandler* handler : handlers)
        handler->Release();
}

CloudServiceHandler* CloudWebServicesManager::GetCloudServiceHandler(int32_t type)
{
    if (type != kCloudServiceAnalytics && type != kCloudServiceEditor)
        return nullptr;
    auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    CloudServiceHandler* handler = TOLVA_NEW(CloudServiceHandler, kMemCloudService)(type);
    m_Handlers[type] = handler;
    return handler;
}

void CloudWebServicesManager::AddToUpdateList(CloudServiceHandler* handler)
{
    if (std::find(m_Updated.begin(), m_Updated.end(), handler) == m_Updated.end())
        m_Updated.push_back(handler);
}

void CloudWebServicesManager::RemoveHandler(CloudServiceHandler* handler)
{
    m_Updated.erase(std::remove(m_Updated.begin(), m_Updated.end(), handler), m_Updated.end());
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->second == handler && handler->GetRefCount() == 0)
        {
            m_Handlers.erase(it);
            break;
        }
}

void CloudWebServicesManager::Update()
{
    for (size_t i = 0; i < m_Updated.size();)
    {
        if (m_Updated[i]->Update())
            m_Updated.erase(m_Updated.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}
