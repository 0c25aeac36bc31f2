#include "core/containers/GrowableBuffer.h"

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_label(other.m_label), m_data(nullptr), m_capacity(0), m_size(0), m_extra(other.m_extra)
{
    if (other.m_capacity)
    {
        m_data = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(m_label, other.m_capacity, 64));
        // The memory manager has reported a refused block: the copy stays empty.
        if (m_data == nullptr)
            return;
        m_capacity = other.m_capacity;
        std::memcpy(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
    }
}

GrowableBuffer& GrowableBuffer::operator=(const GrowableBuffer& other)
{
    if (this == &other)
        return *this;
    GrowableBuffer copy(other);
    if (m_data)
        TOLVA_FREE(m_label, m_data);
    m_label = copy.m_label;
    m_data = copy.m_data;
    m_capacity = copy.m_capacity;
    m_size = copy.m_size;
    m_extra = copy.m_extra;
    copy.m_data = nullptr;
    copy.m_capacity = 0;
    return *this;
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_data)
        TOLVA_FREE(m_label, m_data);
}

void GrowableBuffer::Reserve(size_t n)
{
    if (n <= m_capacity)
        return;
    uint8_t* grown = static_cast<uint8_t*>(TOLVA_REALLOC_ALIGNED(m_label, m_data, n, 64));
    // A refused block leaves the old one in place: the written bytes stay and the
    // capacity stays what it was, so no later write goes past it.
    if (grown == nullptr)
        return;
    m_data = grown;
    m_capacity = n;
}

void GrowableBuffer::Write(const void* bytes, size_t n)
{
    if (n == 0)
        return;
    size_t need = m_size + n;
    if (need < m_size)
        return; // would wrap around: nothing sensible to write
    if (need > m_capacity)
        Reserve(need > m_capacity * 2 ? need : m_capacity * 2);
    if (need > m_capacity)
        return; // no room could be had: the bytes are dropped, the buffer stays whole
    std::memcpy(m_data + m_size, bytes, n);
    m_size = need;
}
