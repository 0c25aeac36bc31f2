#pragma once
// How a request exchanges one request and response: over the network (TransportiPhone) or
// from a local file (TransportVFS). A request makes its transport once, at its first send,
// and sends through it again for every redirect it follows.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "online/web/WWWTransport.h"

class DownloadHandler;
class HeaderHelper;
class StatusHelper;
class TolvaWebRequest;
class UploadHandler;

// The time-out value that means "none" to the network transport.
inline constexpr uint64_t kWebRequestNoTimeout = ~uint64_t(0);

struct TransportSendArgs
{
    std::string url;
    uint64_t timeoutMs = 0;
    int32_t method = 0;
    std::string customMethod;
    bool chunked = true;
    bool secondFlag = true;
    const HeaderHelper* headers = nullptr;
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    StatusHelper* response = nullptr;
    TolvaWebRequest* request = nullptr;
};

class TolvaWebRequestTransport
{
public:
    virtual ~TolvaWebRequestTransport() = default;
    virtual void Abort() = 0;
    virtual void Cleanup() = 0;
    virtual void Cancel() = 0;
    virtual int32_t GetResult() const = 0;
    // A web error; 0 when the exchange started (or, synchronous, completed).
    virtual int32_t Send(const TransportSendArgs& args) = 0;
    virtual int32_t GetResultWithHttpStatus() const = 0;
    virtual int64_t GetResponseCode() const = 0;
    virtual bool IsSynchronous() const = 0;
};

// "file://" URLs, read through the engine's file accessor on the step's thread.
class TransportVFS : public TolvaWebRequestTransport
{
public:
    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void Cleanup() override {}
    void Cancel() override {}
    int32_t GetResult() const override;
    int32_t Send(const TransportSendArgs& args) override;
    int32_t GetResultWithHttpStatus() const override { return 0; }
    int64_t GetResponseCode() const override { return m_Status.load(std::memory_order_acquire); }
    bool IsSynchronous() const override { return true; }

private:
    std::atomic<bool> m_Aborted{false};
    std::atomic<int64_t> m_Status{0};
};

// Network URLs, through the shell's connections; the answer arrives on the connection
// delegate's threads, and the request continues once the exchange is finished.
class TransportiPhone : public TolvaWebRequestTransport, public WWWTransport
{
public:
    ~TransportiPhone() override;
    void Abort() override;
    void Cleanup() override;
    void Cancel() override;
    int32_t GetResult() const override { return m_Result.load(std::memory_order_acquire); }
    int32_t Send(const TransportSendArgs& args) override;
    int32_t GetResultWithHttpStatus() const override;
    int64_t GetResponseCode() const override;
    bool IsSynchronous() const override { return false; }

    void OnResponseStatus(int32_t status) override;
    void OnResponseHeader(const char* name, const char* value) override;
    void OnResponseHeadersDone(uint32_t expectedLength) override;
    void OnDataReceived(const void* bytes, uint32_t count, uint32_t expectedLength) override;
    void OnConnectionError(int32_t code) override;
    void OnConnectionFinished() override;
    void OnBodyBytesSent(int64_t totalWritten, int64_t totalExpected) override;
    const void* GetPendingUploadData(uint32_t& length) override;
    void ConsumeUploadData(uint32_t count) override;

    // The web error of a platform URL-loading error code.
    static int32_t TranslateError(int32_t platformCode);

private:
    // Ends the exchange of the current send once, whichever of the finish, a 3xx answer or
    // an abort comes first.
    void Finish();
    bool TimedOut();
    void DestroyConnection();

    TolvaWebRequest* m_Request = nullptr;
    std::atomic<UploadHandler*> m_UploadHandler{nullptr};
    std::atomic<DownloadHandler*> m_DownloadHandler{nullptr};
    std::atomic<StatusHelper*> m_Response{nullptr};
    std::mutex m_ConnectionMutex;
    std::atomic<void*> m_Connection{nullptr};
    // The provider that made the connection: only it can cancel and destroy it, also once it
    // is no longer installed (a request aborted at shutdown ends after the shell let go).
    std::atomic<WWWConnectionProvider*> m_Provider{nullptr};
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_ExchangeDone{true};
    bool m_CompleteDownloadOnFinish = false;
    std::atomic<int32_t> m_Result{0};
    double m_StartTime = 0.0;
    double m_TimeoutSeconds = 0.0;
};
