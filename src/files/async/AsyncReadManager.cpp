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
// costs more than that (a wake-up system call, the sleeper's wake-up, the block's bytes
// crossing to the reader's core) and, on a busy machine, the worker may wait a whole
// scheduling slice for a core while the reader waits for it. So the worker reads a request
// at once only while reads take disk time (kSlowRead, two in a row). Otherwise a request is
// left in the queue for kClaimWindow: its requester, coming back for it, reads it itself if
// it is next in line (WaitForRequest), and the worker reads what is left after the window,
// looking at the queue every kClaimWindow without being woken for each request. Requests
// are read in the order they were made either way. The worker sleeps without time-out once
// no request has come for kLinger.
constexpr std::chrono::microseconds kSlowRead(150);
constexpr std::chrono::microseconds kClaimWindow(500);
constexpr std::chrono::milliseconds kLinger(20);
// How long a waiter watches a request the worker is reading before it sleeps.
constexpr std::chrono::microseconds kSpinWindow(20);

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

AsyncReadManager::AsyncReadManager() : m_Stamps{}, m_Generations{}, m_UseCounter(0), m_FileOpens(0)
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
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Quit = true;
    }
    m_Wake.notify_one();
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
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        request.status.store(kAsyncReadInProgress);
        const int64_t now = NowNanoseconds();
        m_Pending.push_back(Pending{&request, now});
        m_LastRequestTime = now;
        wake = !m_WorkerPolling || m_SlowReads.load(std::memory_order_relaxed) >= 2;
    }
    if (wake)
        m_Wake.notify_one();
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest& request)
{
    if (request.status.load() != kAsyncReadInProgress)
        return;
    // Next in line and the worker idle: the waiter reads it itself, still in submission order.
    // Behind other requests: the worker is told to read the queue now.
    bool claimed = false;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (!m_WorkerBusy && !m_Pending.empty() && m_Pending.front().request == &request)
        {
            m_Pending.erase(m_Pending.begin());
            claimed = true;
        }
        else if (!m_Pending.empty() && request.status.load() == kAsyncReadInProgress)
        {
            m_ReadNow = true;
            wake = true;
        }
    }
    if (claimed)
    {
        if (request.cancel != 0)
            request.status.store(kAsyncReadFailed);
        else
            SyncRequest(request);
        return;
    }
    if (wake)
        m_Wake.notify_one();
    if (SpinUntil([&] { return request.status.load() != kAsyncReadInProgress; }))
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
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
    const int64_t start = NowNanoseconds();
    const uint64_t n = file->Read(request.offset, request.size, request.buffer);
    const bool slow = NowNanoseconds() - start > std::chrono::nanoseconds(kSlowRead).count();
    m_SlowReads.store(slow ? m_SlowReads.load(std::memory_order_relaxed) + 1 : 0, std::memory_order_relaxed);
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
    std::lock_guard<std::mutex> lock(m_QueueMutex);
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
    const int64_t claimWindow = std::chrono::nanoseconds(kClaimWindow).count();
    const int64_t linger = std::chrono::nanoseconds(kLinger).count();
    std::vector<AsyncReadRequest*> local;
    local.reserve(16);
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    for (;;)
    {
        // The requests due: all of them when reads take disk time, a waiter needs them or the
        // manager is closing; otherwise those left to their requesters long enough. Always a
        // prefix of the queue, so they are read in the order they were made.
        const int64_t now = NowNanoseconds();
        const bool all = m_Quit || m_ReadNow || m_SlowReads.load(std::memory_order_relaxed) >= 2;
        size_t due = 0;
        while (due < m_Pending.size() && (all || now - m_Pending[due].queuedAt >= claimWindow))
            ++due;
        m_ReadNow = false;
        if (due > 0)
        {
            for (size_t i = 0; i < due; ++i)
                local.push_back(m_Pending[i].request);
            m_Pending.erase(m_Pending.begin(), m_Pending.begin() + long(due));
            m_WorkerBusy = true;
            lock.unlock();
            for (AsyncReadRequest* request : local)
            {
                if (request->cancel != 0)
                {
                    Complete(*request, kAsyncReadFailed);
                    continue;
                }
                int32_t status;
                {
                    Mutex::AutoLock files(m_FileCacheLock);
                    status = ReadLocked(*request, nullptr);
                }
                Complete(*request, status);
            }
            local.clear();
            lock.lock();
            m_WorkerBusy = false;
            continue;
        }
        // Requests queued before the quit was asked for are still read above.
        if (m_Quit)
            break;
        if (m_Pending.empty() && now - m_LastRequestTime >= linger)
        {
            m_WorkerPolling = false;
            m_Wake.wait(lock, [&] { return m_Quit || !m_Pending.empty(); });
            m_WorkerPolling = true;
        }
        else
        {
            m_WorkerPolling = true;
            const int64_t wait = m_Pending.empty() ? claimWindow : m_Pending.front().queuedAt + claimWindow - now;
            m_Wake.wait_for(lock, std::chrono::nanoseconds(wait > 0 ? wait : 0));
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
    return EnsureFolder(TolvaDocumentsPath());
}

PathString GetTemporaryCachePath()
{
    return EnsureFolder(TolvaCachesPath());
}

PathString GetDefaultCacheName()
{
    return PathString("Shared");
}
