#include "files/async/AsyncReadManager.h"

#include <chrono>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/DirectoryUtility.h"

namespace
{
AsyncReadManager* gAsyncReadManager = nullptr;

// A block read from the page cache takes a few microseconds; handing it to another thread
// costs more than that (a wake-up system call, the sleeper's wake-up, and the block's bytes
// crossing to the reader's core). So:
// - a requester that comes back for the next request in line while the worker is idle reads
//   it itself (WaitForRequest): a read-ahead of a cached file then costs the reader about what
//   reading the block when it needs it would, and requests are still read in order;
// - the worker leaves a fresh request to its requester for kClaimWindow before it starts it;
//   a disk read takes far longer, so a read-ahead the reader does not need at once is still
//   read in the background;
// - the worker watches for the next request for kSpinWindow before it sleeps, and a waiter
//   watches a started request as long, so a stream of requests puts neither to sleep.
// Both windows are bounded in time, so a slow disk or an idle manager still sleeps.
constexpr std::chrono::microseconds kSpinWindow(50);
constexpr std::chrono::nanoseconds kClaimWindow(20000);

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// True as soon as ready() is; false when it still is not after kSpinWindow.
template<class Ready>
bool SpinUntil(Ready&& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + kSpinWindow;
    for (;;)
    {
        for (int i = 0; i < 32; ++i)
        {
            if (ready())
                return true;
            YieldProcessor();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
    }
}
} // namespace

AsyncReadManager::AsyncReadManager() : m_Quit(false), m_Stamps{}, m_Generations{}, m_UseCounter(0), m_FileOpens(0)
{
    m_Pending.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Without the worker, requests would wait forever: they are read on the caller's thread.
    m_ThreadStarted = m_Thread.Run(&AsyncReadManager::ThreadEntry, this);
    if (!m_ThreadStarted)
        ErrorStringMsg("AsyncReadManager: could not start the read thread; reads run synchronously");
}

void* AsyncReadManager::ThreadEntry(void* manager)
{
    static_cast<AsyncReadManager*>(manager)->ThreadLoop();
    return nullptr;
}

AsyncReadManager::~AsyncReadManager()
{
    m_Quit.store(true);
    m_RequestSemaphore.Signal();
    if (m_ThreadStarted)
        m_Thread.WaitForExit(false);
    CloseAllCachedFiles();
}

void AsyncReadManager::CloseAllCachedFiles()
{
    Mutex::AutoLock lock(m_FileCacheLock);
    for (int i = 0; i < kCachedFileCount; ++i)
    {
        m_Files[i].Close();
        SetSlotPath(i, nullptr);
        m_Stamps[i] = 0;
    }
}

void AsyncReadManager::SetSlotPath(int slot, const PathString* path)
{
    if (path)
        m_Paths[slot] = *path;
    else
        m_Paths[slot].clear();
    ++m_Generations[slot];
}

void AsyncReadManager::Request(AsyncReadRequest& request)
{
    if (!m_ThreadStarted)
    {
        request.status.store(kAsyncReadInProgress);
        SyncRequest(request);
        return;
    }
    {
        Mutex::AutoLock lock(m_QueueLock);
        request.status.store(kAsyncReadInProgress);
        m_Pending.push_back(&request);
        m_LastRequestTime.store(NowNanoseconds(), std::memory_order_relaxed);
    }
    m_RequestSemaphore.Signal();
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest& request)
{
    if (request.status.load() != kAsyncReadInProgress)
        return;
    // Next in line and the worker idle: the waiter reads it itself, still in submission order.
    bool queued = false;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (!m_WorkerBusy && !m_Pending.empty() && m_Pending.front() == &request)
        {
            m_Pending.erase(m_Pending.begin());
            queued = true;
        }
    }
    if (queued)
    {
        if (request.cancel != 0)
            request.status.store(kAsyncReadFailed);
        else
            SyncRequest(request);
        return;
    }
    if (SpinUntil([&] { return request.status.load() != kAsyncReadInProgress; }))
        return;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (request.status.load() != kAsyncReadInProgress)
            return;
        request.waiting = true;
    }
    request.completion.Wait();
    request.waiting = false;
}

inline int32_t AsyncReadManager::ReadLocked(AsyncReadRequest& request, AsyncReadFileHint* hint)
{
    File* file = OpenCachedFile(request.path, hint);
    if (file == nullptr)
        return kAsyncReadFailed;
    const uint64_t n = file->Read(request.offset, request.size, request.buffer);
    return n == request.size ? kAsyncReadComplete : kAsyncReadFailed;
}

void AsyncReadManager::SyncRequest(AsyncReadRequest& request)
{
    int32_t status;
    {
        Mutex::AutoLock lock(m_FileCacheLock);
        status = ReadLocked(request, nullptr);
    }
    request.status.store(status);
}

void AsyncReadManager::SyncRequest(AsyncReadRequest& request, AsyncReadFileHint& hint)
{
    int32_t status;
    {
        Mutex::AutoLock lock(m_FileCacheLock);
        status = ReadLocked(request, &hint);
    }
    request.status.store(status);
}

void AsyncReadManager::Complete(AsyncReadRequest& request, int32_t status)
{
    Mutex::AutoLock lock(m_QueueLock);
    // A caller that polls the status may end the request's life as soon as it reads the
    // final status, so nothing of the request but a waiter's semaphore is touched after it.
    const bool waiting = request.waiting;
    request.status.store(status);
    if (waiting)
        request.completion.Signal();
}

void AsyncReadManager::CloseCachedFile(const PathString& path)
{
    Mutex::AutoLock lock(m_FileCacheLock);
    for (int i = 0; i < kCachedFileCount; ++i)
    {
        if (m_Paths[i] == path)
        {
            m_Files[i].Close();
            SetSlotPath(i, nullptr);
            m_Stamps[i] = 0;
        }
    }
}

bool AsyncReadManager::IsFileCached(const PathString& path)
{
    Mutex::AutoLock lock(m_FileCacheLock);
    for (int i = 0; i < kCachedFileCount; ++i)
    {
        if (m_Paths[i] == path && m_Files[i].IsOpen())
            return true;
    }
    return false;
}

File* AsyncReadManager::OpenCachedFile(const PathString& path, AsyncReadFileHint* hint)
{
    ++m_UseCounter;
    // A slot holds a path at most once, so an unchanged slot the path resolved to before is
    // the one the search would find.
    if (hint && hint->slot >= 0 && hint->slot < kCachedFileCount && m_Generations[hint->slot] == hint->generation)
    {
        m_Stamps[hint->slot] = m_UseCounter;
        return &m_Files[hint->slot];
    }
    for (int i = 0; i < kCachedFileCount; ++i)
    {
        if (!m_Paths[i].empty() && m_Paths[i] == path)
        {
            m_Stamps[i] = m_UseCounter;
            if (hint)
                *hint = AsyncReadFileHint{i, m_Generations[i]};
            return &m_Files[i];
        }
    }
    int slot = 0;
    for (int i = 1; i < kCachedFileCount; ++i)
    {
        if (m_Stamps[i] < m_Stamps[slot])
            slot = i;
    }
    m_Files[slot].Close();
    m_FileOpens.fetch_add(1);
    if (m_Files[slot].Open(path, kFileRead))
    {
        m_Stamps[slot] = m_UseCounter;
        SetSlotPath(slot, &path);
        if (hint)
            *hint = AsyncReadFileHint{slot, m_Generations[slot]};
        return &m_Files[slot];
    }
    ErrorStringMsg("Could not open file %s for read", path.c_str());
    m_Stamps[slot] = 0;
    SetSlotPath(slot, nullptr);
    return nullptr;
}

void AsyncReadManager::ThreadLoop()
{
    std::vector<AsyncReadRequest*> local;
    local.reserve(16);
    for (;;)
    {
        if (!SpinUntil([&] { return m_RequestSemaphore.TryWait(); }))
            m_RequestSemaphore.Wait();
        // The newest request's requester has first claim for a moment (see above).
        while (!m_Quit.load() && NowNanoseconds() - m_LastRequestTime.load(std::memory_order_relaxed) < kClaimWindow.count())
        {
            for (int i = 0; i < 16; ++i)
                YieldProcessor();
        }
        {
            Mutex::AutoLock lock(m_QueueLock);
            local.swap(m_Pending);
            m_Pending.clear();
            m_WorkerBusy = !local.empty();
        }
        for (AsyncReadRequest* request : local)
        {
            if (request->cancel != 0)
            {
                Complete(*request, kAsyncReadFailed);
                continue;
            }
            int32_t status;
            {
                Mutex::AutoLock lock(m_FileCacheLock);
                status = ReadLocked(*request, nullptr);
            }
            Complete(*request, status);
        }
        local.clear();
        {
            Mutex::AutoLock lock(m_QueueLock);
            m_WorkerBusy = false;
        }
        // Requests queued before the quit was asked for are still read above.
        if (m_Quit.load())
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (m_Pending.empty())
                break;
        }
    }
}

void CreateAsyncReadManager()
{
    if (gAsyncReadManager == nullptr)
        gAsyncReadManager = TOLVA_NEW(AsyncReadManager, kMemFile)();
}

void ReleaseAsyncReadManager()
{
    TOLVA_DELETE(gAsyncReadManager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return gAsyncReadManager;
}

namespace
{
PathString EnsureFolder(const PathString& folder)
{
    if (folder.empty())
        return folder;
    if (DirectoryExists(folder))
        return folder;
    if (CreateDirectoryRecursive(folder))
        return folder;
    return PathString();
}
}

PathString GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsFolder());
}

PathString GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesFolder());
}

PathString GetSharedCacheFolderName()
{
    return PathString("Shared");
}
