/*
 * Implements the shared part of the download handlers (reference count, managed wrapper, content
 * type, time estimate) and the handler that collects a body in memory. Bytes reach the buffer in
 * two ways: ReceiveData copies them in, while GetWriteSpace followed by CommitWriteSpace lets a
 * transport write them in place. Both paths end in AddBytesReceived, which runs outside the
 * buffer's lock, so the received count can briefly lag behind the held size.
 */
#include "online/web/DownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "online/web/HeaderHelper.h"
#include "player/platform/PlatformClock.h"

DownloadHandler::~DownloadHandler()
{
    BindScriptingObject(nullptr);
}

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The cast yields the start of the most derived object, which is the address to free. It needs
    // the live object's type information, so it must come before the destructor call.
    void* block = dynamic_cast<void*>(this);
    this->~DownloadHandler();
    MemoryFree(block, kMemWebRequest);
}

void DownloadHandler::BindScriptingObject(ScriptingObjectPtr wrapper)
{
    if (m_ManagedWrapper.HasHandle())
    {
        // The hook runs while the handle still exists, since Resolve needs it. It can be passed
        // null when the wrapper was already collected.
        OnReleaseScriptObject(m_ManagedWrapper.Resolve());
        m_ManagedWrapper.Release();
    }
    if (wrapper != nullptr)
    {
        m_ManagedWrapper.AcquireWeak(wrapper);
        OnSetScriptObject(wrapper);
    }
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
    // For example, 250 of 1000 bytes after 2 seconds is a rate of 125 bytes per second; the 750
    // bytes left then take 6 seconds.
    const double received = double(GetBytesReceived());
    const double rate = received / elapsed;
    const double length = double(GetDataLength());
    const double left = std::max(length - received, 0.0);
    // Nothing left is no time left, also before the first byte (a rate of 0 would give 0 / 0).
    return left > 0.0 ? left / rate : 0.0;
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
        const size_t held = m_Data.size();
        m_Data.resize_uninitialized(held + length);
        if (length != 0)
            memcpy(m_Data.data() + held, bytes, length);
    }
    AddBytesReceived(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AnnouncedLength = length;
    // Only the reservation is capped. An announced 100 MiB reserves 64 MiB, yet the progress is
    // still measured against the full 100 MiB.
    const uint64_t reserve = std::min(length, kMaxReserveAhead);
    if (m_Data.capacity() < reserve)
        m_Data.reserve(size_t(reserve));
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
    // With 200 bytes announced and 50 held the progress is 0.25. Without an announced length the
    // capacity stands in, so the value can fall when the buffer grows. The result is capped at 1
    // for a body longer than announced.
    const uint64_t whole = m_AnnouncedLength != 0 ? m_AnnouncedLength : m_Data.capacity();
    if (whole == 0)
        return 0.0f;
    return std::min(float(double(m_Data.size()) / double(whole)), 1.0f);
}

std::vector<uint8_t> DownloadHandlerBuffer::CopyData() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<uint8_t>(m_Data.begin(), m_Data.end());
}

uint8_t* DownloadHandlerBuffer::GetWriteSpace(uint64_t size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Reserves without changing the size, so readers see no unwritten bytes. With 100 held, a
    // capacity of 128 and 50 requested, 150 does not fit and the capacity becomes at least 256.
    // The lock ends on return: nothing else may append or grow the buffer until the bytes are
    // committed, or the pointer goes stale.
    const size_t needed = m_Data.size() + size_t(size);
    if (needed > m_Data.capacity())
        m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
    return m_Data.data() + m_Data.size();
}

void DownloadHandlerBuffer::CommitWriteSpace(uint64_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The bytes are already in place, so the size grows without filling, which would overwrite
        // them. The count must not exceed the room asked for in GetWriteSpace.
        m_Data.resize_uninitialized(m_Data.size() + size_t(count));
    }
    AddBytesReceived(count);
}
