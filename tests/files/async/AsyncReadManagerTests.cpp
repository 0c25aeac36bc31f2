#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../FilesTestSupport.h"
#include "files/async/AsyncReadManager.h"
#include "files/local/PlatformFolders.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "support/LogCapture.h"

class AsyncReadManagerTest : public TempFolderTest
{
protected:
    std::string MakeFile(int index)
    {
        const std::string name = "file" + std::to_string(index);
        WriteFile(name, "contents of " + name);
        return P(name);
    }

    int32_t ReadAsync(AsyncReadManager& manager, const std::string& path, uint64_t offset, uint64_t size, std::string& out)
    {
        out.assign(size_t(size), '\0');
        AsyncReadRequest request;
        request.path = path;
        request.buffer = out.data();
        request.size = size;
        request.offset = offset;
        manager.Request(request);
        manager.WaitForRequest(request);
        return request.status.load();
    }
};

TEST_F(AsyncReadManagerTest, ReadsRequestedRanges)
{
    AsyncReadManager manager;
    const std::string path = MakeFile(0);
    std::string out;
    EXPECT_EQ(ReadAsync(manager, path, 12, 5, out), kAsyncReadComplete);
    EXPECT_EQ(out, "file0");

    // Many requests in flight at once complete in submission order.
    std::vector<AsyncReadRequest> requests(20);
    std::vector<std::string> buffers(20, std::string(4, '\0'));
    for (size_t i = 0; i < requests.size(); ++i)
    {
        requests[i].path = path;
        requests[i].buffer = buffers[i].data();
        requests[i].size = 4;
        requests[i].offset = i % 8;
        manager.Request(requests[i]);
    }
    for (size_t i = 0; i < requests.size(); ++i)
    {
        manager.WaitForRequest(requests[i]);
        EXPECT_EQ(requests[i].status.load(), kAsyncReadComplete);
        EXPECT_EQ(buffers[i], std::string("contents of file0").substr(i % 8, 4));
    }
}

TEST_F(AsyncReadManagerTest, KeepsTenFilesOpenAndEvictsTheLeastRecentlyUsed)
{
    AsyncReadManager manager;
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(MakeFile(i));
    std::string out;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ReadAsync(manager, paths[i], 0, 4, out), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), 10u);
    // Use file 0 again so that file 1 becomes the oldest.
    ASSERT_EQ(ReadAsync(manager, paths[0], 0, 4, out), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), 10u) << "a cached file is not reopened";

    ASSERT_EQ(ReadAsync(manager, paths[10], 0, 4, out), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), 11u);
    EXPECT_FALSE(manager.IsFileCached(paths[1])) << "the least recently used file was closed";
    for (int i : {0, 2, 3, 9, 10})
        EXPECT_TRUE(manager.IsFileCached(paths[i])) << i;

    ASSERT_EQ(ReadAsync(manager, paths[1], 0, 4, out), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), 12u) << "reading the evicted file reopens it";
    EXPECT_FALSE(manager.IsFileCached(paths[2]));

    manager.CloseCachedFile(paths[1]);
    EXPECT_FALSE(manager.IsFileCached(paths[1]));
}

TEST_F(AsyncReadManagerTest, MissingFilesAndShortReadsFail)
{
    AsyncReadManager manager;
    LogCapture capture;
    std::string out;
    EXPECT_EQ(ReadAsync(manager, P("missing"), 0, 4, out), kAsyncReadFailed);
    EXPECT_EQ(capture.Count("Could not open file " + P("missing") + " for read"), 1u);
    EXPECT_FALSE(manager.IsFileCached(P("missing")));

    const std::string path = MakeFile(1);  // 17 bytes
    EXPECT_EQ(ReadAsync(manager, path, 10, 8, out), kAsyncReadFailed) << "reaches one byte past the end";
    EXPECT_EQ(out.substr(0, 7), "f file1") << "the buffer holds what was read";
    EXPECT_EQ(ReadAsync(manager, path, 10, 7, out), kAsyncReadComplete);
    EXPECT_EQ(ReadAsync(manager, path, 100, 1, out), kAsyncReadFailed);
}

// Reads of a file in memory leave each request to its requester for a moment; requests
// nobody comes back for are still read by the worker, and waiting on a later request gets
// the earlier ones read first, in the order they were made.
TEST_F(AsyncReadManagerTest, RequestsNobodyWaitsForAreReadInTheBackgroundInOrder)
{
    AsyncReadManager manager;
    const std::string path = MakeFile(1);
    std::string out;
    ASSERT_EQ(ReadAsync(manager, path, 0, 8, out), kAsyncReadComplete); // the file is now in memory

    std::vector<AsyncReadRequest> requests(6);
    std::vector<std::string> buffers(requests.size(), std::string(4, '\0'));
    auto request = [&](size_t i) {
        requests[i].path = path;
        requests[i].buffer = buffers[i].data();
        requests[i].size = 4;
        requests[i].offset = i;
        manager.Request(requests[i]);
    };
    auto expectRead = [&](size_t i) {
        EXPECT_EQ(requests[i].status.load(), kAsyncReadComplete) << i;
        EXPECT_EQ(buffers[i], std::string("contents of file1").substr(i, 4)) << i;
    };
    // Nobody waits for these three.
    for (size_t i = 0; i < 3; ++i)
        request(i);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (size_t i = 0; i < 3; ++i)
    {
        while (requests[i].status.load() == kAsyncReadInProgress && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        expectRead(i);
    }
    // Waiting on the last of three: the first two are complete by the time it is.
    for (size_t i = 3; i < 6; ++i)
        request(i);
    manager.WaitForRequest(requests[5]);
    for (size_t i = 3; i < 6; ++i)
        expectRead(i);
}

TEST_F(AsyncReadManagerTest, CancelledAndSynchronousRequests)
{
    AsyncReadManager manager;
    const std::string path = MakeFile(2);
    std::string out(4, 'z');
    AsyncReadRequest cancelled;
    cancelled.path = path;
    cancelled.buffer = out.data();
    cancelled.size = 4;
    cancelled.cancel = 1;
    manager.Request(cancelled);
    manager.WaitForRequest(cancelled);
    EXPECT_EQ(cancelled.status.load(), kAsyncReadFailed);
    EXPECT_EQ(out, "zzzz") << "a cancelled request does not touch the buffer";

    // Waiting on a completed request returns at once.
    manager.WaitForRequest(cancelled);

    AsyncReadRequest sync;
    sync.path = path;
    sync.buffer = out.data();
    sync.size = 4;
    sync.offset = 0;
    manager.SyncRequest(sync);
    EXPECT_EQ(sync.status.load(), kAsyncReadComplete);
    EXPECT_EQ(out, "cont");
}

TEST_F(AsyncReadManagerTest, HintedSynchronousReadsFollowTheOpenFileCache)
{
    AsyncReadManager manager;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(MakeFile(i));
    AsyncReadFileHint hint;
    std::string out(5, '\0');
    AsyncReadRequest hinted;
    hinted.path = paths[0];
    hinted.buffer = out.data();
    hinted.size = 5;
    hinted.offset = 12;
    auto readHinted = [&] {
        out.assign(5, '\0');
        hinted.buffer = out.data();
        manager.SyncRequest(hinted, hint);
        return hinted.status.load();
    };
    std::string plain;

    ASSERT_EQ(readHinted(), kAsyncReadComplete);
    EXPECT_EQ(out, "file0");
    EXPECT_EQ(manager.FileOpenCount(), 1u);
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(ReadAsync(manager, paths[i], 0, 4, plain), kAsyncReadComplete);
    // A hinted read is a use like any other: file 1, not file 0, is the oldest now.
    ASSERT_EQ(readHinted(), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), 10u) << "a cached file is not reopened";
    ASSERT_EQ(ReadAsync(manager, paths[10], 0, 4, plain), kAsyncReadComplete);
    EXPECT_TRUE(manager.IsFileCached(paths[0]));
    EXPECT_FALSE(manager.IsFileCached(paths[1]));

    // File 0's slot goes to another file: the hint must not read that file's bytes.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        ASSERT_EQ(ReadAsync(manager, paths[i], 0, 4, plain), kAsyncReadComplete);
    EXPECT_FALSE(manager.IsFileCached(paths[0]));
    const uint32_t opens = manager.FileOpenCount();
    ASSERT_EQ(readHinted(), kAsyncReadComplete);
    EXPECT_EQ(out, "file0");
    EXPECT_EQ(manager.FileOpenCount(), opens + 1);

    // Closing the file, or every file, makes the next hinted read open it again.
    manager.CloseCachedFile(paths[0]);
    ASSERT_EQ(readHinted(), kAsyncReadComplete);
    EXPECT_EQ(out, "file0");
    EXPECT_EQ(manager.FileOpenCount(), opens + 2);
    manager.CloseAllCachedFiles();
    ASSERT_EQ(readHinted(), kAsyncReadComplete);
    EXPECT_EQ(manager.FileOpenCount(), opens + 3);
    EXPECT_TRUE(manager.IsFileCached(paths[0]));

    // A file that cannot be opened fails every time and is never left cached.
    LogCapture capture;
    AsyncReadFileHint missingHint;
    AsyncReadRequest missing;
    missing.path = P("missing");
    missing.buffer = out.data();
    missing.size = 1;
    for (int i = 0; i < 2; ++i)
    {
        manager.SyncRequest(missing, missingHint);
        EXPECT_EQ(missing.status.load(), kAsyncReadFailed);
    }
    EXPECT_EQ(capture.Count("Could not open file " + P("missing") + " for read"), 2u);
    EXPECT_FALSE(manager.IsFileCached(P("missing")));
}

TEST_F(AsyncReadManagerTest, ShutdownStillReadsPendingRequests)
{
    const std::string path = MakeFile(3);
    std::vector<AsyncReadRequest> requests(8);
    std::vector<std::string> buffers(8, std::string(3, '\0'));
    {
        AsyncReadManager manager;
        for (size_t i = 0; i < requests.size(); ++i)
        {
            requests[i].path = path;
            requests[i].buffer = buffers[i].data();
            requests[i].size = 3;
            manager.Request(requests[i]);
        }
    }
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ(requests[i].status.load(), kAsyncReadComplete) << i;
        EXPECT_EQ(buffers[i], "con");
    }
}

TEST_F(AsyncReadManagerTest, GlobalInstance)
{
    // Other suites of this program keep a process-wide manager alive between their tests;
    // start from none and leave one behind again if there was one.
    const bool hadManager = GetAsyncReadManager() != nullptr;
    ReleaseAsyncReadManager();
    ASSERT_EQ(GetAsyncReadManager(), nullptr);

    CreateAsyncReadManager();
    AsyncReadManager* manager = GetAsyncReadManager();
    ASSERT_NE(manager, nullptr);
    CreateAsyncReadManager(); // keeps the existing one
    EXPECT_EQ(GetAsyncReadManager(), manager);
    std::string out;
    EXPECT_EQ(ReadAsync(*manager, MakeFile(4), 0, 8, out), kAsyncReadComplete);
    EXPECT_EQ(out, "contents");
    ReleaseAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
    ReleaseAsyncReadManager(); // nothing to release

    if (hadManager)
        CreateAsyncReadManager();
}

namespace
{
// The system names of this process's threads (at most 15 bytes each).
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

size_t CountNamed(const std::vector<std::string>& names, const std::string& name)
{
    return size_t(std::count(names.begin(), names.end(), name));
}
} // namespace

TEST_F(AsyncReadManagerTest, WorkerIsAnEngineThreadNamedAsyncReadManager)
{
    const size_t before = CountNamed(ThreadNames(), "AsyncReadManage");
    {
        AsyncReadManager manager;
        std::string out(5, '\0');
        AsyncReadRequest request;
        request.path = MakeFile(5);
        request.buffer = out.data();
        request.size = 5;
        request.offset = 12;
        manager.Request(request);
        // Left to the worker (a waiter would read a request still queued itself).
        while (request.status.load() == kAsyncReadInProgress)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(request.status.load(), kAsyncReadComplete);
        EXPECT_EQ(out, "file5");
        // The worker runs through the engine's thread entry, which gave it the engine name
        // (cut to the system's 15 bytes) before it read anything.
        EXPECT_EQ(CountNamed(ThreadNames(), "AsyncReadManage"), before + 1);
    }
    // The destructor joined the worker.
    EXPECT_EQ(CountNamed(ThreadNames(), "AsyncReadManage"), before);
}

TEST(StreamedResource, EqualityComparesPathOffsetAndSize)
{
    StreamedResource a{"sharedassets0.resource", 16, 100};
    StreamedResource b = a;
    EXPECT_EQ(a, b);
    b.m_Size = 101;
    EXPECT_NE(a, b);
    b = a;
    b.m_Offset = 0;
    EXPECT_NE(a, b);
    b = a;
    b.m_Source = "other";
    EXPECT_NE(a, b);
}

// A texture's stream data (one record, declared with its serialized form) names the range
// the read manager serves.
TEST_F(AsyncReadManagerTest, StreamingInfoNamesTheRangeToRead)
{
    AsyncReadManager manager;
    StreamingInfo info;
    info.path = MakeFile(3);
    info.offset = 12;
    info.size = 5;
    std::string out;
    EXPECT_EQ(ReadAsync(manager, info.path.c_str(), info.offset, info.size, out), kAsyncReadComplete);
    EXPECT_EQ(out, "file3");
}

TEST_F(AsyncReadManagerTest, DataFoldersAreCreatedOnDemand)
{
    SetPlatformFoldersRoot(m_Root.c_str());
    EXPECT_EQ(GetPersistentDataPath(), m_Root + "/Documents");
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/Documents"));
    EXPECT_EQ(GetTemporaryCachePath(), m_Root + "/Library/Caches");
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/Library/Caches"));
    EXPECT_EQ(GetDefaultCacheName(), "Shared");
    // A root under a file cannot be created: the result is empty.
    WriteFile("blocker", "");
    SetPlatformFoldersRoot(P("blocker").c_str());
    LogCapture capture;
    EXPECT_EQ(GetPersistentDataPath(), "");
    SetPlatformFoldersRoot("");
}

TEST_F(AsyncReadManagerTest, CloseAllCachedFilesClosesEveryOpenFile)
{
    AsyncReadManager manager;
    std::vector<std::string> paths;
    std::string out;
    for (int i = 0; i < 3; ++i)
    {
        paths.push_back(MakeFile(20 + i));
        ASSERT_EQ(ReadAsync(manager, paths.back(), 0, 4, out), kAsyncReadComplete);
        EXPECT_TRUE(manager.IsFileCached(paths.back().c_str()));
    }
    manager.CloseAllCachedFiles();
    for (const std::string& path : paths)
        EXPECT_FALSE(manager.IsFileCached(path.c_str())) << path;
    // The files open again on demand.
    EXPECT_EQ(ReadAsync(manager, paths[0], 0, 8, out), kAsyncReadComplete);
    EXPECT_EQ(out, "contents");
    EXPECT_EQ(manager.FileOpenCount(), 4u);
}
