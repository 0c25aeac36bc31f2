#pragma once
// URL loading over libcurl: a request, the connection that sends it, and the delegate that
// hears what happens to it. A started connection runs on a worker of the operation queue
// it was given and tells its delegate, on that worker, in this order: redirects
// (WillSendRequest), authentication challenges, body progress, the response, its data, and
// finally either DidFinishLoading or DidFailWithError.
//
// Redirects are offered to the delegate, never followed behind its back; certificate and
// host-name checks stay on (a server that fails them fails the request); credentials are
// used only for the request whose delegate answered a challenge with them.
//
// Once Cancel has returned, the delegate hears nothing more from the connection. Cancel
// waits for a delegate call already running on another thread to return; called from inside
// a delegate call of its own connection it does not wait.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apple/BoundStreamPair.h"
#include "apple/HTTPResponse.h"
#include "apple/RefCounted.h"

class OperationQueue;

// Error codes of failed loads (the URL loading's error domain).
enum URLErrorCode : int32_t
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorRequestBodyStreamExhausted = -1021,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
};

struct URLRequest
{
    std::string url;
    std::string httpMethod = "GET";
    // Names compare without regard to ASCII case; setting a name replaces its value.
    HTTPHeaderList headers;
    // The body: bytes, or a stream whose write end the sender feeds (not both).
    std::string body;
    Retained<BoundStreamPair> bodyStream;
    // Seconds without progress before the load fails; 0, negative or beyond a year: none.
    double timeoutInterval = 60.0;

    void SetHeader(const std::string& name, const std::string& value) { SetHTTPHeader(headers, name, value); }
    const std::string* FindHeader(const char* name) const { return FindHTTPHeader(headers, name); }
};

// "scheme://user:password@host..." → the URL without the user part, with the user and the
// password (percent-decoded). False (URL unchanged) when the URL has no user part.
bool SplitURLUserInfo(const std::string& url, std::string& withoutUser, std::string& user, std::string& password);
// The URL's scheme, as written; empty when it has none.
std::string URLScheme(const std::string& url);

struct URLAuthenticationChallenge
{
    // "NSURLAuthenticationMethodHTTPBasic", "NSURLAuthenticationMethodHTTPDigest",
    // "NSURLAuthenticationMethodNTLM" or "NSURLAuthenticationMethodDefault".
    std::string authenticationMethod;
    std::string realm;
    int32_t previousFailureCount = 0;
    HTTPResponse failureResponse;
};

struct URLChallengeAnswer
{
    enum Kind
    {
        kUseCredential,
        kCancel,
        // Go on without a credential: the challenge response is delivered as it is.
        kPerformDefaultHandling,
    };
    Kind kind = kPerformDefaultHandling;
    std::string user;
    std::string password;
};

class URLConnection;

class URLConnectionDelegate : public RefCounted
{
public:
    // Every load passes here first without a redirect response; a redirect passes with the
    // response that asked for it and the request that would follow it. Answering false
    // cancels the connection; true sends `request` (which the delegate may change).
    virtual bool WillSendRequest(URLConnection&, URLRequest& request, const HTTPResponse* redirectResponse)
    {
        (void)request;
        (void)redirectResponse;
        return true;
    }
    virtual URLChallengeAnswer WillSendRequestForAuthenticationChallenge(URLConnection&, const URLAuthenticationChallenge&)
    {
        return URLChallengeAnswer();
    }
    virtual void DidSendBodyData(URLConnection&, int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpected)
    {
        (void)bytesWritten;
        (void)totalBytesWritten;
        (void)totalBytesExpected;
    }
    virtual void DidReceiveResponse(URLConnection&, const HTTPResponse&) {}
    virtual void DidReceiveData(URLConnection&, const void* bytes, size_t count)
    {
        (void)bytes;
        (void)count;
    }
    virtual void DidFinishLoading(URLConnection&) {}
    virtual void DidFailWithError(URLConnection&, int32_t code) { (void)code; }
};

class URLConnection : public RefCounted
{
public:
    // Not started: the delegate is retained until the load ends or is cancelled.
    URLConnection(URLRequest request, URLConnectionDelegate* delegate);
    ~URLConnection() override;

    void SetDelegateQueue(OperationQueue* queue) { m_Queue = queue; }
    // Runs the load on the delegate queue. A connection starts at most once.
    void Start();
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    const URLRequest& GetOriginalRequest() const { return m_Request; }

    // The error code of the URL loading for a libcurl result.
    static int32_t ErrorCodeForCurlResult(int curlResult);

    // Loads the request on the calling thread and returns when the load has ended, with
    // the platform's own handling of redirects (followed) and challenges (none answered).
    // `response` is the last response heard (false: none came), `data` its body, `error`
    // the error code of a failed load (0 when it finished).
    static bool SendSynchronousRequest(const URLRequest& request, HTTPResponse& response, std::string& data, int32_t& error);

private:
    struct Transfer;
    friend struct Transfer;
    void Run();
    // Runs `call` on the retained delegate unless the connection was cancelled.
    template<class Call>
    void Deliver(Call&& call);
    void ReleaseDelegate();

    URLRequest m_Request;
    OperationQueue* m_Queue = nullptr;
    std::mutex m_DeliverMutex;
    Retained<URLConnectionDelegate> m_Delegate;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Cancelled{false};
    std::atomic<std::thread::id> m_DeliveringThread{};
};
