/*
 * Serves read-only files out of mounted archives. Mounting reads an archive's header into a reader
 * and copies its nodes into one sorted map from name to reader and node. Opening a path cuts off
 * the mount point or an archive's folder, looks up the rest and attaches a file object that turns
 * file offsets into archive offsets; reads and seeks then go to that object without the mount
 * lock, which guards the map and the reader lists. References keep a reader alive, while a
 * separate count of users governs whether its archive file is held open.
 */
#include "files/archive/ArchiveFileSystem.h"

#include <xxhash.h>

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathNameUtility.h"
#include "files/archive/ArchiveFileSource.h"
#include "files/vfs/FileSystem.h"

namespace
{
// True when path starts with prefix at a segment boundary: "/app/Data" is a prefix of
// "/app/Data" and "/app/Data/x", not of "/app/DataX".
bool StartsWithSegment(const char* path, const char* prefix, size_t prefixLength)
{
    if (std::strncmp(path, prefix, prefixLength) != 0)
        return false;
    // An empty prefix matches any path, and a prefix ending in '/', such as the mount point "/",
    // already stops at a segment boundary.
    if (prefixLength == 0 || prefix[prefixLength - 1] == '/')
        return true;
    char next = path[prefixLength];
    return next == '\0' || next == '/';
}

// A lone "/" is kept, since n stops at 1, and null gives an empty string. With its slash left on,
// "/app/Data/" would not match the path "/app/Data" in StartsWithSegment.
core::string WithoutTrailingSlashes(const char* path, MemLabelId label)
{
    size_t n = path ? std::strlen(path) : 0;
    while (n > 1 && path[n - 1] == '/')
        --n;
    return core::string(path ? path : "", n, label);
}
} // namespace

// ---------------------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node)
    : m_Reader(reader), m_NodeOffset(node.offset), m_Size(node.size), m_Position(0), m_Acquired(false)
{
    m_Acquired = m_Reader->Acquire();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader == nullptr)
        return true;
    // The archive file is released before the reference, because giving up the last reference may
    // destroy the reader. Clearing m_Reader makes a second call, such as the one from the
    // destructor, do nothing.
    if (m_Acquired)
        m_Reader->Release();
    m_Acquired = false;
    m_Reader->ReleaseRef();
    m_Reader = nullptr;
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_Reader == nullptr || offset > m_Size)
        return false;
    if (!m_Acquired && !(m_Acquired = m_Reader->Acquire()))
        return false;
    // A read across the end is shortened: with size 100, offset 90 and count 50, want is 10. The
    // check above keeps the subtraction from wrapping, and AddToDirectory leaves out nodes whose
    // offset plus size wraps, so the sum passed to the reader cannot wrap either.
    uint64_t want = std::min(count, m_Size - offset);
    uint64_t got = 0;
    bool ok = m_Reader->Read(m_NodeOffset + offset, want, buffer, &got);
    // A read at a given offset also moves the position that Read continues from; after a failed
    // read it stands at the requested offset.
    m_Position = ok ? offset + got : offset;
    if (bytesRead)
        *bytesRead = ok ? got : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t count, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, count, buffer, bytesRead);
}

// The same seek rule as a file on disk (the end plus the offset; any position from 0 on,
// the end and beyond included): a file that moves from the device into the archive must
// not start reading other bytes, or failing where it succeeded before.
bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    return SeekTarget(m_Position, m_Size, offset, origin, m_Position);
}

// ---------------------------------------------------------------------------------------
// ArchiveFileSystem

size_t ArchiveFileSystem::PathHash::operator()(const std::string& path) const
{
    return XXH32(path.data(), path.size(), kArchivePathHashSeed);
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_Label(label), m_MountPoint(WithoutTrailingSlashes(mountPoint, label)), m_Readers(label)
{
    m_Archives.reserve(64);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Readers with files still open live on until those files are closed.
    for (auto& pair : m_Archives)
        pair.second->ReleaseRef();
    m_Archives.clear();
}

size_t ArchiveFileSystem::GetReaderCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Readers.size();
}

ArchiveStorageReader* ArchiveFileSystem::GetReader(size_t index)
{
    Mutex::AutoLock lock(m_Lock);
    return index < m_Readers.size() ? m_Readers[index] : nullptr;
}

// With the mount lock held: a newly mounted reader and the files of its archive.
void ArchiveFileSystem::AddToDirectory(const char* archivePath, const char* prefix, ArchiveStorageReader* reader)
{
    reader->SetMountDirectory(PathParent(PathString(archivePath)).c_str());
    m_Readers.push_back(reader);
    std::string namePrefix = prefix ? prefix : "";
    const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const ArchiveNode& node = nodes[i];
        // A node must name a place inside the mount point, and its bytes a range that
        // exists; anything else is left out of the directory.
        if (!IsSafeArchiveNodePath(node.path.c_str(), node.path.size()) || node.offset + node.size < node.offset)
        {
            ErrorStringMsg("Archive %s: node '%s' is not a valid file of the archive and is ignored.", archivePath,
                           node.path.c_str());
            continue;
        }
        // Assignment replaces an entry of the same name, so the archive mounted last wins for a
        // file that several contain.
        m_Directory[namePrefix + std::string(node.path.c_str(), node.path.size())] = DirectoryEntry{reader, node};
    }
}

bool ArchiveFileSystem::Mount(const char* archivePath, const char* prefix)
{
    if (archivePath == nullptr)
        return false;
    ArchiveStorageReader* reader = TOLVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileSystemEntry entry(archivePath);
    if (reader->ReadHeader(archivePath, CreateArchiveFileSource(entry), 0, true) != kArchiveHeaderOk)
    {
        reader->ReleaseRef();
        return false;
    }
    reader->SetNamePrefix(prefix ? prefix : "");
    bool mounted = false;
    {
        Mutex::AutoLock lock(m_Lock);
        // emplace leaves an existing entry alone and reports it, so check and insertion are one
        // step: of two threads mounting the same path, one succeeds. The map then holds the
        // reader's first reference, which the destructor gives back.
        mounted = m_Archives.emplace(std::string(archivePath), reader).second;
        if (mounted)
            AddToDirectory(archivePath, prefix, reader);
    }
    // The archive file is closed again until one of its files is opened. Outside the mount
    // lock: releasing takes the reader's own lock, which a reader holds while it opens its
    // file through the file systems.
    reader->Release();
    if (!mounted)
        reader->ReleaseRef();
    return mounted;
}

// Needs the mount lock because it walks m_Readers. With the mount point "/app/Data",
// "/app/Data/level0" gives "level0" and "/app/Data" gives an empty name. The mount point is tried
// first, then the archives' folders in mount order; a path that matches none, such as a relative
// one, is kept apart from one leading slash.
std::string ArchiveFileSystem::RelativeName(const char* path)
{
    const char* rest = path;
    if (StartsWithSegment(path, m_MountPoint.c_str(), m_MountPoint.size()))
    {
        rest = path + m_MountPoint.size();
    }
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            const core::string& dir = reader->GetMountDirectory();
            if (StartsWithSegment(path, dir.c_str(), dir.size()))
            {
                rest = path + dir.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return std::string(rest);
}

// The result points into the directory, where a later mount may overwrite the entry, so callers
// hold the mount lock until they have finished reading it.
const ArchiveFileSystem::DirectoryEntry* ArchiveFileSystem::FindNode(const char* path)
{
    auto it = m_Directory.find(RelativeName(path));
    return it == m_Directory.end() ? nullptr : &it->second;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    if (path == nullptr)
        return false;
    if (StartsWithSegment(path, m_MountPoint.c_str(), m_MountPoint.size()))
        return true;
    Mutex::AutoLock lock(m_Lock);
    for (ArchiveStorageReader* reader : m_Readers)
    {
        const core::string& dir = reader->GetMountDirectory();
        if (StartsWithSegment(path, dir.c_str(), dir.size()))
            return true;
    }
    return false;
}

PathString ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    return PathJoin(m_MountPoint, PathString(path));
}

bool ArchiveFileSystem::Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t)
{
    if (mode != kFileRead)
        return false;
    ArchiveStorageReader* reader;
    ArchiveNode node;
    {
        Mutex::AutoLock lock(m_Lock);
        const DirectoryEntry* found = FindNode(entry.path);
        if (found == nullptr)
            return false;
        reader = found->reader;
        node.offset = found->node.offset;
        node.size = found->node.size;
        node.flags = found->node.flags;
        // This reference passes to the ArchiveReadFile, which gives it back in its Close.
        reader->Retain();
    }
    // Built outside the mount lock because the constructor acquires the reader, which can open the
    // archive through the file systems under the reader's own lock. Open answers true even if that
    // fails, and reads try again.
    ArchiveReadFile* file = TOLVA_NEW(ArchiveReadFile, kMemFile)(reader, node);
    AttachEntry(entry);
    entry.file = file;
    return true;
}

// The cast relies on Open of this class having set entry.file; null means the entry is not open,
// which the callers test for.
static ArchiveReadFile* OpenFileOf(FileSystemEntry& entry)
{
    return static_cast<ArchiveReadFile*>(entry.file);
}

bool ArchiveFileSystem::ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->ReadAt(offset, count, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Read(count, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->WriteAt(offset, count, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Write(count, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Deleting the file runs its Close, which lets go of the reader. The entry is cleared so that
    // a second Close finds null and answers false.
    TOLVA_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.error = kFileErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileSystemEntry& entry)
{
    ArchiveReadFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

// An open file answers without the lock; otherwise the path is looked up, and an unknown one gives
// 0.
uint64_t ArchiveFileSystem::Size(FileSystemEntry& entry)
{
    if (ArchiveReadFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Lock);
    const DirectoryEntry* found = FindNode(entry.path);
    return found ? found->node.size : 0;
}

// out is set even when the answer is false; the answer says whether the parent is itself a node in
// the directory.
bool ArchiveFileSystem::GetParentPath(const char* path, PathString& out)
{
    out = PathParent(PathString(path));
    Mutex::AutoLock lock(m_Lock);
    return FindNode(out.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const DirectoryEntry* found = FindNode(path);
    return found && (found->node.flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    return FindNode(path) != nullptr;
}

bool ArchiveFileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    // Asked before locking, since HandlesPath takes the same lock.
    bool absolute = IsAbsolutePath(path);
    Mutex::AutoLock lock(m_Lock);
    std::string name = RelativeName(path);
    while (!name.empty() && name.back() == '/')
        name.pop_back();

    std::string childPrefix;
    auto it = m_Directory.begin();
    if (!name.empty())
    {
        // A named folder must have a node of its own; an empty name lists from the start of the
        // directory.
        if (m_Directory.find(name) == m_Directory.end())
            return false;
        // Children are the names under "name/": a sibling such as "name2" or "name-x" is
        // not one, even though it starts with the same bytes.
        childPrefix = name + "/";
        it = m_Directory.lower_bound(childPrefix);
    }
    for (; it != m_Directory.end(); ++it)
    {
        const std::string& full = it->first;
        // The map is sorted, so names sharing a prefix stand together and the first mismatch ends
        // the search.
        if (full.compare(0, childPrefix.size(), childPrefix) != 0)
            break;
        // With the prefix "Data/", "Data/a" is listed, while "Data/a/b" has a further slash after
        // the prefix and is left to a recursive call.
        if (!recursive && full.find('/', childPrefix.size()) != std::string::npos)
            continue;
        bool isDirectory = (it->second.node.flags & kArchiveNodeDirectory) != 0;
        // An absolute request gets names below the folder of the archive that holds the file, a
        // form that RelativeName accepts again.
        std::string listed = absolute ? std::string(it->second.reader->GetMountDirectory().c_str()) + "/" + full : full;
        size_t slash = listed.rfind('/');
        const char* last = listed.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if ((flags & kEnumerateSkipFiles) && !isDirectory)
            continue;
        if ((flags & kEnumerateSkipDirectories) && isDirectory)
            continue;
        if (FileNameMatchesIgnoreFilters(last, isDirectory, flags))
            continue;
        FileEntryInfo info;
        std::memset(&info, 0, sizeof(info));
        // A longer name is cut; the zeroed struct provides the terminator that strncpy then leaves
        // out.
        std::strncpy(info.path, listed.c_str(), kMaxPathLength - 1);
        info.isDirectory = isDirectory;
        list.push_back(info);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Player data archive support of the file system

namespace
{
FileSystemHandler* CreateArchiveHandler(MemLabelId label, const char* mountPoint)
{
    return TOLVA_NEW(ArchiveFileSystem, label)(label, mountPoint);
}

bool MountArchive(FileSystemHandler* handler, const char* archivePath)
{
    return static_cast<ArchiveFileSystem*>(handler)->Mount(archivePath, nullptr);
}

// The label must be the one given to CreateArchiveHandler, which allocated the handler under it.
void DestroyArchiveHandler(FileSystemHandler* handler, MemLabelId label)
{
    DeleteLabelled(static_cast<ArchiveFileSystem*>(handler), label);
}

const PlayerDataArchiveSupport kArchiveSupport = {CreateArchiveHandler, MountArchive, DestroyArchiveHandler};
} // namespace

void InstallArchiveFileSystemSupport()
{
    // The table has static storage, so the pointer stays valid after this call.
    SetPlayerDataArchiveSupport(&kArchiveSupport);
}
