/*
 * Runs HTTP loads on libcurl and reports them to a retained delegate, either on an operation queue
 * or blocking the caller. Run is the loop behind both ways: each round performs one Transfer,
 * whose callbacks read the head, pass the body on and leave an outcome that tells Run to finish,
 * follow a redirect or answer an authentication challenge. Every delegate call goes through
 * Deliver, which holds a mutex and drops the call once the connection is cancelled. Cancel takes
 * the same mutex, so after it returns to another thread no further call arrives.
 */
#include "apple/URLConnection.h"

#include <cstring>
#include <strings.h>
#include <curl/curl.h>
#include <mutex>

#include "apple/Device.h"
#include "apple/OperationQueue.h"

namespace
{
// A challenge response body is held back until the delegate has decided; beyond this much
// the rest is dropped.
const size_t kMaxHeldBackBody = size_t(1) << 20;
const int kMaxRedirects = 16;

// Shared by Start and SendSynchronousRequest, so whichever comes first sets libcurl up, exactly
// once for the process.
std::once_flag gCurlOnce;

// The statuses that can name a new address. Others in the 300 range, such as 304, go to the
// delegate as ordinary responses.
bool IsRedirectStatus(int32_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl's own decoding of "%XX" escapes; a decoding failure keeps the text as written.
std::string PercentDecoded(const std::string& text)
{
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.c_str(), int(text.size()), &length);
    if (decoded == nullptr)
        return text;
    // Built with the decoded length, because "%00" puts a zero byte inside the text.
    std::string out(decoded, size_t(length));
    curl_free(decoded);
    return out;
}

// Looks only at the scheme word at the start of the challenge, in any letter case. "basic
// realm=..." gives the Basic method; a scheme not listed, such as Bearer, gives the default one.
std::string AuthenticationMethodOf(const std::string& challenge)
{
    auto startsWith = [&](const char* scheme) { return strncasecmp(challenge.c_str(), scheme, strlen(scheme)) == 0; };
    if (startsWith("Basic"))
        return "NSURLAuthenticationMethodHTTPBasic";
    if (startsWith("Digest"))
        return "NSURLAuthenticationMethodHTTPDigest";
    if (startsWith("NTLM"))
        return "NSURLAuthenticationMethodNTLM";
    return "NSURLAuthenticationMethodDefault";
}

// The way back from AuthenticationMethodOf: the default method lets libcurl choose among the
// schemes the server offers.
long CurlAuthFor(const std::string& method)
{
    if (method == "NSURLAuthenticationMethodHTTPBasic")
        return long(CURLAUTH_BASIC);
    if (method == "NSURLAuthenticationMethodHTTPDigest")
        return long(CURLAUTH_DIGEST);
    if (method == "NSURLAuthenticationMethodNTLM")
        return long(CURLAUTH_NTLM);
    return long(CURLAUTH_ANY);
}

// For 'Basic realm="files"' the marker is found at 6, the value starts at 13 and the closing quote
// is at 18, so 5 characters are taken. Without a closing quote the rest of the text is the realm;
// without the marker it is empty.
std::string RealmOf(const std::string& challenge)
{
    const size_t at = challenge.find("realm=\"");
    if (at == std::string::npos)
        return std::string();
    const size_t end = challenge.find('"', at + 7);
    return challenge.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

// A reference such as "/next" or "../x" against the URL it came with.
std::string ResolveURL(const std::string& base, const std::string& reference)
{
    // Setting a relative reference on a handle that already holds a URL makes libcurl resolve it:
    // path "/a/b/c" with "../x" becomes "/a/x". If any step fails, the reference is returned as
    // written.
    CURLU* url = curl_url();
    std::string resolved = reference;
    char* text = nullptr;
    if (url != nullptr && curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        resolved = text;
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

OperationQueue* DefaultQueue()
{
    // Created at the first use and shared by every connection that has no queue of its own. The
    // count passed is 5 per processor, so 20 for four, and a processor count of zero or less is
    // taken as one.
    static OperationQueue* queue = OperationQueue::Create("URLConnection", 5 * (Device::GetProcessorCount() > 0 ? Device::GetProcessorCount() : 1));
    return queue;
}
} // namespace

// The text before the first colon, or empty when it is no valid scheme: it must start with a
// letter and go on with letters, digits, '+', '-' or '.'. "/a:b" gives nothing, but "host:80"
// gives "host", so callers that need an authority must also look for "://".
std::string URLScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = url[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return std::string();
    }
    return url.substr(0, colon);
}

bool SplitURLUserInfo(const std::string& url, std::string& withoutUser, std::string& user, std::string& password)
{
    const std::string scheme = URLScheme(url);
    if (scheme.empty() || url.compare(scheme.size(), 3, "://") != 0)
        return false;
    const size_t authorityStart = scheme.size() + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    // Searches backwards from the end of the authority, so an '@' in the path or query is not seen
    // and an unescaped '@' inside the password stays part of it.
    const size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart || authorityEnd == authorityStart)
        return false;
    const std::string userInfo = url.substr(authorityStart, at - authorityStart);
    const size_t colon = userInfo.find(':');
    // Decoded only after the split at the colon, so an escaped colon (%3A) in the user name does
    // not end it.
    user = PercentDecoded(userInfo.substr(0, colon));
    password = colon == std::string::npos ? std::string() : PercentDecoded(userInfo.substr(colon + 1));
    withoutUser = url.substr(0, authorityStart) + url.substr(at + 1);
    return true;
}

// Maps a failed transfer to the platform's error codes. Run calls it only for transfers that no
// callback outcome has already explained; results not listed become kURLErrorUnknown.
int32_t URLConnection::ErrorCodeForCurlResult(int curlResult)
{
    switch (CURLcode(curlResult))
    {
    case CURLE_OPERATION_TIMEDOUT:
        return kURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return kURLErrorCannotConnectToHost;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return kURLErrorBadURL;
    case CURLE_SSL_CONNECT_ERROR:
        return kURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return kURLErrorServerCertificateUntrusted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return kURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
        return kURLErrorBadServerResponse;
    // Comes from OnProgress or OnRead stopping the transfer. A negative Read from a body stream
    // ends up here too, even when nobody cancelled.
    case CURLE_ABORTED_BY_CALLBACK:
        return kURLErrorCancelled;
    default:
        return kURLErrorUnknown;
    }
}

// The delegate is retained from here until Cancel or the end of Run lets it go, so a delegate that
// holds its connection forms a cycle only for that time.
URLConnection::URLConnection(URLRequest request, URLConnectionDelegate* delegate)
    : m_Request(std::move(request)), m_Delegate(Retained<URLConnectionDelegate>::Retain(delegate))
{
}

URLConnection::~URLConnection() = default;

void URLConnection::ReleaseDelegate()
{
    // Declared before the lock, so it is destroyed after the unlock. If this was the last
    // reference, the delegate's destructor may call Cancel, which would deadlock on a mutex still
    // held here.
    Retained<URLConnectionDelegate> released;
    std::lock_guard<std::mutex> lock(m_DeliverMutex);
    released = std::move(m_Delegate);
}

// Makes one delegate call, or none when cancelled or released. A skipped call leaves the variables
// its lambda would set as they were, so callers start them at the refusing value: proceed and
// follow at false, the challenge answer at kCancel. The mutex is not recursive, so no delegate
// call may lead to another Deliver on the same connection.
template<class Call>
void URLConnection::Deliver(Call&& call)
{
    std::lock_guard<std::mutex> lock(m_DeliverMutex);
    if (m_Cancelled.load(std::memory_order_acquire) || !m_Delegate)
        return;
    // Held for the call: a delegate that lets itself go inside the call stays alive until
    // the call has returned.
    Retained<URLConnectionDelegate> delegate = m_Delegate;
    // Lets Cancel recognise that it was called from inside this call. The empty id stored
    // afterwards matches no running thread.
    m_DeliveringThread.store(std::this_thread::get_id(), std::memory_order_release);
    call(*delegate);
    m_DeliveringThread.store(std::thread::id(), std::memory_order_release);
}

// Called from another thread, it waits for a delegate call in progress to return, so the caller
// must not hold a lock which that call needs. Called from inside a delegate call, it only sets the
// flag, since locking again would deadlock; Run releases the delegate when it ends.
void URLConnection::Cancel()
{
    if (m_DeliveringThread.load(std::memory_order_acquire) == std::this_thread::get_id())
    {
        // Inside one of our own delegate calls: nothing else can be delivering now.
        m_Cancelled.store(true, std::memory_order_release);
        return;
    }
    // Outlives the lock in the inner block, so the delegate is let go with the mutex free, as in
    // ReleaseDelegate.
    Retained<URLConnectionDelegate> released;
    {
        std::lock_guard<std::mutex> lock(m_DeliverMutex);
        m_Cancelled.store(true, std::memory_order_release);
        released = std::move(m_Delegate);
    }
}

void URLConnection::Start()
{
    // Only the first Start can queue the work. One made after Cancel still uses up that single
    // start and runs nothing.
    if (m_Started.exchange(true) || IsCancelled())
        return;
    std::call_once(gCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    OperationQueue* queue = m_Queue != nullptr ? m_Queue : DefaultQueue();
    // The queued operation owns a reference, so the connection lives until Run has returned even
    // if the caller lets go of it at once.
    Retained<URLConnection> self = Retained<URLConnection>::Retain(this);
    queue->AddOperation([self] { self->Run(); });
}

namespace
{
// Keeps what a synchronous load hears: the last response, its body, the error.
class SynchronousLoad : public URLConnectionDelegate
{
public:
    void DidReceiveResponse(URLConnection&, const HTTPResponse& heard) override
    {
        response = heard;
        haveResponse = true;
        // A new response drops the body gathered for an earlier one, so data belongs to the last
        // response.
        data.clear();
    }
    void DidReceiveData(URLConnection&, const void* bytes, size_t count) override { data.append(static_cast<const char*>(bytes), count); }
    // A code of zero is replaced, so a nonzero error always means that the load failed.
    void DidFailWithError(URLConnection&, int32_t code) override { error = code != 0 ? code : kURLErrorUnknown; }

    HTTPResponse response;
    bool haveResponse = false;
    std::string data;
    int32_t error = 0;
};
} // namespace

// Runs the same loop on the calling thread and blocks until it ends. The result says whether a
// response was heard, not whether the load succeeded: a transfer that breaks off after its head
// returns true with error set and the part of the body that arrived.
bool URLConnection::SendSynchronousRequest(const URLRequest& request, HTTPResponse& response, std::string& data, int32_t& error)
{
    std::call_once(gCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Retained<SynchronousLoad> load = MakeRetained<SynchronousLoad>();
    Retained<URLConnection> connection = MakeRetained<URLConnection>(request, load.Get());
    // Marked as started, so a later Start on this connection does nothing.
    connection->m_Started.store(true, std::memory_order_release);
    connection->Run();
    response = load->haveResponse ? load->response : HTTPResponse();
    data = std::move(load->data);
    error = load->error;
    return load->haveResponse;
}

// One round trip: one libcurl transfer of the current request.
struct URLConnection::Transfer
{
    // What the callbacks decided. libcurl's own result cannot tell this: a header callback that
    // stops the transfer for a redirect, a refusal or a malformed head looks like the same write
    // error, so Run checks the outcome first.
    enum Outcome
    {
        kCompleted,
        kRedirect,
        kChallenge,
        kMalformedHead,
        kStopped,
    };

    URLConnection& connection;
    // Refers to Run's current request; a redirect is prepared in redirectRequest and copied over
    // only after the transfer is done.
    URLRequest& request;
    // Set only while Perform runs, which is when the callbacks need it.
    CURL* curl = nullptr;
    HTTPResponseHeaderReader reader;
    bool headComplete = false;
    // Set once a response has gone to the delegate; body bytes are passed on only after that.
    bool delivering = false;
    Outcome outcome = kCompleted;
    HTTPResponse challengeResponse;
    std::string heldBackBody;
    URLRequest redirectRequest;
    size_t bodyOffset = 0;
    int64_t totalWritten = 0;

    Transfer(URLConnection& c, URLRequest& r) : connection(c), request(r) {}

    // Called by libcurl with each header line. Returning anything but the line's length makes it
    // abort the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (t.connection.IsCancelled())
            return 0;
        // A head after a completed one: libcurl went on by itself (a provisional 1xx
        // response, or its own second round of an authentication scheme).
        if (t.headComplete)
        {
            t.reader.Reset();
            t.headComplete = false;
            t.challengeResponse = HTTPResponse();
            t.heldBackBody.clear();
        }
        switch (t.reader.ReadLine(data, length))
        {
        case HTTPResponseHeaderReader::kNeedMore:
            return length;
        case HTTPResponseHeaderReader::kMalformed:
            t.outcome = kMalformedHead;
            return 0;
        case HTTPResponseHeaderReader::kHeadComplete:
            break;
        }
        t.headComplete = true;
        HTTPResponse& response = t.reader.GetResponse();
        // A provisional response is not reported. headComplete stays true, so the first line of
        // the next head resets the reader.
        if (response.statusCode >= 100 && response.statusCode < 200)
            return length;
        char* effective = nullptr;
        curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &effective);
        // Copied out of libcurl's memory; it is also the base against which OnHeadComplete
        // resolves a Location.
        response.url = effective != nullptr ? effective : t.request.url;
        return t.OnHeadComplete(response) ? length : 0;
    }

    // Decides what the finished head means; false stops the transfer. A redirect status without a
    // Location header, or a 401 without WWW-Authenticate, is treated as an ordinary response.
    bool OnHeadComplete(const HTTPResponse& response)
    {
        const std::string* location = response.FindHeader("Location");
        if (IsRedirectStatus(response.statusCode) && location != nullptr)
        {
            redirectRequest = request;
            redirectRequest.url = ResolveURL(response.url, *location);
            // A 303 turns any method but HEAD into GET, while 301 and 302 do so only for POST. So
            // a POST answered with 302 goes on as a GET without a body, a PUT keeps its method and
            // body, and 307 and 308 change nothing.
            const bool becomesGet = response.statusCode == 303 || ((response.statusCode == 301 || response.statusCode == 302) && request.httpMethod == "POST");
            if (becomesGet && request.httpMethod != "HEAD")
            {
                redirectRequest.httpMethod = "GET";
                redirectRequest.body.clear();
                redirectRequest.bodyStream = nullptr;
            }
            bool follow = false;
            // The delegate may edit redirectRequest; the edited request is the one sent next.
            connection.Deliver([&](URLConnectionDelegate& d) { follow = d.WillSendRequest(connection, redirectRequest, &response); });
            // Done after Deliver has returned and freed the mutex, which Cancel locks on this
            // path.
            if (!follow)
                connection.Cancel();
            outcome = follow ? kRedirect : kStopped;
            return false;
        }
        const bool authentication = (response.statusCode == 401 && response.FindHeader("WWW-Authenticate") != nullptr) ||
                                    (response.statusCode == 407 && response.FindHeader("Proxy-Authenticate") != nullptr);
        if (authentication)
        {
            // Kept as a copy, since the body still has to arrive and Run reads the response after
            // the transfer.
            challengeResponse = response;
            outcome = kChallenge;
            return true;
        }
        outcome = kCompleted;
        delivering = true;
        connection.Deliver([&](URLConnectionDelegate& d) { d.DidReceiveResponse(connection, response); });
        return true;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (t.connection.IsCancelled())
            return 0;
        if (t.outcome == kChallenge)
        {
            // With 1,048,000 bytes held, 576 are left of the 1,048,576, so a chunk of 16,384 adds
            // only its first 576. The full length is still returned, because a smaller count would
            // abort the transfer.
            const size_t room = kMaxHeldBackBody - t.heldBackBody.size();
            t.heldBackBody.append(data, length < room ? length : room);
            return length;
        }
        if (t.delivering)
            t.connection.Deliver([&](URLConnectionDelegate& d) { d.DidReceiveData(t.connection, data, length); });
        return length;
    }

    // Feeds the request body to libcurl; returning 0 marks its end. Each piece is reported with
    // the running total and the expected size, which is -1 for a stream.
    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        const size_t wanted = size * count;
        if (t.connection.IsCancelled())
            return CURL_READFUNC_ABORT;
        size_t given = 0;
        int64_t expected = 0;
        if (t.request.bodyStream)
        {
            // The cancel flag is handed to the stream so that a Read that waits can watch it.
            const int64_t n = t.request.bodyStream->Read(buffer, wanted, t.connection.m_Cancelled);
            if (n < 0)
                return CURL_READFUNC_ABORT;
            given = size_t(n);
            expected = -1;
        }
        else
        {
            const size_t left = t.request.body.size() - t.bodyOffset;
            given = wanted < left ? wanted : left;
            memcpy(buffer, t.request.body.data() + t.bodyOffset, given);
            t.bodyOffset += given;
            expected = int64_t(t.request.body.size());
        }
        if (given > 0)
        {
            t.totalWritten += int64_t(given);
            t.connection.Deliver([&](URLConnectionDelegate& d) { d.DidSendBodyData(t.connection, int64_t(given), t.totalWritten, expected); });
        }
        return given;
    }

    // libcurl calls this when it must send the body again, for instance after an authentication
    // round.
    static int OnSeek(void* user, curl_off_t offset, int origin)
    {
        Transfer& t = *static_cast<Transfer*>(user);
        // Only a body of bytes can be sent again from the start.
        if (t.request.bodyStream || origin != SEEK_SET || offset < 0 || size_t(offset) > t.request.body.size())
            return CURL_SEEKFUNC_CANTSEEK;
        t.bodyOffset = size_t(offset);
        return CURL_SEEKFUNC_OK;
    }

    // A nonzero return aborts. libcurl calls this even while no data moves, so a cancel also takes
    // effect on a stalled transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(user)->connection.IsCancelled() ? 1 : 0;
    }

    CURLcode Perform(const std::string& user, const std::string& password, const std::string& authenticationMethod)
    {
        curl = curl_easy_init();
        if (curl == nullptr)
            return CURLE_FAILED_INIT;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects stay with OnHeadComplete and Run, so the delegate is asked about each one.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Transfers run on queue threads, where libcurl must not use signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // The interval limits connecting and idle time, not the whole load: a transfer fails when
        // it stays below 1 byte per second for that long. An interval of 0.5 gives 500 ms to
        // connect and, as the idle time takes whole seconds, 1 second idle. Zero, negative or a
        // year and more sets neither limit.
        if (request.timeoutInterval > 0 && request.timeoutInterval < 365.0 * 24 * 3600)
        {
            const long seconds = long(request.timeoutInterval) > 0 ? long(request.timeoutInterval) : 1L;
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutInterval * 1000.0));
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
        }
        if (!user.empty())
        {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CurlAuthFor(authenticationMethod));
        }

        const bool hasBody = !request.body.empty() || request.bodyStream;
        if (hasBody)
        {
            // Makes libcurl send a body read through OnRead; a method other than POST then only
            // replaces the name in the request line.
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &OnRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &OnSeek);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
            if (!request.bodyStream)
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            if (request.httpMethod != "POST")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
        }
        else if (request.httpMethod == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (request.httpMethod != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());

        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
        {
            // libcurl sends a header with an empty value only in the "Name;" form.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        if (request.FindHeader("Expect") == nullptr)
            headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        const CURLcode result = curl_easy_perform(curl);
        // libcurl does not copy the header list, so it may be freed only after the transfer.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        curl = nullptr;
        return result;
    }
};

// Carries the whole load on the current thread. Cancelling ends it without a final delegate call;
// otherwise it closes with DidFinishLoading or DidFailWithError.
void URLConnection::Run()
{
    // A copy, because the delegate may edit it and redirects replace it.
    URLRequest request = m_Request;
    bool proceed = false;
    // The null response tells the delegate that this is the first request and not a redirect.
    Deliver([&](URLConnectionDelegate& d) { proceed = d.WillSendRequest(*this, request, nullptr); });
    if (!proceed)
    {
        Cancel();
        return;
    }

    std::string user, password, authenticationMethod;
    int32_t failedChallenges = 0;
    for (int round = 0; !IsCancelled(); ++round)
    {
        Transfer transfer(*this, request);
        const CURLcode result = transfer.Perform(user, password, authenticationMethod);
        if (IsCancelled() || transfer.outcome == Transfer::kStopped)
            break;
        if (transfer.outcome == Transfer::kMalformedHead)
        {
            Deliver([&](URLConnectionDelegate& d) { d.DidFailWithError(*this, kURLErrorBadServerResponse); });
            break;
        }
        if (transfer.outcome == Transfer::kRedirect)
        {
            // Rounds 0 to 15 may follow a redirect and one in round 16 fails. Rounds spent on
            // answering a challenge count as well.
            if (round >= kMaxRedirects)
            {
                Deliver([&](URLConnectionDelegate& d) { d.DidFailWithError(*this, -1007); });
                break;
            }
            request = transfer.redirectRequest;
            continue;
        }
        // A challenge whose body broke off skips this block and is reported below as a transfer
        // error.
        if (transfer.outcome == Transfer::kChallenge && result == CURLE_OK)
        {
            const HTTPResponse& response = transfer.challengeResponse;
            URLAuthenticationChallenge challenge;
            // Never null here: OnHeadComplete chose kChallenge only after finding this same header
            // for this status.
            const std::string* header = response.FindHeader(response.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate");
            challenge.authenticationMethod = AuthenticationMethodOf(*header);
            challenge.realm = RealmOf(*header);
            // 0 for the first challenge, then 1 when the first credential was answered with
            // another challenge.
            challenge.previousFailureCount = failedChallenges;
            challenge.failureResponse = response;
            URLChallengeAnswer answer;
            answer.kind = URLChallengeAnswer::kCancel;
            Deliver([&](URLConnectionDelegate& d) { answer = d.WillSendRequestForAuthenticationChallenge(*this, challenge); });
            if (IsCancelled())
                break;
            if (answer.kind == URLChallengeAnswer::kUseCredential)
            {
                ++failedChallenges;
                if (request.bodyStream)
                {
                    // The streamed body is spent; it cannot be sent a second time.
                    Deliver([&](URLConnectionDelegate& d) { d.DidFailWithError(*this, kURLErrorRequestBodyStreamExhausted); });
                    break;
                }
                user = answer.user;
                password = answer.password;
                authenticationMethod = challenge.authenticationMethod;
                continue;
            }
            if (answer.kind == URLChallengeAnswer::kCancel)
            {
                Deliver([&](URLConnectionDelegate& d) { d.DidFailWithError(*this, kURLErrorUserCancelledAuthentication); });
                break;
            }
            // The remaining answer goes on without a credential: the challenge response and its
            // held-back body are delivered as the result of the load.
            Deliver([&](URLConnectionDelegate& d) { d.DidReceiveResponse(*this, response); });
            if (!transfer.heldBackBody.empty())
                Deliver([&](URLConnectionDelegate& d) { d.DidReceiveData(*this, transfer.heldBackBody.data(), transfer.heldBackBody.size()); });
            Deliver([&](URLConnectionDelegate& d) { d.DidFinishLoading(*this); });
            break;
        }
        if (result == CURLE_OK)
            Deliver([&](URLConnectionDelegate& d) { d.DidFinishLoading(*this); });
        else
            Deliver([&](URLConnectionDelegate& d) { d.DidFailWithError(*this, ErrorCodeForCurlResult(result)); });
        break;
    }
    // Every break out of the loop ends here, so the delegate is let go however the load ended.
    ReleaseDelegate();
}
