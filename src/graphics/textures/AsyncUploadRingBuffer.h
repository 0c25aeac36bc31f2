#pragma once
// The ring buffer the asynchronous texture upload reads texture bytes into. Allocations and
// releases come in the same order, from the one thread that runs the upload passes. When the
// end of the buffer is too short for an allocation it wraps to the start (once) if the bytes
// released so far leave room there.
#include <cstdint>

class AsyncUploadRingBuffer
{
public:
    AsyncUploadRingBuffer() = default;
    ~AsyncUploadRingBuffer() { Free(); }
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // A buffer of `size` bytes (16-byte aligned); false when memory is short.
    bool Allocate(uint64_t size);
    void Free();
    // Uses `size` bytes of memory the caller keeps (tests); nothing is freed.
    void Attach(uint8_t* data, uint64_t size);

    // The offset of n bytes, or -1 when they do not fit now.
    int64_t Reserve(uint64_t n);
    // Gives back the oldest n bytes.
    void Release(uint64_t n);

    uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    uint64_t GetHead() const { return m_Head; }
    uint64_t GetTail() const { return m_Tail; }
    bool IsWrapped() const { return m_Wrapped; }
    uint64_t GetWrapPoint() const { return m_WrapPoint; }
    // Nothing allocated is outstanding.
    bool IsEmpty() const { return !m_Wrapped && m_Head == m_Tail; }

private:
    uint8_t* m_Data = nullptr;
    bool m_Owned = false;
    uint64_t m_Size = 0;
    uint64_t m_Tail = 0;
    uint64_t m_Head = 0;
    bool m_Wrapped = false;
    uint64_t m_WrapPoint = 0;
};
