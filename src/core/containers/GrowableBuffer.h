#pragma once
// Small holders of labelled memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory/MemoryManager.h"

// A {label, pointer} pair that frees the pointer with its label when it goes away.
class LabelledMemory
{
public:
    explicit LabelledMemory(MemLabelId label, void* ptr = nullptr) : m_label(label), m_ptr(ptr) {}
    ~LabelledMemory()
    {
        if (m_ptr)
            TOLVA_FREE(m_label, m_ptr);
    }
    LabelledMemory(const LabelledMemory&) = delete;
    LabelledMemory& operator=(const LabelledMemory&) = delete;

    void* get() const { return m_ptr; }
    MemLabelId label() const { return m_label; }
    void reset(void* ptr)
    {
        if (m_ptr && ptr != m_ptr)
            TOLVA_FREE(m_label, m_ptr);
        m_ptr = ptr;
    }
    void* release()
    {
        void* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

private:
    MemLabelId m_label;
    void* m_ptr;
};

// A growable byte buffer (rendering command buffers). Copies allocate the capacity with
// alignment 64 and copy the used bytes and the further word.
class GrowableBuffer
{
public:
    explicit GrowableBuffer(MemLabelId label = kMemDefault) : m_label(label), m_data(nullptr), m_capacity(0), m_size(0), m_extra(0) {}
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer& other);
    ~GrowableBuffer();

    // Appends n bytes, growing the capacity (doubling, at least to the needed size).
    void Write(const void* bytes, size_t n);
    void Reserve(size_t n);
    void Clear() { m_size = 0; }

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    size_t extra() const { return m_extra; }
    void set_extra(size_t v) { m_extra = v; }
    MemLabelId label() const { return m_label; }

private:
    MemLabelId m_label;
    uint8_t* m_data;
    size_t m_capacity;
    size_t m_size;
    size_t m_extra;
};
