/*
 * Runs web requests from start to finish against a loopback HTTP server, local files or a scripted
 * connection provider, and checks what redirects, uploads, file reads and platform errors leave
 * behind. A typical test builds the answers, makes a request, calls Begin, waits for the end, then
 * reads the error, state, response code and buffered text before releasing the request. Connection
 * providers and redirect resolvers are installed globally but live on a test's stack, so null is
 * put back before they go out of scope. A few tests skip the request and call a transport
 * directly.
 */
#include "WebRequestTestSupport.h"

#include "online/web/TolvaWebRequestTransport.h"
#include "online/web/WebRequestMemory.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace
{
// An empty location leaves the header out altogether instead of sending it empty, which the test
// for a missing Location relies on. The body is there so that a test can notice when a redirect's
// body reaches the download handler.
LoopbackHTTPServer::Response Redirect(int status, const std::string& location)
{
    std::vector<std::string> headers;
    if (!location.empty())
        headers.push_back("Location: " + location);
    return LoopbackHTTPServer::Plain(status, "Redirect", "moved body", headers);
}

TEST_F(WebRequestTest, TheThirtyThirdRedirectExceedsTheLimit)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) {
        // Skips the three characters of "/r/", so "/r/0" gives 0 and is answered with "/r/1". The
        // chain has no end, so the redirect limit is what stops the request.
        const int n = atoi(r.target.c_str() + 3);
        return Redirect(302, "/r/" + std::to_string(n + 1));
    });
    DownloadHandlerBuffer* buffer = nullptr;
    TolvaWebRequest* request = NewRequest(server.URL("/r/0"), &buffer);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    EXPECT_EQ(request->GetError(), kWebErrorRedirectLimitExceeded);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    // The targets /r/0 to /r/32 are asked for. The first 32 redirects are followed and the answer
    // to the 33rd request is refused, so /r/33 is not requested.
    EXPECT_EQ(server.Requests().size(), 33u);
    // Redirect bodies never reach the handler.
    EXPECT_EQ(Text(buffer), "");
    request->Release();
}

TEST_F(WebRequestTest, RedirectStatusDecidesMethodAndBody)
{
    // 302 and 303 turn the POST into a GET without a body, and 307 repeats the method and the
    // body. 301 keeps the POST but sends it on without its body.
    struct Case
    {
        int status;
        const char* method;
        const char* body;
    } cases[] = {
        {303, "GET", ""},
        {302, "GET", ""},
        {307, "POST", "payload=1"},
        {301, "POST", ""},
    };
    for (const Case& c : cases)
    {
        LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request& r) {
            if (r.target == "/start")
                return Redirect(c.status, "/end");
            // Echoes the method and the body together, so one comparison checks both. The 301 row,
            // for example, must come back as "POST:".
            return LoopbackHTTPServer::Plain(200, "OK", r.method + ":" + r.body);
        });
        DownloadHandlerBuffer* buffer = nullptr;
        TolvaWebRequest* request = NewRequest(server.URL("/start"), &buffer);
        request->SetMethod(kWebRequestPost);
        request->SetChunked(false);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create("payload=1", 9);
        request->SetUploadHandler(upload);
        // Gives up the test's own reference straight away. The upload below still works because
        // the request holds a reference of its own.
        upload->Release();
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request)) << c.status;
        EXPECT_EQ(request->GetError(), 0) << c.status;
        EXPECT_EQ(request->GetResponseCode(), 200);
        // After a redirect the request reports the URL it ended at, not the one it was given.
        EXPECT_EQ(request->GetUrl(), server.URL("/end"));
        EXPECT_EQ(Text(buffer), std::string(c.method) + ":" + c.body) << c.status;
        const auto sent = server.Requests();
        ASSERT_EQ(sent.size(), 2u);
        // Whatever the status, the first request carries the whole body; the rows differ in the
        // second one.
        EXPECT_EQ(sent[0].body, "payload=1");
        request->Release();
    }
}

// Without a download handler a redirect that turns the method into a GET is only warned of;
// the request still follows it.
TEST_F(WebRequestTest, ARedirectToGetWithoutDownloadHandlerWarns)
{
    struct Case
    {
        int status;
        bool warns;
    } cases[] = {{302, true}, {303, true}, {307, false}, {301, false}};
    for (const Case& c : cases)
    {
        LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request& r) {
            if (r.target == "/start")
                return Redirect(c.status, "/end");
            return LoopbackHTTPServer::Plain(200, "OK", r.method);
        });
        LogCapture log;
        // Made with Create and given no download handler, which is the condition the warning
        // depends on.
        TolvaWebRequest* request = TolvaWebRequest::Create();
        request->SetUrl(server.URL("/start"));
        request->SetMethod(kWebRequestPost);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request)) << c.status;
        EXPECT_EQ(request->GetError(), 0) << c.status;
        // The server sends the relative "/end", but the warning shows the absolute URL, so the
        // location has been resolved by the time the text is written.
        const std::string warning = "Redirect to " + server.URL("/end") + " expects a GET, but DownloadHandler is not set";
        // Comparing with the row's flag also checks that 307 and 301 do not log the warning.
        EXPECT_EQ(log.Contains(warning), c.warns) << c.status << log.Text();
        const auto sent = server.Requests();
        ASSERT_EQ(sent.size(), 2u);
        // The rows that warn are exactly those whose second request becomes a GET.
        EXPECT_EQ(sent[1].method, c.warns ? "GET" : "POST") << c.status;
        request->Release();
    }
}

TEST_F(WebRequestTest, RedirectWithoutLocationIsInvalid)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return Redirect(302, ""); });
    TolvaWebRequest* request = NewRequest(server.URL("/"));
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    // The status alone does not make a redirect: without a target the request fails with a network
    // error, though the 302 stays readable as the response code.
    EXPECT_EQ(request->GetError(), kWebErrorInvalidRedirect);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(request->GetResponseCode(), 302);
    request->Release();
}

// The new URL is worked out on a worker attached to the domain the request began with, or
// on the main thread when it began without one.
TEST_F(WebRequestTest, ARedirectIsResolvedWhereTheScriptingDomainAllows)
{
    // Stands in for the scripting side: it reports the domain it was given, notes the thread on
    // which RedirectTo runs and accepts the proposed URL unchanged, so the redirect is followed as
    // usual.
    class RecordingResolver : public WebRequestRedirectResolver
    {
    public:
        explicit RecordingResolver(void* domain) : m_Domain(domain) {}
        void* CurrentScriptingDomain() override { return m_Domain; }
        // The connection hands over the absolute URL it proposes.
        std::string RedirectTo(const std::string&, const std::string& location) override
        {
            thread = std::this_thread::get_id();
            return location;
        }
        // A default thread id matches no running thread, so the main-thread row also proves that
        // RedirectTo was called.
        std::thread::id thread;

    private:
        void* m_Domain;
    };
    // Its address serves as a domain that is not null; the resolver just hands the pointer back.
    int domain = 0;
    struct Case
    {
        void* domain;
        bool onMainThread;
    } cases[] = {{nullptr, true}, {&domain, false}};
    for (const Case& c : cases)
    {
        LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) {
            if (r.target == "/start")
                return Redirect(302, "/end");
            return LoopbackHTTPServer::Plain(200, "OK", "at " + r.target);
        });
        RecordingResolver resolver(c.domain);
        SetWebRequestRedirectResolver(&resolver);
        DownloadHandlerBuffer* buffer = nullptr;
        TolvaWebRequest* request = NewRequest(server.URL("/start"), &buffer);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        // Put back to null before the resolver goes out of scope at the end of the loop body.
        SetWebRequestRedirectResolver(nullptr);
        EXPECT_EQ(request->GetResponseCode(), 200) << c.onMainThread;
        EXPECT_EQ(Text(buffer), "at /end") << c.onMainThread;
        EXPECT_EQ(resolver.thread == std::this_thread::get_id(), c.onMainThread);
        request->Release();
    }
}

// A server's redirect never makes the network transport read a local file.
TEST_F(WebRequestTest, RedirectToAFileUrlIsAnUnsupportedProtocol)
{
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/tolva-web-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string secret = std::string(folder) + "/secret.txt";
    WriteFile(secret, "local secret");
    LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request&) { return Redirect(302, "file://" + secret); });
    DownloadHandlerBuffer* buffer = nullptr;
    TolvaWebRequest* request = NewRequest(server.URL("/"), &buffer);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    // The redirect is refused because of its scheme. The file exists and can be read, so a
    // transport that followed the redirect would deliver its text and fail the check on the buffer
    // below.
    EXPECT_EQ(request->GetError(), kWebErrorUnsupportedProtocol);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(Text(buffer), "");
    request->Release();
    // The file goes first, because rmdir removes a folder only when it is empty.
    unlink(secret.c_str());
    rmdir(folder);
}

// Gives each test a temporary folder of its own. Make writes a file there and remembers its path,
// and TearDown deletes the remembered files, so a file created without Make would keep the folder
// from being removed.
class FileTransportTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        // Fills in the unique part of m_Folder, so Make can be used only after this has run.
        ASSERT_NE(mkdtemp(m_Folder), nullptr);
    }
    void TearDown() override
    {
        // The files have to be gone before rmdir can succeed. The base class is torn down last, in
        // the reverse order of SetUp.
        for (const std::string& path : m_Files)
            unlink(path.c_str());
        rmdir(m_Folder);
        WebRequestTest::TearDown();
    }
    std::string Make(const std::string& name, const std::string& bytes)
    {
        const std::string path = std::string(m_Folder) + "/" + name;
        WriteFile(path, bytes);
        m_Files.push_back(path);
        return path;
    }
    // The template that mkdtemp completes in place. googletest builds a new fixture object for
    // each test, so each one starts from the X characters again.
    char m_Folder[32] = "/tmp/tolva-web-XXXXXX";
    std::vector<std::string> m_Files;
};

TEST_F(FileTransportTest, ReadsFilesWhateverThePrefixCase)
{
    const std::string big(100000, 'q');
    // The large row needs more than one read, and the empty row shows that a file without bytes
    // still ends as done with status 200.
    struct Case
    {
        const char* prefix;
        std::string bytes;
    } cases[] = {{"file://", "small"}, {"FILE://", "capital"}, {"File://", big}, {"file://", ""}};
    int n = 0;
    for (const Case& c : cases)
    {
        // The running number gives each row a file of its own in the shared folder.
        const std::string path = Make("f" + std::to_string(n++), c.bytes);
        DownloadHandlerBuffer* buffer = nullptr;
        TolvaWebRequest* request = NewRequest(c.prefix + path, &buffer);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(request->GetError(), 0) << c.prefix;
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetResponseCode(), 200);
        // Compared inside EXPECT_TRUE, so a failure prints the size and not 100000 characters.
        EXPECT_TRUE(Text(buffer) == c.bytes) << c.prefix << " " << c.bytes.size() << " bytes";
        EXPECT_EQ(buffer->GetBytesReceived(), c.bytes.size());
        request->Release();
    }
}

// A small local file begun on the main thread is read before Begin returns; its completion
// still waits for the main thread's callbacks. Begun elsewhere it runs on the worker.
// Local files are read by the steps on the background worker, whichever thread began the
// request; the completion runs from the main thread's callbacks.
TEST_F(FileTransportTest, AFileRequestIsReadOnTheWorkerAndCompletesOnTheMainThread)
{
    const std::string path = Make("quick", "quick bytes");
    DownloadHandlerBuffer* buffer = nullptr;
    TolvaWebRequest* request = NewRequest("file://" + path, &buffer);
    // Starts at a value that is not success, so the 0 checked below must have been written by
    // BeginWebRequest.
    int32_t error = -1;
    TolvaWebRequestAsyncOperation* operation = request->BeginWebRequest(error);
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(error, 0);
    // The callbacks are lambdas without captures, so the flag has to be static for them to reach
    // it. It is reset separately because a static keeps its value if the test is run again in the
    // same process.
    static bool completed;
    completed = false;
    // No target object: the completion is skipped and the clean-up still runs.
    operation->SetCompletionCallback([](Object*, void*) {}, [](void*) { completed = true; }, nullptr, 0);
    ASSERT_TRUE(Wait(request, 2));
    // Checked once Wait has returned, as the callbacks are run on the main thread.
    EXPECT_TRUE(completed);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(Text(buffer), "quick bytes");
    operation->Release();
    request->Release();

    TolvaWebRequest* elsewhere = NewRequest("file://" + path, &buffer);
    // Begins the request on another thread and joins it, so Begin has returned before the main
    // thread starts to wait.
    std::thread([&] { EXPECT_EQ(elsewhere->Begin(), 0); }).join();
    ASSERT_TRUE(Wait(elsewhere));
    EXPECT_EQ(Text(buffer), "quick bytes");
    elsewhere->Release();
}

TEST_F(FileTransportTest, PostAndMissingFilesFail)
{
    const std::string path = Make("present", "data");
    TolvaWebRequest* post = NewRequest("file://" + path);
    // The file exists, so the method is the one reason left for the failure.
    post->SetMethod(kWebRequestPost);
    ASSERT_EQ(post->Begin(), 0);
    ASSERT_TRUE(Wait(post));
    EXPECT_EQ(post->GetError(), kWebErrorInvalidMethod);
    EXPECT_EQ(post->GetState(), kWebRequestNetworkError);
    post->Release();

    TolvaWebRequest* missing = NewRequest("file://" + std::string(m_Folder) + "/absent");
    ASSERT_EQ(missing->Begin(), 0);
    ASSERT_TRUE(Wait(missing));
    // A missing file is reported like a web server's 404, as an HTTP error with a response code,
    // whereas the refused POST above ends as a network error.
    EXPECT_EQ(missing->GetError(), kWebErrorGenericHTTPError);
    EXPECT_EQ(missing->GetState(), kWebRequestHTTPError);
    EXPECT_EQ(missing->GetResponseCode(), 404);
    missing->Release();
}

// Takes at most a set number of bytes per call and keeps what it was told.
class CountingHandler : public DownloadHandler
{
public:
    explicit CountingHandler(uint32_t accept) : m_Accept(accept) {}
    uint32_t ReceiveData(const void*, uint32_t length) override
    {
        ++calls;
        offered += length;
        return std::min(length, m_Accept);
    }
    void ReceiveContentLength(uint64_t length) override { contentLength = int64_t(length); }
    int calls = 0;
    uint64_t offered = 0;
    // Starts at -1 so that an announced length of 0, as for an empty file, differs from no
    // announcement.
    int64_t contentLength = -1;

private:
    uint32_t m_Accept;
};

// The file transport read on its own: an empty file is announced and gives no data; a
// handler that takes fewer bytes than offered stops the read at the next round, for good.
TEST_F(FileTransportTest, TheFileTransportStopsWhereItsHandlerRefuses)
{
    // The 100000 bytes arrive in 4 calls, so if the pieces are equal except for the last, a full
    // piece holds between 25000 and 33333 bytes; a change of the read size may change the 4. In
    // the last row the handler takes 100 bytes of the first piece and is not called again.
    struct Row
    {
        size_t size;
        uint32_t accept;
        int32_t result;
        int calls;
        int32_t again;
    } rows[] = {
        {0, 0, kWebErrorOK, 0, kWebErrorOK},
        {100000, UINT32_MAX, kWebErrorOK, 4, kWebErrorOK},
        {100000, 100, kWebErrorAborted, 1, kWebErrorAborted},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        const std::string path = Make("r" + std::to_string(n++), std::string(row.size, 'z'));
        CountingHandler* handler = TOLVA_NEW_WEB_REQUEST(CountingHandler)(row.accept);
        TransportVFS transport;
        TransportSendArgs args;
        args.url = "file://" + path;
        args.downloadHandler = handler;
        EXPECT_EQ(transport.Send(args), row.result) << row.size << "/" << row.accept;
        // The status is 200 even in the row that aborts, as the file itself was found.
        EXPECT_EQ(transport.GetResponseCode(), 200);
        EXPECT_EQ(handler->contentLength, int64_t(row.size));
        EXPECT_EQ(handler->calls, row.calls) << row.size << "/" << row.accept;
        // A second Send on the same transport repeats the first result: a finished read stays
        // finished, and a refused one does not resume.
        EXPECT_EQ(transport.Send(args), row.again) << row.size << "/" << row.accept;
        handler->Release();
    }
}

TEST_F(WebRequestTest, ChunkedUploadOfNoBytesSendsNoBody)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(200, "OK", ""); });
    // Null stands for a handler without data. Although chunked sending is asked for in that row,
    // the request must go out without a body and without a Transfer-Encoding header.
    struct Case
    {
        const char* bytes;
        bool chunked;
        const char* body;
    } cases[] = {{nullptr, true, ""}, {"streamed", true, "streamed"}, {"whole", false, "whole"}};
    for (const Case& c : cases)
    {
        TolvaWebRequest* request = NewRequest(server.URL("/up"));
        request->SetMethod(kWebRequestPut);
        request->SetChunked(c.chunked);
        // strlen must not be given null, so the length is set to 0 by hand for that row.
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(c.bytes, c.bytes != nullptr ? strlen(c.bytes) : 0);
        request->SetUploadHandler(upload);
        upload->Release();
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        // One server answers all the rows, so the newest request is the one this row sent.
        const LoopbackHTTPServer::Request sent = server.Requests().back();
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.body, c.body);
        if (c.bytes == nullptr)
        {
            EXPECT_EQ(request->GetError(), 0);
            EXPECT_FALSE(sent.chunked);
            EXPECT_EQ(sent.Header("Transfer-Encoding"), nullptr);
        }
        else
        {
            EXPECT_EQ(sent.chunked, c.chunked);
        }
        request->Release();
    }
}

TEST_F(WebRequestTest, RawUploadWithoutDataFailsAWholeBodySend)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(200, "OK", ""); });
    TolvaWebRequest* request = NewRequest(server.URL("/up"));
    request->SetMethod(kWebRequestPost);
    // Asks for the body as a whole. With chunked sending, the test above shows that a handler
    // without data succeeds and sends an empty body.
    request->SetChunked(false);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, 0);
    request->SetUploadHandler(upload);
    upload->Release();
    // A handler without data cannot give a whole body.
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(Wait(request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    // The failure comes before anything is sent, so the server has seen no request.
    EXPECT_TRUE(server.Requests().empty());
    request->Release();
}

// A stand-in for the shell's connections that replays a scripted answer on a thread of its
// own. Like the shell's, destroying a connection waits for its calls to end.
class ScriptedConnections : public WWWConnectionProvider
{
public:
    typedef std::function<void(WWWTransport&)> Script;
    explicit ScriptedConnections(Script script) : m_Script(std::move(script)) {}
    // The method text of every connection made (read once the request is done).
    std::vector<std::string> methods;

    void* Create(WWWTransport* transport, const char* method, const WWWHeaderList&, const char*) override
    {
        // The lock keeps the list intact if connections are made from different threads.
        std::lock_guard<std::mutex> lock(m_Mutex);
        methods.push_back(method);
        return new Connection{transport, std::thread()};
    }
    void SetBody(void* connection, const void*, uint32_t, uint64_t) override
    {
        Connection* c = static_cast<Connection*>(connection);
        // The script starts here and not in Create, so the caller already holds the connection
        // pointer when the first callback arrives.
        c->thread = std::thread([this, c] { m_Script(*c->transport); });
    }
    // Does nothing: a script plays to its end, and Destroy waits for it.
    void Cancel(void*) override {}
    void Destroy(void* connection) override
    {
        Connection* c = static_cast<Connection*>(connection);
        // A connection destroyed before SetBody has no thread to join. Where there is one, it must
        // be joined first, since deleting a std::thread that is still joinable ends the program.
        if (c->thread.joinable())
            c->thread.join();
        delete c;
    }

private:
    struct Connection
    {
        WWWTransport* transport;
        std::thread thread;
    };
    Script m_Script;
    std::mutex m_Mutex;
};

TEST_F(WebRequestTest, PlatformErrorsMapToWebErrors)
{
    // The last row is a code the translation does not know, which falls back to 2, the unknown
    // error.
    struct Case
    {
        int32_t platform;
        int32_t error;
    } cases[] = {{-1009, 38}, {-999, 17}, {-1001, 14}, {-1202, 23}, {12345, 2}};
    for (const Case& c : cases)
    {
        ScriptedConnections connections([&](WWWTransport& t) {
            // The error is reported first and the finish after it, so the finish must not replace
            // the error already recorded.
            t.OnConnectionError(c.platform);
            t.OnConnectionFinished();
        });
        SetWWWConnectionProvider(&connections);
        // The installed provider makes the connection, so no server has to listen at this address.
        TolvaWebRequest* request = NewRequest("http://127.0.0.1:1/");
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(request->GetError(), c.error) << c.platform;
        EXPECT_EQ(request->GetState(), kWebRequestNetworkError) << c.platform;
        request->Release();
        // Reset after the release, so the provider is still installed while the request lets go of
        // its connection.
        SetWWWConnectionProvider(nullptr);
    }
}

// The whole table of platform URL-loading codes; the request test above runs a few of them
// through a connection.
TEST(TransportiPhoneErrors, EveryPlatformCodeHasItsWebError)
{
    // Calls the translation directly, without a request. The rows that give 2 take the fallback,
    // among them 0 and 301, which lies between the mapped codes 300 and 303.
    const std::pair<int32_t, int32_t> table[] = {
        {-999, 17},  {-1001, 14}, {-1003, 7},  {-1004, 8},  {-1007, 18}, {-1009, 38}, {-1010, 30}, {-1015, 26},
        {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1202, 23}, {-1203, 23}, {-1204, 23}, {-1205, 23},
        {-1206, 23}, {-3003, 11}, {-72007, 14}, {122, 27},  {300, 20},   {303, 32},   {305, 5},    {306, 6},
        {-1207, 2},  {-1000, 2},  {0, 2},     {301, 2},    {-1011, 2},
    };
    for (const auto& [platform, error] : table)
        EXPECT_EQ(TransportiPhone::TranslateError(platform), error) << platform;
}

TEST_F(WebRequestTest, RedirectBodiesAreDroppedButA304BodyIsKept)
{
    // 304 lies in the 3xx range but is not treated as a redirect, so its body is kept and the
    // request succeeds. The 302 row fails because the script reports no Location header.
    struct Case
    {
        int status;
        const char* kept;
        int32_t error;
    } cases[] = {{302, "", kWebErrorInvalidRedirect}, {304, "cached", 0}, {200, "cached", 0}};
    for (const Case& c : cases)
    {
        ScriptedConnections connections([&](WWWTransport& t) {
            t.OnResponseStatus(c.status);
            // The data comes before the headers are reported as done, so whether to drop it has to
            // be decided from the status alone.
            t.OnDataReceived("cached", 6, 6);
            t.OnResponseHeadersDone(0);
            t.OnConnectionFinished();
        });
        SetWWWConnectionProvider(&connections);
        DownloadHandlerBuffer* buffer = nullptr;
        TolvaWebRequest* request = NewRequest("http://127.0.0.1:1/", &buffer);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(Text(buffer), c.kept) << c.status;
        EXPECT_EQ(request->GetError(), c.error) << c.status;
        request->Release();
        SetWWWConnectionProvider(nullptr);
    }
}
// A status of 400 or more makes the transport's result the generic HTTP error; the headers
// the connection reports land in the response's map and a body of an error status is kept.
TEST_F(WebRequestTest, AnErrorStatusFailsTheRequestAndKeepsItsHeadersAndBody)
{
    // The row written as 399 + 1 tests 400, the lowest status that fails. The 200 row plays the
    // same script and succeeds, so the status alone makes the difference.
    struct Case
    {
        int status;
        int32_t error;
    } cases[] = {{404, kWebErrorGenericHTTPError}, {503, kWebErrorGenericHTTPError}, {399 + 1, kWebErrorGenericHTTPError},
                 {200, 0}};
    for (const Case& c : cases)
    {
        ScriptedConnections connections([&](WWWTransport& t) {
            t.OnResponseStatus(c.status);
            t.OnResponseHeader("X-Served-By", "edge-7");
            t.OnResponseHeadersDone(4);
            t.OnDataReceived("page", 4, 4);
            t.OnConnectionFinished();
        });
        SetWWWConnectionProvider(&connections);
        DownloadHandlerBuffer* buffer = nullptr;
        TolvaWebRequest* request = NewRequest("http://127.0.0.1:1/", &buffer);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(request->GetError(), c.error) << c.status;
        EXPECT_EQ(request->GetResponseCode(), c.status);
        // Find returns a pointer, so the headers are held in a local that outlives its use below.
        const HeaderHelper headers = request->GetResponseHeaders();
        const std::string* servedBy = headers.Find("X-Served-By");
        ASSERT_NE(servedBy, nullptr) << c.status;
        EXPECT_EQ(*servedBy, "edge-7");
        EXPECT_EQ(Text(buffer), "page") << c.status;
        request->Release();
        SetWWWConnectionProvider(nullptr);
    }
}

TEST_F(WebRequestTest, MethodTextsReachTheConnection)
{
    // Method 4 is the custom one: its text is empty until SetCustomMethod supplies it. 9 is no
    // known method, yet SetMethod accepts it and the connection is given "unknown".
    struct Case
    {
        int32_t method;
        const char* custom;
        const char* text;
    } cases[] = {{0, nullptr, "GET"}, {1, nullptr, "POST"}, {2, nullptr, "PUT"}, {3, nullptr, "HEAD"},
                 {4, nullptr, ""},   {4, "PATCH", "PATCH"}, {9, nullptr, "unknown"}};
    for (const Case& c : cases)
    {
        ScriptedConnections connections([](WWWTransport& t) {
            t.OnResponseStatus(200);
            t.OnResponseHeadersDone(0);
            t.OnConnectionFinished();
        });
        SetWWWConnectionProvider(&connections);
        TolvaWebRequest* request = NewRequest("http://127.0.0.1:1/");
        // SetCustomMethod takes the place of SetMethod here, so the PATCH row also shows that no
        // separate choice of method 4 is needed.
        if (c.custom != nullptr)
        {
            EXPECT_EQ(request->SetCustomMethod(c.custom), 0);
        }
        else
        {
            EXPECT_EQ(request->SetMethod(c.method), 0);
        }
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(Wait(request));
        // Stops the test if no connection was made, as the next line reads the first entry.
        ASSERT_EQ(connections.methods.size(), 1u);
        EXPECT_EQ(connections.methods[0], c.text) << c.method;
        request->Release();
        SetWWWConnectionProvider(nullptr);
    }
}
} // namespace

// A shell whose connection classes are misconfigured makes no connection: the request fails
// at once instead of waiting for a connection that never reports.
TEST_F(WebRequestTest, AConnectionTheShellCannotMakeFailsTheRequest)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(200, "OK", ""); });
    // No scripted provider is installed here, so the request goes through the shell's own
    // connections, which look up this class name.
    SetWWWConnectionDelegateClassName("NoSuchDelegate");
    TolvaWebRequest* request = NewRequest(server.URL("/"));
    request->Begin();
    // Kept in a variable so that the class name is restored before the first assertion; a failure
    // there would otherwise leave the wrong name set for later tests.
    const bool done = Wait(request);
    SetWWWConnectionDelegateClassName(nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(request->GetError(), 3);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    // The server is running and would have answered, so an empty list proves that no connection
    // was opened to it.
    EXPECT_TRUE(server.Requests().empty());
    request->Release();
}
