#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apple/OperationQueue.h"
#include "apple/PropertyList.h"
#include "shell/web/WWWConnection.h"
#include "support/LogCapture.h"
#include "support/LoopbackHTTPServer.h"

namespace
{
const char* const kHttpWarning =
    "You are using download over http. Currently Tolva adds NSAllowsArbitraryLoads to Info.plist to simplify transition, "
    "but it will be removed soon. Please consider updating to https.\n";

// Stands for the engine's transport: records every call in order, feeds upload data, and
// lets a test act inside a call.
class RecordingTransport : public WWWTransport
{
public:
    void OnResponseStatus(int32_t status) override { Record("status " + std::to_string(status)); }
    void OnResponseHeader(const char* name, const char* value) override { Record(std::string("header ") + name + ": " + value); }
    void OnResponseHeadersDone(uint32_t expected) override { Record("headersDone " + std::to_string(expected)); }
    void OnDataReceived(const void* bytes, uint32_t count, uint32_t expected) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Body.append(static_cast<const char*>(bytes), count);
            m_Expected = expected;
        }
        Record("data");
        if (onData)
            onData();
    }
    void OnConnectionError(int32_t code) override { Record("error " + std::to_string(code)); }
    void OnConnectionFinished() override { Record("finished"); }
    void OnBodyBytesSent(int64_t written, int64_t expected) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LastSent = {written, expected};
    }
    const void* GetPendingUploadData(uint32_t& length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        length = uint32_t(m_Upload.size() - m_UploadTaken);
        return length != 0 ? m_Upload.data() + m_UploadTaken : nullptr;
    }
    void ConsumeUploadData(uint32_t count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_UploadTaken += count;
        ++m_Consumes;
    }

    void SetUpload(std::string bytes) { m_Upload = std::move(bytes); }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    bool Has(const std::string& event) const
    {
        for (const std::string& e : Events())
            if (e == event)
                return true;
        return false;
    }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Body;
    }
    // Waits until an event equal to `event` has been recorded.
    bool WaitFor(const std::string& event, int milliseconds = 10000)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
            for (const std::string& e : m_Events)
                if (e == event)
                    return true;
            return false;
        });
    }
    std::pair<int64_t, int64_t> LastSent() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_LastSent;
    }
    int Consumes() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Consumes;
    }

    std::function<void()> onData;

private:
    void Record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
        m_Changed.notify_all();
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Events;
    std::string m_Body;
    uint32_t m_Expected = 0;
    std::string m_Upload;
    size_t m_UploadTaken = 0;
    int m_Consumes = 0;
    std::pair<int64_t, int64_t> m_LastSent{0, 0};
};

const uint64_t kNoTimeout = ~uint64_t(0);

LoopbackHTTPServer::Response AnswerBasic(const LoopbackHTTPServer::Request& request, const char* expected)
{
    const std::string* authorization = request.Header("Authorization");
    if (authorization != nullptr && *authorization == expected)
        return LoopbackHTTPServer::Plain(200, "OK", "secret");
    return LoopbackHTTPServer::Plain(401, "Unauthorized", "denied", {"WWW-Authenticate: Basic realm=\"test\""});
}

bool Contains(const std::vector<std::string>& events, const std::string& event)
{
    for (const std::string& e : events)
        if (e == event)
            return true;
    return false;
}

// Promises 100000 bytes, sends 1000 and keeps the connection open: a body that stays in flight.
LoopbackHTTPServer::Response StallMidBody(const LoopbackHTTPServer::Request&)
{
    return LoopbackHTTPServer::Response{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'), true};
}
} // namespace

// One table over a loopback server: what the transport hears for each kind of exchange.
TEST(WWWConnection, TransportHearsEachExchangeAsTheURLLoadingReportsIt)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& request) {
        if (request.target == "/hello")
            return LoopbackHTTPServer::Plain(200, "OK", "hello", {"X-Test: yes"});
        if (request.target == "/secret?q=1")
            return AnswerBasic(request, "Basic dXNlcjpwdw=="); // user:pw
        if (request.target == "/wrong")
            return AnswerBasic(request, "never");
        if (request.target == "/moved")
            return LoopbackHTTPServer::Plain(302, "Found", "elsewhere", {"Location: /next?x=1"});
        if (request.target == "/upload")
            return LoopbackHTTPServer::Plain(200, "OK", std::to_string(request.body.size()));
        return LoopbackHTTPServer::Plain(404, "Not Found", "");
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::UnusedPort()) + "/";
    const std::string upload(5000, 'u');

    struct Case
    {
        const char* name;
        std::string url;
        const char* method;
        bool chunkedUpload;
        // Events that must be there, in this order (others may come between).
        std::vector<std::string> expected;
        // Events that must not be there.
        std::vector<std::string> absent;
        std::string body;
        // Requests the server must have seen.
        size_t requests;
        // The event that ends the exchange.
        const char* last;
    };
    const std::string port = std::to_string(server.Port());
    const std::vector<Case> cases = {
        {"200 with headers and body", server.URL("/hello"), "GET", false,
         {"status 200", "header X-Test: yes", "headersDone 5", "data", "finished"}, {}, "hello", 1, "finished"},
        {"URL credentials answer one challenge", "http://user:pw@127.0.0.1:" + port + "/secret?q=1#part", "GET", false,
         {"status 200", "headersDone 6", "finished"}, {"status 401"}, "secret", 2, "finished"},
        {"a second challenge fails", "http://user:pw@127.0.0.1:" + port + "/wrong", "GET", false,
         {"error -1012", "finished"}, {"status 401", "status 200"}, "", 2, "finished"},
        {"an empty password answers no challenge", "http://user:@127.0.0.1:" + port + "/secret?q=1", "GET", false,
         {"error -1012", "finished"}, {"status 401"}, "", 1, "finished"},
        {"a redirect is reported, not followed", server.URL("/moved"), "GET", false,
         {"status 302", "header Location: " + server.URL("/next?x=1"), "headersDone 0"}, {"finished", "data"}, "", 1,
         "headersDone 0"},
        {"a chunked upload arrives whole", server.URL("/upload"), "POST", true, {"status 200", "data", "finished"}, {}, "5000", 1,
         "finished"},
        {"a refused connection fails and finishes", refused, "GET", false, {"error -1004", "finished"}, {"status 200"}, "", 0,
         "finished"},
    };

    size_t seen = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingTransport transport;
        transport.SetUpload(upload);
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, c.method, nullptr, c.url.c_str());
        TolvaSetWWWRequestBody(connection, nullptr, c.chunkedUpload ? uint32_t(upload.size()) : 0, nullptr, kNoTimeout);
        ASSERT_TRUE(transport.WaitFor(c.last));
        // Nothing more is on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TolvaDestroyWWWConnection(connection);

        const std::vector<std::string> events = transport.Events();
        size_t at = 0;
        for (const std::string& e : c.expected)
        {
            while (at < events.size() && events[at] != e)
                ++at;
            EXPECT_LT(at, events.size()) << "missing or out of order: " << e;
        }
        for (const std::string& e : c.absent)
            EXPECT_FALSE(Contains(events, e)) << e;
        EXPECT_EQ(transport.Body(), c.body);
        EXPECT_EQ(server.Requests().size() - seen, c.requests);
        seen = server.Requests().size();
    }

    const std::vector<LoopbackHTTPServer::Request> requests = server.Requests();
    // The credentials never travel in the URL, and the first request carries none.
    EXPECT_EQ(requests[1].target, "/secret?q=1");
    EXPECT_EQ(requests[1].Header("Authorization"), nullptr);
    ASSERT_NE(requests[2].Header("Authorization"), nullptr);
    EXPECT_EQ(*requests[2].Header("Authorization"), "Basic dXNlcjpwdw==");
    // No "Expect: 100-continue" round trip; the chunked body arrives whole and in order.
    const LoopbackHTTPServer::Request& uploaded = requests.back();
    EXPECT_TRUE(uploaded.chunked);
    EXPECT_EQ(uploaded.Header("Expect"), nullptr);
    EXPECT_EQ(uploaded.body, upload);
}

TEST(WWWConnection, CreateStripsTheUserPartAndWarnsAboutPlainHttp)
{
    RecordingTransport transport;
    struct Case
    {
        const char* url;
        const char* strippedURL;
        const char* user;
        const char* password;
        bool warns;
    };
    const Case cases[] = {
        {"http://user:pw@example.invalid:81/a/b?q=1&r=2#frag", "http://example.invalid:81/a/b?q=1&r=2#frag", "user", "pw", true},
        {"HTTP://example.invalid/", "HTTP://example.invalid/", "", "", true},
        {"https://u%40x:p%3Aw@example.invalid/", "https://example.invalid/", "u@x", "p:w", false},
        {"https://example.invalid/@at-in-path", "https://example.invalid/@at-in-path", "", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        LogCapture capture;
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, c.url);
        EXPECT_EQ(connection->GetURL(), c.strippedURL);
        EXPECT_EQ(connection->GetRequest().url, c.strippedURL);
        EXPECT_EQ(connection->GetUser(), c.user);
        EXPECT_EQ(connection->GetPassword(), c.password);
        EXPECT_EQ(capture.Text(), c.warns ? kHttpWarning : "");
        TolvaDestroyWWWConnection(connection);
    }
    EXPECT_TRUE(transport.Events().empty());
}

TEST(WWWConnection, RequestCarriesMethodHeadersAndBodyAsGiven)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(200, "OK", ""); });
    PropertyList headers = PropertyList::MakeDictionary();
    headers.Set("X-One", PropertyList::String("1"));
    headers.Set("Content-Type", PropertyList::String("text/plain"));

    RecordingTransport withBody, emptyBody;
    TolvaWWWConnectionDelegate* put = TolvaCreateWWWConnection(&withBody, "PUT", &headers, server.URL("/put", "HTTP").c_str());
    TolvaSetWWWRequestBody(put, "abcde", 5, nullptr, 30);
    ASSERT_TRUE(withBody.WaitFor("finished"));
    // Length 0 with a pointer: no body and no length header.
    TolvaWWWConnectionDelegate* post = TolvaCreateWWWConnection(&emptyBody, "POST", nullptr, server.URL("/post").c_str());
    TolvaSetWWWRequestBody(post, "ignored", 0, nullptr, kNoTimeout);
    ASSERT_TRUE(emptyBody.WaitFor("finished"));
    TolvaDestroyWWWConnection(put);
    TolvaDestroyWWWConnection(post);

    const std::vector<LoopbackHTTPServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const LoopbackHTTPServer::Request& first = requests[0].method == "PUT" ? requests[0] : requests[1];
    const LoopbackHTTPServer::Request& second = requests[0].method == "PUT" ? requests[1] : requests[0];
    EXPECT_EQ(first.method, "PUT");
    EXPECT_EQ(first.body, "abcde");
    ASSERT_NE(first.Header("Content-Length"), nullptr);
    EXPECT_EQ(*first.Header("Content-Length"), "5");
    ASSERT_NE(first.Header("X-One"), nullptr);
    EXPECT_EQ(*first.Header("Content-Type"), "text/plain");
    EXPECT_EQ(second.method, "POST");
    EXPECT_EQ(second.body, "");
    EXPECT_TRUE(second.Header("Content-Length") == nullptr || *second.Header("Content-Length") == "0");
    EXPECT_FALSE(second.chunked);
    EXPECT_EQ(withBody.LastSent(), std::make_pair(int64_t(5), int64_t(5)));
}

TEST(WWWConnection, ChunkedUploadThatFitsTheFirstWriteClosesTheStreamAtOnce)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& r) { return LoopbackHTTPServer::Plain(200, "OK", r.body); });
    RecordingTransport transport;
    transport.SetUpload("small");
    TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "POST", nullptr, server.URL("/").c_str());
    TolvaSetWWWRequestBody(connection, nullptr, 5, nullptr, kNoTimeout);
    EXPECT_FALSE(connection->HasOutputStream());
    EXPECT_EQ(transport.Consumes(), 1);
    ASSERT_TRUE(transport.WaitFor("finished"));
    EXPECT_EQ(transport.Body(), "small");
    TolvaDestroyWWWConnection(connection);
}

TEST(WWWConnection, NothingReachesTheTransportAfterCancelReturns)
{
    LoopbackHTTPServer server(StallMidBody);
    // The cancel entry point and the delegate's own abort stop the connection alike.
    const std::pair<const char*, void (*)(TolvaWWWConnectionDelegate*)> ways[] = {
        {"cancel entry point", [](TolvaWWWConnectionDelegate* c) { TolvaCancelWWWConnection(c); }},
        {"abort", [](TolvaWWWConnectionDelegate* c) { c->Abort(); }},
    };
    for (const auto& [name, stop] : ways)
    {
        SCOPED_TRACE(name);
        RecordingTransport transport;
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, server.URL("/big").c_str());
        // Before the send there is no connection to stop: nothing happens.
        stop(connection);
        TolvaSetWWWRequestBody(connection, nullptr, 0, nullptr, kNoTimeout);
        ASSERT_TRUE(transport.WaitFor("data"));
        stop(connection);
        EXPECT_TRUE(connection->GetConnection()->IsCancelled());
        const size_t count = transport.Events().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(transport.Events().size(), count);
        EXPECT_FALSE(transport.Has("finished"));
        TolvaDestroyWWWConnection(connection);
    }
}

TEST(WWWConnection, AbortFlagAndDataAreTheGamesAndLeaveTheExchangeAlone)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::Plain(200, "OK", "hello"); });
    RecordingTransport transport;
    TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, server.URL("/").c_str());
    EXPECT_FALSE(connection->shouldAbort);
    EXPECT_TRUE(connection->GetData().empty());
    // A set flag stops nothing: only the cancel entry point or abort does.
    connection->shouldAbort = true;
    TolvaSetWWWRequestBody(connection, nullptr, 0, nullptr, kNoTimeout);
    ASSERT_TRUE(transport.WaitFor("finished"));
    EXPECT_TRUE(connection->shouldAbort);
    EXPECT_EQ(transport.Body(), "hello");
    // The body went to the transport only; the delegate holds no second copy.
    EXPECT_TRUE(connection->GetData().empty());
    TolvaDestroyWWWConnection(connection);
}

TEST(WWWConnection, AsynchronousSendCompletesOnTheGivenQueueWithResponseDataAndError)
{
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& request) {
        if (request.target == "/hello")
            return LoopbackHTTPServer::Plain(200, "OK", "hello", {"X-Test: yes"});
        if (request.target == "/moved")
            return LoopbackHTTPServer::Plain(302, "Found", "elsewhere", {"Location: /hello"});
        if (request.target == "/echo")
            return LoopbackHTTPServer::Plain(201, "Created", request.method + " " + request.body);
        return LoopbackHTTPServer::Plain(404, "Not Found", "none");
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::UnusedPort()) + "/";
    struct Case
    {
        const char* name;
        std::string url;
        const char* method;
        const char* body;
        bool responded;
        int32_t status;
        const char* data;
        int32_t error;
    };
    const Case cases[] = {
        {"200 with a body", server.URL("/hello"), "GET", "", true, 200, "hello", 0},
        {"a redirect is followed", server.URL("/moved"), "GET", "", true, 200, "hello", 0},
        {"a method and body are sent", server.URL("/echo"), "POST", "abc", true, 201, "POST abc", 0},
        {"an error status is a response, not an error", server.URL("/missing"), "GET", "", true, 404, "none", 0},
        {"a refused connection is an error without a response", refused, "GET", "", false, 0, "", kURLErrorCannotConnectToHost},
    };
    // One worker: the completion runs inside the queue's own operation, so waiting for the
    // queue waits for the completion too.
    static OperationQueue* queue = OperationQueue::Create("test.CustomSendQueue", 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        URLRequest request;
        request.url = c.url;
        request.httpMethod = c.method;
        request.body = c.body;
        std::mutex mutex;
        bool called = false, responded = false;
        int32_t status = -1, error = -1;
        std::string data, header;
        std::thread::id thread;
        CustomSendAsynchronousRequest(request, queue, [&](const HTTPResponse* response, const std::string& received, int32_t code) {
            std::lock_guard<std::mutex> lock(mutex);
            called = true;
            responded = response != nullptr;
            status = response != nullptr ? response->statusCode : 0;
            const std::string* test = response != nullptr ? response->FindHeader("X-Test") : nullptr;
            header = test != nullptr ? *test : "";
            data = received;
            error = code;
            thread = std::this_thread::get_id();
        });
        queue->WaitUntilAllOperationsAreFinished();
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_TRUE(called);
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(responded, c.responded);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(header, c.status == 200 ? "yes" : "");
    }
    EXPECT_EQ(queue->GetWorkerCount(), 1);
}

TEST(WWWConnection, DestroyWaitsForARunningCallAndMayComeFromInsideOne)
{
    LoopbackHTTPServer server(StallMidBody);

    // From another thread while a call runs: destroy returns only after the call.
    {
        RecordingTransport transport;
        std::atomic<bool> inside{false}, callDone{false};
        transport.onData = [&] {
            if (inside.exchange(true))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            callDone = true;
        };
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, server.URL("/a").c_str());
        TolvaSetWWWRequestBody(connection, nullptr, 0, nullptr, kNoTimeout);
        while (!inside)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TolvaDestroyWWWConnection(connection);
        EXPECT_TRUE(callDone.load());
        const size_t count = transport.Events().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(transport.Events().size(), count);
    }
    // From inside a call of its own connection: no deadlock, nothing afterwards.
    {
        RecordingTransport transport;
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, server.URL("/b").c_str());
        std::atomic<bool> entered{false}, destroyed{false};
        transport.onData = [&] {
            if (entered.exchange(true))
                return;
            TolvaDestroyWWWConnection(connection);
            // The last this call touches of the test's state: the transport and the
            // connection pointer outlive it.
            destroyed = true;
        };
        TolvaSetWWWRequestBody(connection, nullptr, 0, nullptr, kNoTimeout);
        while (!destroyed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::string> events = transport.Events();
        EXPECT_EQ(events.back(), "data");
        EXPECT_EQ(std::count(events.begin(), events.end(), "data"), 1);
    }
}

TEST(WWWConnection, ResponseLengthsTheTransportCannotHoldArePassedAsUnknown)
{
    struct Case
    {
        int32_t status;
        int64_t expected;
        uint32_t told;
    };
    const Case cases[] = {
        {200, 5, 5}, {200, -1, 0}, {200, 0, 0}, {301, 5, 0}, {399, 10, 0}, {200, int64_t(1) << 32, 0}, {200, 0xFFFFFFFF, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        RecordingTransport transport;
        Retained<TolvaWWWConnectionDelegate> delegate = MakeRetained<TolvaWWWConnectionDelegate>("https://example.invalid/", &transport);
        HTTPResponse response;
        response.statusCode = c.status;
        response.expectedContentLength = c.expected;
        delegate->HandleResponse(response);
        EXPECT_EQ(transport.Events().back(), "headersDone " + std::to_string(c.told)) << c.status << " " << c.expected;
    }
}

namespace
{
// A provider of the game's own that marks each request it makes.
class MarkingProvider : public TolvaWWWRequestProvider
{
public:
    URLRequest AllocRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers) override
    {
        URLRequest request = TolvaWWWRequestDefaultProvider().AllocRequestForHTTPMethod(method, url, headers);
        request.SetHeader("X-Made-By", "marking provider");
        return request;
    }
};
} // namespace

TEST(WWWConnection, ConfiguredClassesMakeEachConnectionOrFailItWithTheAssertion)
{
    static MarkingProvider marking;
    RegisterWWWRequestProviderClass("MarkingProvider", &marking);
    struct Case
    {
        const char* delegateClass;
        const char* providerClass;
        bool made;
        bool selfSigned;
        const char* marked;
        const char* assertion;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, false, nullptr, nullptr},
        {"TolvaWWWConnectionSelfSignedCertDelegate", nullptr, true, true, nullptr, nullptr},
        {nullptr, "MarkingProvider", true, false, "marking provider", nullptr},
        {"NSObject", nullptr, false, false, nullptr, kWWWDelegateClassMismatch},
        {nullptr, "NSObject", false, false, nullptr, kWWWProviderClassMismatch},
    };
    RecordingTransport transport;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.delegateClass ? c.delegateClass : "-") << " / " << (c.providerClass ? c.providerClass : "-"));
        SetWWWConnectionDelegateClassName(c.delegateClass);
        SetWWWRequestProviderClassName(c.providerClass);
        LogCapture capture;
        TolvaWWWConnectionDelegate* connection = TolvaCreateWWWConnection(&transport, "GET", nullptr, "https://u:p@example.invalid/x");
        SetWWWConnectionDelegateClassName(nullptr);
        SetWWWRequestProviderClassName(nullptr);
        ASSERT_EQ(connection != nullptr, c.made);
        if (c.assertion != nullptr)
        {
            EXPECT_NE(capture.Text().find(c.assertion), std::string::npos) << capture.Text();
        }
        else
        {
            EXPECT_EQ(capture.Text(), "");
        }
        if (connection == nullptr)
            continue;
        EXPECT_EQ(dynamic_cast<TolvaWWWConnectionSelfSignedCertDelegate*>(connection) != nullptr, c.selfSigned);
        EXPECT_EQ(connection->GetRequest().url, "https://example.invalid/x");
        const std::string* mark = connection->GetRequest().FindHeader("X-Made-By");
        EXPECT_EQ(mark != nullptr ? *mark : std::string(), c.marked != nullptr ? std::string(c.marked) : std::string());
        // Every delegate class answers challenges as the base does: the URL's credential once.
        Retained<URLConnection> platform = MakeRetained<URLConnection>(connection->GetRequest(), connection);
        URLAuthenticationChallenge challenge;
        challenge.authenticationMethod = "NSURLAuthenticationMethodHTTPBasic";
        EXPECT_EQ(connection->WillSendRequestForAuthenticationChallenge(*platform, challenge).kind, URLChallengeAnswer::kUseCredential);
        EXPECT_EQ(connection->WillSendRequestForAuthenticationChallenge(*platform, challenge).kind, URLChallengeAnswer::kCancel);
        platform = nullptr;
        TolvaDestroyWWWConnection(connection);
    }
    EXPECT_TRUE(transport.Events().empty());
}
