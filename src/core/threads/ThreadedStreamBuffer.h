#pragma once
// A byte stream between one writer and one reader. As a ring (mode 0) the two sides run on
// two threads and meet only through two published positions, two waiting flags and two
// semaphores, without a lock. It also serves as a growable single-thread recording buffer
// (mode 2) and as a reader over memory that already exists (mode 1).
//
// Published positions are absolute byte counts kept in 32 bits; they wrap after 4 GiB and
// are only ever compared as differences, so the stream may carry any amount of traffic.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory/MemLabel.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    // Idle hooks get 1 before a side sleeps and 0 after; the reader spin hook returns a value
    // with bit 0 set when it did useful work (which restarts the spin count).
    typedef void (*IdleHook)(int sleeping);
    typedef int (*SpinHook)();

    // The largest ring or recording buffer: positions are compared as signed 32-bit differences.
    static const size_t kMaxBufferSize = size_t(1) << 30;

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, size_t size, MemLabelId label);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void CreateEmpty(MemLabelId label);
    // False (reported) when the size is above kMaxBufferSize or the buffer cannot be had.
    bool Create(Mode mode, size_t size);
    void CreateOverExternalBuffer(void* buffer, size_t size);
    virtual void ResetToEmpty();

    void ResetWriting();
    size_t GetRecordedSize() const;
    const void* GetReadData() const { return m_Reader.buffer; }
    // The bytes written so far start here (a growable stream moves them as it grows).
    const void* GetWriteData() const { return m_Writer.buffer; }
    size_t GetHalfCapacity() const { return m_Writer.bufferSize / 2; }
    Mode GetMode() const { return Mode(m_Mode); }
    size_t GetBufferSize() const { return m_Writer.bufferSize; }

    void SignalReader();
    void SignalWriter();

    void SetReaderIdleHook(IdleHook hook) { m_ReaderIdleHook = hook; }
    void SetWriterIdleHook(IdleHook hook) { m_WriterIdleHook = hook; }
    IdleHook GetWriterIdleHook() const { return m_WriterIdleHook; }
    void SetReaderSpinHook(SpinHook hook) { m_ReaderSpinHook = hook; }

    // Overflow handlers: make [position, requiredEnd) available, wrapping position to 0 when
    // the range would pass the buffer's end. False (reported) when the range can never fit.
    virtual bool HandleReadOverflow(size_t& position, size_t& requiredEnd);
    virtual bool HandleWriteOverflow(size_t& position, size_t& requiredEnd);

    // Items written and read in line.
    bool WriteData(const void* data, size_t size);
    bool ReadData(void* data, size_t size);
    template<typename T>
    bool WriteValueType(const T& value) { return WriteData(&value, sizeof(T)); }
    template<typename T>
    T ReadValueType()
    {
        T value{};
        ReadData(&value, sizeof(T));
        return value;
    }
    // Reserves size bytes at the write position (null when they can never fit), the
    // position first aligned up to alignment (a power of two; up to 4 aligns nothing).
    // Inline: the command streams write and read every item this way.
    void* GetWritePointer(size_t size, size_t alignment = 4)
    {
        size_t position = m_Writer.position;
        if (alignment > 4)
            position = (position + alignment - 1) & ~(alignment - 1);
        size_t end = position + size;
        if (end > m_Writer.end && !HandleWriteOverflow(position, end))
            return nullptr;
        m_Writer.position = end;
        return m_Writer.buffer + position;
    }
    const void* GetReadPointer(size_t size, size_t alignment = 4)
    {
        size_t position = m_Reader.position;
        if (alignment > 4)
            position = (position + alignment - 1) & ~(alignment - 1);
        size_t end = position + size;
        if (end > m_Reader.end && !HandleReadOverflow(position, end))
            return nullptr;
        m_Reader.position = end;
        return m_Reader.buffer + position;
    }
    // Publishes what was written (waking a sleeping reader) / releases what was read.
    void WriteSubmitData();
    void ReadReleaseData();

    // Blocks of any size: a 4-byte size word, then chunks of at most chunkSize bytes, each
    // aligned to alignment (when above 4) and taking a multiple of max(alignment, 4) bytes.
    bool WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize);
    // The matching read; null destination skips the data. size, alignment and chunk size
    // must be those of the write.
    bool ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize);

    // Absolute positions (for inspection and for starting a stream at any position).
    uint32_t GetReaderPublishedPosition() const { return __atomic_load_n(&m_ReaderPosition.value, __ATOMIC_ACQUIRE); }
    uint32_t GetWriterPublishedPosition() const { return __atomic_load_n(&m_WriterPosition.value, __ATOMIC_ACQUIRE); }
    size_t GetWritePosition() const { return m_Writer.position; }
    size_t GetReadPosition() const { return m_Reader.position; }
    // Before any traffic: makes the stream begin at the given absolute position.
    void SetStartPosition(uint32_t absolute);

private:
    struct alignas(64) PublishedPosition
    {
        uint32_t value;
    };
    struct alignas(64) Block
    {
        char* buffer;
        size_t position;
        size_t end;
        size_t bufferSize;
        uint32_t base;
        int32_t waitingFlag; // reader's block: the writer is waiting; writer's block: the reader is
    };

    void Clear();
    void PublishWriter();
    void PublishReader();
    bool AlignAndReserveWrite(size_t alignment, size_t space);
    bool AlignAndReserveRead(size_t alignment, size_t space);
    size_t ComputeReadEnd(uint32_t writerPosition) const;
    size_t ComputeWriteEnd(uint32_t readerPosition) const;

    int32_t m_Mode = kModeReadOnly;
    char* m_Buffer = nullptr;
    bool m_OwnsBuffer = false;
    MemLabelId m_Label{kMemThreadId};
    Semaphore* m_WriterSemaphore = nullptr;
    Semaphore* m_ReaderSemaphore = nullptr;
    PublishedPosition m_ReaderPosition{};
    PublishedPosition m_WriterPosition{};
    Block m_Reader{};
    Block m_Writer{};
    IdleHook m_ReaderIdleHook = nullptr;
    IdleHook m_WriterIdleHook = nullptr;
    SpinHook m_ReaderSpinHook = nullptr;
};
