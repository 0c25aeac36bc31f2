#pragma once
// The byte cursors the stream back ends read and write through.
//
// INTERIM: until the block-cached reader and writer are available in files/cache, the back
// ends use these two small cursors over contiguous memory. They have the same operation
// names and failure behaviour (a read outside the window logs the corrupt-file message
// once, sets the out-of-bounds flag and yields zeros from then on), so switching is the
// two typedefs at the end of this file plus the creators' InitRead/InitWrite calls.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class MemoryTransferReadCursor
{
public:
    // Reads from data[0, length); reads must stay inside [position, position + size).
    void InitRead(const void* data, uint64_t length, uint64_t position, uint64_t size);

    void Read(void* buffer, size_t size);
    template<typename T>
    void Read(T& value) { Read(&value, sizeof(T)); }
    template<typename T>
    void ReadAt(T& value, uint64_t position)
    {
        SetPosition(position);
        Read(&value, sizeof(T));
    }
    void ReadSpan(void* buffer, size_t size) { Read(buffer, size); }
    void Skip(int64_t count);
    void Align();
    uint64_t End();

    uint64_t GetPosition() const { return m_Position; }
    void SetPosition(uint64_t position);
    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowEnd() const { return m_WindowEnd; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }

private:
    bool CheckBounds(uint64_t position, uint64_t size);

    const uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowEnd = 0;
    bool m_OutOfBounds = false;
};

class MemoryTransferWriteCursor
{
public:
    // Appends to the array from its start; CompleteWriting leaves it at the written size.
    void InitWrite(std::vector<uint8_t>& destination);

    void Write(const void* source, size_t size);
    template<typename T>
    void Write(const T& value) { Write(&value, sizeof(T)); }
    void WriteSpan(const void* source, size_t size) { Write(source, size); }
    void Align();
    uint64_t GetPosition() const { return m_Position; }
    bool CompleteWriting();

private:
    std::vector<uint8_t>* m_Destination = nullptr;
    uint64_t m_Position = 0;
};

typedef MemoryTransferReadCursor TransferReadCursor;
typedef MemoryTransferWriteCursor TransferWriteCursor;
