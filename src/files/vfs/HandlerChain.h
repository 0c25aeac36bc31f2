/*
 * Declares a handler that can stand wherever a single one is expected while passing path calls on
 * to a list of others. Reads, writes and seeks on an entry are fixed refusals, because data only
 * flows once Open has moved the entry to the handler that opened it.
 */
#pragma once
// Several handlers asked in turn, from the last added to the first.
#include <vector>

#include "files/vfs/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    // The chain never deletes its handlers, so each must outlive it.
    void Add(FileSystemHandler* handler);
    // Listed in the order they were added, the reverse of the order in which they are asked.
    const std::vector<FileSystemHandler*>& Handlers() const { return m_Handlers; }

    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    // Reached while the entry is still attached to the chain, that is, before a successful Open.
    // The count output is left unwritten.
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // Succeeds because the chain itself holds nothing open.
    bool Close(FileSystemEntry&) override { return true; }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileSystemEntry&) override { return 0; }
    bool SetSize(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    PathString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    // Leaves the two fields set by AttachEntry as they are.
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() override { return "Chain"; }
    bool GetParentPath(const char* path, PathString& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool HasAttribute4(const char* path) override;
    bool IsSymbolicLink(const char* path) override;
    int64_t GetModificationTime(const char* path) override;
    bool IsLocked(const char* path) override;
    bool Reserved26(const char* path) override;
    bool SetAttributes(const char* path, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const char* path) override;
    bool CreateAsDirectory(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    // Goes through Delete, so it too ends at the first handler that succeeds.
    bool DeleteRecursive(const char* path) override { return Delete(path, true); }
    bool GetRealPath(const char* path, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool Copy(const char* from, const char* to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    int64_t Reserved37(const char* path) override;
    bool ExistsWhenFlagClear(const char* path, uint32_t flag) override;
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags) override;
    bool Touch(const char*) override { return false; }
    bool Exists(const char* path) override;

private:
    FileSystemHandler* FirstExisting(const char* path);
    // Borrowed pointers, oldest first, never null because Add filters them.
    std::vector<FileSystemHandler*> m_Handlers;
};
