/*
 * Sends web requests to an HTTP server on the loopback interface and checks what comes back:
 * errors, states, progress, headers, bodies and reference counts. A test usually builds a request,
 * starts it with Begin or BeginWebRequest and then calls Wait, which runs the main-thread
 * callbacks on the test's own thread; completion depends on that pumping. The request manager and
 * the connection provider are shared by the whole process, so the order in which a test stops or
 * replaces them matters. Requests, handlers and operations are reference counted, and the count
 * given to Wait must cover the references still held.
 */
#include "WebRequestTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include "files/modules/ModuleCallbacks.h"
#include "online/web/WebRequestModule.h"
#include "support/LogCapture.h"

namespace
{
LoopbackHTTPServer::Response Ok(const std::string& body, const std::vector<std::string>& headers = {})
{
    return LoopbackHTTPServer::Plain(200, "OK", body, headers);
}

TEST_F(WebRequestTest, GetDeliversTheBodyAndAnnouncesTheEngineVersion)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok("hello", {"Content-Type: text/plain"}); });
    DownloadHandlerBuffer* buffer = nullptr;
    // NewRequest has already released the creator's reference, so buffer stays valid only as long
    // as the request holds the handler; it must be read before the Release at the end.
    TolvaWebRequest* request = NewRequest(server.URL("/a"), &buffer);
    EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
    EXPECT_EQ(request->GetResponseCode(), 0);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    EXPECT_EQ(request->GetError(), 0);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(Text(buffer), "hello");
    EXPECT_EQ(buffer->GetContentType(), "text/plain");
    EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    ASSERT_NE(requests[0].Header("X-Tolva-Version"), nullptr);
    EXPECT_EQ(*requests[0].Header("X-Tolva-Version"), "2017.3.1f1");
    request->Release();
}

TEST_F(WebRequestTest, SecondBeginAnswersAlreadySentAndChangesNothing)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok("x"); });
    TolvaWebRequest* request = NewRequest(server.URL("/"));
    int32_t error = -1;
    TolvaWebRequestAsyncOperation* operation = request->BeginWebRequest(error);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(request->IsModifiable());
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    EXPECT_EQ(request->BeginWebRequest(error), nullptr);
    EXPECT_EQ(error, kWebErrorAlreadySent);
    EXPECT_EQ(request->SetUrl("http://127.0.0.1/other"), kWebErrorCannotModifyRequest);
    EXPECT_EQ(request->SetRequestHeader("X-A", "b"), kWebErrorCannotModifyRequest);
    // Two references remain here, the test's own and the operation's; with the default of 1, Wait
    // would run until its time limit and fail.
    ASSERT_TRUE(Wait(request, 2));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The operation keeps the defaults of every asynchronous operation it does not queue with.
    operation->SetPriority(7);
    EXPECT_EQ(operation->GetPriority(), 0);
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
    request->Release();
}

TEST_F(WebRequestTest, WithoutHandlersProgressIsZeroUntilDone)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok("ignored"); });
    TolvaWebRequest* request = TolvaWebRequest::Create();
    request->SetUrl(server.URL("/"));
    int32_t error = 0;
    TolvaWebRequestAsyncOperation* operation = request->BeginWebRequest(error);
    ASSERT_NE(operation, nullptr);
    while (!request->IsDone())
    {
        // Read before the state, so a progress of 1 may only come from a done request.
        const float download = request->GetDownloadProgress(), upload = request->GetUploadProgress(), whole = operation->GetProgress();
        // If the request finished between the reads above and this check, the values may come from
        // either side of the end, so the loop stops without judging them.
        if (!request->IsDone())
        {
            EXPECT_EQ(download, 0.0f);
            EXPECT_EQ(upload, 0.0f);
            EXPECT_EQ(whole, 0.0f);
        }
        else
        {
            break;
        }
    }
    EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
    EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
    ASSERT_TRUE(Wait(request));
    request->Release();
}

TEST_F(WebRequestTest, ServerErrorEndsWithHttpErrorAndKeepsTheBody)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(500, "Internal Server Error", "broken"); });
    DownloadHandlerBuffer* buffer = nullptr;
    TolvaWebRequest* request = NewRequest(server.URL("/"), &buffer);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    // The exchange itself went through, so the status code and the body stay readable beside the
    // error, and the state is not the network error that an abort leaves.
    EXPECT_EQ(request->GetError(), kWebErrorGenericHTTPError);
    EXPECT_EQ(request->GetState(), kWebRequestHTTPError);
    EXPECT_EQ(request->GetResponseCode(), 500);
    EXPECT_EQ(Text(buffer), "broken");
    request->Release();
}

TEST_F(WebRequestTest, ExplicitContentTypeWinsAndTheVersionHeaderIsReplaced)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok(""); });
    // The cases run from strongest to weakest: a Content-Type set on the request beats the upload
    // handler's, which beats the fallback used when the handler's is empty. A null explicitType
    // leaves the request header unset.
    struct Case
    {
        const char* explicitType;
        const char* handlerType;
        const char* expected;
    } cases[] = {
        {"text/json", "application/x-www-form-urlencoded", "text/json"},
        {nullptr, "application/x-www-form-urlencoded", "application/x-www-form-urlencoded"},
        {nullptr, "", "application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        TolvaWebRequest* request = NewRequest(server.URL("/post"));
        request->SetMethod(kWebRequestPost);
        request->SetChunked(false);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create("a=1", 3);
        upload->SetContentType(c.handlerType);
        request->SetUploadHandler(upload);
        upload->Release();
        if (c.explicitType != nullptr)
        {
            EXPECT_EQ(request->SetRequestHeader("Content-Type", c.explicitType), 0);
        }
        EXPECT_EQ(request->SetRequestHeader("X-Tolva-Version", "9"), kWebErrorCannotOverrideSystemHeaders);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(request->GetError(), 0);
        // One server collects the requests of all three cases, so the newest entry belongs to the
        // current one.
        const LoopbackHTTPServer::Request sent = server.Requests().back();
        ASSERT_NE(sent.Header("Content-Type"), nullptr);
        EXPECT_EQ(*sent.Header("Content-Type"), c.expected);
        EXPECT_EQ(*sent.Header("X-Tolva-Version"), "2017.3.1f1");
        EXPECT_EQ(sent.body, "a=1");
        EXPECT_FALSE(sent.chunked);
        request->Release();
    }
}

TEST_F(WebRequestTest, RequestMadeBeforeInitializeLogsAndStillWorks)
{
    // The fixture has already initialized the manager, so it is stopped here to reach the state
    // under test.
    GetTolvaWebRequestManager().Shutdown();
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok("still"); });
    LogCapture log;
    DownloadHandlerBuffer* buffer = nullptr;
    TolvaWebRequest* request = NewRequest(server.URL("/"), &buffer);
    EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
    // A request made while the manager is stopped isn't counted as live.
    EXPECT_EQ(GetTolvaWebRequestManager().GetLiveCount(), 0u);
    GetTolvaWebRequestManager().Initialize();
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    EXPECT_EQ(Text(buffer), "still");
    request->Release();
}

// The shell's connections, counted, and on request uninstalled the moment an abort cancels
// a connection.
class CountedConnections : public WWWConnectionProvider
{
public:
    CountedConnections(WWWConnectionProvider& shell, bool uninstallOnCancel)
        : m_Shell(shell), m_UninstallOnCancel(uninstallOnCancel)
    {
    }
    void* Create(WWWTransport* transport, const char* method, const WWWHeaderList& headers, const char* url) override
    {
        return m_Shell.Create(transport, method, headers, url);
    }
    void SetBody(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds) override
    {
        m_Shell.SetBody(connection, body, length, timeoutSeconds);
    }
    void Cancel(void* connection) override
    {
        m_Shell.Cancel(connection);
        // The shell's cancel has run by now, so the provider vanishes between cancelling and
        // destroying, and the later Destroy has to reach this object without the global pointer.
        if (m_UninstallOnCancel)
            SetWWWConnectionProvider(nullptr);
        ++cancelled;
    }
    void Destroy(void* connection) override
    {
        m_Shell.Destroy(connection);
        ++destroyed;
    }
    std::atomic<int> cancelled{0};
    std::atomic<int> destroyed{0};

private:
    WWWConnectionProvider& m_Shell;
    bool m_UninstallOnCancel;
};

// Also when the shell removes its connections as the shutdown's abort cancels the request's
// own: the request ends after that, and its connection is still destroyed, once, by the
// provider that made it.
TEST_F(WebRequestTest, ShutdownAbortsRequestsInFlight)
{
    WWWConnectionProvider& shell = *GetWWWConnectionProvider();
    for (const bool removed : {false, true})
    {
        // Declared before the server, whose handler reads it by reference, so it outlives the
        // server at the end of each pass.
        std::atomic<bool> release{false};
        LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request&) {
            while (!release.load())
                usleep(1000);
            return Ok("late");
        });
        CountedConnections connections(shell, removed);
        SetWWWConnectionProvider(&connections);
        // The first pass shuts the manager down, so the second needs it started again; in the
        // first it is running already.
        GetTolvaWebRequestManager().Initialize();
        TolvaWebRequest* request = NewRequest(server.URL("/slow"));
        ASSERT_EQ(request->Begin(), 0);
        // Waits until the request is executing and the server has received it, so the abort meets
        // a live connection. The handler holds its answer back until release is set, so the
        // request can't finish first.
        while (request->GetState() != kWebRequestExecuting || server.Requests().empty())
            usleep(1000);
        GetTolvaWebRequestManager().Shutdown();
        EXPECT_EQ(GetWWWConnectionProvider(), removed ? nullptr : &connections);
        // Wait comes before release is set, so the request can end only through the abort and not
        // through the late answer.
        ASSERT_TRUE(Wait(request));
        release = true;
        EXPECT_EQ(request->GetError(), kWebErrorAborted) << removed;
        EXPECT_EQ(request->GetState(), kWebRequestNetworkError) << removed;
        EXPECT_EQ(connections.cancelled.load(), 1) << removed;
        EXPECT_EQ(connections.destroyed.load(), 1) << removed;
        request->Release();
        // Puts the shell's provider back while connections is still alive; otherwise the global
        // pointer would be left on a destroyed local after the false pass, and null after the true
        // one.
        SetWWWConnectionProvider(&shell);
    }
}

// The creator lets go from another thread while the answer is still coming: the request and
// its handlers go once the transfer is over, and the sanitizers watch the hand-over.
TEST_F(WebRequestTest, ReleaseFromAnyThreadWhileInFlight)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) {
        usleep(20000);
        return Ok(std::string(100000, 'z'));
    });
    for (int i = 0; i < 4; ++i)
    {
        TolvaWebRequest* request = NewRequest(server.URL("/" + std::to_string(i)));
        int32_t error = 0;
        TolvaWebRequestAsyncOperation* operation = request->BeginWebRequest(error);
        ASSERT_NE(operation, nullptr);
        // Joined at once, so the hand-over happens on another thread but is finished before the
        // next pass; the server's delay of 20 ms keeps the transfer going meanwhile. Passes 1 and
        // 3 abort first, while 0 and 2 just let go.
        std::thread([request, operation, i] {
            if (i % 2 == 1)
                request->Abort();
            operation->Release();
            request->Release();
        }).join();
    }
    // The test holds no references any more, so Wait can't be used on the requests; the live count
    // tells when they are gone. At 1 ms or more each, 10000 spins give them at least about ten
    // seconds.
    for (int spin = 0; spin < 10000 && GetTolvaWebRequestManager().GetLiveCount() != 0; ++spin)
    {
        GetBackgroundWorker()->RunMainThreadCallbacks();
        usleep(1000);
    }
    EXPECT_EQ(GetTolvaWebRequestManager().GetLiveCount(), 0u);
}

TEST_F(WebRequestTest, CompletionRunsOnTheMainThreadPump)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Ok("x"); });
    TolvaWebRequest* request = NewRequest(server.URL("/"));
    int32_t error = 0;
    TolvaWebRequestAsyncOperation* operation = request->BeginWebRequest(error);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->GetRefCount(), 2);
    // Runs no callbacks, so the completion can't happen inside this loop.
    while (!request->IsDone())
        usleep(1000);
    // Done, but the request lets go of the operation only in the main-thread completion.
    ASSERT_TRUE(Wait(request, 2));
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    request->Release();
}
TEST_F(WebRequestTest, TheModuleStartsAndStopsTheManager)
{
    // Undoes the fixture's Initialize, so that only the module's callback can account for the
    // manager running.
    GetTolvaWebRequestManager().Shutdown();
    ModuleCallbacks callbacks;
    RegisterWebRequestModule(callbacks);
    callbacks.initialize.Invoke();
    EXPECT_TRUE(GetTolvaWebRequestManager().IsInitialized());
    TolvaWebRequest* request = TolvaWebRequest::Create();
    // Counted from creation, as Begin is never called on this request.
    EXPECT_EQ(GetTolvaWebRequestManager().GetLiveCount(), 1u);
    request->Release();
    EXPECT_EQ(GetTolvaWebRequestManager().GetLiveCount(), 0u);
    callbacks.cleanup.Invoke();
    EXPECT_FALSE(GetTolvaWebRequestManager().IsInitialized());
}
} // namespace
