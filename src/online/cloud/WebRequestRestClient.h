#pragma once
// The cloud service's REST client over the engine's web requests. A RestDownloader receives
// the response body and hears the end of the request; its listener learns it is done.
#include <atomic>
#include <cstddef>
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

// What the cloud service asks of a REST client, whatever carries its requests.
class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    // Kept, not copied, until the next request is prepared.
    virtual void SetBody(const void* data, size_t length) = 0;
    // Lets go of the request and its handlers.
    virtual void Reset() = 0;
    // True when the request could not be made or sent.
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() const = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPump() const = 0;
    virtual void Pump() = 0;
    virtual int32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Case-insensitive lookups; null when absent.
    virtual const std::string* GetRequestHeader(const std::string& name) const = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() = default;
};

// A REST client whose headers are kept in a HeaderMap.
template<class HeaderMap>
class RestClient : public IRestClient
{
public:
    virtual const HeaderMap& GetRequestHeaders() const = 0;
    virtual const HeaderMap& GetResponseHeaders() = 0;
    // Sets the stored request headers on the request and starts it; true when that failed.
    virtual bool Send() = 0;
};

// The web request client keeps its headers in the requests' own header store.
using WebRequestRestHeaderMap = HeaderHelper;

class WebRequestRestClient : public RestClient<WebRequestRestHeaderMap>
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override { WebRequestRestClient::Reset(); }
    WebRequestRestClient(const WebRequestRestClient&) = delete;
    WebRequestRestClient& operator=(const WebRequestRestClient&) = delete;

    void SetUrl(const std::string& url) override { m_Url = url; }
    const std::string& GetUrl() const { return m_Url; }
    void SetBody(const void* data, size_t length) override
    {
        m_Body = data;
        m_BodyLength = length;
    }
    // The download handler is detached before it is let go.
    void Reset() override;
    bool Get() override;
    bool Post() override;
    bool IsDone() const override;
    void Abort() override;
    bool NeedsPump() const override { return false; }
    void Pump() override {}
    int32_t GetResponseCode() override;
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    // "Content-Type" (exactly) is also kept as the body's content type.
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    const std::string* GetRequestHeader(const std::string& name) const override { return m_RequestHeaders.Find(name); }
    const std::string* GetResponseHeader(const std::string& name) override;
    const WebRequestRestHeaderMap& GetRequestHeaders() const override { return m_RequestHeaders; }
    const WebRequestRestHeaderMap& GetResponseHeaders() override;
    bool Send() override;

private:
    bool Prepare();

    std::string m_Url;
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    TolvaWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    int32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_RequestHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    std::string m_ContentType;
};
} // namespace TolvaEngine::CloudWebService
