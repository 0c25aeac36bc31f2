#pragma once
// Reads requested byte ranges of files on one worker thread ("AsyncReadManager"), keeping
// up to ten files open between requests.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/paths/PathNameUtility.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "files/vfs/File.h"

enum AsyncReadStatus : int32_t
{
    kAsyncReadComplete = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
};

// Owned by the caller and shared with the worker until it completes.
struct AsyncReadRequest
{
    PathString path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int32_t> status{kAsyncReadComplete};
    int32_t cancel = 0;  // not 0: fail without reading
    bool waiting = false;
    Semaphore completion;
};

// Remembers which open-file slot a reader's path resolved to, so that its next
// synchronous read skips the search by path. Valid only for one unchanging path.
struct AsyncReadFileHint
{
    int32_t slot = -1;
    uint32_t generation = 0;
};

class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 10;

    AsyncReadManager();  // starts the worker thread
    ~AsyncReadManager(); // drains the queue, stops the thread, closes the cached files
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadRequest& request);
    void WaitForRequest(AsyncReadRequest& request);
    void SyncRequest(AsyncReadRequest& request);
    // The same for a caller whose requests always name one path: the hint, owned by the
    // caller, stands in for the search by path while that file stays in its slot.
    void SyncRequest(AsyncReadRequest& request, AsyncReadFileHint& hint);
    void CloseCachedFile(const PathString& path);
    // Closes every cached file; the file system that opened them is about to go.
    void CloseAllCachedFiles();

    // Diagnostics: whether a path is open in the cache, and how many files were opened.
    bool IsFileCached(const PathString& path);
    uint32_t FileOpenCount() const { return m_FileOpens.load(); }

private:
    // A queued request and when it was queued (steady clock, nanoseconds).
    struct Pending
    {
        AsyncReadRequest* request;
        int64_t queuedAt;
    };

    static void* ThreadEntry(void* manager);
    void ThreadLoop();
    // Under the file-cache lock: the cached File of the path, opened on demand.
    File* OpenCachedFile(const PathString& path, AsyncReadFileHint* hint);
    // Folded into its callers: a synchronous block read returns through one call fewer.
    inline int32_t ReadLocked(AsyncReadRequest& request, AsyncReadFileHint* hint) __attribute__((always_inline));
    // Under the file-cache lock: a slot's path changes (opened, closed or emptied).
    void SetSlotPath(int slot, const PathString* path);
    void Complete(AsyncReadRequest& request, int32_t status);

    // The queue and the worker's sleep. The worker reads a request at once while reads come
    // from the disk; while they come from memory it leaves each to its requester for a
    // while first (see AsyncReadManager.cpp).
    std::mutex m_QueueMutex;
    std::condition_variable m_Wake;
    std::vector<Pending> m_Pending;
    Thread m_Thread; // named "AsyncReadManager"
    bool m_ThreadStarted = false;
    bool m_Quit = false;
    // Under the queue lock: the worker is reading requests it took from the queue.
    bool m_WorkerBusy = false;
    // Under the queue lock: the worker sleeps with a time-out (it looks at the queue again
    // by itself), so a request that is not urgent need not wake it.
    bool m_WorkerPolling = false;
    // Under the queue lock: a waiter needs the queued requests read now.
    bool m_ReadNow = false;
    // Under the queue lock: when the newest request was queued.
    int64_t m_LastRequestTime = 0;
    // Consecutive reads that took disk time; from two on, requests go to the worker at once.
    std::atomic<int32_t> m_SlowReads{0};

    File m_Files[kCachedFileCount];
    PathString m_Paths[kCachedFileCount];
    uint32_t m_Stamps[kCachedFileCount];
    // Bumped whenever a slot's path changes; a hint naming an unchanged slot is still true.
    uint32_t m_Generations[kCachedFileCount];
    uint32_t m_UseCounter;
    Mutex m_FileCacheLock;
    std::atomic<uint32_t> m_FileOpens;
};

// The process-wide manager. Creating it again while it exists keeps the existing one.
void CreateAsyncReadManager();
void ReleaseAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// A byte range of another file that holds a serialized object's data (audio clips). Its
// counterpart for textures and other large data, StreamingInfo, is declared with its
// serialized form.
struct StreamedResource
{
    PathString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};

// The application's writable folders, created when missing; empty when that fails.
PathString GetPersistentDataPath();
PathString GetTemporaryCachePath();
// The name of the default asset-bundle cache folder.
PathString GetDefaultCacheName();
