#pragma once
// Files held in memory: reference-counted data objects in two layouts, open files over
// them, and a handler that keeps a tree of named memory files and folders under a prefix.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "core/memory/MemLabel.h"
#include "core/memory/SharedObject.h"
#include "core/threads/Mutex.h"
#include "files/vfs/IFile.h"

// Shared by the open files over it; the last reference destroys it.
class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject(label) {}
    ~MemoryFileData() override = default;

    // Takes the data's lock and keeps it until UnlockData; out is a contiguous view of the
    // whole content, or null when empty.
    virtual bool LockData(void*& out) = 0;
    virtual void UnlockData(void* view) = 0;
    virtual uint64_t Read(uint64_t offset, uint64_t count, void* buffer) = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t count, const void* data) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    virtual MemoryFileData* Clone() = 0;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;
    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void*& out) override;
    void UnlockData(void* view) override;
    uint64_t Read(uint64_t offset, uint64_t count, void* buffer) override;
    uint64_t Write(uint64_t offset, uint64_t count, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    // For inspection: entries of the block table and whether a block was ever written.
    size_t BlockTableSize();
    bool IsBlockAllocated(size_t index);
    uint64_t BlockSize() const { return m_BlockSize; }

private:
    void ResizeTable(size_t entries);
    MemLabelId m_BlockLabel;
    uint64_t m_BlockSize;
    std::vector<uint8_t*> m_Blocks;  // null: never written
    uint64_t m_Size;
    Mutex m_Mutex;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a length: refers to the caller's bytes without copying (adopt: frees
    // them with the label when destroyed). With a length alone: empty, with that much room.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool adopt);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void*& out) override;
    void UnlockData(void* view) override;
    uint64_t Read(uint64_t offset, uint64_t count, void* buffer) override;
    // Storage the object does not own is never reallocated: writes are cut at its end.
    uint64_t Write(uint64_t offset, uint64_t count, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    bool OwnsStorage() const { return m_Owns; }

private:
    void Reserve(uint64_t capacity);
    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owns;
    Mutex m_Mutex;
};

class MemoryFile : public IFile
{
public:
    // Takes a reference to the data; without data a new multi-block object is made.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileAccessMode mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t count, const void* data, uint64_t* bytesWritten) override;
    // From the end the target is size + offset, as on every handler. Targets past the
    // size or before the start are refused.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetSize(uint64_t size) override;
    uint64_t Size() override;

    MemoryFileData* Data() { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileAccessMode m_Mode;
    uint64_t m_Position;
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetSize(FileSystemEntry& entry, uint64_t size) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    PathString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() override { return "Memory"; }
    bool GetParentPath(const char* path, PathString& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool HasAttribute4(const char* path) override;
    bool IsSymbolicLink(const char*) override { return false; }
    int64_t GetModificationTime(const char* path) override;
    bool IsLocked(const char* path) override;
    bool SetAttributes(const char* path, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const char* path) override;
    bool CreateAsDirectory(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    bool DeleteRecursive(const char*) override { return false; }
    bool GetRealPath(const char*, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool Copy(const char* from, const char* to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    bool ExistsWhenFlagClear(const char*, uint32_t) override { return false; }
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags) override;
    bool Touch(const char* path) override;
    bool Exists(const char* path) override;

    // The key of a path: prefix and leading '/' removed, one trailing '/' dropped, ASCII
    // lower case.
    PathString KeyOf(const char* path) const;
    const PathString& Prefix() const { return m_Prefix; }

private:
    enum OpenState : int32_t
    {
        kNodeReading = 1,
        kNodeWriting = 2,
        kNodeClosed = 8,
    };
    // One file or folder.
    struct MemoryFileNode
    {
        MemoryFileData* data = nullptr;  // null for a folder
        int64_t modificationTime = 0;
        int32_t openState = kNodeClosed;
        uint32_t attributes = 0;
        bool copyOnWrite = false;
        PathString name;  // the path as first written when its case differs from the key
    };
    typedef std::map<PathString, MemoryFileNode*> NodeMap;

    MemoryFileNode* FindNode(const PathString& key);
    MemoryFileNode* MakeNode(const char* path, bool asFile);
    void RemoveNode(NodeMap::iterator it);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    PathString m_Prefix;
};
