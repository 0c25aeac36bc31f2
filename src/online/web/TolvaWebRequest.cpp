/*
 * Drives a web request through a stack of small steps that run as background jobs: prepare headers
 * and handlers, exchange with the transport, follow redirects, then finish. A step that must wait
 * for the network, a redirect URL or the main thread pushes its follow-up and a null entry, and
 * the event it waits for schedules the next run. The chain holds one reference to the request from
 * Begin until the stack is empty, so callbacks can carry a bare pointer. Errors travel between
 * steps in m_Error, and the state set at the end tells callers the results can be read. A manager
 * keeps a list of live requests for shutdown and pumps script-fed download handlers.
 */
#include "online/web/TolvaWebRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/jobs/BackgroundWorker.h"
#include "core/logging/Log.h"
#include "online/web/DownloadHandler.h"
#include "online/web/ScriptDownloadHandler.h"
#include "online/web/TolvaWebRequestTransport.h"
#include "online/web/UploadHandler.h"
#include "online/web/WebError.h"
#include "online/web/WebRequestMemory.h"

namespace
{
// Not owned here: replacing the resolver does not delete the previous one, so it must outlive the
// calls made on it. Null means the "Location" value is used unchanged.
std::atomic<WebRequestRedirectResolver*> gRedirectResolver{nullptr};

// 0 and 1 both count as success, matching the error <= 1 test in StepFinalize; 2 and above end the
// chain as failed.
bool IsFailure(int32_t error)
{
    return error >= 2;
}
} // namespace

void SetWebRequestRedirectResolver(WebRequestRedirectResolver* resolver)
{
    gRedirectResolver.store(resolver, std::memory_order_release);
}

WebRequestRedirectResolver* GetWebRequestRedirectResolver() { return gRedirectResolver.load(std::memory_order_acquire); }

// ---- Life ------------------------------------------------------------------------------------
TolvaWebRequest* TolvaWebRequest::Create()
{
    TolvaWebRequest* request = TOLVA_NEW_WEB_REQUEST(TolvaWebRequest)();
    GetTolvaWebRequestManager().Register(request);
    return request;
}

TolvaWebRequest::TolvaWebRequest() = default;

// Unregisters first: Shutdown walks the live list under the manager's lock, so this waits for a
// walk in progress and the request can't be found once its members start to go.
TolvaWebRequest::~TolvaWebRequest()
{
    GetTolvaWebRequestManager().Unregister(this);
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    DeleteWebRequestObject(m_Transport.load(std::memory_order_acquire));
}

// A started chain owns a reference until its last step, so the count reaches zero only when no
// step or callback is still pending.
void TolvaWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Abort();
    // Finds the start of the complete object, which may differ from this in a subclass. It has to
    // be taken before the destructor runs, as dynamic_cast needs a living object.
    void* block = dynamic_cast<void*>(this);
    this->~TolvaWebRequest();
    MemoryFree(block, kMemWebRequest);
}

TolvaWebRequestTransport* TolvaWebRequest::CreateTransport()
{
    if (StartsWithIgnoringCase(GetUrl(), "file://"))
        return TOLVA_NEW_WEB_REQUEST(TransportVFS)();
    return TOLVA_NEW_WEB_REQUEST(TransportiPhone)();
}

// ---- Setters ---------------------------------------------------------------------------------
int32_t TolvaWebRequest::SetUploadHandler(UploadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Setting the same handler again must stop here: the Release below could drop its last
    // reference before the Retain.
    if (handler == m_UploadHandler)
        return kWebErrorOK;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Same order as in SetUploadHandler: without this return, the Release could destroy the very
    // handler about to be retained.
    if (handler == m_DownloadHandler)
        return kWebErrorOK;
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_DownloadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetUrl(const std::string& url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    m_Url = url;
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetMethod(int32_t method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Keeps the pair consistent: a custom name is stored only along with kWebRequestCustom at the
    // time of setting.
    m_CustomMethod.clear();
    m_Method = method;
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetCustomMethod(const std::string& method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod = method;
    m_Method = kWebRequestCustom;
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetChunked(bool chunked)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Chunked = chunked;
    return kWebErrorOK;
}

int32_t TolvaWebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return ::SetRequestHeader(m_RequestHeaders, name, value, true);
}

int32_t TolvaWebRequest::SetRedirectLimit(int32_t limit)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return m_Redirects.SetLimit(limit);
}

// ---- Getters ---------------------------------------------------------------------------------
std::string TolvaWebRequest::GetUrl() const
{
    // Returns a copy under the lock, because ResolveRedirect may replace the URL on another thread
    // while the request is running.
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    return m_Url;
}

// The pointer stays valid after the lock is gone: responses are held by unique_ptr, so growth of
// the vector doesn't move them, and none is removed before the request is destroyed.
StatusHelper* TolvaWebRequest::LastResponse() const
{
    std::lock_guard<std::mutex> lock(m_ResponsesMutex);
    return m_Responses.empty() ? nullptr : m_Responses.back().get();
}

int64_t TolvaWebRequest::GetResponseCode() const
{
    StatusHelper* response = LastResponse();
    return response != nullptr ? response->GetStatus() : 0;
}

HeaderHelper TolvaWebRequest::GetResponseHeaders() const
{
    // Read once the request is done; the connection writes them only while it runs.
    StatusHelper* response = IsDone() ? LastResponse() : nullptr;
    return response != nullptr ? response->GetHeaders() : HeaderHelper();
}

// A finished request reports 1 whatever its outcome, since the network and HTTP error states also
// count as done.
float TolvaWebRequest::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t TolvaWebRequest::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetBytesReceived() : 0;
}

float TolvaWebRequest::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t TolvaWebRequest::GetUploadedBytes() const
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetPosition() : 0;
}

// ---- Sending ---------------------------------------------------------------------------------
int32_t TolvaWebRequest::Begin()
{
    // One send per request, also when two threads try at once.
    bool expected = false;
    if (GetState() != kWebRequestNotSent || !m_Sending.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return kWebErrorAlreadySent;
    WebRequestRedirectResolver* resolver = gRedirectResolver.load(std::memory_order_acquire);
    // Read on the thread that calls Begin and kept, because the steps that use it run later on a
    // worker.
    m_ScriptingDomain = resolver != nullptr ? resolver->CurrentScriptingDomain() : nullptr;
    {
        // The steps form a stack, so they are pushed in reverse: prepare runs first, then
        // exchange, then finish.
        std::lock_guard<std::recursive_mutex> lock(m_StepMutex);
        PushStep(&StepFinish);
        PushStep(&StepExchange);
        PushStep(&StepPrepare);
    }
    // Must come before the scheduling: the chain may run to its end and drop this reference before
    // Begin returns.
    Retain(); // for the step chain
    ScheduleRunSteps();
    return kWebErrorOK;
}

TolvaWebRequestAsyncOperation* TolvaWebRequest::BeginWebRequest(int32_t& error)
{
    if (GetState() != kWebRequestNotSent || m_Sending.load(std::memory_order_acquire))
    {
        error = kWebErrorAlreadySent;
        return nullptr;
    }
    TolvaWebRequestAsyncOperation* operation = TOLVA_NEW(TolvaWebRequestAsyncOperation, kMemWebRequest)(this);
    operation->Retain(); // the request's hold until the completion ran
    // Stored before Begin, since the chain may reach StepFinalize before Begin returns; it would
    // find no operation there and the completion would never be queued.
    m_AsyncOperation.store(operation, std::memory_order_release);
    error = Begin();
    if (IsFailure(error))
    {
        // No chain will complete this operation, so both references are dropped here: the
        // request's hold and the one meant for the caller. Its destructor then gives back its
        // reference to the request.
        m_AsyncOperation.store(nullptr, std::memory_order_release);
        operation->Release();
        operation->Release();
        return nullptr;
    }
    return operation;
}

// Only signals the transport and the download handler; the state is not changed here. Before
// StepPrepare has run there is no transport to signal.
void TolvaWebRequest::Abort()
{
    if (TolvaWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
        transport->Abort();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}

void TolvaWebRequest::ScheduleRunSteps()
{
    GetBackgroundWorker()->ScheduleJob(&RunSteps, this);
}

void TolvaWebRequest::RunSteps(void* userData)
{
    TolvaWebRequest& request = *static_cast<TolvaWebRequest*>(userData);
    {
        // An event may schedule a run while the previous one is still active. The new run then
        // waits here until the earlier one has popped its null entry, so no step is started too
        // early.
        std::lock_guard<std::recursive_mutex> lock(request.m_StepMutex);
        while (!request.m_Steps.empty())
        {
            Step step = request.m_Steps.back();
            // Popped before it is called, because a step pushes its follow-ups on the same stack
            // and a later pop would remove one of those instead.
            request.m_Steps.pop_back();
            // A null entry: wait until an event schedules the next run.
            if (step == nullptr)
                return;
            step(request);
        }
    }
    // Runs after the lock's scope has ended: this may destroy the request along with m_StepMutex,
    // which must not be held then. A run that stops at a null entry returns earlier and keeps the
    // reference for the next run.
    request.Release();
}

void TolvaWebRequest::StepPrepare(TolvaWebRequest& request)
{
    if (request.m_UploadHandler != nullptr)
    {
        request.m_UploadHandler->Rewind();
        // A type set by the caller wins; otherwise the handler's own type is used, and
        // "application/octet-stream" when that is empty.
        if (request.m_RequestHeaders.Find("Content-Type") == nullptr)
        {
            const std::string& own = request.m_UploadHandler->GetContentType();
            ::SetRequestHeader(request.m_RequestHeaders, "Content-Type", own.empty() ? "application/octet-stream" : own, true);
        }
    }
    request.m_RequestHeaders.Set("X-Tolva-Version", kTolvaEngineVersion, true);
    if (request.m_DownloadHandler != nullptr)
    {
        const int32_t result = request.m_DownloadHandler->OnStart();
        if (result != 0)
        {
            // Leaves the transport null. StepExchange then returns on the nonzero error, and
            // StepFinish skips the transport cleanup.
            request.m_Error.store(result, std::memory_order_release);
            return;
        }
    }
    if (request.m_Transport.load(std::memory_order_acquire) == nullptr)
        request.m_Transport.store(request.CreateTransport(), std::memory_order_release);
    // Takes over a result the transport already has; if it isn't 0, StepExchange sends nothing and
    // the chain goes on to StepFinish.
    request.m_Error.store(request.m_Transport.load(std::memory_order_acquire)->GetResult(), std::memory_order_release);
}

// Runs once for the first send and again for every redirect followed. When it pushes nothing, the
// next entry on the stack is StepFinish.
void TolvaWebRequest::StepExchange(TolvaWebRequest& request)
{
    if (request.GetError() != 0)
        return;
    StatusHelper* last = request.LastResponse();
    if (last != nullptr && last->IsFinal())
        return;
    const int32_t result = request.SendToTransport();
    request.m_Error.store(result, std::memory_order_release);
    TolvaWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    if (IsFailure(result))
    {
        // LastResponse can't be null here, as SendToTransport adds an entry before it calls Send.
        request.LastResponse()->SetStatus(transport->GetResponseCode());
        return;
    }
    // The answer is already complete, so it is handled in the same run with no pause. A redirect
    // found there pushes its own steps.
    if (transport->IsSynchronous())
    {
        request.m_Error.store(request.HandleResponse(), std::memory_order_release);
        return;
    }
    // The connection reports through OnTransportDone; its result is taken up in a step.
    request.PushStep(&StepTransportDone);
    // The null entry lies on top, so this run stops and the next one starts with
    // StepTransportDone. If the answer came in before these pushes, its run is still waiting for
    // the step mutex.
    request.PushStep(nullptr);
}

int32_t TolvaWebRequest::SendToTransport()
{
    // An earlier send may have moved the read position, so each send starts the body from its
    // beginning.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Rewind();
    StatusHelper* previous = LastResponse();
    // The body goes with the first send, and again only after a 307.
    const bool withBody = previous == nullptr || previous->GetStatus() == 307;
    StatusHelper* response;
    {
        // Every send gets a fresh entry, added before Send so the transport has a place for the
        // status and headers of this answer. The earlier entry has been read already, as it
        // decides whether the body is sent.
        std::lock_guard<std::mutex> lock(m_ResponsesMutex);
        m_Responses.push_back(std::make_unique<StatusHelper>());
        response = m_Responses.back().get();
    }
    // From here on Shutdown finds the request as executing and aborts it.
    m_State.store(kWebRequestExecuting, std::memory_order_release);
    TransportSendArgs args;
    args.url = GetUrl();
    args.timeoutMs = m_TimeoutMs;
    args.method = m_Method;
    args.customMethod = m_CustomMethod;
    args.chunked = m_Chunked;
    args.secondFlag = m_SecondFlag;
    // Passed by address, not copied: the headers live as long as the request, and its setters
    // refuse changes once sending has begun.
    args.headers = &m_RequestHeaders;
    args.uploadHandler = withBody ? m_UploadHandler : nullptr;
    args.downloadHandler = m_DownloadHandler;
    args.response = response;
    args.request = this;
    return m_Transport.load(std::memory_order_acquire)->Send(args);
}

void TolvaWebRequest::OnTransportDone(int32_t result)
{
    // The result is stored before the run is scheduled, so StepTransportDone reads the value of
    // this exchange.
    m_TransportResult.store(result, std::memory_order_release);
    ScheduleRunSteps();
}

void TolvaWebRequest::StepTransportDone(TolvaWebRequest& request)
{
    const int32_t result = request.m_TransportResult.load(std::memory_order_acquire);
    request.m_Error.store(result, std::memory_order_release);
    if (IsFailure(result))
        request.LastResponse()->SetStatus(request.m_Transport.load(std::memory_order_acquire)->GetResponseCode());
    else
        request.m_Error.store(request.HandleResponse(), std::memory_order_release);
}

// Returns the web error that the calling step stores in m_Error. For a redirect that can be
// followed it returns OK and leaves more steps on the stack; on every other path it pushes
// nothing, so StepFinish comes next.
int32_t TolvaWebRequest::HandleResponse()
{
    TolvaWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire);
    StatusHelper* response = LastResponse();
    response->SetStatus(transport->GetResponseCode());
    if (!response->IsRedirect())
        return transport->GetResultWithHttpStatus();

    const int32_t check = m_Redirects.Check(response->GetStatus());
    if (IsFailure(check))
        return check;
    const std::string* location = response->GetHeaders().Find("Location");
    if (location == nullptr)
        return kWebErrorInvalidRedirect;
    m_RedirectLocation = *location;
    // Pushed before the resolver is scheduled, above the waiting StepFinish. The order of running
    // is: pause at null, adjust the method, exchange again, finish.
    PushStep(&StepExchange);
    PushStep(&StepApplyRedirectMethod);
    PushStep(nullptr);
    // Managed code runs on a worker thread only when there is a domain to attach it to.
    if (m_ScriptingDomain != nullptr)
        GetBackgroundWorker()->ScheduleJob(&ResolveRedirect, this);
    else
        GetBackgroundWorker()->QueueMainThreadCallback(&ResolveRedirect, this);
    return kWebErrorOK;
}

void TolvaWebRequest::ResolveRedirect(void* userData)
{
    // Outside the step mutex (on a worker or on the main thread): the null entry pushed
    // before keeps the chain from sending until the URL is written.
    TolvaWebRequest& request = *static_cast<TolvaWebRequest*>(userData);
    const std::string current = request.GetUrl();
    WebRequestRedirectResolver* resolver = gRedirectResolver.load(std::memory_order_acquire);
    std::string next = resolver != nullptr ? resolver->RedirectTo(current, request.m_RedirectLocation) : request.m_RedirectLocation;
    {
        // Locked for the write only. The resolver is called without the lock, so it may read the
        // request's URL itself without blocking on this mutex.
        std::lock_guard<std::mutex> lock(request.m_UrlMutex);
        request.m_Url = std::move(next);
    }
    request.ScheduleRunSteps();
}

void TolvaWebRequest::StepApplyRedirectMethod(TolvaWebRequest& request)
{
    TolvaWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    const int64_t status = transport->GetResponseCode();
    // A POST answered with 302 goes on as a GET, and SendToTransport leaves out its body. After a
    // 307 the method stays POST and the body is sent again.
    if (status == 302 || status == 303)
    {
        request.m_Method = kWebRequestGet;
        if (request.m_DownloadHandler == nullptr)
            WarningStringMsg("Redirect to %s expects a GET, but DownloadHandler is not set", request.GetUrl().c_str());
    }
    request.m_Error.store(transport->GetResultWithHttpStatus(), std::memory_order_release);
}

void TolvaWebRequest::StepFinish(TolvaWebRequest& request)
{
    const int32_t error = request.GetError();
    if (TolvaWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire))
    {
        // Cancel is called only when the exchange did not fail; Cleanup follows in both cases.
        if (!IsFailure(error))
            transport->Cancel();
        transport->Cleanup();
    }
    if (DownloadHandler* handler = request.m_DownloadHandler)
    {
        // Waits for the handler to take in what it has received before the content is completed.
        // The worker thread and the step mutex stay occupied meanwhile.
        while (handler->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (IsFailure(error))
            handler->OnAbort();
        else
        {
            handler->OnFinishing();
            if (handler->NeedsMainThreadCompletion())
            {
                // Completion has to happen on the main thread, so finalizing is left for the run
                // that CompleteContentOnMainThread schedules. Both entries are pushed before the
                // callback is queued.
                request.PushStep(&StepFinalize);
                request.PushStep(nullptr);
                GetBackgroundWorker()->QueueMainThreadCallback(&CompleteContentOnMainThread, &request);
                return;
            }
            handler->CompleteContent();
        }
    }
    StepFinalize(request);
}

void TolvaWebRequest::CompleteContentOnMainThread(void* userData)
{
    TolvaWebRequest& request = *static_cast<TolvaWebRequest*>(userData);
    // The handler can't be null: this is queued only when one is set, and the setters refuse
    // changes after sending began.
    request.m_DownloadHandler->CompleteContent();
    request.ScheduleRunSteps();
}

namespace
{
void CompleteAsyncOperation(void* userData)
{
    TolvaWebRequestAsyncOperation* operation = static_cast<TolvaWebRequestAsyncOperation*>(userData);
    operation->InvokeCompletionEvent();
    // Gives back the hold taken in BeginWebRequest. It comes after the event, so the operation is
    // still alive while the completion callbacks run.
    operation->Release();
}
} // namespace

void TolvaWebRequest::StepFinalize(TolvaWebRequest& request)
{
    int32_t error = request.GetError();
    if (request.m_DownloadHandler != nullptr && !IsFailure(error))
    {
        // A handler can fail on its own after a good exchange, for instance while completing its
        // content. Its error replaces the transport's and so decides the final state.
        error = request.m_DownloadHandler->GetError();
        request.m_Error.store(error, std::memory_order_release);
    }
    const int32_t state = error <= 1 ? kWebRequestDone : error == kWebErrorGenericHTTPError ? kWebRequestHTTPError : kWebRequestNetworkError;
    // Written after m_Error, as readers that see a finished state go on to read the error and
    // headers. It also precedes the queued completion, whose callbacks therefore find the request
    // done.
    request.m_State.store(state, std::memory_order_release);
    // The exchange empties the field, so the completion is queued at most once. It is null for a
    // request sent with plain Begin.
    if (TolvaWebRequestAsyncOperation* operation = request.m_AsyncOperation.exchange(nullptr, std::memory_order_acq_rel))
        GetBackgroundWorker()->QueueMainThreadCallback(&CompleteAsyncOperation, operation);
}

// ---- Async operation -------------------------------------------------------------------------
TolvaWebRequestAsyncOperation::TolvaWebRequestAsyncOperation(TolvaWebRequest* request)
    : AsyncOperation(kMemWebRequest), m_Request(request)
{
    // Keeps the request alive as long as a script holds the operation, even after the chain has
    // dropped its own reference.
    request->Retain();
}

TolvaWebRequestAsyncOperation::~TolvaWebRequestAsyncOperation()
{
    m_Request->Release();
}

float TolvaWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const int handlers = (m_Request->GetUploadHandler() != nullptr) + (m_Request->GetDownloadHandler() != nullptr);
    if (handlers == 0)
        return 0.0f;
    // The average over the handlers present: an upload at 1.0 and a download at 0.5 give 1.5 / 2 =
    // 0.75. If the request finishes after the IsDone test, both getters return 1, which with a
    // single handler makes 2, hence the clamp.
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / float(handlers);
    return std::clamp(progress, 0.0f, 1.0f);
}

// ---- Manager ---------------------------------------------------------------------------------
TolvaWebRequestManager& GetTolvaWebRequestManager()
{
    static TolvaWebRequestManager manager;
    return manager;
}

void TolvaWebRequestManager::Initialize()
{
    m_Initialized.store(true, std::memory_order_release);
}

void TolvaWebRequestManager::Shutdown()
{
    if (!IsInitialized())
        return;
    {
        // Abort runs with the list locked, and this mutex isn't recursive: nothing it calls on
        // this thread may create or destroy a request.
        std::lock_guard<std::mutex> lock(m_LiveMutex);
        for (TolvaWebRequest* request : m_Live)
            if (request->GetState() == kWebRequestExecuting)
                request->Abort();
    }
    m_Initialized.store(false, std::memory_order_release);
}

void TolvaWebRequestManager::Register(TolvaWebRequest* request)
{
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    // Only the tracking is refused: Create still returns the request, and Shutdown won't find it.
    if (!IsInitialized())
    {
        ErrorString("Cannot create web request without initializing the system");
        return;
    }
    m_Live.push_back(request);
}

void TolvaWebRequestManager::Unregister(TolvaWebRequest* request)
{
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    // Not being in the list is normal for a request made before Initialize. A found entry is
    // overwritten by the last one, so the list keeps no order.
    auto found = std::find(m_Live.begin(), m_Live.end(), request);
    if (found == m_Live.end())
        return;
    *found = m_Live.back();
    m_Live.pop_back();
}

void TolvaWebRequestManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_PumpMutex);
    // Goes by index and reads the size anew each round, because a pumped handler may add another
    // one and make the vector reallocate.
    for (size_t i = 0; i < m_Pumped.size();)
    {
        ScriptDownloadHandler* handler = m_Pumped[i];
        if (!handler->PumpScriptDownloadHandler())
        {
            ++i;
            continue;
        }
        // The last handler moves into the free slot and i stays, so the moved one is pumped in
        // this same pass. With three handlers and the first one done, the third is next at index
        // 0.
        m_Pumped[i] = m_Pumped.back();
        m_Pumped.pop_back();
        handler->Release();
    }
}

void TolvaWebRequestManager::AddScriptDownloadHandler(ScriptDownloadHandler* handler)
{
    // Retained before it enters the list, so the pump's Release in Update always has a reference
    // to drop.
    handler->Retain();
    std::lock_guard<std::recursive_mutex> lock(m_PumpMutex);
    m_Pumped.push_back(handler);
}

size_t TolvaWebRequestManager::GetPumpedCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_PumpMutex);
    return m_Pumped.size();
}

size_t TolvaWebRequestManager::GetLiveCount() const
{
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    return m_Live.size();
}
