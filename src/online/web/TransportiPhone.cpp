/*
 * Carries one web request over a connection made by the installed provider. Send collects the
 * headers and body, creates the connection and starts it with SetBody; from then on the connection
 * reports back through the On... callbacks, which fill the response and feed the handlers. Normal
 * completion, an abort, a timeout and a redirect all meet in Finish, which hands the result to the
 * request once per exchange. The mutex covers creating, cancelling and detaching the connection,
 * while the callbacks read the shared pointers as atomics without taking it.
 */
#include "online/web/TolvaWebRequestTransport.h"

#include <vector>

#include "online/web/DownloadHandler.h"
#include "online/web/HeaderHelper.h"
#include "online/web/StatusHelper.h"
#include "online/web/TolvaWebRequest.h"
#include "online/web/UploadHandler.h"
#include "online/web/WebError.h"
#include "player/platform/PlatformClock.h"

namespace
{
std::atomic<WWWConnectionProvider*> gConnectionProvider{nullptr};

// For method 4 the result points into customMethod's own buffer, so that string must stay alive
// and unchanged while the text is in use.
const char* MethodText(int32_t method, const std::string& customMethod)
{
    switch (method)
    {
    case 0:
        return "GET";
    case 1:
        return "POST";
    case 2:
        return "PUT";
    case 3:
        return "HEAD";
    case 4:
        return customMethod.c_str();
    default:
        return "unknown";
    }
}
} // namespace

WWWConnectionProvider* GetWWWConnectionProvider()
{
    return gConnectionProvider.load(std::memory_order_acquire);
}

void SetWWWConnectionProvider(WWWConnectionProvider* provider)
{
    gConnectionProvider.store(provider, std::memory_order_release);
}

TransportiPhone::~TransportiPhone()
{
    DestroyConnection();
}

// Both pointers are swapped for null under the lock, so of two concurrent callers only one gets
// the connection to destroy, and a repeated call does nothing. Destroy itself runs after the lock
// is released.
void TransportiPhone::DestroyConnection()
{
    void* connection;
    WWWConnectionProvider* provider;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        connection = m_Connection.exchange(nullptr, std::memory_order_acq_rel);
        provider = m_Provider.exchange(nullptr, std::memory_order_acq_rel);
    }
    if (connection != nullptr && provider != nullptr)
        provider->Destroy(connection);
}

void TransportiPhone::Abort()
{
    {
        // Holding the lock across the cancel keeps DestroyConnection from taking the connection
        // away in the middle of it.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        void* connection = m_Connection.load(std::memory_order_acquire);
        WWWConnectionProvider* provider = m_Provider.load(std::memory_order_acquire);
        if (connection != nullptr && provider != nullptr)
        {
            // Once the cancel returns the connection reports nothing more, so the exchange
            // that was waiting for it ends here.
            provider->Cancel(connection);
            m_Aborted.store(true, std::memory_order_release);
        }
    }
    m_Result.store(kWebErrorAborted, std::memory_order_release);
    // Finish calls out to the request, so it runs outside the lock: a call from there back into
    // DestroyConnection or Cancel would otherwise block on this non-recursive mutex.
    if (m_Aborted.load(std::memory_order_acquire))
        Finish();
}

void TransportiPhone::Cleanup()
{
    DestroyConnection();
}

// Only stops the connection. Unlike Abort it leaves the result and the aborted flag alone and does
// not call Finish.
void TransportiPhone::Cancel()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    void* connection = m_Connection.load(std::memory_order_acquire);
    WWWConnectionProvider* provider = m_Provider.load(std::memory_order_acquire);
    if (connection != nullptr && provider != nullptr)
        provider->Cancel(connection);
}

// An HTTP status of 400 or more outranks the stored result: a 404 answers
// kWebErrorGenericHTTPError whatever GetResult says.
int32_t TransportiPhone::GetResultWithHttpStatus() const
{
    StatusHelper* response = m_Response.load(std::memory_order_acquire);
    if (response != nullptr && response->GetStatus() >= 400)
        return kWebErrorGenericHTTPError;
    return GetResult();
}

int64_t TransportiPhone::GetResponseCode() const
{
    StatusHelper* response = m_Response.load(std::memory_order_acquire);
    return response != nullptr ? response->GetStatus() : 0;
}

// Problems found before the connection starts are the return value; kWebErrorOK only means that
// the exchange is under way and its outcome comes through Finish.
int32_t TransportiPhone::Send(const TransportSendArgs& args)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;

    m_Request = args.request;
    const char* method = MethodText(args.method, args.customMethod);
    m_StartTime = GetTimeSinceStartup();
    // Fractions are kept here for TimedOut, while the provider gets whole seconds further down:
    // 2500 ms is 2.5 here and 2 there.
    m_TimeoutSeconds = double(args.timeoutMs) / 1000.0;
    WWWHeaderList headers;
    if (args.headers != nullptr)
        headers = args.headers->GetHeaders();
    m_UploadHandler.store(args.uploadHandler, std::memory_order_release);
    m_DownloadHandler.store(args.downloadHandler, std::memory_order_release);
    m_Response.store(args.response, std::memory_order_release);
    m_CompleteDownloadOnFinish = args.timeoutMs == kWebRequestNoTimeout && args.downloadHandler != nullptr;
    m_Result.store(kWebErrorOK, std::memory_order_release);

    // The network carries http and https only, also when a redirect points elsewhere: a
    // server's "Location" never makes this transport read a local file.
    if (!StartsWithIgnoringCase(args.url, "http://") && !StartsWithIgnoringCase(args.url, "https://"))
        return kWebErrorUnsupportedProtocol;
    WWWConnectionProvider* provider = GetWWWConnectionProvider();
    if (provider == nullptr)
        return 3; // "Backend Initialization Error"
    // Drops the connection of an earlier send. It has to happen before the lock below, because
    // DestroyConnection takes the same mutex.
    DestroyConnection();

    // Read the whole body before the connection exists, so a failed read leaves none behind.
    std::vector<uint8_t> body;
    uint64_t length = 0;
    if (args.uploadHandler != nullptr)
    {
        // For a chunked body this length goes to the provider with a null body pointer, and the
        // bytes are pulled later through GetPendingUploadData and ConsumeUploadData.
        length = args.uploadHandler->GetRemaining();
        if (!args.chunked)
        {
            body.resize(length);
            // At least one read, so a handler without any data is told apart from an empty one.
            uint64_t filled = 0;
            do
            {
                // Each round asks for what is still missing: with 1000 bytes due and 600
                // delivered, the next read wants 400 at offset 600.
                const uint64_t read = args.uploadHandler->Read(body.data() + filled, 1, length - filled);
                if (read == UploadHandler::kNoData)
                    return kWebErrorAborted;
                if (read == 0)
                    break;
                filled += read;
            } while (filled < length);
            // A read that stopped early leaves the body shorter than announced, so buffer and
            // length both shrink to what was really filled.
            body.resize(filled);
            length = filled;
        }
    }
    // The exchange of this send is open from here until Finish.
    m_ExchangeDone.store(false, std::memory_order_release);
    // Held until SetBody has returned, so an abort from another thread finds either no connection
    // or one that has been started.
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    void* connection = provider->Create(this, method, headers, args.url.c_str());
    if (connection == nullptr)
    {
        // The shell could not make a connection (its classes are misconfigured): nothing will finish it.
        m_ExchangeDone.store(true, std::memory_order_release);
        return 3; // "Backend Initialization Error"
    }
    // The provider is stored before the connection: TimedOut reads the two without the lock,
    // connection first, and a non-null connection then guarantees that its provider is visible
    // too.
    m_Provider.store(provider, std::memory_order_release);
    m_Connection.store(connection, std::memory_order_release);
    const uint64_t timeoutSeconds = args.timeoutMs == kWebRequestNoTimeout ? ~uint64_t(0) : args.timeoutMs / 1000;
    const void* data = args.chunked || body.empty() ? nullptr : body.data();
    provider->SetBody(connection, data, length > UINT32_MAX ? UINT32_MAX : uint32_t(length), timeoutSeconds);
    // Whatever the connection reports from here arrives through Finish.
    return kWebErrorOK;
}

// Runs only when data arrives or body bytes go out; there is no timer behind it. With a start at
// 10.0 and a limit of 2.5 seconds, a call at 12.4 returns false and one at 12.5 ends the exchange.
// A limit of zero turns the check off.
bool TransportiPhone::TimedOut()
{
    if (m_TimeoutSeconds <= 0.0 || GetTimeSinceStartup() - m_StartTime < m_TimeoutSeconds)
        return false;
    // On the connection's own thread: the cancel does not wait, and no lock is taken that an
    // abort from another thread may hold while it waits for this call.
    m_Aborted.store(true, std::memory_order_release);
    void* connection = m_Connection.load(std::memory_order_acquire);
    WWWConnectionProvider* provider = m_Provider.load(std::memory_order_acquire);
    if (connection != nullptr && provider != nullptr)
        provider->Cancel(connection);
    // Must be stored before Finish, which passes the result on to the request.
    m_Result.store(kWebErrorTimeout, std::memory_order_release);
    Finish();
    return true;
}

void TransportiPhone::OnResponseStatus(int32_t status)
{
    if (StatusHelper* response = m_Response.load(std::memory_order_acquire))
        response->SetStatus(status);
    // The exchange stays open after an error status, so the body of a 404 page still reaches the
    // download handler.
    if (status >= 400)
        m_Result.store(kWebErrorGenericHTTPError, std::memory_order_release);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (StatusHelper* response = m_Response.load(std::memory_order_acquire))
        response->GetHeaders().Set(name, value, false);
}

void TransportiPhone::OnResponseHeadersDone(uint32_t expectedLength)
{
    StatusHelper* response = m_Response.load(std::memory_order_acquire);
    DownloadHandler* handler = m_DownloadHandler.load(std::memory_order_acquire);
    if (handler != nullptr)
    {
        handler->SetHeadersReceived();
        if (response != nullptr)
            handler->CopyContentTypeFromHeaders(response->GetHeaders());
    }
    const int64_t status = response != nullptr ? response->GetStatus() : 0;
    // A redirect ends the exchange at its headers. Finish detaches the download handler, so the
    // body of a 302 is not mixed into the content of the page it leads to.
    if (status >= 300 && status <= 399)
        Finish();
    else if (expectedLength != 0 && handler != nullptr)
        handler->ReceiveContentLength(expectedLength);
}

void TransportiPhone::OnDataReceived(const void* bytes, uint32_t count, uint32_t expectedLength)
{
    // The flag is tested first, so data arriving after an abort does not start the timeout
    // handling again.
    if (m_Aborted.load(std::memory_order_acquire) || TimedOut())
        return;
    StatusHelper* response = m_Response.load(std::memory_order_acquire);
    if (response != nullptr && response->IsRedirect())
        return;
    if (DownloadHandler* handler = m_DownloadHandler.load(std::memory_order_acquire))
    {
        handler->ReceiveContentLength(expectedLength);
        handler->ReceiveData(bytes, count);
    }
}

void TransportiPhone::OnConnectionError(int32_t code)
{
    // Replaces any earlier result, including the one a status of 400 or more has set.
    m_Result.store(TranslateError(code), std::memory_order_release);
}

void TransportiPhone::OnConnectionFinished()
{
    Finish();
}

void TransportiPhone::OnBodyBytesSent(int64_t totalWritten, int64_t)
{
    if (TimedOut())
        return;
    if (UploadHandler* handler = m_UploadHandler.load(std::memory_order_acquire))
        handler->OnBytesSent(uint64_t(totalWritten));
}

const void* TransportiPhone::GetPendingUploadData(uint32_t& length)
{
    length = 0;
    UploadHandler* handler = m_UploadHandler.load(std::memory_order_acquire);
    if (handler == nullptr)
        return nullptr;
    uint64_t pending = 0;
    const void* data = handler->GetPendingData(pending);
    // Pending data beyond 32 bits is offered in parts: 5 GiB is reported as 4294967295 bytes, and
    // the rest follows once ConsumeUploadData has moved the position.
    length = pending > UINT32_MAX ? UINT32_MAX : uint32_t(pending);
    return data;
}

void TransportiPhone::ConsumeUploadData(uint32_t count)
{
    if (UploadHandler* handler = m_UploadHandler.load(std::memory_order_acquire))
        handler->ConsumeData(count);
}

void TransportiPhone::Finish()
{
    // The first caller to flip the flag completes the exchange; later ones return here until Send
    // opens a new one.
    if (m_ExchangeDone.exchange(true, std::memory_order_acq_rel))
        return;
    DownloadHandler* handler = m_DownloadHandler.exchange(nullptr, std::memory_order_acq_rel);
    if (m_CompleteDownloadOnFinish && handler != nullptr)
    {
        m_CompleteDownloadOnFinish = false;
        // The content is completed before the request hears of the end, so OnTransportDone finds
        // it finished.
        handler->CompleteContent();
    }
    m_Request->OnTransportDone(GetResult());
}

// Turns the connection's error numbers into codes that GetWebErrorString has texts for. Several
// inputs may share one: -1001 and -72007 both become 14, "Request timeout". Unlisted numbers
// become 2, "Unknown Error".
int32_t TransportiPhone::TranslateError(int32_t platformCode)
{
    switch (platformCode)
    {
    case -999:
        return 17;
    case -1001:
    case -72007:
        return 14;
    case -1003:
        return 7;
    case -1004:
        return 8;
    case -1007:
        return 18;
    case -1009:
        return 38;
    case -1010:
        return 30;
    case -1015:
    case -1016:
        return 26;
    case -1102:
        return 12;
    case -1200:
        return 16;
    case -1201:
    case -1202:
    case -1203:
    case -1204:
    case -1205:
    case -1206:
        return 23;
    case -3003:
        return 11;
    case 122:
        return 27;
    case 300:
        return 20;
    case 303:
        return 32;
    case 305:
        return 5;
    case 306:
        return 6;
    default:
        return 2;
    }
}
