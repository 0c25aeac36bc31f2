#pragma once
// The engine's HTTP(S) and "file://" request. Sending runs as a chain of steps on the
// background worker, one run at a time under the request's step mutex; the network answer
// arrives on the connection's threads and the completion on the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/preload/AsyncOperation.h"
#include "online/web/HeaderHelper.h"
#include "online/web/StatusHelper.h"

class DownloadHandler;
class ScriptDownloadHandler;
class TolvaWebRequestTransport;
class UploadHandler;
class TolvaWebRequestAsyncOperation;

enum WebRequestState : int32_t
{
    kWebRequestNotSent = 1,
    kWebRequestExecuting = 2,
    kWebRequestDone = 3,
    kWebRequestNetworkError = 4,
    kWebRequestHTTPError = 5,
};

enum WebRequestMethod : int32_t
{
    kWebRequestGet = 0,
    kWebRequestPost = 1,
    kWebRequestPut = 2,
    kWebRequestHead = 3,
    kWebRequestCustom = 4,
};

// The version every request announces in "X-Tolva-Version".
inline constexpr const char* kTolvaEngineVersion = "2017.3.1f1";

class TolvaWebRequest
{
public:
    // State 1, "GET", redirect limit 32, chunked; registered with the manager.
    static TolvaWebRequest* Create();
    TolvaWebRequest(const TolvaWebRequest&) = delete;
    TolvaWebRequest& operator=(const TolvaWebRequest&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread; the last reference aborts and destroys the request.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Starts sending; 35 when it was sent before, else 0.
    int32_t Begin();
    // The scripts' send: an operation that completes on the main thread (the caller owns one
    // reference), or null with the web error.
    TolvaWebRequestAsyncOperation* BeginWebRequest(int32_t& error);
    void Abort();

    float GetDownloadProgress() const;
    uint64_t GetDownloadedBytes() const;
    float GetUploadProgress() const;
    uint64_t GetUploadedBytes() const;

    // Setters answer 31 once the request was sent.
    int32_t SetUploadHandler(UploadHandler* handler);
    int32_t SetDownloadHandler(DownloadHandler* handler);
    int32_t SetUrl(const std::string& url);
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(const std::string& method);
    int32_t SetChunked(bool chunked);
    // Through the header rules, replacing a value set before.
    int32_t SetRequestHeader(const std::string& name, const std::string& value);
    int32_t SetRedirectLimit(int32_t limit);

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool IsModifiable() const { return GetState() == kWebRequestNotSent && !m_Sending.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() >= kWebRequestDone; }
    std::string GetUrl() const;
    int32_t GetMethod() const { return m_Method; }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    // The status of the last response; 0 before any.
    int64_t GetResponseCode() const;
    // The headers of the last response (copy).
    HeaderHelper GetResponseHeaders() const;
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }

    // The network transport's end of one exchange (connection threads).
    void OnTransportDone(int32_t result);

protected:
    TolvaWebRequest();
    virtual ~TolvaWebRequest();
    virtual TolvaWebRequestTransport* CreateTransport();

private:
    typedef void (*Step)(TolvaWebRequest& request);
    static void RunSteps(void* request);
    void ScheduleRunSteps();
    void PushStep(Step step) { m_Steps.push_back(step); }
    static void StepPrepare(TolvaWebRequest& request);
    static void StepExchange(TolvaWebRequest& request);
    static void StepTransportDone(TolvaWebRequest& request);
    static void StepApplyRedirectMethod(TolvaWebRequest& request);
    static void StepFinish(TolvaWebRequest& request);
    static void StepFinalize(TolvaWebRequest& request);
    static void CompleteContentOnMainThread(void* request);
    static void ResolveRedirect(void* request);
    int32_t SendToTransport();
    int32_t HandleResponse();
    StatusHelper* LastResponse() const;

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<TolvaWebRequestTransport*> m_Transport{nullptr};
    RedirectHelper m_Redirects;
    HeaderHelper m_RequestHeaders;
    mutable std::mutex m_ResponsesMutex;
    std::vector<std::unique_ptr<StatusHelper>> m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    mutable std::mutex m_UrlMutex;
    std::string m_Url;
    std::string m_RedirectLocation;
    int32_t m_Method = kWebRequestGet;
    std::string m_CustomMethod;
    std::atomic<int32_t> m_Error{0};
    std::atomic<int32_t> m_State{kWebRequestNotSent};
    // Set by Begin: from then on nothing changes the request from outside.
    std::atomic<bool> m_Sending{false};
    std::atomic<int32_t> m_TransportResult{0};
    std::vector<Step> m_Steps;
    std::recursive_mutex m_StepMutex;
    std::atomic<TolvaWebRequestAsyncOperation*> m_AsyncOperation{nullptr};
    // The scripting domain current when sending began (null without one): it decides where a
    // redirect's new URL is worked out.
    void* m_ScriptingDomain = nullptr;
    uint64_t m_TimeoutMs = 0;
    bool m_Chunked = true;
    bool m_SecondFlag = true;
};

// The scripts' handle on a sending request; done once the request is.
class TolvaWebRequestAsyncOperation : public AsyncOperation
{
public:
    explicit TolvaWebRequestAsyncOperation(TolvaWebRequest* request);
    ~TolvaWebRequestAsyncOperation() override;
    bool IsDone() const override { return m_Request->IsDone(); }
    float GetProgress() const override;
    // A request is not queued behind loads: it has no priority to read or change.
    int32_t GetPriority() const override { return 0; }
    void SetPriority(int32_t) override {}
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}
    TolvaWebRequest* GetRequest() const { return m_Request; }

private:
    TolvaWebRequest* m_Request;
};

// How a redirect's new URL is worked out from the current URL and the "Location" value. The
// scripting layer installs the managed resolution; without it the "Location" value is taken
// as it is (the connection reports it as an absolute URL).
class WebRequestRedirectResolver
{
public:
    virtual ~WebRequestRedirectResolver() = default;
    // The current scripting domain, null when there is none.
    virtual void* CurrentScriptingDomain() = 0;
    // Runs on a background-worker thread when the request began with a scripting domain, on
    // the main thread when it began without one.
    virtual std::string RedirectTo(const std::string& url, const std::string& location) = 0;
};
void SetWebRequestRedirectResolver(WebRequestRedirectResolver* resolver);
WebRequestRedirectResolver* GetWebRequestRedirectResolver();

// Tracks the live requests so a shutdown can abort those still sending.
class TolvaWebRequestManager
{
public:
    void Initialize();
    // Aborts every request in state 2.
    void Shutdown();
    void Register(TolvaWebRequest* request);
    void Unregister(TolvaWebRequest* request);
    // Once per frame on the main thread: hands the queued bytes of script-fed download
    // handlers to their managed wrappers and drops the handlers that are done.
    void Update();
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    size_t GetLiveCount() const;
    // The pump holds a reference until the handler finishes or fails.
    void AddScriptDownloadHandler(ScriptDownloadHandler* handler);
    size_t GetPumpedCount() const;

private:
    // Recursive: a managed call made by the pump may create another script-fed handler.
    mutable std::recursive_mutex m_PumpMutex;
    std::vector<ScriptDownloadHandler*> m_Pumped;
    std::atomic<bool> m_Initialized{false};
    mutable std::mutex m_LiveMutex;
    std::vector<TolvaWebRequest*> m_Live;
};
TolvaWebRequestManager& GetTolvaWebRequestManager();
