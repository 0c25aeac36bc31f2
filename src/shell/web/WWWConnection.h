#pragma once
// The shell's side of the engine's web requests: four entry points that create, send,
// cancel and destroy one connection, and the connection delegate that turns what the URL
// loading reports into calls on the engine's transport of that request.
//
// Every transport call runs on a thread of the web operation queue (5 × processors
// threads). Once TolvaCancelWWWConnection or TolvaDestroyWWWConnection has returned, the
// transport hears nothing more: both wait for a transport call already running on another
// thread, and neither waits when called from inside one of its own connection's calls.
#include <cstdint>
#include <functional>
#include <string>

#include "apple/URLConnection.h"
#include "online/web/WWWTransport.h"

class OperationQueue;
class PropertyList;

class TolvaWWWConnectionDelegate : public URLConnectionDelegate
{
public:
    // The URL without its user part; user and password are kept for a challenge.
    TolvaWWWConnectionDelegate(const std::string& url, WWWTransport* udata);

    // Whether the URL loading's delegate calls go on to the transport's redirect handling
    // (set once the connection is made).
    bool manuallyHandleRedirect = false;
    // A flag a game's own delegate class may keep; the connection itself neither sets nor
    // reads it (the transport stops a request through the cancel entry point).
    bool shouldAbort = false;

    const std::string& GetURL() const { return m_URL; }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }
    int64_t GetStatus() const { return m_Status; }
    uint64_t GetEstimatedLength() const { return m_EstimatedLength; }
    int32_t GetRetryCount() const { return m_RetryCount; }
    URLRequest& GetRequest() { return m_Request; }
    URLConnection* GetConnection() const { return m_Connection.Get(); }
    bool HasOutputStream() const { return bool(m_OutputStream); }
    // The delegate keeps no copy of the body: every received chunk goes straight on to the
    // transport, so this stays empty (a download is never held twice).
    const std::string& GetData() const { return m_Data; }

    // A subclass may answer a challenge itself (true); the base answers none.
    virtual bool HandleAuthenticationChallenge(URLConnection&, const URLAuthenticationChallenge&, URLChallengeAnswer&) { return false; }

    void SetRequest(URLRequest request) { m_Request = std::move(request); }
    // Sets the body and the time-out, makes the connection on the queue and starts it.
    void Send(const void* body, uint32_t length, uint64_t timeoutSeconds, OperationQueue* queue);
    // Cancels the connection (if one was made); the transport hears nothing more from it.
    void Abort();
    // Cancels the connection and lets the connection and the request go.
    void Cleanup();

    // The response as the transport hears it: status, each header, then the length.
    void HandleResponse(const HTTPResponse& response);

    bool WillSendRequest(URLConnection& connection, URLRequest& request, const HTTPResponse* redirectResponse) override;
    URLChallengeAnswer WillSendRequestForAuthenticationChallenge(URLConnection& connection, const URLAuthenticationChallenge& challenge) override;
    void DidSendBodyData(URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpected) override;
    void DidReceiveResponse(URLConnection& connection, const HTTPResponse& response) override;
    void DidReceiveData(URLConnection& connection, const void* bytes, size_t count) override;
    void DidFinishLoading(URLConnection& connection) override;
    void DidFailWithError(URLConnection& connection, int32_t code) override;

private:
    // The engine's transport: not owned.
    WWWTransport* m_Transport;
    URLRequest m_Request;
    Retained<URLConnection> m_Connection;
    std::string m_URL;
    std::string m_User;
    std::string m_Password;
    int64_t m_Status = 0;
    uint64_t m_EstimatedLength = 0;
    uint64_t m_DataReceived = 0;
    int32_t m_RetryCount = 0;
    Retained<BoundStreamPair> m_OutputStream;
    const std::string m_Data;
};

// Answers every challenge the base answers the same way: the server's trust is the URL
// loading's own check, which never reaches the hook.
class TolvaWWWConnectionSelfSignedCertDelegate : public TolvaWWWConnectionDelegate
{
public:
    using TolvaWWWConnectionDelegate::TolvaWWWConnectionDelegate;
    bool HandleAuthenticationChallenge(URLConnection& connection, const URLAuthenticationChallenge& challenge,
                                       URLChallengeAnswer& answer) override
    {
        return TolvaWWWConnectionDelegate::HandleAuthenticationChallenge(connection, challenge, answer);
    }
};

// Makes the request of each connection: the method, the URL and the header fields of the
// dictionary (strings to strings; null: none), which replace the request's header set.
class TolvaWWWRequestProvider
{
public:
    virtual ~TolvaWWWRequestProvider() = default;
    virtual URLRequest AllocRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers) = 0;
};

class TolvaWWWRequestDefaultProvider : public TolvaWWWRequestProvider
{
public:
    URLRequest AllocRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers) override;
};

// The classes each request uses are looked up by name at each request: the delegate class
// (default "TolvaWWWConnectionDelegate") and the request provider class (default
// "TolvaWWWRequestDefaultProvider"). A name no class answers to fails the request: the
// assertion handler reports it and create returns null. Null restores the default.
typedef TolvaWWWConnectionDelegate* (*WWWConnectionDelegateFactory)(const std::string& url, WWWTransport* udata);
void RegisterWWWConnectionDelegateClass(const char* name, WWWConnectionDelegateFactory factory);
void RegisterWWWRequestProviderClass(const char* name, TolvaWWWRequestProvider* provider);
void SetWWWConnectionDelegateClassName(const char* name);
void SetWWWRequestProviderClassName(const char* name);

inline constexpr char kWWWDelegateClassMismatch[] = "You MUST subclass TolvaWWWConnectionDelegate";
inline constexpr char kWWWProviderClassMismatch[] = "You MUST implement TolvaWWWRequestProvider protocol";

// The request the delegate sends, made by the configured provider class; false (and the
// assertion) when that class is not a provider.
bool NewRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers, URLRequest& request);

// The four entry points of the engine's transport. Create builds the delegate and its
// request and sends nothing; the caller owns one reference to the result (null when a
// configured class is not a delegate class or a provider).
TolvaWWWConnectionDelegate* TolvaCreateWWWConnection(WWWTransport* udata, const char* method, const PropertyList* headers, const char* url);
// Body bytes with a length: the body and "Content-Length"; a length without bytes: a
// chunked body the transport feeds; length 0: no body. The ignored pointer is kept for the
// engine's calling convention. A time-out of all bits set means none.
void TolvaSetWWWRequestBody(TolvaWWWConnectionDelegate* connection, const void* body, uint32_t length, const void* ignored, uint64_t timeoutSeconds);
void TolvaCancelWWWConnection(TolvaWWWConnectionDelegate* connection);
void TolvaDestroyWWWConnection(TolvaWWWConnectionDelegate* connection);

// The shared queue every connection delivers on; made on first use.
OperationQueue* GetWebOperationQueue();

// Sends the request as one operation on `queue`: the load runs synchronously on that
// operation's thread, and `completionHandler` runs there when it has ended, with the last
// response (null when none came), its body and the error code (0 when the load finished).
// Redirects are followed and challenges go unanswered, as the URL loading does by itself.
typedef std::function<void(const HTTPResponse* response, const std::string& data, int32_t error)> URLCompletionHandler;
void CustomSendAsynchronousRequest(URLRequest request, OperationQueue* queue, URLCompletionHandler completionHandler);

// Installs the four entry points above as the engine's connection provider (start-up).
void InstallShellWWWConnections();
