#include "online/web/DownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "online/web/HeaderHelper.h"
#include "player/platform/PlatformClock.h"

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t DownloadHandler::OnStart()
{
    m_StartTime.store(GetTimeSinceStartup(), std::memory_order_release);
    return 0;
}

double DownloadHandler::GetTimeRemaining() const
{
    // At least a tenth of a second elapsed, so a first chunk does not give a wild rate.
    const double elapsed = std::max(GetTimeSinceStartup() - GetStartTime(), 0.1);
    const double received = double(GetBytesReceived());
    const double rate = received / elapsed;
    const double length = double(GetDataLength());
    const double left = std::max(length - received, 0.0);
    return left / rate;
}

std::string DownloadHandler::GetContentType() const
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    return m_ContentType;
}

void DownloadHandler::SetContentType(const std::string& contentType)
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    m_ContentType = contentType;
}

void DownloadHandler::CopyContentTypeFromHeaders(const HeaderHelper& headers)
{
    if (const std::string* contentType = headers.Find("Content-Type"))
        SetContentType(*contentType);
}

uint32_t DownloadHandlerBuffer::ReceiveData(const void* bytes, uint32_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        m_Data.insert(m_Data.end(), first, first + length);
    }
    AddBytesReceived(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Data.capacity() < length)
        m_Data.reserve(length);
}

uint64_t DownloadHandlerBuffer::GetDataLength() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.size();
}

uint64_t DownloadHandlerBuffer::GetBufferCapacity() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.capacity();
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsComplete())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Data.capacity() == 0)
        return 0.0f;
    return std::min(float(double(m_Data.size()) / double(m_Data.capacity())), 1.0f);
}

std::vector<uint8_t> DownloadHandlerBuffer::CopyData() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data;
}
