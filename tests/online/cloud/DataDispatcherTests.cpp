/*
 * Drives the dispatcher that posts archived event blocks, checking what it sends, retries, drops
 * and deletes. A handler is initialized, given a data producer and then a dispatcher; queued
 * events become block folders in the archive, and batches from these go to an EventServer whose
 * answer decides whether they are removed or kept. Frames turns the manager's updates until a
 * condition holds, and the test moves the manual clock itself, so retry waits pass without
 * sleeping. Blocks written by hand stand in for those of an earlier run and must exist before the
 * dispatcher starts. The archive folder and the request headers are the evidence the tests read.
 */
#include "CloudTestSupport.h"

#include <cinttypes>
#include <mutex>

#include "core/hash/SpookyHash.h"
#include "support/ChildProcessCheck.h"
#include "support/LogCapture.h"

namespace
{
using namespace cloudtest;

// A server whose answer the test sets; it keeps every request.
class EventServer
{
public:
    EventServer()
        : server([this](const LoopbackHTTPServer::Request& request) {
              // Runs before the answer is made, so a test can act while the request is still open.
              if (onRequest)
                  onRequest(request);
              return LoopbackHTTPServer::Plain(status.load(), "Status", "");
          })
    {
    }
    std::string Url() const { return server.URL("/events"); }
    size_t Count() const { return server.Requests().size(); }
    std::atomic<int> status{200};
    std::function<void(const LoopbackHTTPServer::Request&)> onRequest;
    // Declared last, so it is built after status and onRequest and destroyed before them; its
    // callback reaches both through this.
    LoopbackHTTPServer server;
};

std::string HeaderOf(const LoopbackHTTPServer::Request& request, const char* name)
{
    const std::string* value = request.Header(name);
    return value != nullptr ? *value : "<none>";
}

class DispatcherTest : public CloudTest
{
protected:
    // Tests set other fields of config before calling this, since StartDispatcher receives it
    // here; eventsUrl and groupSize are overwritten by the arguments.
    CloudServiceHandler* Start(const std::string& url, int32_t groupSize = 0)
    {
        CloudServiceHandler* handler = NewHandler();
        config.eventsUrl = url;
        config.groupSize = groupSize;
        EXPECT_TRUE(handler->ConfigureDataProducer("{\"common\":true}", 300, 60));
        EXPECT_TRUE(handler->StartDispatcher(config, {{"X-Game", "tolva"}}));
        return handler;
    }
    // An archived block written by hand (as a previous run left it).
    std::string ArchiveBlock(CloudServiceHandler& handler, uint32_t created, const std::string& lines)
    {
        // The files inside carry no time, so a block's creation time stands in its name. It is
        // widened to 64 bits first because the product overflows 32: 1699999990 gives
        // 169999999000042.00000000.
        const std::string name = std::to_string(uint64_t(created) * 100000u + 42) + ".00000000";
        const std::string folder = handler.GetArchiveFolder() + "/" + name;
        std::filesystem::create_directories(folder);
        // "s" holds the common part and "e" one event per line. Each temporary stream closes at
        // the end of its statement, so the text is written out before the dispatcher can read it.
        std::ofstream(folder + "/s") << "{\"common\":true}";
        std::ofstream(folder + "/e") << lines;
        return folder;
    }
    bool Settled(CloudServiceHandler& handler)
    {
        // Jobs are drained before the question is asked; in the other order the dispatcher could
        // look idle while a job was still about to give it work.
        handler.GetScheduler().WaitForQueuedJobs();
        return handler.GetDispatcher().IsIdle();
    }
    DispatchConfig config;
};

TEST_F(DispatcherTest, GroupsOfThirtyGoOutInOrderAndTheFolderIsDeleted)
{
    EventServer server;
    CloudServiceHandler* handler = Start(server.Url(), 30);
    for (int i = 0; i < 75; ++i)
        Queue(*handler, Envelope(EventText(i)));
    handler->Flush();
    // The count alone is not enough: it reaches 3 when the last request arrives, before its answer
    // has been handled and the folder deleted.
    ASSERT_TRUE(Frames([&] { return server.Count() == 3 && Settled(*handler); }));
    const auto requests = server.server.Requests();
    const size_t expected[] = {30, 30, 15};
    int next = 0;
    for (size_t r = 0; r < 3; ++r)
    {
        const auto& request = requests[r];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(HeaderOf(request, "event_count"), std::to_string(expected[r]));
        EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json");
        EXPECT_EQ(HeaderOf(request, "Accept"), "*/*");
        EXPECT_EQ(HeaderOf(request, "X-Game"), "tolva");
        // Counts attempts and not repeats, so a first try says 1.
        EXPECT_EQ(HeaderOf(request, "data_retry_count"), "1");
        EXPECT_EQ(HeaderOf(request, "expired_session_dropped"), "0");
        EXPECT_EQ(HeaderOf(request, "continuous_request"), std::to_string(r + 1));
        std::string events;
        // next runs on across the requests, so the bodies must hold events 0 to 29, 30 to 59 and
        // 60 to 74, in that order.
        for (size_t i = 0; i < expected[r]; ++i, ++next)
            events += (i ? "," : "") + EventText(next);
        EXPECT_EQ(request.body, "{\"header\":{\"common\":true},\"events\":[" + events + "]}");
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(request.body.data(), request.body.size(), &h1, &h2);
        char id[33];
        const uint64_t words[2] = {h1, h2};
        // The id is the body's 128-bit hash, byte by byte in memory order. Sixteen bytes make 32
        // hex digits, and each snprintf may write 3 characters because of its terminator, the last
        // of which fills the 33rd place.
        for (int i = 0; i < 16; ++i)
            snprintf(id + 2 * i, 3, "%02x", reinterpret_cast<const uint8_t*>(words)[i]);
        EXPECT_EQ(HeaderOf(request, "data_block_id"), id);
    }
    EXPECT_TRUE(std::filesystem::is_empty(handler->GetArchiveFolder()));
}

TEST_F(DispatcherTest, StoppingBetweenBatchesLeavesTheRestInTheArchive)
{
    EventServer server;
    CloudServiceHandler* handler = Start(server.Url(), 30);
    // The stop comes while the first batch is unanswered. That batch still counts as sent, so 45
    // of the 75 events stay behind.
    server.onRequest = [&](const LoopbackHTTPServer::Request&) { handler->StopDispatcher(); };
    for (int i = 0; i < 75; ++i)
        Queue(*handler, Envelope(EventText(i)));
    handler->Flush();
    ASSERT_TRUE(Frames([&] { return server.Count() == 1 && Settled(*handler); }));
    const auto names = ListArchiveFolder(handler->GetArchiveFolder());
    ASSERT_EQ(names.size(), 1u);
    // The block's event file has been cut down to the unsent lines, so it now begins with event
    // 30; leaving the sent ones in it would post them twice.
    const std::string lines = ReadText(handler->GetArchiveFolder() + "/" + names[0] + "/e");
    EXPECT_EQ(CountLines(lines), 45u);
    EXPECT_EQ(lines.substr(0, EventText(30).size()), EventText(30));

    // Started again, the dispatcher finds the rest in the archive.
    server.onRequest = nullptr;
    // The callback had to be cleared first, or the next request would stop the dispatcher again.
    // The 45 events left go out as 30 and 15, which makes the last request the third overall.
    ASSERT_TRUE(handler->StartDispatcher(config, {}));
    ASSERT_TRUE(Frames([&] { return server.Count() == 3 && Settled(*handler); }));
    EXPECT_EQ(HeaderOf(server.server.Requests()[2], "event_count"), "15");
    EXPECT_TRUE(std::filesystem::is_empty(handler->GetArchiveFolder()));
}

TEST_F(DispatcherTest, ExpiredAndInvalidBlocksAreDeletedUnsent)
{
    EventServer server;
    CloudServiceHandler* handler = NewHandler();
    // Two hours old against an expiry of one hour, set below.
    const std::string old = ArchiveBlock(*handler, gWallClock - 7200, EventText(1) + "\n");
    // Neither a line of plain text, a cut-off object nor an empty line is a valid event, so
    // nothing remains to send and the block goes without a request.
    const std::string invalid = ArchiveBlock(*handler, gWallClock - 10, "not json\n{\"cut\"\n\n");
    // The name holds no creation time; such a folder is logged and removed.
    const std::string unparsable = handler->GetArchiveFolder() + "/leftover";
    std::filesystem::create_directories(unparsable);
    config.eventsUrl = server.Url();
    config.archiveExpiry = 3600;
    ASSERT_TRUE(handler->ConfigureDataProducer("{\"common\":true}", 300, 60));
    LogCapture log;
    ASSERT_TRUE(handler->StartDispatcher(config, {}));
    ASSERT_TRUE(Frames([&] { return Settled(*handler) && std::filesystem::is_empty(handler->GetArchiveFolder()); }));
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_TRUE(log.Contains("leftover"));
    // The next request counts the expired block once.
    Queue(*handler, Envelope(EventText(2), kEventSendNow));
    ASSERT_TRUE(Frames([&] { return server.Count() == 1 && Settled(*handler); }));
    EXPECT_EQ(HeaderOf(server.server.Requests()[0], "expired_session_dropped"), "1");
    Queue(*handler, Envelope(EventText(3), kEventSendNow));
    ASSERT_TRUE(Frames([&] { return server.Count() == 2 && Settled(*handler); }));
    // The dropped count was reported by the request before and starts again from 0.
    EXPECT_EQ(HeaderOf(server.server.Requests()[1], "expired_session_dropped"), "0");
}

// A block's own "g" picks its body form: a line body to the second endpoint, or one raw
// event to the URL after the bar.
TEST_F(DispatcherTest, ABlocksOwnModeGivesItsBodyAndUrl)
{
    EventServer server;
    struct Row
    {
        // What the block's "g" file will hold; the other fields are what the server should then
        // receive.
        std::string key;
        const char* target;
        std::string body;
        const char* count;
    } rows[] = {
        {"0", "/lines", "{\"common\":{\"common\":true}}\n" + EventText(1) + "\n" + EventText(3) + "\n", "2"},
        {"3|" + server.server.URL("/raw"), "/raw", EventText(1), "1"},
    };
    CloudServiceHandler* handler = NewHandler();
    config.eventsUrl = server.Url();
    config.secondEventsUrl = server.server.URL("/lines");
    ASSERT_TRUE(handler->ConfigureDataProducer("{\"common\":true}", 300, 60));
    for (const Row& row : rows)
    {
        // The server keeps requests from earlier rows, so the old count is also the index of this
        // row's first new one.
        const size_t before = server.Count();
        // The middle line is invalid and is left out. Key "0" sends both events in one body with a
        // count of 2, while "3|" sends event 1 alone with a count of 1.
        const std::string folder = ArchiveBlock(*handler, gWallClock - 10, EventText(1) + "\nnot json\n" + EventText(3) + "\n");
        std::ofstream(folder + "/g") << row.key;
        ASSERT_TRUE(handler->StartDispatcher(config, {}));
        // More than before, not exactly one more, because a row may take several requests and just
        // the first is checked.
        ASSERT_TRUE(Frames([&] { return server.Count() > before && Settled(*handler); })) << row.key;
        const auto request = server.server.Requests()[before];
        EXPECT_EQ(request.target, row.target) << row.key;
        EXPECT_EQ(request.body, row.body) << row.key;
        EXPECT_EQ(HeaderOf(request, "event_count"), row.count) << row.key;
        EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json") << row.key;
        handler->StopDispatcher();
        // Lets this row's jobs finish before the next row writes its block and starts the
        // dispatcher again.
        handler->GetScheduler().WaitForQueuedJobs();
    }
}

TEST_F(DispatcherTest, ClientErrorsDropTheBatchOtherFailuresKeepIt)
{
    EventServer server;
    server.status = 404;
    CloudServiceHandler* handler = Start(server.Url());
    Queue(*handler, Envelope(EventText(1), kEventSendNow));
    ASSERT_TRUE(Frames([&] { return server.Count() == 1 && Settled(*handler); }));
    // A 404 ends the batch just as a success does: the block is deleted and no retry wait is set.
    EXPECT_TRUE(std::filesystem::is_empty(handler->GetArchiveFolder()));
    EXPECT_EQ(handler->GetDispatcher().GetRetryWait(), 0);

    server.status = 500;
    Queue(*handler, Envelope(EventText(2), kEventSendNow));
    // Settled cannot be used here, since a dispatcher waiting to retry is not idle and the frames
    // would run out.
    ASSERT_TRUE(Frames([&] { return server.Count() == 2 && handler->GetDispatcher().GetRetryWait() != 0; }));
    EXPECT_EQ(ListArchiveFolder(handler->GetArchiveFolder()).size(), 1u);
    EXPECT_FALSE(handler->GetDispatcher().IsIdle());
    // The retry goes once the wait passed, and a success ends the block.
    server.status = 200;
    m_Clock.Advance(60);
    ASSERT_TRUE(Frames([&] { return server.Count() == 3 && Settled(*handler); }));
    // The same block is on its second attempt.
    EXPECT_EQ(HeaderOf(server.server.Requests()[2], "data_retry_count"), "2");
    EXPECT_TRUE(std::filesystem::is_empty(handler->GetArchiveFolder()));
}

TEST_F(DispatcherTest, ARefusedConnectionIsRetried)
{
    // Nothing listens on this port, so there is no status code at all; the failure is treated like
    // a 500 and the block is kept.
    CloudServiceHandler* handler = Start("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::UnusedPort()) + "/events");
    Queue(*handler, Envelope(EventText(1), kEventSendNow));
    ASSERT_TRUE(Frames([&] { return handler->GetDispatcher().GetRetryWait() != 0; }));
    EXPECT_EQ(ListArchiveFolder(handler->GetArchiveFolder()).size(), 1u);
}

TEST_F(DispatcherTest, RetryWaitsGrowAndANewSessionShortensThem)
{
    EventServer server;
    server.status = 500;
    config.retryIntervals = {1, 2, 30, 60, 120, 300};
    CloudServiceHandler* handler = Start(server.Url());
    Queue(*handler, Envelope(EventText(1), kEventSendNow));
    DataDispatcher& dispatcher = handler->GetDispatcher();
    std::vector<int32_t> waits;
    // The argument is the total number of requests the server should have seen. Each call waits
    // for that failure, notes the wait, shows that one second less sends nothing, then lets the
    // wait run out so the next request can go.
    auto failOnce = [&](size_t requests) {
        EXPECT_TRUE(Frames([&] { return server.Count() == requests && dispatcher.GetRetryWait() != 0; }));
        waits.push_back(dispatcher.GetRetryWait());
        // Nothing goes out a second before the wait is over.
        m_Clock.Advance(waits.back() - 1);
        GetCloudWebServicesManager().Update();
        handler->GetScheduler().WaitForQueuedJobs();
        EXPECT_EQ(server.Count(), requests);
        m_Clock.Advance(1);
    };
    for (size_t i = 1; i <= 6; ++i)
        failOnce(i);
    // The first failure already gives the second interval, 2 and not 1, and each further one moves
    // along the list until the last, 300, repeats.
    EXPECT_EQ(waits, (std::vector<int32_t>{2, 30, 60, 120, 300, 300}));
    ASSERT_TRUE(Frames([&] { return server.Count() == 7 && dispatcher.GetRetryWait() != 0; }));
    // Called while the seventh failure's wait is pending. It drops that wait to the first
    // interval, 1, and the growth starts over, so requests 8 and 9 give 2 and 30 again.
    handler->NotifyNewSession();
    EXPECT_EQ(dispatcher.GetRetryWait(), 1);
    m_Clock.Advance(1);
    waits.clear();
    for (size_t i = 8; i <= 9; ++i)
        failOnce(i);
    EXPECT_EQ(waits, (std::vector<int32_t>{2, 30}));
}

TEST_F(DispatcherTest, TheTwentyFirstRequestInARowWaits)
{
    EventServer server;
    config.continuousRequestLimit = 20;
    config.continuousRequestTimeout = 60;
    // A group size of 1 turns the 21 events into 21 requests, one more than the limit.
    CloudServiceHandler* handler = Start(server.Url(), 1);
    for (int i = 0; i < 21; ++i)
        Queue(*handler, Envelope(EventText(i)));
    handler->Flush();
    // The pause shows up as a retry wait of 60 although all 20 requests succeeded.
    ASSERT_TRUE(Frames([&] { return server.Count() == 20 && handler->GetDispatcher().GetRetryWait() == 60; }));
    m_Clock.Advance(59);
    for (int i = 0; i < 5; ++i)
        GetCloudWebServicesManager().Update();
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(server.Count(), 20u);
    m_Clock.Advance(1);
    ASSERT_TRUE(Frames([&] { return server.Count() == 21 && Settled(*handler); }));
    const auto requests = server.server.Requests();
    EXPECT_EQ(HeaderOf(requests[19], "continuous_request"), "20");
    // After the pause the count of requests in a row begins again at 1.
    EXPECT_EQ(HeaderOf(requests[20], "continuous_request"), "1");
}

TEST_F(DispatcherTest, WithoutAnEventsUrlNothingIsSentAndNothingLogged)
{
    LogCapture log;
    CloudServiceHandler* handler = Start("");
    Queue(*handler, Envelope(EventText(1), kEventSendNow));
    // There is no event to wait for, so a fixed number of updates gives the dispatcher its chance
    // to act.
    for (int i = 0; i < 10; ++i)
        GetCloudWebServicesManager().Update();
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_TRUE(handler->GetDispatcher().IsIdle());
    // The block is not lost: it stays in the archive.
    EXPECT_EQ(ListArchiveFolder(handler->GetArchiveFolder()).size(), 1u);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

// A run that ends between writing its block and posting it: the next run posts it once.
TEST_F(DispatcherTest, ABlockLeftByAKilledRunIsPostedOnceByTheNext)
{
    const char* kFolderVariable = "TOLVA_CLOUD_KILLED_RUN_ROOT";
    // A process that finds the variable set uses the folder it names instead of the one from its
    // own SetUp, so the child shares the parent's archive. TearDown removes m_Root, which still
    // names the process's own folder, so the child leaves the shared one in place.
    if (const char* inherited = getenv(kFolderVariable))
        gPersistent = inherited;
    else
        setenv(kFolderVariable, gPersistent.c_str(), 1);
    ExpectChildProcessDescription(
        [&] {
            // No dispatcher is started in the child, so both events end up in the archive, in one
            // block, and nothing is posted.
            CloudServiceHandler* handler = NewHandler();
            handler->ConfigureDataProducer("{\"common\":true}", 300, 60);
            Queue(*handler, Envelope(EventText(7), kEventArchiveNow));
            Queue(*handler, Envelope(EventText(8), kEventArchiveNow));
            handler->GetScheduler().WaitForQueuedJobs();
            return std::to_string(ListArchiveFolder(handler->GetArchiveFolder()).size()) + " block archived";
        },
        "1 block archived");
    // Later tests in this process would otherwise inherit the setting.
    unsetenv(kFolderVariable);

    EventServer server;
    CloudServiceHandler* handler = Start(server.Url());
    ASSERT_TRUE(Frames([&] { return server.Count() == 1 && Settled(*handler); }));
    EXPECT_EQ(server.server.Requests()[0].body,
              "{\"header\":{\"common\":true},\"events\":[" + EventText(7) + "," + EventText(8) + "]}");
    EXPECT_TRUE(std::filesystem::is_empty(handler->GetArchiveFolder()));
    // Extra updates give a second post the chance to appear before the count is checked again.
    for (int i = 0; i < 20; ++i)
        GetCloudWebServicesManager().Update();
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(server.Count(), 1u);
}
} // namespace

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace
{
// Sets or clears the immutable flag, which makes even the owner unable to delete the file.
// (The "d" marker does not outlive the later deletion attempts of the archive walk, which
// remove everything but the immutable file; the report request is what stays observable.)
bool SetImmutable(const std::string& path, bool immutable)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first so that the file's others are kept when one bit changes. Setting
    // this one needs a privilege and support from the file system, and without them the function
    // returns false.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

TEST_F(DispatcherTest, AnUndeletableFolderIsMarkedAndReportedOnce)
{
    EventServer server;
    CloudServiceHandler* handler = NewHandler();
    const std::string folder = ArchiveBlock(*handler, gWallClock - 5, EventText(1) + "\n");
    // Set before the dispatcher starts: the block can still be read and posted, but its folder
    // cannot be removed afterwards.
    if (!SetImmutable(folder + "/s", true))
        GTEST_SKIP() << "the file system here cannot make a file undeletable";
    config.eventsUrl = server.Url();
    ASSERT_TRUE(handler->ConfigureDataProducer("{\"common\":true}", 300, 60));
    ASSERT_TRUE(handler->StartDispatcher(config, {}));
    // The result is kept and not asserted here, because a failed ASSERT would leave the test with
    // the flag still set, and TearDown could not remove the temporary folder.
    const bool settled = Frames([&] { return server.Count() == 2 && Settled(*handler); });
    for (int i = 0; i < 10; ++i)
        GetCloudWebServicesManager().Update();
    // With the updates above, this gives a second report the chance to be sent; the copied request
    // list must still hold two, the block's own post and one report.
    handler->Flush();
    handler->GetScheduler().WaitForQueuedJobs();
    const auto requests = server.server.Requests();
    SetImmutable(folder + "/s", false);
    ASSERT_TRUE(settled);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "{\"header\":{\"common\":true},\"events\":[" + EventText(1) + "]}");
    const std::string& report = requests[1].body;
    EXPECT_NE(report.find("\"events\":[{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"folder\":\"" + std::filesystem::path(folder).filename().string() + "\""), std::string::npos);
    // Result 0 for "s" records that the deletion of this file failed.
    EXPECT_NE(report.find("{\"name\":\"s\",\"result\":0"), std::string::npos) << report;
    EXPECT_EQ(HeaderOf(requests[1], "event_count"), "1");
}
} // namespace
