/*
 * Forwards operations on an open file to the accessor handler of a private copy of the entry. Open
 * makes that copy and marks the accessor open; Close, called directly or by the destructor, ends
 * it. Without an accessor handler the calls return false or 0.
 */
#include "files/vfs/FileAccessor.h"

#include "files/vfs/FileSystemHandler.h"

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen && m_Entry.accessorHandler)
        Close();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileAccessMode mode, uint32_t flags)
{
    m_Entry.CopyFrom(entry);
    // Entries over objects keep their adapter as accessor handler even without a handler.
    if (entry.handler == nullptr)
        m_Entry.accessorHandler = entry.accessorHandler;
    m_Entry.file = nullptr;
    // Marked open before the handler is asked, so even after a failed Open, Close still reaches
    // the handler and lets it release what it had set up.
    m_IsOpen = true;
    if (m_Entry.accessorHandler == nullptr)
        return false;
    return m_Entry.accessorHandler->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FileAccessMode mode, uint32_t flags)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    // Cleared before the handler runs: a second Close returns true without calling the handler
    // again, even if the first one failed.
    m_IsOpen = false;
    if (m_Entry.accessorHandler == nullptr)
        return false;
    return m_Entry.accessorHandler->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t count, void* buffer, uint64_t* bytesRead)
{
    // With no handler the test stops early and `bytesRead` is not written, so callers set their
    // count to 0 first, as File does.
    return m_Entry.accessorHandler && m_Entry.accessorHandler->Read(m_Entry, count, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t count, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.accessorHandler && m_Entry.accessorHandler->Write(m_Entry, count, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.accessorHandler && m_Entry.accessorHandler->WriteAt(m_Entry, offset, count, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.accessorHandler && m_Entry.accessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::SetSize(uint64_t size)
{
    return m_Entry.accessorHandler && m_Entry.accessorHandler->SetSize(m_Entry, size);
}
