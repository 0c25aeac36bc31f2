#include "files/memory/MemoryFileSystem.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "core/paths/PathNameUtility.h"
#include "core/text/StringUtilities.h"

namespace
{
MemoryFile* OpenFileOf(FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.file);
}

// True when `key` lies strictly below `folder` ("" is the root, above everything).
bool IsBelow(const PathString& key, const PathString& folder)
{
    if (folder.empty())
        return !key.empty();
    return key.size() > folder.size() && strncmp(key.c_str(), folder.c_str(), folder.size()) == 0 && key[folder.size()] == '/';
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix ? prefix : "")
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    m_Nodes[PathString()] = TOLVA_NEW(MemoryFileNode, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& [key, node] : m_Nodes)
    {
        if (node->data)
            node->data->Release();
        TOLVA_DELETE(node, kMemFile);
    }
}

PathString MemoryFileSystem::KeyOf(const char* path) const
{
    if (path == nullptr)
        return PathString();
    const char* rest = SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), false);
    while (*rest == '/')
        ++rest;
    PathString key(rest);
    if (!key.empty() && key.back() == '/')
        key.resize(key.size() - 1);
    for (char& c : key)
        c = ToLowerAscii(c);
    return key;
}

MemoryFileSystem::MemoryFileNode* MemoryFileSystem::FindNode(const PathString& key)
{
    auto it = m_Nodes.find(key);
    return it == m_Nodes.end() ? nullptr : it->second;
}

MemoryFileSystem::MemoryFileNode* MemoryFileSystem::MakeNode(const char* path, bool asFile)
{
    const PathString key = KeyOf(path);
    auto [it, inserted] = m_Nodes.emplace(key, nullptr);
    if (!inserted)
        return it->second;
    MemoryFileNode* node = TOLVA_NEW(MemoryFileNode, kMemFile)();
    if (asFile)
        node->data = TOLVA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, MultiBlocksMemoryFileData::kDefaultBlockSize);
    // The name keeps the letters as this call wrote them.
    const char* rest = SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), false);
    while (*rest == '/')
        ++rest;
    PathString name(rest);
    if (!name.empty() && name.back() == '/')
        name.resize(name.size() - 1);
    if (name != key)
        node->name = name;
    it->second = node;
    return node;
}

void MemoryFileSystem::RemoveNode(NodeMap::iterator it)
{
    MemoryFileNode* node = it->second;
    if (node->data)
        node->data->Release();
    TOLVA_DELETE(node, kMemFile);
    m_Nodes.erase(it);
}

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileRead)
        {
            MemoryFileNode* node = FindNode(KeyOf(entry.path));
            if (node == nullptr || (node->data && node->openState == kNodeWriting))
                return false;
            node->openState = kNodeReading;
            file = TOLVA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileRead);
        }
        else if (mode == kFileWrite || mode == kFileReadWrite || mode == kFileAppend)
        {
            MemoryFileNode* node = MakeNode(entry.path, true);
            if (node->data == nullptr || node->openState == kNodeWriting)
                return false;
            if (node->copyOnWrite)
            {
                MemoryFileData* own = node->data->Clone();
                node->data->Release();
                node->data = own;
                node->copyOnWrite = false;
            }
            node->openState = kNodeWriting;
            file = TOLVA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
            bool ok = true;
            if (mode == kFileWrite)
                ok = file->SetSize(0);
            else if (mode == kFileAppend)
                ok = file->Seek(0, kSeekEnd);
            if (!ok)
                file->Close();
        }
        else
            return false;
    }
    if (file == nullptr)
        return false;
    if (file->IsOpen())
    {
        entry.file = file;
        AttachEntry(entry);
        return true;
    }
    TOLVA_DELETE(file, kMemFile);
    entry.error = kFileErrorOther;
    return false;
}

bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return true;
    TOLVA_DELETE(file, kMemFile);
    entry.file = nullptr;
    entry.error = kFileErrorNone;
    Mutex::AutoLock lock(m_Mutex);
    if (MemoryFileNode* node = FindNode(KeyOf(entry.path)))
    {
        if (node->data == nullptr || node->data->GetRefCount() == 1)
            node->openState = kNodeClosed;
    }
    return true;
}

bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->ReadAt(offset, count, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->Read(count, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->WriteAt(offset, count, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->Write(count, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileSystemEntry& entry)
{
    MemoryFile* f = OpenFileOf(entry);
    return f ? f->Position() : 0;
}

bool MemoryFileSystem::SetSize(FileSystemEntry& entry, uint64_t size)
{
    MemoryFile* f = OpenFileOf(entry);
    return f && f->SetSize(size);
}

uint64_t MemoryFileSystem::Size(FileSystemEntry& entry)
{
    if (MemoryFile* f = OpenFileOf(entry))
        return f->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(entry.path));
    return node && node->data ? node->data->Size() : 0;
}

bool MemoryFileSystem::HandlesPath(const char* path)
{
    return path && strstr(path, m_Prefix.c_str()) != nullptr;
}

PathString MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return PathJoin(m_Prefix, path ? path : "");
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return path && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool MemoryFileSystem::GetParentPath(const char* path, PathString& out)
{
    out = PathParent(path ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(KeyOf(out.c_str())) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path) { return PathLastComponentOf(path); }

bool MemoryFileSystem::IsDirectory(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node && node->data == nullptr;
}

bool MemoryFileSystem::HasAttribute4(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node && (node->attributes & 0x4) != 0;
}

int64_t MemoryFileSystem::GetModificationTime(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node ? node->modificationTime : 0;
}

bool MemoryFileSystem::IsLocked(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node && node->data && node->openState == kNodeWriting;
}

bool MemoryFileSystem::SetAttributes(const char* path, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(KeyOf(path));
    if (node == nullptr)
        return false;
    node->attributes = value | (node->attributes & ~mask);
    return true;
}

bool MemoryFileSystem::CreateAsFile(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(KeyOf(path)))
        return false;
    MakeNode(path, true);
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(const char* path)
{
    const PathString stripped = StripLeadingSlash(path ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(KeyOf(stripped.c_str())))
        return false;
    MakeNode(stripped.c_str(), false);
    return true;
}

bool MemoryFileSystem::Delete(const char* path, bool recursive)
{
    const PathString key = KeyOf(path);
    if (key.empty())
        return false;  // the root stays
    Mutex::AutoLock lock(m_Mutex);
    auto self = m_Nodes.find(key);
    if (self == m_Nodes.end())
        return false;
    if (self->second->data == nullptr)
    {
        // Descendants are exactly the keys that continue with '/'; they sort together. A
        // sibling such as "a.txt" or "ab" next to folder "a" is not a child.
        const PathString childPrefix = key + "/";
        auto first = m_Nodes.lower_bound(childPrefix);
        auto last = first;
        while (last != m_Nodes.end() && IsBelow(last->first, key))
            ++last;
        if (first != last && !recursive)
            return false;
        while (first != last)
            RemoveNode(first++);
        self = m_Nodes.find(key);
    }
    RemoveNode(self);
    return true;
}

bool MemoryFileSystem::Lock(FileSystemEntry&, int32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(const char*)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(KeyOf(path)) != nullptr;
}

bool MemoryFileSystem::Copy(const char* from, const char* to)
{
    const PathString fromKey = KeyOf(from);
    const PathString toKey = KeyOf(to);
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* source = FindNode(fromKey);
    if (source == nullptr || source->data == nullptr || source->openState == kNodeWriting)
        return false;
    // Copying a file onto itself must not drop the only reference to its data.
    if (fromKey == toKey)
        return true;
    MemoryFileNode* existing = FindNode(toKey);
    if (existing && (existing->data == nullptr || existing->openState == kNodeWriting))
        return false;  // a folder, or a file being written
    MemoryFileNode* destination = existing ? existing : MakeNode(to, true);
    source->data->AddRef();
    if (destination->data)
        destination->data->Release();
    destination->data = source->data;
    source->copyOnWrite = true;
    destination->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    const PathString fromKey = KeyOf(from.path);
    const PathString toKey = KeyOf(to.path);
    if (fromKey.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* source = FindNode(fromKey);
    MemoryFileNode* destination = FindNode(toKey);
    if (source == nullptr)
        return false;
    if (destination && (destination->data == nullptr || destination == source || destination->openState == kNodeWriting))
        return false;
    // A folder cannot move into its own subtree.
    if (IsBelow(toKey, fromKey))
        return false;

    const PathString sourceBase = source->name.empty() ? fromKey : source->name;
    std::vector<PathString> keys;
    keys.push_back(fromKey);
    if (source->data == nullptr)
    {
        for (auto it = m_Nodes.lower_bound(fromKey + "/"); it != m_Nodes.end() && IsBelow(it->first, fromKey); ++it)
            keys.push_back(it->first);
    }
    for (const PathString& key : keys)
    {
        MemoryFileNode* node = FindNode(key);
        if (node->data && node->openState == kNodeWriting)
            return false;
    }
    const PathString destinationBase(to.path);
    for (const PathString& key : keys)
    {
        auto it = m_Nodes.find(key);
        MemoryFileNode* moved = it->second;
        const PathString path = moved->name.empty() ? key : moved->name;
        bool ok = false;
        const PathString newPath = RebasePath(path, sourceBase, destinationBase, &ok);
        if (!ok)
            continue;
        MemoryFileNode* target = FindNode(KeyOf(newPath.c_str()));
        if (target == moved)
            continue;
        if (target)
        {
            if (target->data)
                target->data->Release();
            target->data = nullptr;
            target->copyOnWrite = false;
        }
        else
            target = MakeNode(newPath.c_str(), false);
        target->data = moved->data;
        target->modificationTime = moved->modificationTime;
        target->attributes = moved->attributes;
        target->copyOnWrite = moved->copyOnWrite;
        moved->data = nullptr;
        RemoveNode(it);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    const bool absolute = IsAbsolutePath(path);
    const PathString key = KeyOf(path);
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    it = key.empty() ? std::next(it) : m_Nodes.lower_bound(key + "/");
    const size_t childStart = key.empty() ? 0 : key.size() + 1;
    std::vector<PathString> skippedFolders;
    for (; it != m_Nodes.end() && IsBelow(it->first, key); ++it)
    {
        if (!recursive && it->first.find('/', childStart) != PathString::npos)
            continue;
        // A folder that is left out is not descended into.
        // (Keys such as "sub.txt" sort between "sub" and "sub/x", so every left-out folder is kept.)
        bool inSkipped = false;
        for (const PathString& folder : skippedFolders)
            inSkipped = inSkipped || IsBelow(it->first, folder);
        if (inSkipped)
            continue;
        const MemoryFileNode* node = it->second;
        const bool isDirectory = node->data == nullptr;
        const PathString& shown = node->name.empty() ? it->first : node->name;
        const PathString listed = absolute ? m_Prefix + "/" + shown : shown;
        const char* last = GetLastPathComponent(shown.c_str());
        if ((flags & (isDirectory ? kEnumerateSkipDirectories : kEnumerateSkipFiles)) ||
            FileNameMatchesIgnoreFilters(last, isDirectory, flags))
        {
            if (isDirectory)
                skippedFolders.push_back(it->first);
            continue;
        }
        FileEntryInfo info;
        if (!CopyPathChecked(info.path, listed.c_str()))
            continue;
        info.modificationTime = node->modificationTime;
        info.isDirectory = isDirectory;
        info.isSymbolicLink = false;
        info.isHidden = false;
        list.push_back(info);
    }
    return true;
}
