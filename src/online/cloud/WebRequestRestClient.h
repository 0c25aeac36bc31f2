#pragma once
// The cloud service's REST client over the engine's web requests. A RestDownloader receives
// the response body and hears the end of the request; its listener learns it is done.
#include <atomic>
#include <cstdint>
#include <string>

#include "online/web/DownloadHandler.h"
#include "online/web/HeaderHelper.h"
#include "online/web/UploadHandler.h"

class TolvaWebRequest;

namespace TolvaEngine::CloudWebService
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual ~IRestDownloaderListener() = default;
    virtual void OnDownloadDone(RestDownloader& downloader) = 0;
};

class RestDownloader
{
public:
    virtual ~RestDownloader() = default;
    // Bytes taken (all, here).
    virtual uint32_t OnData(const void* bytes, uint32_t length) { (void)bytes; return length; }
    virtual void OnContentLength(uint64_t length) { (void)length; }
    virtual void OnComplete();
    virtual void OnFailed();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    void ResetState()
    {
        m_Failed.store(false, std::memory_order_release);
        m_Done.store(false, std::memory_order_release);
    }
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
    IRestDownloaderListener* m_Listener = nullptr;
};

// Hands a request's body to a RestDownloader; detached once the client let go of it.
class WebRequestDownloadHandler : public DownloadHandler
{
public:
    static WebRequestDownloadHandler* Create(RestDownloader* downloader);
    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    uint64_t GetDataLength() const override { return GetBytesReceived(); }
    float GetProgress() const override;
    void Detach() { m_Detached.store(true, std::memory_order_release); }

private:
    explicit WebRequestDownloadHandler(RestDownloader* downloader) : m_Downloader(downloader) {}
    bool Detached() const { return m_Detached.load(std::memory_order_acquire); }
    RestDownloader* m_Downloader;
    std::atomic<uint64_t> m_ExpectedLength{0};
    std::atomic<bool> m_Detached{false};
};

// Sends a copy of a body.
class WebRequestUploadHandler : public UploadHandler
{
public:
    static WebRequestUploadHandler* Create(const void* data, uint64_t length);
    void Rewind() override { m_Position.store(0, std::memory_order_release); }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    const void* GetPendingData(uint64_t& length) override;
    void ConsumeData(uint64_t count) override { m_Position.fetch_add(count, std::memory_order_acq_rel); }
    uint64_t GetRemaining() const override;
    uint64_t GetPosition() const override { return m_Position.load(std::memory_order_acquire); }
    float GetProgress() const override;

private:
    WebRequestUploadHandler() = default;
    std::string m_Data;
    std::atomic<uint64_t> m_Position{0};
};

class WebRequestRestClient
{
public:
    WebRequestRestClient() = default;
    virtual ~WebRequestRestClient() { Reset(); }
    WebRequestRestClient(const WebRequestRestClient&) = delete;
    WebRequestRestClient& operator=(const WebRequestRestClient&) = delete;

    void SetUrl(const std::string& url) { m_Url = url; }
    const std::string& GetUrl() const { return m_Url; }
    // Kept, not copied, until the next request is prepared.
    void SetBody(const void* data, size_t length)
    {
        m_Body = data;
        m_BodyLength = length;
    }
    // Lets go of the request and its handlers (the download handler is detached first).
    void Reset();
    // True when the request could not be made or sent.
    bool Get();
    bool Post();
    bool IsDone() const;
    void Abort();
    bool NeedsPump() const { return false; }
    void Pump() {}
    int32_t GetResponseCode();
    void SetDownloader(RestDownloader* downloader) { m_Downloader = downloader; }
    // "Content-Type" (exactly) is also kept as the body's content type.
    void SetRequestHeader(const std::string& name, const std::string& value);
    const std::string* GetRequestHeader(const std::string& name) const { return m_RequestHeaders.Find(name); }
    const std::string* GetResponseHeader(const std::string& name);
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    const HeaderHelper& GetResponseHeaders();

private:
    bool Prepare();
    bool Send();

    std::string m_Url;
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    TolvaWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    int32_t m_ResponseCode = 0;
    HeaderHelper m_RequestHeaders;
    HeaderHelper m_ResponseHeaders;
    std::string m_ContentType;
};
} // namespace TolvaEngine::CloudWebService
