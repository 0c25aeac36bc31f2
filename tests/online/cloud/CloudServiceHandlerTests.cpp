/*
 * Exercises a service handler from creation through saving, loading and downloading files, then
 * the REST client and the body handlers beneath it, against a loopback server and a temporary
 * folder. A test takes its handler from the manager, initializes it, and sets a RecordingListener
 * before queueing file work whose results it wants to see. Loads are reported from the worker
 * thread and awaited with WaitForQueuedJobs, while downloads advance with the manager's updates
 * and are awaited with Frames. The folders derive from gPersistent and gCaches, which the fixture
 * resets for each test, so a test that changes them does so before Initialize.
 */
#include "CloudTestSupport.h"

#include <mutex>

#include "core/threads/Thread.h"
#include "support/LogCapture.h"

namespace
{
using namespace cloudtest;

// Both callbacks append under the mutex, because loads are reported from the worker while the test
// thread may be reading.
class RecordingListener : public ICloudServiceHandlerListener
{
public:
    void OnFileDownloaded(const std::string& fileName, const std::string& etag, bool changed, int32_t status) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        downloads.push_back({fileName, etag, changed, status});
    }
    void OnFileLoaded(const std::string& fileName, const std::string& text, bool read) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The name is taken inside the callback, where the calling thread is the one delivering
        // the result.
        loaded.push_back({fileName, text, read, CurrentThreadName()});
    }
    static std::string CurrentThreadName()
    {
        // Linux thread names fit in 16 bytes with their terminator, so 32 is ample, and the zeroed
        // buffer gives an empty name if the call fails.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        return name;
    }
    struct Download
    {
        std::string fileName, etag;
        bool changed;
        int32_t status;
    };
    struct Loaded
    {
        std::string fileName, text;
        bool read;
        std::string thread;
    };
    std::mutex mutex;
    std::vector<Download> downloads;
    std::vector<Loaded> loaded;
};

TEST_F(CloudTest, HandlersExistPerServiceTypeAndInitializeOnce)
{
    CloudWebServicesManager& manager = GetCloudWebServicesManager();
    // Types 1 and 2 have handlers; their neighbours 0 and 3 give null.
    EXPECT_EQ(manager.GetCloudServiceHandler(0), nullptr);
    EXPECT_EQ(manager.GetCloudServiceHandler(3), nullptr);
    CloudServiceHandler* analytics = manager.GetCloudServiceHandler(1);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(manager.GetCloudServiceHandler(1), analytics);
    EXPECT_FALSE(analytics->SaveFile("x", "y")); // not initialised
    ASSERT_TRUE(analytics->Initialize("app", 0));
    const std::string folder = analytics->GetServiceFolder();
    EXPECT_EQ(folder, gPersistent + "/Tolva/app/Analytics");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/ArchivedEvents"));
    // A second Initialize is refused and keeps the first folder; accepting it would have moved the
    // handler to /Tolva/other/Analytics.
    EXPECT_FALSE(analytics->Initialize("other", 0));
    EXPECT_EQ(analytics->GetServiceFolder(), folder);
    // The worker is an engine thread of the group "CloudJobScheduler".
    ASSERT_NE(analytics->GetScheduler().GetWorkerThreadName(), nullptr);
    EXPECT_STREQ(analytics->GetScheduler().GetWorkerThreadName(), "Worker Thread");
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
    // The editor's handler leaves the update list at its first frame.
    CloudServiceHandler* editor = manager.GetCloudServiceHandler(2);
    ASSERT_TRUE(editor->Initialize("app", 0));
    EXPECT_EQ(manager.GetUpdateCount(), 2u);
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
}

TEST_F(CloudTest, WithoutAPersistentPathTheFoldersGoUnderTheCaches)
{
    // Cleared before NewHandler, because Initialize settles the folder.
    gPersistent.clear();
    CloudServiceHandler* handler = NewHandler("game");
    EXPECT_EQ(handler->GetServiceFolder(), gCaches + "/Tolva/game/Analytics");
    EXPECT_TRUE(std::filesystem::is_directory(gCaches + "/Tolva/game/Analytics/ArchivedEvents"));
}

TEST_F(CloudTest, InitializeFlagsClearTheFoldersFirst)
{
    const std::string service = gPersistent + "/Tolva/app/Analytics";
    // A block folder and a plain file tell the flags apart: 1 clears the archive but keeps config,
    // while 2 removes config.
    std::filesystem::create_directories(service + "/ArchivedEvents/1.00000000");
    std::ofstream(service + "/config") << "kept";
    CloudServiceHandler* handler = NewHandler("app", 1);
    EXPECT_FALSE(std::filesystem::exists(service + "/ArchivedEvents/1.00000000"));
    EXPECT_TRUE(std::filesystem::exists(service + "/config"));
    // Without this Release the Initialize inside the next NewHandler would return false, as it
    // does for a handler already initialized.
    handler->Release();
    std::ofstream(service + "/config") << "kept";
    NewHandler("app", 2);
    EXPECT_FALSE(std::filesystem::exists(service + "/config"));
    EXPECT_TRUE(std::filesystem::is_directory(service + "/ArchivedEvents"));
}

TEST_F(CloudTest, FilesStayInTheServiceFolder)
{
    CloudServiceHandler* handler = NewHandler();
    RecordingListener listener;
    handler->SetListener(&listener);
    EXPECT_TRUE(handler->SaveFile("empty", ""));
    EXPECT_TRUE(std::filesystem::exists(handler->GetServiceFolder() + "/empty"));
    // The old text reveals whether a failed read clears the string; reading a file of zero length
    // counts as failed.
    std::string text = "left";
    EXPECT_FALSE(handler->ReadFile("empty", text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(handler->SaveFile("config", "{\"a\":1}"));
    EXPECT_TRUE(handler->ReadFile("config", text));
    EXPECT_EQ(text, "{\"a\":1}");
    // Two bytes replace seven, so a save that did not truncate would leave the tail of the old
    // text behind.
    EXPECT_TRUE(handler->SaveFile("config", "{}"));
    EXPECT_EQ(ReadText(handler->GetServiceFolder() + "/config"), "{}");

    // Names that would leave the folder are refused, and nothing is written.
    LogCapture log;
    // Each call refuses at once instead of queueing a job that fails later, which is why the
    // listener ends up with just the two loads requested below.
    for (const char* name : {"../escape", "..", "a/b", "/etc/passwd", ""})
    {
        EXPECT_FALSE(handler->SaveFile(name, "x")) << name;
        EXPECT_FALSE(handler->DownloadFile(name, "http://127.0.0.1:1/", {}, "")) << name;
        EXPECT_FALSE(handler->LoadFileAsync(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(handler->GetServiceFolder() + "/../escape"));
    EXPECT_TRUE(log.Contains("Refusing the file name '../escape'"));

    ASSERT_TRUE(handler->LoadFileAsync("config"));
    ASSERT_TRUE(handler->LoadFileAsync("missing"));
    // Loads report from the worker itself, so draining its queue is enough and no frames are
    // needed.
    handler->GetScheduler().WaitForQueuedJobs();
    std::lock_guard<std::mutex> lock(listener.mutex);
    ASSERT_EQ(listener.loaded.size(), 2u);
    EXPECT_EQ(listener.loaded[0].text, "{}");
    EXPECT_TRUE(listener.loaded[0].read);
    EXPECT_EQ(listener.loaded[0].thread, "Worker Thread");
    // A missing file still gets its callback, with read false, so a caller waiting for the result
    // is not left hanging.
    EXPECT_FALSE(listener.loaded[1].read);
}

TEST_F(CloudTest, DownloadsCompareTheETagWithIfNoneMatch)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) {
        if (r.target == "/same")
            return LoopbackHTTPServer::Plain(200, "OK", "config one", {"ETag: \"v1\""});
        if (r.target == "/post")
            return LoopbackHTTPServer::Plain(200, "OK", "posted " + r.body);
        return LoopbackHTTPServer::Plain(200, "OK", "no tag");
    });
    CloudServiceHandler* handler = NewHandler();
    RecordingListener listener;
    handler->SetListener(&listener);
    // The header carries the tag the server will answer with, so this download must be reported as
    // unchanged although its status is 200.
    ASSERT_TRUE(handler->DownloadFile("same", server.URL("/same"), {{"If-None-Match", "\"v1\""}}, ""));
    ASSERT_TRUE(handler->DownloadFile("plain", server.URL("/plain"), {}, ""));
    ASSERT_TRUE(handler->DownloadFile("post", server.URL("/post"), {}, "body"));
    // No frame has run yet, so all three still count as queued.
    EXPECT_EQ(handler->GetQueuedDownloads(), 3u);
    ASSERT_TRUE(Frames([&] { return handler->GetQueuedDownloads() == 0; }));
    ASSERT_EQ(listener.downloads.size(), 3u);
    EXPECT_EQ(listener.downloads[0].fileName, "same");
    EXPECT_EQ(listener.downloads[0].etag, "\"v1\"");
    EXPECT_FALSE(listener.downloads[0].changed);
    EXPECT_EQ(listener.downloads[0].status, 200);
    EXPECT_EQ(listener.downloads[1].etag, "");
    // An answer without an ETag cannot be matched and is reported as changed.
    EXPECT_TRUE(listener.downloads[1].changed);
    // The body is saved even though the tag matched: the changed value informs the listener and
    // does not hold back the write.
    EXPECT_EQ(ReadText(handler->GetServiceFolder() + "/same"), "config one");
    EXPECT_EQ(ReadText(handler->GetServiceFolder() + "/post"), "posted body");
    // One at a time, in order.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/same");
    // The non-empty last argument of DownloadFile becomes the body and makes the request a POST.
    EXPECT_EQ(requests[2].method, "POST");
}

// The REST client's handlers: a download reports half way until its length is known, then its
// share of it, and once detached takes nothing and tells its downloader nothing; a body-less
// upload answers a read with "no data" and counts as sent.
TEST_F(CloudTest, RestHandlersReportProgressAndLetGoOnceDetached)
{
    // Returning the full length accepts the whole chunk; the two counters show what got through to
    // the downloader.
    struct CountingDownloader : RestDownloader
    {
        uint32_t OnData(const void*, uint32_t length) override
        {
            bytes += length;
            return length;
        }
        void OnContentLength(uint64_t length) override { announced = length; }
        uint64_t bytes = 0, announced = 0;
    } downloader;
    WebRequestDownloadHandler* download = WebRequestDownloadHandler::Create(&downloader);
    const char chunk[25] = {};
    EXPECT_EQ(download->GetProgress(), 0.5f);
    EXPECT_EQ(download->ReceiveData(chunk, 25), 25u);
    EXPECT_EQ(download->GetProgress(), 0.5f);
    download->ReceiveContentLength(100);
    EXPECT_EQ(downloader.announced, 100u);
    // 25 bytes of the announced 100 give 0.25.
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.25f);
    EXPECT_EQ(download->GetDataLength(), 25u);
    download->Detach();
    EXPECT_EQ(download->ReceiveData(chunk, 25), 0u);
    download->OnAbort();
    download->CompleteContent();
    EXPECT_EQ(downloader.bytes, 25u);
    EXPECT_FALSE(downloader.IsDone());
    // A finished download reads 1 whatever share arrived, here 25 of 100 bytes.
    EXPECT_EQ(download->GetProgress(), 1.0f);
    download->Release();

    char buffer[8];
    // The length decides, not the pointer: with 0 the text is ignored, and a read gives
    // 0xFFFFFFFF, distinct from the 0 that a used-up body returns below.
    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create("ignored", 0);
    EXPECT_EQ(empty->Read(buffer, 1, sizeof(buffer)), 0xFFFFFFFFu);
    EXPECT_EQ(empty->GetProgress(), 1.0f);
    // Starts at 1 so that the handler's writing of 0 can be seen.
    uint64_t pending = 1;
    EXPECT_EQ(empty->GetPendingData(pending), nullptr);
    EXPECT_EQ(pending, 0u);
    empty->Release();

    WebRequestUploadHandler* body = WebRequestUploadHandler::Create("abcd", 4);
    // Three of four bytes give 0.75 and leave one, so the next read returns 1 despite room for
    // eight, and the one after it returns 0.
    EXPECT_EQ(body->Read(buffer, 1, 3), 3u);
    EXPECT_FLOAT_EQ(body->GetProgress(), 0.75f);
    EXPECT_EQ(body->GetRemaining(), 1u);
    EXPECT_EQ(body->Read(buffer, 1, sizeof(buffer)), 1u);
    EXPECT_EQ(body->Read(buffer, 1, sizeof(buffer)), 0u);
    body->Rewind();
    EXPECT_EQ(body->GetPosition(), 0u);
    body->Release();
}

TEST_F(CloudTest, RestClientReportsARefusedGetAsFailed)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) {
        return LoopbackHTTPServer::Plain(500, "Internal Server Error", "no", {"X-Reason: busy"});
    });
    // Declared before the client that points at it, so it is destroyed after the client.
    RestDownloader downloader;
    WebRequestRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(server.URL("/get"));
    client.SetRequestHeader("Accept", "application/json");
    client.SetRequestHeader("Content-Type", "application/json");
    // False here does not mean that nothing was sent: the request still reaches the server, and
    // its outcome is read from the downloader and the client.
    EXPECT_FALSE(client.Get());
    ASSERT_TRUE(Frames([&] { return downloader.IsDone() && client.IsDone(); }));
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_EQ(client.GetResponseCode(), 500);
    // The server sent X-Reason, so finding it in lower case shows that the lookup ignores case.
    ASSERT_NE(client.GetResponseHeader("x-reason"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("x-reason"), "busy");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_NE(requests[0].Header("Accept"), nullptr);
    EXPECT_EQ(*requests[0].Header("Accept"), "application/json");
    // The test did not set this header; the client adds it on its own.
    ASSERT_NE(requests[0].Header("X-Tolva-Version"), nullptr);
}
} // namespace
