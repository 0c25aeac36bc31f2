#pragma once
// Reading and writing one file.
#include <cstdint>

#include "core/paths/PathNameUtility.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystemEntry.h"

class File
{
public:
    enum OpenFlags : uint32_t
    {
        kRetryOpen = 2,  // retry a failed open every 0.2 s, up to 5 attempts in all
    };
    static constexpr int kRetryAttempts = 5;
    static constexpr int kRetryDelayMilliseconds = 200;

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const PathString& path, FileAccessMode mode, uint32_t flags = 0);
    // Inline: every cached block read returns through here from the system call, where
    // fewer call levels measurably shorten the way back.
    uint64_t Read(uint64_t position, uint64_t count, void* buffer)
    {
        if (!IsOpen())
            return 0;
        uint64_t total = 0;
        while (total < count)
        {
            uint64_t n = 0;
            if (!m_Accessor->ReadAt(position + total, count - total, static_cast<char*>(buffer) + total, &n) || n == 0)
                break;
            total += n;
        }
        m_Position = position + total;
        return total;
    }
    uint64_t ReadAtCursor(void* buffer, uint64_t count);
    bool Write(const void* data, uint64_t count);
    uint64_t GetLength();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    bool Close();

    uint64_t Position() const { return m_Position; }
    const PathString& Path() const { return m_Path; }

private:
    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    PathString m_Path;
};
