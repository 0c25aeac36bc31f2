/*
 * Keeps an open file as a pair of heap objects: an entry that names it and an accessor that does
 * the transfers. Open builds the pair, and Close, which the destructor also calls, frees it.
 * m_Position is counted here from the bytes each transfer reports, not asked from the handler.
 */
#include "files/vfs/File.h"

#include <chrono>
#include <thread>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}

File::~File()
{
    Close();
}

bool File::Open(const PathString& path, FileAccessMode mode, uint32_t flags)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    Close();
    m_Position = 0;
    m_Path = path;
    const int attempts = (flags & kRetryOpen) ? kRetryAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryDelayMilliseconds));
        m_Entry = TOLVA_NEW(FileSystemEntry, kMemResource)(entry);
        m_Accessor = TOLVA_NEW(FileAccessor, kMemResource)();
        // A failed attempt goes through Close too, so each retry starts with a new pair. With
        // kRetryOpen, five attempts have four waits of 200 ms between them, so a failing call
        // blocks for at least 0.8 s.
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
        Close();
    }
    return false;
}

uint64_t File::ReadAtCursor(void* buffer, uint64_t count)
{
    if (!IsOpen())
        return 0;
    uint64_t n = 0;
    m_Accessor->Read(count, buffer, &n);
    m_Position += n;
    return n;
}

bool File::Write(const void* data, uint64_t count)
{
    if (!IsOpen())
        return false;
    uint64_t n = 0;
    const bool ok = m_Accessor->Write(count, data, &n);
    m_Position += n;
    // A short write is reported as a failure, yet m_Position has already moved past the bytes that
    // were written.
    return ok && n == count;
}

uint64_t File::GetLength()
{
    return m_Entry ? m_Entry->Size() : 0;
}

bool File::Close()
{
    bool ok = true;
    if (m_Accessor && !m_Accessor->Close())
    {
        ErrorStringMsg("Closing file %s", m_Entry ? m_Entry->path : "");
        ok = false;
    }
    TOLVA_DELETE(m_Accessor, kMemResource);
    TOLVA_DELETE(m_Entry, kMemResource);
    return ok;
}
