#pragma once
// Two ends of one bounded byte pipe: what goes into the write end comes out of the read end,
// with at most `capacity` bytes in between. Writing never blocks (it takes what fits);
// reading waits for bytes or for the write end to close. A request body that the sender
// produces while the request is under way flows through such a pair.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "apple/RefCounted.h"

class BoundStreamPair : public RefCounted
{
public:
    explicit BoundStreamPair(size_t capacity);

    // Write end. Open must come first; Write answers the bytes taken (0 when full) or -1
    // when the write end is not open.
    void OpenWriteEnd();
    int64_t Write(const void* bytes, size_t count);
    // Ends the stream: the reader sees the end once it has read what is buffered.
    void CloseWriteEnd();
    bool IsWriteEndOpen() const;

    // Read end. Waits until bytes are there, the stream has ended or `abandon` becomes true;
    // answers the bytes read, 0 at the end, -1 when abandoned.
    int64_t Read(void* buffer, size_t count, const std::atomic<bool>& abandon);
    size_t GetBufferedCount() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Readable;
    std::vector<uint8_t> m_Ring;
    size_t m_Head = 0;
    size_t m_Count = 0;
    bool m_Open = false;
    bool m_Closed = false;
};
