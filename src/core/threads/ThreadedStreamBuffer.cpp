/*
 * Carries bytes from one writer to one reader through a single buffer. The fast path touches only
 * a side's own block; the overflow handlers do the rest: wrap, grow, spin or sleep. In a ring each
 * side publishes base plus position, from which the other computes how far it may go. Reserving
 * moves only the private position, so writes need a submit and reads a release, which the
 * streaming calls do per chunk. Both sides must reserve the same sequence of sizes and alignments,
 * because each decides alone when to wrap.
 */
#include "core/threads/ThreadedStreamBuffer.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/MemoryBarrier.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

namespace
{
const int kSpinIterations = 10000;
const size_t kMinimumGrowSize = 4096;

// Works for any alignment except 0: 10 rounded to 4 is 13 / 4 * 4 = 12.
inline size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The exchange from 1 to 0 succeeds for just one caller, so when both sides try to answer the same
// announced sleep, only one of them signals the semaphore.
inline bool ClearFlagIfSet(int32_t* flag)
{
    int32_t expected = 1;
    return __atomic_compare_exchange_n(flag, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer() { Clear(); }

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_t size, MemLabelId label)
{
    Clear();
    m_Label = label;
    // The result cannot be returned from here; after a failed Create the mode is kModeReadOnly.
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        TOLVA_FREE(m_Label, m_Buffer);
    if (m_WriterSemaphore != nullptr)
        TOLVA_DELETE(m_WriterSemaphore, kMemThread);
    if (m_ReaderSemaphore != nullptr)
        TOLVA_DELETE(m_ReaderSemaphore, kMemThread);
}

// Forgets the buffer without freeing it, so an owner must free first, as ResetToEmpty does. Label,
// semaphores and hooks are kept.
void ThreadedStreamBuffer::Clear()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_OwnsBuffer = false;
    m_ReaderPosition.value = 0;
    m_WriterPosition.value = 0;
    m_Reader = Block{};
    m_Writer = Block{};
}

void ThreadedStreamBuffer::CreateEmpty(MemLabelId label)
{
    // The same label serves the later allocation and its free, so it must not change while a
    // buffer is owned.
    m_Label = label;
    m_Mode = kModeReadOnly;
}

bool ThreadedStreamBuffer::Create(Mode mode, size_t size)
{
    if (size > kMaxBufferSize)
    {
        ErrorStringMsg("ThreadedStreamBuffer: buffer size %zu is above the limit of %zu bytes", size, kMaxBufferSize);
        return false;
    }
    m_Mode = mode;
    m_ReaderPosition.value = 0;
    m_WriterPosition.value = 0;
    m_Reader = Block{};
    m_Writer = Block{};
    if (size > 0)
    {
        // An owned buffer from an earlier Create is handed on for resizing, so the stream can be
        // created again without freeing first.
        char* previous = m_OwnsBuffer ? m_Buffer : nullptr;
        char* buffer = static_cast<char*>(MemoryReallocate(previous, size, 64, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (buffer == nullptr)
        {
            ErrorStringMsg("ThreadedStreamBuffer: could not allocate %zu bytes", size);
            m_Mode = kModeReadOnly;
            return false;
        }
        m_Buffer = buffer;
        m_OwnsBuffer = true;
        m_Reader.buffer = m_Writer.buffer = buffer;
        m_Reader.bufferSize = m_Writer.bufferSize = size;
        // An empty buffer is writable to its end, while the reader's end stays 0 and sends the
        // first read through HandleReadOverflow.
        m_Writer.end = size;
    }
    if (mode == kModeThreaded)
    {
        // Semaphores left from an earlier Create are reused. The other modes create none, which is
        // why the publish functions test for null.
        if (m_WriterSemaphore == nullptr)
            m_WriterSemaphore = TOLVA_NEW(Semaphore, kMemThread)();
        if (m_ReaderSemaphore == nullptr)
            m_ReaderSemaphore = TOLVA_NEW(Semaphore, kMemThread)();
    }
    return true;
}

void ThreadedStreamBuffer::CreateOverExternalBuffer(void* buffer, size_t size)
{
    // The memory goes only into the reader's block, never into m_Buffer, so it is not freed here
    // and must outlive the reading. The writer's block stays empty, so a write ends in
    // HandleWriteOverflow and is refused.
    Create(kModeReadOnly, 0);
    m_Reader.buffer = static_cast<char*>(buffer);
    m_Reader.end = size;
    m_Reader.bufferSize = size;
    m_WriterPosition.value = uint32_t(size);
}

void ThreadedStreamBuffer::ResetToEmpty()
{
    // An owned buffer is released here rather than forgotten.
    if (m_OwnsBuffer && m_Buffer != nullptr)
        TOLVA_FREE(m_Label, m_Buffer);
    Clear();
}

void ThreadedStreamBuffer::ResetWriting()
{
    // The memory and its capacity stay, so a recording can start over without allocating. Only the
    // writer's side is rewound, so this must not be called on a ring that carries traffic.
    m_Writer.position = 0;
    __atomic_store_n(&m_WriterPosition.value, 0u, __ATOMIC_SEQ_CST);
}

size_t ThreadedStreamBuffer::GetRecordedSize() const
{
    // Only a growable buffer reports the bytes written; the other modes report the whole capacity.
    if (m_Mode == kModeGrowable)
        return m_Writer.position;
    return m_Mode == kModeReadOnly ? m_Reader.bufferSize : m_Writer.bufferSize;
}

void ThreadedStreamBuffer::SignalReader()
{
    if (m_ReaderSemaphore != nullptr)
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::SignalWriter()
{
    if (m_WriterSemaphore != nullptr)
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::SetStartPosition(uint32_t absolute)
{
    // Equal bases and positions mean an empty stream. Starting at 0xFFFFFFF0 and writing 32 bytes
    // publishes 16, and 16 - 0xFFFFFFF0 in 32 bits is again 32.
    m_Reader.base = absolute;
    m_Writer.base = absolute;
    m_Reader.position = 0;
    m_Writer.position = 0;
    __atomic_store_n(&m_ReaderPosition.value, absolute, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_WriterPosition.value, absolute, __ATOMIC_SEQ_CST);
}

size_t ThreadedStreamBuffer::ComputeReadEnd(uint32_t writerPosition) const
{
    // Differences of 32-bit absolute positions stay exact across the 4 GiB wrap.
    int64_t available = int32_t(writerPosition - m_Reader.base);
    // Negative when the reader has wrapped before the writer: with a ring of 64, writer at 56 and
    // reader base 64 the difference is -8, so nothing is readable yet.
    if (available < 0)
        available = 0;
    // The cap applies once the writer is a lap ahead: writer at 80 and reader base 0 give 64, the
    // end of this lap.
    return size_t(available) < m_Reader.bufferSize ? size_t(available) : m_Reader.bufferSize;
}

size_t ThreadedStreamBuffer::ComputeWriteEnd(uint32_t readerPosition) const
{
    // The writer may go as far as the reader's place in the previous lap: size 64, writer base 64
    // and reader at 40 give 64 - 24 = 40. With the reader in the same lap the sum exceeds the size
    // and is capped below.
    int64_t end = int64_t(m_Writer.bufferSize) + int32_t(readerPosition - m_Writer.base);
    if (end < 0)
        end = 0;
    return size_t(end) < m_Writer.bufferSize ? size_t(end) : m_Writer.bufferSize;
}

void ThreadedStreamBuffer::PublishWriter()
{
    // The bytes must be visible before the position that announces them, or the reader could copy
    // stale data.
    FullMemoryBarrier();
    __atomic_store_n(&m_WriterPosition.value, uint32_t(m_Writer.base + uint32_t(m_Writer.position)), __ATOMIC_SEQ_CST);
    FullMemoryBarrier();
    // Tested after the store. The reader sets the flag first and then looks at the position, so at
    // least one side notices the other and no wake-up is lost.
    if (m_ReaderSemaphore != nullptr && ClearFlagIfSet(&m_Writer.waitingFlag))
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::PublishReader()
{
    // The reader's copying must be finished before the position moves, since the writer may
    // overwrite the released bytes at once.
    FullMemoryBarrier();
    __atomic_store_n(&m_ReaderPosition.value, uint32_t(m_Reader.base + uint32_t(m_Reader.position)), __ATOMIC_SEQ_CST);
    FullMemoryBarrier();
    if (m_WriterSemaphore != nullptr && ClearFlagIfSet(&m_Reader.waitingFlag))
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteSubmitData() { PublishWriter(); }
void ThreadedStreamBuffer::ReadReleaseData() { PublishReader(); }

bool ThreadedStreamBuffer::HandleReadOverflow(size_t& position, size_t& requiredEnd)
{
    size_t size = m_Reader.bufferSize;
    if (m_Mode != kModeThreaded)
    {
        // Without a second thread there is nothing to wait for: the read fits the published bytes
        // or fails. A growable recording must therefore be submitted before it is read.
        m_Reader.end = ComputeReadEnd(GetWriterPublishedPosition());
        if (requiredEnd <= m_Reader.end)
            return true;
        ErrorStringMsg("ThreadedStreamBuffer: read of %zu bytes at %zu passes the end of the data (%zu)", requiredEnd - position,
                       position, m_Reader.end);
        return false;
    }
    // Checked before the wrap, so a refused read leaves position and base as they were.
    if (requiredEnd - position > size)
    {
        ErrorStringMsg("ThreadedStreamBuffer: a read of %zu bytes can never fit a buffer of %zu bytes", requiredEnd - position, size);
        return false;
    }
    if (requiredEnd > size)
    {
        // The tail is skipped so that an item stays contiguous. Size 64, position 56 and 16 bytes
        // give requiredEnd 72, which becomes range 0 to 16 with base raised by 64. Base and
        // position change together because their sum is what gets published.
        requiredEnd -= position;
        position = 0;
        m_Reader.position = 0;
        m_Reader.base += uint32_t(size);
    }
    // Kept so that the sleep loop can tell whether the writer has published since this look.
    uint32_t seen = GetWriterPublishedPosition();
    m_Reader.end = ComputeReadEnd(seen);
    if (requiredEnd <= m_Reader.end)
        return true;

    // Polling first avoids the cost of a sleep and a wake-up when the writer is only slightly
    // behind.
    for (int i = 0; i < kSpinIterations; ++i)
    {
        if (m_ReaderSpinHook != nullptr)
        {
            // Useful work starts a full count of iterations again.
            if (m_ReaderSpinHook() & 1)
                i = -1;
            else
                YieldProcessor();
        }
        seen = GetWriterPublishedPosition();
        m_Reader.end = ComputeReadEnd(seen);
        if (requiredEnd <= m_Reader.end)
            return true;
    }

    for (;;)
    {
        // Announce the sleep, then look again: a publish between the look and the wait
        // finds the flag set and signals, or we see the new position and signal ourselves.
        __atomic_add_fetch(&m_Writer.waitingFlag, 1, __ATOMIC_SEQ_CST);
        uint32_t now = GetWriterPublishedPosition();
        if (now != seen && ClearFlagIfSet(&m_Writer.waitingFlag))
            m_ReaderSemaphore->Signal();
        // A writer asleep for room is woken before this side sleeps, so that it checks the
        // reader's position again.
        if (ClearFlagIfSet(&m_Reader.waitingFlag))
            m_WriterSemaphore->Signal();
        if (m_ReaderIdleHook != nullptr)
            m_ReaderIdleHook(1);
        m_ReaderSemaphore->Wait();
        if (m_ReaderIdleHook != nullptr)
            m_ReaderIdleHook(0);
        seen = GetWriterPublishedPosition();
        m_Reader.end = ComputeReadEnd(seen);
        if (requiredEnd <= m_Reader.end)
            return true;
    }
}

bool ThreadedStreamBuffer::HandleWriteOverflow(size_t& position, size_t& requiredEnd)
{
    size_t size = m_Writer.bufferSize;
    if (m_Mode == kModeGrowable)
    {
        // Takes the largest of 4096, the needed end and twice the old size: from 4096 with 5000
        // needed it becomes 8192. Doubling keeps the number of moves low.
        size_t newSize = requiredEnd < kMinimumGrowSize ? kMinimumGrowSize : requiredEnd;
        if (newSize < size * 2)
            newSize = size * 2;
        if (newSize > kMaxBufferSize)
        {
            ErrorStringMsg("ThreadedStreamBuffer: recording buffer cannot grow to %zu bytes (limit %zu)", newSize, kMaxBufferSize);
            return false;
        }
        char* buffer = static_cast<char*>(
            MemoryReallocate(m_OwnsBuffer ? m_Buffer : nullptr, newSize, 64, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (buffer == nullptr)
        {
            ErrorStringMsg("ThreadedStreamBuffer: could not allocate %zu bytes", newSize);
            return false;
        }
        // Reached only after the allocation succeeded. The data may have moved, so pointers handed
        // out earlier by GetWritePointer or GetReadPointer are no longer valid.
        m_Buffer = buffer;
        m_OwnsBuffer = true;
        m_Reader.buffer = m_Writer.buffer = buffer;
        m_Reader.bufferSize = m_Writer.bufferSize = newSize;
        m_Writer.end = newSize;
        return true;
    }
    if (m_Mode != kModeThreaded)
    {
        ErrorStringMsg("ThreadedStreamBuffer: write to a buffer that is not open for writing");
        return false;
    }
    if (requiredEnd - position > size)
    {
        ErrorStringMsg("ThreadedStreamBuffer: a write of %zu bytes can never fit a buffer of %zu bytes", requiredEnd - position, size);
        return false;
    }
    if (requiredEnd > size)
    {
        // Same wrap rule as in HandleReadOverflow; if the two differed, the reader would take
        // skipped tail bytes for data.
        requiredEnd -= position;
        position = 0;
        m_Writer.position = 0;
        m_Writer.base += uint32_t(size);
    }
    uint32_t seen = GetReaderPublishedPosition();
    m_Writer.end = ComputeWriteEnd(seen);
    if (requiredEnd <= m_Writer.end)
        return true;

    for (int i = 0; i < kSpinIterations; ++i)
    {
        seen = GetReaderPublishedPosition();
        m_Writer.end = ComputeWriteEnd(seen);
        if (requiredEnd <= m_Writer.end)
            return true;
    }

    // Nothing is published in this loop, so bytes the writer has not submitted stay invisible to
    // the reader while the writer sleeps.
    for (;;)
    {
        // The flag for a waiting writer lies in the reader's block, because PublishReader is what
        // clears it. The order, announcing and then looking again, is that of the read side.
        __atomic_add_fetch(&m_Reader.waitingFlag, 1, __ATOMIC_SEQ_CST);
        uint32_t now = GetReaderPublishedPosition();
        if (now != seen && ClearFlagIfSet(&m_Reader.waitingFlag))
            m_WriterSemaphore->Signal();
        if (ClearFlagIfSet(&m_Writer.waitingFlag))
            m_ReaderSemaphore->Signal();
        if (m_WriterIdleHook != nullptr)
            m_WriterIdleHook(1);
        m_WriterSemaphore->Wait();
        if (m_WriterIdleHook != nullptr)
            m_WriterIdleHook(0);
        seen = GetReaderPublishedPosition();
        m_Writer.end = ComputeWriteEnd(seen);
        if (requiredEnd <= m_Writer.end)
            return true;
    }
}

bool ThreadedStreamBuffer::WriteData(const void* data, size_t size)
{
    void* destination = GetWritePointer(size);
    if (destination == nullptr)
        return false;
    if (size > 0)
        memcpy(destination, data, size);
    return true;
}

bool ThreadedStreamBuffer::ReadData(void* data, size_t size)
{
    const void* source = GetReadPointer(size);
    if (source == nullptr)
        return false;
    // Null data skips the bytes: the position has already advanced.
    if (size > 0 && data != nullptr)
        memcpy(data, source, size);
    return true;
}

// Unlike GetWritePointer this leaves the position at the start of the reserved space; the caller
// copies there and then advances it. A wrap sets the position to 0, which suits any alignment.
bool ThreadedStreamBuffer::AlignAndReserveWrite(size_t alignment, size_t space)
{
    size_t position = m_Writer.position;
    if (alignment > 4)
        position = RoundUp(position, alignment);
    size_t end = position + space;
    if (end > m_Writer.end && !HandleWriteOverflow(position, end))
        return false;
    m_Writer.position = position;
    return true;
}

bool ThreadedStreamBuffer::AlignAndReserveRead(size_t alignment, size_t space)
{
    size_t position = m_Reader.position;
    if (alignment > 4)
        position = RoundUp(position, alignment);
    size_t end = position + space;
    if (end > m_Reader.end && !HandleReadOverflow(position, end))
        return false;
    m_Reader.position = position;
    return true;
}

namespace
{
bool CheckStreamingArguments(size_t size, size_t& alignment, size_t& chunkSize, size_t halfCapacity)
{
    // The size travels in a 32-bit word ahead of the data.
    if (size > 0xFFFFFFFFu)
    {
        ErrorStringMsg("ThreadedStreamBuffer: streaming block of %zu bytes is too large", size);
        return false;
    }
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16 and
    // is refused.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        ErrorStringMsg("ThreadedStreamBuffer: streaming alignment %zu is not a power of two", alignment);
        return false;
    }
    // The default is half the buffer; it is still 0 for a buffer without capacity, where the
    // caller has to name a chunk size.
    if (chunkSize == 0)
        chunkSize = halfCapacity;
    if (chunkSize == 0)
    {
        ErrorStringMsg("ThreadedStreamBuffer: streaming needs a chunk size");
        return false;
    }
    return true;
}
}

bool ThreadedStreamBuffer::WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize)
{
    if (!CheckStreamingArguments(size, alignment, chunkSize, GetHalfCapacity()))
        return false;
    if (!WriteValueType<uint32_t>(uint32_t(size)))
        return false;
    size_t unit = alignment > 4 ? alignment : 4;
    const char* source = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0)
    {
        size_t chunk = chunkSize < left ? chunkSize : left;
        // Padding is added per chunk, so both sides need the same chunk size: 10 bytes take 12 in
        // one chunk, but 8 + 8 = 16 in chunks of 5.
        size_t space = RoundUp(chunk, unit);
        if (!AlignAndReserveWrite(alignment, space))
            return false;
        memcpy(m_Writer.buffer + m_Writer.position, source, chunk);
        m_Writer.position += space;
        // Publishing each chunk lets the reader drain it while later ones are written, so a block
        // may be larger than the ring. If a later chunk fails, the earlier ones are already out.
        PublishWriter();
        source += chunk;
        left -= chunk;
    }
    // With size 0 the loop never runs, and this call publishes the size word.
    PublishWriter();
    return true;
}

bool ThreadedStreamBuffer::ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    if (!CheckStreamingArguments(size, alignment, chunkSize, m_Reader.bufferSize / 2))
        return false;
    uint32_t written = 0;
    if (!ReadData(&written, sizeof(written)))
        return false;
    // The size word is already consumed at this point, so a mismatch leaves the reader behind it
    // and in front of the data.
    if (written != uint32_t(size))
    {
        ErrorStringMsg("ThreadedStreamBuffer: streaming read of %zu bytes where %u were written", size, written);
        return false;
    }
    size_t unit = alignment > 4 ? alignment : 4;
    char* target = static_cast<char*>(destination);
    size_t left = size;
    while (left > 0)
    {
        size_t chunk = chunkSize < left ? chunkSize : left;
        size_t space = RoundUp(chunk, unit);
        if (!AlignAndReserveRead(alignment, space))
            return false;
        if (target != nullptr)
        {
            memcpy(target, m_Reader.buffer + m_Reader.position, chunk);
            target += chunk;
        }
        m_Reader.position += space;
        // Comes after the copy, so the writer cannot reuse the space too early. With size 0
        // nothing is released here, and the size word waits for the next release.
        PublishReader();
        left -= chunk;
    }
    return true;
}
