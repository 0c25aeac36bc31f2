/*
 * Carries cloud REST calls over the engine's web requests: a call builds a fresh request, attaches
 * a copied body and a streaming download handler, then starts it. Body bytes and the end of the
 * transfer flow from the handler to a RestDownloader, which sets its flags and then tells its
 * listener. The client holds one request with its handlers at a time, and a new call first lets go
 * of the previous set. Get(), Post() and Send() return true on failure, not on success.
 */
#include "online/cloud/WebRequestRestClient.h"

#include <algorithm>
#include <cstring>

#include "online/web/TolvaWebRequest.h"
#include "online/web/WebRequestMemory.h"

namespace TolvaEngine::CloudWebService
{
// ---- Downloader --------------------------------------------------------------------------------
void RestDownloader::OnComplete()
{
    // The failure flag is written before the done flag, both with release order, so a thread that
    // sees IsDone() turn true also sees the matching IsFailed(). The listener runs last and can
    // read both.
    m_Failed.store(false, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::OnFailed()
{
    m_Failed.store(true, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

// ---- Handlers ----------------------------------------------------------------------------------
WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader* downloader)
{
    return TOLVA_NEW_WEB_REQUEST(WebRequestDownloadHandler)(downloader);
}

uint32_t WebRequestDownloadHandler::ReceiveData(const void* bytes, uint32_t length)
{
    if (Detached())
        return 0;
    AddBytesReceived(length);
    m_Downloader->OnData(bytes, length);
    return length;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    m_ExpectedLength.store(length, std::memory_order_release);
    if (!Detached())
        m_Downloader->OnContentLength(length);
}

void WebRequestDownloadHandler::CompleteContent()
{
    DownloadHandler::CompleteContent();
    if (!Detached())
        m_Downloader->OnComplete();
}

void WebRequestDownloadHandler::OnAbort()
{
    if (!Detached())
        m_Downloader->OnFailed();
}

float WebRequestDownloadHandler::GetProgress() const
{
    if (IsComplete())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_acquire);
    // Without an announced length there is nothing to divide by, so progress stays at 0.5 until
    // completion. With 200 of 800 bytes received it is 0.25.
    return expected != 0 ? float(double(GetBytesReceived()) / double(expected)) : 0.5f;
}

WebRequestUploadHandler* WebRequestUploadHandler::Create(const void* data, uint64_t length)
{
    // The handler keeps its own copy, so the caller's buffer may go once this returns. Null data
    // or a zero length leaves m_Data empty, which Read() reports as kNoData and GetProgress() as
    // 1.
    WebRequestUploadHandler* handler = TOLVA_NEW_WEB_REQUEST(WebRequestUploadHandler)();
    if (data != nullptr && length != 0)
        handler->m_Data.assign(static_cast<const char*>(data), size_t(length));
    return handler;
}

uint64_t WebRequestUploadHandler::Read(void* destination, uint64_t size, uint64_t count)
{
    if (m_Data.empty())
        return kNoData;
    const uint64_t position = GetPosition();
    if (position >= m_Data.size())
        return 0;
    // Copies no more than the room given or the bytes left: with 10 bytes stored, position 8 and
    // room for 4, it copies 2. A body read to its end gives 0, unlike an empty one.
    const uint64_t n = std::min<uint64_t>(size * count, m_Data.size() - position);
    memcpy(destination, m_Data.data() + position, size_t(n));
    m_Position.store(position + n, std::memory_order_release);
    return n;
}

const void* WebRequestUploadHandler::GetPendingData(uint64_t& length)
{
    const uint64_t position = GetPosition();
    if (m_Data.empty() || position >= m_Data.size())
    {
        length = 0;
        return nullptr;
    }
    length = m_Data.size() - position;
    return m_Data.data() + position;
}

uint64_t WebRequestUploadHandler::GetRemaining() const
{
    const uint64_t position = GetPosition();
    // ConsumeData() adds without a bound, so the position may lie past the end; the comparison
    // keeps the unsigned subtraction from wrapping to a huge value.
    return position < m_Data.size() ? m_Data.size() - position : 0;
}

float WebRequestUploadHandler::GetProgress() const
{
    return m_Data.empty() ? 1.0f : float(double(GetPosition()) / double(m_Data.size()));
}

// ---- Client ------------------------------------------------------------------------------------
void WebRequestRestClient::Reset()
{
    // Detached first: releasing a request that is still sending aborts it, and its handler
    // must not report that abort to the downloader any more.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Detach();
    if (m_Request != nullptr)
    {
        // The pointers are cleared as they are released, so a second Reset(), such as the one in
        // the destructor, finds nothing to release.
        m_Request->Release();
        m_Request = nullptr;
    }
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    m_ResponseHeaders = HeaderHelper();
}

bool WebRequestRestClient::Prepare()
{
    Reset();
    m_ResponseCode = 0;
    m_Request = TolvaWebRequest::Create();
    if (m_Request == nullptr)
        return false;
    if (m_Request->IsModifiable())
        m_Request->SetUrl(m_Url);
    if (m_Body != nullptr && m_BodyLength != 0)
    {
        m_UploadHandler = WebRequestUploadHandler::Create(m_Body, m_BodyLength);
        m_UploadHandler->SetContentType(m_ContentType);
        m_Request->SetUploadHandler(m_UploadHandler);
    }
    if (m_Downloader != nullptr)
    {
        // A downloader may serve several calls, so the flags of the last one are cleared before
        // the new handler can report to it.
        m_Downloader->ResetState();
        m_DownloadHandler = WebRequestDownloadHandler::Create(m_Downloader);
        m_Request->SetDownloadHandler(m_DownloadHandler);
    }
    return true;
}

bool WebRequestRestClient::Get()
{
    if (!Prepare())
        return true;
    if (m_Request->IsModifiable())
        m_Request->SetMethod(kWebRequestGet);
    return Send();
}

bool WebRequestRestClient::Post()
{
    if (!Prepare())
        return true;
    m_Request->SetMethod(kWebRequestPost);
    return Send();
}

bool WebRequestRestClient::Send()
{
    for (const HeaderHelper::Header& header : m_RequestHeaders.GetHeaders())
        m_Request->SetRequestHeader(header.first, header.second); // refused headers are skipped
    return m_Request->Begin() != 0;
}

bool WebRequestRestClient::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    // The abort comes before Reset() detaches the handler, so the downloader can still hear
    // OnFailed() and its listener is not left waiting.
    if (m_Request != nullptr && m_Request->GetState() == kWebRequestExecuting)
        m_Request->Abort();
    Reset();
}

int32_t WebRequestRestClient::GetResponseCode()
{
    // Zero means not known yet, so a code asked for too early is fetched again. A known code
    // outlives Reset() and is cleared by the next Prepare().
    if (m_ResponseCode == 0 && m_Request != nullptr)
        m_ResponseCode = int32_t(m_Request->GetResponseCode());
    return m_ResponseCode;
}

void WebRequestRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (name == "Content-Type")
        m_ContentType = value;
    m_RequestHeaders.Set(name, value, true);
}

const WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // The received headers are copied once, on the first request for them after the end; before
    // that the map is empty.
    if (m_Request != nullptr && m_Request->IsDone() && m_ResponseHeaders.Size() == 0)
    {
        const HeaderHelper received = m_Request->GetResponseHeaders();
        for (const HeaderHelper::Header& header : received.GetHeaders())
            m_ResponseHeaders.Set(header.first, header.second, true);
    }
    return m_ResponseHeaders;
}

const std::string* WebRequestRestClient::GetResponseHeader(const std::string& name)
{
    return GetResponseHeaders().Find(name);
}
} // namespace TolvaEngine::CloudWebService
