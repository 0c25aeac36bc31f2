/*
 * Implements the reference-counted base of request bodies and the variant that serves them from
 * its own byte array. Reading and consuming move one atomic position through the array, while
 * GetPendingData only looks at what lies ahead of it.
 */
#include "online/web/UploadHandler.h"

#include <algorithm>
#include <cstring>

UploadHandler::~UploadHandler()
{
    // Derived parts are already gone here, so the release hook that runs is the base's empty one.
    BindScriptingObject(nullptr);
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The block's start is looked up while the object is still alive; after the destructor the
    // cast would be invalid.
    void* block = dynamic_cast<void*>(this);
    this->~UploadHandler();
    MemoryFree(block, kMemWebRequest);
}

void UploadHandler::BindScriptingObject(ScriptingObjectPtr wrapper)
{
    if (m_ManagedWrapper.HasHandle())
    {
        OnReleaseScriptObject(m_ManagedWrapper.Resolve());
        m_ManagedWrapper.Release();
    }
    if (wrapper != nullptr)
    {
        m_ManagedWrapper.AcquireWeak(wrapper);
        OnSetScriptObject(wrapper);
    }
}

UploadHandlerRaw* UploadHandlerRaw::Create(const void* data, uint64_t length)
{
    UploadHandlerRaw* handler = TOLVA_NEW_WEB_REQUEST(UploadHandlerRaw)();
    if (data != nullptr && length != 0)
    {
        const uint8_t* first = static_cast<const uint8_t*>(data);
        handler->m_Data.assign(first, first + length);
    }
    return handler;
}

uint64_t UploadHandlerRaw::Read(void* destination, uint64_t size, uint64_t count)
{
    if (m_Data.empty())
        return kNoData;
    const uint64_t position = GetPosition();
    if (position >= m_Data.size())
        return 0;
    // Clamped to what is left: with 10 bytes stored and the position at 7, a request for 8 copies
    // 3.
    const uint64_t n = std::min<uint64_t>(size * count, m_Data.size() - position);
    memcpy(destination, m_Data.data() + position, n);
    m_Position.store(position + n, std::memory_order_release);
    return n;
}

const void* UploadHandlerRaw::GetPendingData(uint64_t& length)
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

uint64_t UploadHandlerRaw::GetRemaining() const
{
    const uint64_t position = GetPosition();
    return position < m_Data.size() ? m_Data.size() - position : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    // No data counts as fully sent, which also avoids dividing zero by zero.
    if (m_Data.empty())
        return 1.0f;
    return float(double(GetPosition()) / double(m_Data.size()));
}
