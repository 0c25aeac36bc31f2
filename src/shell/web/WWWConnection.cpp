/*
 * Carries the engine's web requests over the platform's URL loading. A create call picks a
 * delegate factory and a request provider by name from one mutex-guarded registry, builds the
 * delegate and stores the request in it; nothing is sent until the body call, which starts the
 * connection on the shared queue. From then on the loading's callbacks are passed to the engine's
 * transport as status, headers, length, data and end. Cancel and destroy act on the same delegate,
 * and destroy also gives up the caller's reference. A separate helper runs one synchronous load as
 * a queue operation.
 */
#include "shell/web/WWWConnection.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <strings.h>

#include "apple/Device.h"
#include "apple/OperationQueue.h"
#include "apple/PlatformLog.h"
#include "apple/PropertyList.h"
#include "shell/app/ShellAssert.h"
#include "shell/engine/PlatformGlue.h"

namespace
{
// The chunked body flows through a pipe of this many bytes.
const size_t kUploadBufferSize = 1024;

// The transport's 32-bit lengths: a length they cannot hold is passed as unknown (0), never cut.
uint32_t LengthForTransport(uint64_t length)
{
    // 4294967295 still passes as it is; 4294967296 becomes 0 and not a small wrapped number that
    // would look like a real length.
    return length <= UINT32_MAX ? uint32_t(length) : 0u;
}
} // namespace

// The queue is built once, on the first call, and never deleted here, so the pointer stays valid
// for every later caller. With 4 processors it gets 5 × 4 = 20 threads; a count of zero or less is
// taken as 1, giving 5.
OperationQueue* GetWebOperationQueue()
{
    static OperationQueue* queue = [] {
        const int processors = Device::GetProcessorCount() > 0 ? Device::GetProcessorCount() : 1;
        return OperationQueue::Create("com.tolva3d.WWWConnectionQueue", 5 * processors);
    }();
    return queue;
}

void CustomSendAsynchronousRequest(URLRequest request, OperationQueue* queue, URLCompletionHandler completionHandler)
{
    // Without a queue the completion handler is never called, so a caller must not wait for it in
    // that case.
    if (queue == nullptr)
    {
        PlatformLog("CustomSendAsynchronousRequest: no queue to send on");
        return;
    }
    // The request and the handler move into the operation because it may run after this function
    // has returned.
    queue->AddOperation([request = std::move(request), completionHandler = std::move(completionHandler)] {
        HTTPResponse response;
        std::string data;
        int32_t error = 0;
        const bool responded = URLConnection::SendSynchronousRequest(request, response, data, error);
        // The response is a local of the operation: the handler may use the pointer only during
        // the call and must copy what it wants to keep. Data and error are passed even when the
        // response is null.
        if (completionHandler)
            completionHandler(responded ? &response : nullptr, data, error);
    });
}

namespace
{
// The registry behind the class names. The mutex guards both maps and both names. Providers are
// held as plain pointers and not owned, so a registered provider must outlive the requests that
// use it.
struct WWWClasses
{
    std::mutex mutex;
    std::map<std::string, WWWConnectionDelegateFactory> delegates;
    std::map<std::string, TolvaWWWRequestProvider*> providers;
    std::string delegateName = "TolvaWWWConnectionDelegate";
    std::string providerName = "TolvaWWWRequestDefaultProvider";
};

// Turns a constructor, which has no address, into a plain function that fits the factory type. A
// delegate class needs only a constructor taking the URL and the transport.
template <class Delegate>
TolvaWWWConnectionDelegate* NewDelegate(const std::string& url, WWWTransport* udata)
{
    return new Delegate(url, udata);
}

// Building on first use lets a registration made during static initialisation elsewhere find the
// maps ready. The built-in entries go in before anyone can see the registry, so they need no lock.
WWWClasses& GetWWWClasses()
{
    static WWWClasses* classes = [] {
        static TolvaWWWRequestDefaultProvider defaultProvider;
        WWWClasses* made = new WWWClasses();
        made->delegates["TolvaWWWConnectionDelegate"] = &NewDelegate<TolvaWWWConnectionDelegate>;
        made->delegates["TolvaWWWConnectionSelfSignedCertDelegate"] = &NewDelegate<TolvaWWWConnectionSelfSignedCertDelegate>;
        made->providers["TolvaWWWRequestDefaultProvider"] = &defaultProvider;
        return made;
    }();
    return *classes;
}
} // namespace

// Registering a name again replaces the earlier factory, the built-in names included. The name
// becomes a string key and must not be null, unlike in the two setters below.
void RegisterWWWConnectionDelegateClass(const char* name, WWWConnectionDelegateFactory factory)
{
    WWWClasses& classes = GetWWWClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    classes.delegates[name] = factory;
}

void RegisterWWWRequestProviderClass(const char* name, TolvaWWWRequestProvider* provider)
{
    WWWClasses& classes = GetWWWClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    classes.providers[name] = provider;
}

// The name is not checked here, so it may be set before its class is registered; an unknown one
// shows up at the next create. Delegates already made are not affected.
void SetWWWConnectionDelegateClassName(const char* name)
{
    WWWClasses& classes = GetWWWClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    classes.delegateName = name != nullptr ? name : "TolvaWWWConnectionDelegate";
}

void SetWWWRequestProviderClassName(const char* name)
{
    WWWClasses& classes = GetWWWClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    classes.providerName = name != nullptr ? name : "TolvaWWWRequestDefaultProvider";
}

// A null method means GET. The header values are read as strings and set on the request one by
// one, so the dictionary is not needed after the return.
URLRequest TolvaWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers)
{
    URLRequest request;
    request.url = url;
    request.httpMethod = method != nullptr ? method : "GET";
    if (headers != nullptr)
        for (const auto& [name, value] : headers->AsDictionary())
            request.SetHeader(name, value.AsString());
    return request;
}

bool NewRequestForHTTPMethod(const char* method, const std::string& url, const PropertyList* headers, URLRequest& request)
{
    // The lock covers the lookup alone. The provider is called after it is released, because the
    // mutex is not recursive and a provider that registers or selects a class would otherwise
    // deadlock.
    TolvaWWWRequestProvider* provider = nullptr;
    {
        WWWClasses& classes = GetWWWClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto found = classes.providers.find(classes.providerName);
        if (found != classes.providers.end())
            provider = found->second;
    }
    // On failure the caller's request is left untouched.
    if (provider == nullptr)
    {
        ShellAssertionFailure(kWWWProviderClassMismatch);
        return false;
    }
    request = provider->AllocRequestForHTTPMethod(method, url, headers);
    return true;
}

// The credentials are taken out of the URL here, so the request later built from GetURL does not
// carry them. When the split fails, the URL is kept exactly as given.
TolvaWWWConnectionDelegate::TolvaWWWConnectionDelegate(const std::string& url, WWWTransport* udata) : m_Transport(udata)
{
    std::string withoutUser;
    m_URL = SplitURLUserInfo(url, withoutUser, m_User, m_Password) ? withoutUser : url;
}

// The request must already be set, and the body, headers and time-out must be in it before the
// connection is made from it. For a chunked body the length serves only as a non-zero flag; the
// amount to send comes from the transport.
void TolvaWWWConnectionDelegate::Send(const void* body, uint32_t length, uint64_t timeoutSeconds, OperationQueue* queue)
{
    if (length != 0)
    {
        if (body != nullptr)
        {
            m_Request.body.assign(static_cast<const char*>(body), length);
            // The largest 32-bit length has 10 digits, so 16 bytes hold it with its terminator.
            char text[16];
            snprintf(text, sizeof(text), "%u", length);
            m_Request.SetHeader("Content-Length", text);
        }
        else
        {
            // A chunked body: the first part goes into the pipe now, on the sending thread;
            // the rest as the connection reports progress.
            Retained<BoundStreamPair> stream = MakeRetained<BoundStreamPair>(kUploadBufferSize);
            m_Request.bodyStream = stream;
            m_Request.SetHeader("Transfer-Encoding", "chunked");
            stream->OpenWriteEnd();
            uint32_t pending = 0;
            const void* data = m_Transport->GetPendingUploadData(pending);
            const int64_t written = data != nullptr ? stream->Write(data, pending) : 0;
            // Each fetch of pending data is answered by a consume call, with 0 when nothing was
            // written, so the transport knows how far to advance.
            m_Transport->ConsumeUploadData(written > 0 ? uint32_t(written) : 0u);
            // The write end stays open only while something is left over. If 3000 bytes are
            // pending and the pipe takes 1024, the stream is kept for DidSendBodyData; if it takes
            // all, or the write fails, closing it marks the end of the body.
            if (written >= 0 && uint64_t(written) < pending)
                m_OutputStream = stream;
            else
                stream->CloseWriteEnd();
        }
    }
    m_Request.timeoutInterval = double(timeoutSeconds);
    m_Connection = MakeRetained<URLConnection>(m_Request, this);
    // Set before the start, so that the very first redirect is already caught. It overwrites
    // whatever a subclass put there earlier.
    manuallyHandleRedirect = true;
    m_Connection->SetDelegateQueue(queue);
    m_Connection->Start();
}

// Before Send there is no connection and this does nothing. The connection is kept afterwards, so
// Cleanup may cancel it a second time.
void TolvaWWWConnectionDelegate::Abort()
{
    if (m_Connection)
        m_Connection->Cancel();
}

void TolvaWWWConnectionDelegate::Cleanup()
{
    Abort();
    m_Connection = nullptr;
    m_Request = URLRequest();
}

// Used for final responses and for redirects alike. The order matters to the transport: status
// first, then the headers, then the call that closes them with the length.
void TolvaWWWConnectionDelegate::HandleResponse(const HTTPResponse& response)
{
    m_Status = response.statusCode;
    m_Transport->OnResponseStatus(response.statusCode);
    for (const auto& [name, value] : response.headers)
        m_Transport->OnResponseHeader(name.c_str(), value.c_str());
    const bool redirect = response.statusCode >= 300 && response.statusCode <= 399;
    // A missing or non-positive length becomes 0, meaning unknown. So does a redirect's: a 302
    // with a 154-byte body reports 0, since that body is not the download.
    m_EstimatedLength = response.expectedContentLength >= 1 && !redirect ? uint64_t(response.expectedContentLength) : 0;
    m_DataReceived = 0;
    m_Transport->OnResponseHeadersDone(LengthForTransport(m_EstimatedLength));
}

bool TolvaWWWConnectionDelegate::WillSendRequest(URLConnection& connection, URLRequest& request, const HTTPResponse* redirectResponse)
{
    if (redirectResponse == nullptr || !manuallyHandleRedirect)
        return true;
    // The engine follows redirects itself: it hears the redirect with its absolute target.
    HTTPResponse response = *redirectResponse;
    // The server's own field may be relative, while the URL of the proposed request is already
    // resolved. The response is copied first because the one passed in is const.
    response.SetHeader("Location", request.url);
    HandleResponse(response);
    connection.Cancel();
    return false;
}

// A subclass's answer comes first and does not count as a retry. Otherwise the count rises from 0
// to 1 and the URL's credential is tried; a second challenge means it was refused and cancels. A
// user without a password cancels at the first challenge.
URLChallengeAnswer TolvaWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(URLConnection& connection,
                                                                                       const URLAuthenticationChallenge& challenge)
{
    URLChallengeAnswer answer;
    if (HandleAuthenticationChallenge(connection, challenge, answer))
        return answer;
    ++m_RetryCount;
    // The URL's credential answers the first challenge only, and is never kept.
    if (m_RetryCount == 1 && !m_User.empty() && !m_Password.empty())
    {
        answer.kind = URLChallengeAnswer::kUseCredential;
        answer.user = m_User;
        answer.password = m_Password;
        return answer;
    }
    answer.kind = URLChallengeAnswer::kCancel;
    return answer;
}

// Progress is reported even for a body sent whole; only a chunked body with data left goes on to
// refill the pipe.
void TolvaWWWConnectionDelegate::DidSendBodyData(URLConnection&, int64_t, int64_t totalBytesWritten, int64_t totalBytesExpected)
{
    m_Transport->OnBodyBytesSent(totalBytesWritten, totalBytesExpected);
    if (!m_OutputStream)
        return;
    uint32_t pending = 0;
    const void* data = m_Transport->GetPendingUploadData(pending);
    const int64_t written = data != nullptr ? m_OutputStream->Write(data, pending) : 0;
    // A failed write ends the body early. The stream is dropped so that later progress calls do
    // not write to it again.
    if (written < 0)
    {
        m_Transport->ConsumeUploadData(0);
        m_OutputStream->CloseWriteEnd();
        m_OutputStream = nullptr;
        return;
    }
    m_Transport->ConsumeUploadData(uint32_t(written));
    // With 1976 bytes pending and 1024 written the stream stays open for the next call. Nothing
    // pending also ends the body, as 0 >= 0.
    if (uint64_t(written) >= pending)
    {
        m_OutputStream->CloseWriteEnd();
        m_OutputStream = nullptr;
    }
}

void TolvaWWWConnectionDelegate::DidReceiveResponse(URLConnection&, const HTTPResponse& response)
{
    HandleResponse(response);
}

void TolvaWWWConnectionDelegate::DidReceiveData(URLConnection&, const void* bytes, size_t count)
{
    m_Transport->OnDataReceived(bytes, uint32_t(count), LengthForTransport(m_EstimatedLength));
}

void TolvaWWWConnectionDelegate::DidFinishLoading(URLConnection&)
{
    m_Transport->OnConnectionFinished();
}

// The error goes first, because the finish call that follows is the same one a successful load
// makes.
void TolvaWWWConnectionDelegate::DidFailWithError(URLConnection&, int32_t code)
{
    m_Transport->OnConnectionError(code);
    m_Transport->OnConnectionFinished();
}

// The factory runs outside the lock, for the same reason as the provider. If no request can be
// made, the delegate is released here and the caller has nothing to destroy.
TolvaWWWConnectionDelegate* TolvaCreateWWWConnection(WWWTransport* udata, const char* method, const PropertyList* headers, const char* url)
{
    WWWConnectionDelegateFactory factory = nullptr;
    {
        WWWClasses& classes = GetWWWClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto found = classes.delegates.find(classes.delegateName);
        if (found != classes.delegates.end())
            factory = found->second;
    }
    if (factory == nullptr)
    {
        ShellAssertionFailure(kWWWDelegateClassMismatch);
        return nullptr;
    }
    TolvaWWWConnectionDelegate* delegate = factory(url != nullptr ? url : "", udata);
    // The scheme is compared without regard to case. The message is only a notice; the request
    // goes ahead.
    if (strcasecmp(URLScheme(delegate->GetURL()).c_str(), "http") == 0)
        PlatformLog("You are using download over http. Currently Tolva adds NSAllowsArbitraryLoads to Info.plist to simplify "
                    "transition, but it will be removed soon. Please consider updating to https.");
    URLRequest request;
    if (!NewRequestForHTTPMethod(method, delegate->GetURL(), headers, request))
    {
        delegate->Release();
        return nullptr;
    }
    delegate->SetRequest(std::move(request));
    return delegate;
}

// A null connection is accepted here and in the two calls below, since create can return null.
void TolvaSetWWWRequestBody(TolvaWWWConnectionDelegate* connection, const void* body, uint32_t length, const void*, uint64_t timeoutSeconds)
{
    if (connection != nullptr)
        connection->Send(body, length, timeoutSeconds, GetWebOperationQueue());
}

void TolvaCancelWWWConnection(TolvaWWWConnectionDelegate* connection)
{
    if (connection != nullptr)
        connection->Abort();
}

// Cleanup comes before Release because another holder may keep the delegate alive; the load must
// stop regardless. The caller's pointer must not be used afterwards.
void TolvaDestroyWWWConnection(TolvaWWWConnectionDelegate* connection)
{
    if (connection == nullptr)
        return;
    connection->Cleanup();
    connection->Release();
}

namespace
{
// The engine's network transport reaches the four entry points through this provider.
class ShellWWWConnectionProvider : public WWWConnectionProvider
{
public:
    // The dictionary lives only for this call, so a provider must copy the fields it needs. The
    // result becomes a void pointer from exactly the type the other methods cast back to;
    // returning a subclass pointer instead could change the address.
    void* Create(WWWTransport* transport, const char* method, const WWWHeaderList& headers, const char* url) override
    {
        PropertyList dictionary = NewMutableDictionary(headers.size());
        for (const auto& [name, value] : headers)
            SetDictionaryStringPair(dictionary, name, value);
        return TolvaCreateWWWConnection(transport, method, &dictionary, url);
    }
    void SetBody(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds) override
    {
        TolvaSetWWWRequestBody(static_cast<TolvaWWWConnectionDelegate*>(connection), body, length, nullptr, timeoutSeconds);
    }
    void Cancel(void* connection) override { TolvaCancelWWWConnection(static_cast<TolvaWWWConnectionDelegate*>(connection)); }
    void Destroy(void* connection) override { TolvaDestroyWWWConnection(static_cast<TolvaWWWConnectionDelegate*>(connection)); }
};
ShellWWWConnectionProvider gShellWWWConnections;
} // namespace

// The provider object has no state and static lifetime, so the engine can keep its address and a
// repeated call installs the same one.
void InstallShellWWWConnections()
{
    SetWWWConnectionProvider(&gShellWWWConnections);
}
