/*
 * Keeps file contents in memory, either as a table of equal-sized blocks or as one contiguous
 * buffer, and puts a file handle with a position and an access mode on top. The handle checks the
 * mode, forwards the call to its reference-counted data object and moves its position by the bytes
 * handled. Data objects guard their contents with their own mutex, so several handles can share
 * one; the handle's position has no lock. A LockData call keeps that mutex held until the matching
 * UnlockData.
 */
#include <algorithm>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "files/memory/MemoryFileSystem.h"

// ---------------------------------------------------------------------------------------
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockLabel(label), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block)
            TOLVA_FREE(m_BlockLabel, block);
    }
}

// Sets the number of table entries, freeing the blocks that are cut off. New entries are null and
// stand for holes that read as zeros. On a shared object the caller must already hold m_Mutex.
void MultiBlocksMemoryFileData::ResizeTable(size_t entries)
{
    for (size_t i = entries; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i])
            TOLVA_FREE(m_BlockLabel, m_Blocks[i]);
    }
    // Growing at least twofold keeps a long run of small appends from reallocating the table each
    // time.
    if (entries > m_Blocks.capacity())
        m_Blocks.reserve(std::max(entries, m_Blocks.capacity() * 2));
    m_Blocks.resize(entries, nullptr);
}

size_t MultiBlocksMemoryFileData::BlockTableSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// Copies block by block and returns the count cut to the file's end. With 100-byte blocks, 120
// bytes from offset 250 take 50 from block 2 and 70 from block 3.
uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t count, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    count = std::min(count, m_Size - offset);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t position = offset + done;
        const size_t blockIndex = size_t(position / m_BlockSize);
        const uint64_t inBlock = position % m_BlockSize;
        const uint64_t n = std::min(count - done, m_BlockSize - inBlock);
        // A missing block is a hole within the file's size, so it yields zeros and is not
        // allocated by reading.
        const uint8_t* block = blockIndex < m_Blocks.size() ? m_Blocks[blockIndex] : nullptr;
        if (block)
            memcpy(out + done, block + inBlock, size_t(n));
        else
            memset(out + done, 0, size_t(n));
        done += n;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t count, const void* data)
{
    if (count == 0)
        return 0;
    if (offset + count < offset)
        return 0;  // the end would overflow
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t end = offset + count;
    // The extra entry covers a partly filled last block. When the end falls on a block boundary it
    // stays null: with 100-byte blocks, an end of 200 gives three entries and two are used.
    const size_t entries = size_t(end / m_BlockSize + 1);
    if (entries > m_Blocks.size())
        ResizeTable(entries);
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t position = offset + done;
        const size_t blockIndex = size_t(position / m_BlockSize);
        const uint64_t inBlock = position % m_BlockSize;
        const uint64_t n = std::min(count - done, m_BlockSize - inBlock);
        // The reference aliases the table slot, so the allocation below is stored in the table
        // itself.
        uint8_t*& block = m_Blocks[blockIndex];
        if (block == nullptr)
        {
            block = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(m_BlockLabel, size_t(m_BlockSize), 16));
            // Cleared because the write may cover just part of the block, and the rest can later
            // fall inside the file's size.
            memset(block, 0, size_t(m_BlockSize));
        }
        memcpy(block + inBlock, in + done, size_t(n));
        done += n;
    }
    m_Size = std::max(m_Size, end);
    return count;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Bytes beyond the old size must read as zeros once the file grows again.
    if (size < m_Size)
    {
        // With 4096-byte blocks, shrinking to 5000 clears block 1 from byte 904 on; ResizeTable
        // then frees the blocks after it.
        const size_t lastBlock = size_t(size / m_BlockSize);
        if (lastBlock < m_Blocks.size() && m_Blocks[lastBlock])
        {
            const uint64_t inBlock = size % m_BlockSize;
            memset(m_Blocks[lastBlock] + inBlock, 0, size_t(m_BlockSize - inBlock));
        }
    }
    ResizeTable(size_t(size / m_BlockSize + 1));
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

// Gives a contiguous view and leaves the mutex held on every path, so UnlockData must follow even
// when the file is empty and the view is null.
bool MultiBlocksMemoryFileData::LockData(void*& out)
{
    m_Mutex.Lock();
    out = nullptr;
    if (m_Size == 0)
        return true;
    // A file that fits in its first block is exposed directly, without a copy. If that block is a
    // hole, the code below builds a zero-filled view instead.
    if (m_Size <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0])
    {
        out = m_Blocks[0];
        return true;
    }
    void* view = TOLVA_MALLOC_ALIGNED(m_BlockLabel, size_t(m_Size), 16);
    // Read takes m_Mutex again on this thread, so the mutex has to be recursive. The assembled
    // view is a separate copy: changes made to it do not reach the blocks.
    Read(0, m_Size, view);
    out = view;
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* view)
{
    // A view other than block 0 is the temporary copy from LockData and is freed here, before the
    // mutex is let go.
    if (view && (m_Blocks.empty() || view != m_Blocks[0]))
        TOLVA_FREE(m_BlockLabel, view);
    m_Mutex.Unlock();
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = TOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    // Equal block size and table length let blocks be copied index for index, and holes remain
    // holes in the copy.
    copy->ResizeTable(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i])
        {
            copy->m_Blocks[i] = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemFile, size_t(m_BlockSize), 16));
            memcpy(copy->m_Blocks[i], m_Blocks[i], size_t(m_BlockSize));
        }
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------------------
SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool adopt)
    : MemoryFileData(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owns(true)
{
    // Given bytes become the contents at once, and are freed later through this object's label
    // only if adopted. Without bytes, length is just a capacity hint: the size stays 0.
    if (bytes)
    {
        m_Data = static_cast<uint8_t*>(bytes);
        m_Size = length;
        m_Capacity = length;
        m_Owns = adopt;
    }
    else if (length > 0)
    {
        Reserve(length);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owns && m_Data)
        TOLVA_FREE(GetMemLabel(), m_Data);
}

// Makes the buffer owned and at least the given capacity. Borrowed bytes are copied into a new
// allocation and left to their owner. The old buffer is freed only after its contents are copied.
void SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity && m_Owns)
        return;
    uint8_t* fresh = static_cast<uint8_t*>(TOLVA_MALLOC(GetMemLabel(), size_t(capacity)));
    if (m_Data && m_Size)
        memcpy(fresh, m_Data, size_t(std::min(m_Size, capacity)));
    if (m_Owns && m_Data)
        TOLVA_FREE(GetMemLabel(), m_Data);
    m_Data = fresh;
    m_Capacity = capacity;
    m_Owns = true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t count, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    const uint64_t n = std::min(count, m_Size - offset);
    memcpy(buffer, m_Data + offset, size_t(n));
    return n;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t count, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (count == 0 || offset + count < offset)
        return 0;
    // A borrowed buffer is never outgrown by a write; the count is clipped. With 16 borrowed
    // bytes, writing 10 at offset 12 stores 4 and returns 4.
    if (!m_Owns)
    {
        if (offset >= m_Capacity)
            return 0;
        count = std::min(count, m_Capacity - offset);
    }
    const uint64_t end = offset + count;
    // Capacity at least doubles: from 100, an end of 120 reserves 200 and an end of 500 reserves
    // 500.
    if (end > m_Capacity)
        Reserve(std::max(end, m_Capacity * 2));
    // Fills the gap left by a write past the end, which would otherwise expose uninitialised or
    // stale bytes.
    if (offset > m_Size)
        memset(m_Data + m_Size, 0, size_t(offset - m_Size));
    memcpy(m_Data + offset, data, size_t(count));
    m_Size = std::max(m_Size, end);
    return count;
}

// Shrinking keeps the capacity and the old bytes, which is why growing clears the added range.
// Unlike Write, growing past a borrowed buffer's capacity switches to an owned copy.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Capacity)
        Reserve(size);
    if (size > m_Size)
        memset(m_Data + m_Size, 0, size_t(size - m_Size));
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool SingleBlockMemoryFileData::LockData(void*& out)
{
    // Stays locked until UnlockData, since a Reserve in between could free the buffer behind the
    // view.
    m_Mutex.Lock();
    out = m_Size ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // The clone starts empty with enough capacity reserved, so the Write below fills it without
    // reallocating. It owns its bytes even when the source borrows them.
    SingleBlockMemoryFileData* copy = TOLVA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, false);
    if (m_Size)
        copy->Write(0, m_Size, m_Data);
    return copy;
}

// ---------------------------------------------------------------------------------------
MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileAccessMode mode)
    : m_Data(data), m_Mode(mode), m_Position(0)
{
    // Close releases one reference in either case, so shared data gains one here while newly
    // created data does not.
    if (m_Data)
        m_Data->AddRef();
    else
        m_Data = TOLVA_NEW(MultiBlocksMemoryFileData, label)(label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_Data == nullptr || m_Mode == kFileWrite || m_Mode == kFileAppend)
        return false;
    const uint64_t n = m_Data->Read(offset, count, buffer);
    if (bytesRead)
        *bytesRead = n;
    if (n > 0)
    {
        // Positional reads move the position too, so a following Read continues after them.
        m_Position = offset + n;
        return true;
    }
    // Reading nothing exactly at the end succeeds, beyond it fails: for a 10-byte file, offset 10
    // gives true and offset 11 false.
    return offset <= m_Data->Size();
}

bool MemoryFile::Read(uint64_t count, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, count, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    const uint64_t n = m_Data->Write(offset, count, data);
    if (bytesWritten)
        *bytesWritten = n;
    // The position follows the bytes actually stored. A short write still returns true, so callers
    // must compare bytesWritten with the count.
    m_Position = offset + n;
    return true;
}

bool MemoryFile::Write(uint64_t count, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, count, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    return SeekTarget(m_Position, Size(), offset, origin, m_Position);
}

bool MemoryFile::SetSize(uint64_t size)
{
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    m_Data->SetSize(size);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data ? m_Data->Size() : 0;
}
