/*
 * Tracks the entry folders below a cache root in an index of path, size and time, so that expired
 * folders can be dropped and room made for new ones. StartIndexRead takes the expiry time from the
 * root's info file and starts a thread on ReadIndex, which measures the folders, deletes expired
 * ones that are not held and indexes the rest. FreeSpace later deletes entries from the front of
 * that index, oldest first. Index, byte total and held locks are guarded by m_Mutex, which some
 * methods take again while holding it, so it has to be recursive.
 */
#include "player/cache/AssetBundleCache.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include "core/memory/MemoryManager.h"
#include "core/paths/PathNameUtility.h"
#include "core/threads/MemoryBarrier.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/File.h"
#include "files/vfs/FileSystem.h"
#include "files/vfs/FileSystemEntry.h"
#include "player/cache/CacheFolders.h"

namespace
{
// Process-wide source of serial numbers: the first cache gets 0, the next 1.
std::atomic<int32_t> s_CacheSerialNumber{0};

// The set-flags request that marks a file as excluded from device backups.
constexpr uint32_t kExcludeFromBackupFlags = 10;
// The work-folder lock file name, also held by users of an entry folder.
constexpr const char* kLockFileName = "__lock";

int64_t NowSeconds()
{
    return int64_t(time(nullptr));
}

// Only operands of the same sign can overflow a sum, so the sign of b alone tells which end of the
// range was passed.
int64_t AddSaturating(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// The leading number of a line, as the C library reads one (leading blanks, a sign, digits;
// anything after is ignored), held in 64 bits and saturated instead of overflowing.
int64_t ParseNumber(const core::string& line)
{
    errno = 0;
    return int64_t(strtoll(line.c_str(), nullptr, 10));
}

// Times are written as unsigned 64-bit numbers. Files from older writers may hold a time that
// wrapped below zero; such a time is unknown.
uint64_t ParseTime(const core::string& line)
{
    const int64_t value = ParseNumber(line);
    return value > 0 ? uint64_t(value) : 0;
}

bool WriteTextFile(const core::string& path, const core::string& text)
{
    File file;
    if (!file.Open(path, kFileWrite))
        return false;
    // Device backups do not exist here; the request does nothing and its answer is not needed.
    SetFileAttributes(path, kExcludeFromBackupFlags, kExcludeFromBackupFlags);
    // Write and close are kept as separate results so that the file is closed even after a failed
    // write, and an error that shows up at closing still counts as failure.
    const bool written = file.Write(text.c_str(), text.size());
    const bool closed = file.Close();
    return written && closed;
}

// A matching prefix is not enough: "cache/ab" starts with "cache/a" but is not below it, because
// the next character is 'b' and not '/'. Both paths must be spelled alike, as the bytes are
// compared.
bool IsSameOrBelow(const core::string& path, const core::string& folder)
{
    if (path.size() < folder.size() || memcmp(path.data(), folder.data(), folder.size()) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// The version is the number after the last '@' of the folder's own name: "pack@12" gives 12, and a
// name without '@' gives 0.
int32_t VersionOfFolder(const core::string& folder)
{
    const core::string name = PathLastComponent(folder);
    const size_t at = name.rfind('@');
    if (at == core::string::npos)
        return 0;
    // Kept to 32 bits, as the version has always been.
    return int32_t(uint32_t(uint64_t(ParseNumber(name.substr(at + 1)))));
}

// The size of the files directly in each folder below `root` (links are not followed, so
// the walk ends). Folders whose files hold no byte are not recorded.
template<class StopRequested>
void CollectFolderSizes(const core::string& root, std::map<core::string, int64_t>& sizes, StopRequested stop)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return;
    // Folders still to be read. The root's own files are skipped, so its info file is not counted,
    // and each folder is sized without its subfolders, which get their own records; no byte is
    // counted twice.
    std::vector<core::string> pending;
    {
        FileEntryInfoList top;
        fs->Enumerate(FileSystemEntry(root.c_str()), top, false, kEnumerateSkipFiles | kEnumerateSkipHiddenFiles);
        for (const FileEntryInfo& info : top)
        {
            if (info.isDirectory && !info.isSymbolicLink)
                pending.push_back(core::string(info.path));
        }
    }
    while (!pending.empty() && !stop())
    {
        const core::string folder = pending.back();
        pending.pop_back();
        FileEntryInfoList list;
        fs->Enumerate(FileSystemEntry(folder.c_str()), list, false, 0);
        int64_t size = 0;
        for (const FileEntryInfo& info : list)
        {
            if (info.isSymbolicLink)
                continue;
            if (info.isDirectory)
            {
                pending.push_back(core::string(info.path));
                continue;
            }
            const uint64_t length = GetFileLength(core::string(info.path));
            // The length is capped before the cast, since a value above the signed maximum would
            // turn negative and lower the sum.
            size = AddSaturating(size, int64_t(std::min<uint64_t>(length, uint64_t(std::numeric_limits<int64_t>::max()))));
        }
        if (size > 0)
            sizes[folder] = size;
    }
}
} // namespace

AssetBundleCache* AssetBundleCache::Create(MemLabelId label)
{
    void* memory = MemoryAllocate(sizeof(AssetBundleCache), alignof(AssetBundleCache), label, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    return new (memory) AssetBundleCache(label);
}

void AssetBundleCache::Release(AssetBundleCache* cache)
{
    if (cache == nullptr)
        return;
    // fetch_sub returns the count before the decrease, so 1 means this call gave up the last
    // reference. Any other value leaves the cache to the remaining holders.
    if (cache->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    FullMemoryBarrier();
    // The label lives inside the object and is needed after the destructor has run, so it is
    // copied out first.
    const MemLabelId label = cache->m_Label;
    cache->~AssetBundleCache();
    MemoryFree(cache, label);
}

AssetBundleCache::AssetBundleCache(MemLabelId label)
    : m_Label(label)
    , m_RefCount(1)
    , m_SerialNumber(s_CacheSerialNumber.fetch_add(1, std::memory_order_relaxed))
    , m_ReadOnly(false)
    , m_ExpirationTime(kInitialExpirationTime)
    , m_UsedBytes(0)
    , m_MaximumBytes(0)
    , m_ExpirationDelay(kDefaultExpirationDelay)
    , m_IndexReady(false)
{
}

AssetBundleCache::~AssetBundleCache()
{
    // The index thread works on this object, so it is stopped before the locks and members go
    // away. This comes before taking m_Mutex, because the thread needs that mutex to finish.
    StopIndexRead();
    Mutex::AutoLock lock(m_Mutex);
    for (auto& held : m_InUse)
        held.second->Lock(kFileLockRelease, nullptr);
    m_InUse.clear();
}

void AssetBundleCache::StopIndexRead()
{
    // The thread checks the ready flag and its quit request between entries.
    m_IndexReady.store(true, std::memory_order_release);
    m_IndexThread.WaitForExit(true);
}

// Unlike StopIndexRead, this leaves the ready flag alone, so the thread is not told to cut its
// read short.
void AssetBundleCache::WaitForIndexRead()
{
    m_IndexThread.WaitForExit(false);
}

void AssetBundleCache::StartIndexRead(bool buildIndex)
{
    StopIndexRead();
    {
        Mutex::AutoLock lock(m_Mutex);
        // The default for a root without a readable info file: one full delay from now. A first
        // line found below replaces it.
        m_ExpirationTime = AddSaturating(NowSeconds(), m_ExpirationDelay);
        core::string text;
        if (!m_Path.empty() && ReadTextFile(text, PathJoin(m_Path, kInfoFileName)))
        {
            const TextStringList lines = SplitString(text.c_str(), text.size(), '\n');
            if (!lines.empty())
                m_ExpirationTime = ParseNumber(lines[0]);
        }
    }
    if (!buildIndex)
    {
        m_IndexReady.store(true, std::memory_order_release);
        return;
    }
    // Cleared only after the old thread was stopped above, because a false flag would tell that
    // thread to go on. It must also precede Run, or the new thread would see the flag still set
    // and stop at once.
    m_IndexReady.store(false, std::memory_order_release);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_UsedBytes = 0;
        m_Index.clear();
    }
    m_IndexThread.SetName(kIndexThreadName);
    // A thread the system refused leaves an empty index (the failure is reported by the thread).
    if (!m_IndexThread.Run(&AssetBundleCache::IndexThreadMain, this))
        m_IndexReady.store(true, std::memory_order_release);
}

void* AssetBundleCache::IndexThreadMain(void* self)
{
    static_cast<AssetBundleCache*>(self)->ReadIndex();
    return nullptr;
}

void AssetBundleCache::ReadIndex()
{
    // Without a folder there is nothing to index, and an empty path must never stand for the
    // current directory, whose folders would then be expired.
    std::map<core::string, int64_t> sizes;
    if (!m_Path.empty())
        CollectFolderSizes(m_Path, sizes, [this] { return ShouldStopIndexRead(); });

    // Entries stamped before this moment are expired. With a clock of 10000 and a delay of 3600
    // the limit is 6400: a time of 6399 is expired, 6400 is not.
    const int64_t expiredBefore = AddSaturating(NowSeconds(), -int64_t(m_ExpirationDelay));
    for (const auto& [folder, size] : sizes)
    {
        if (ShouldStopIndexRead())
            break;
        // Gone with an expired folder that held it.
        if (!DirectoryExists(folder))
            continue;
        uint64_t time = 0;
        // Parsing can store a time and still fail, as with a text of two lines, so the time is
        // reset to unknown here.
        if (!ReadInfoFile(folder, &time, nullptr))
            time = 0;
        Mutex::AutoLock lock(m_Mutex);
        // A time of 0 is unknown and never expires. A folder whose deletion fails falls through
        // and is indexed, so its bytes still count as used.
        if (time > 0 && int64_t(std::min<uint64_t>(time, INT64_MAX)) < expiredBefore && !IsEntryHeld(folder))
        {
            if (DeletePathRecursive(folder))
                continue;
        }
        m_UsedBytes = AddSaturating(m_UsedBytes, size);
        Entry entry;
        entry.path = folder;
        entry.size = size;
        entry.version = VersionOfFolder(folder);
        entry.time = time;
        m_Index.insert(std::move(entry));
    }

    // A stopped read gets here too, with only the entries it reached. The flag is set last, so
    // whoever sees it set by this thread also sees the finished index.
    Mutex::AutoLock lock(m_Mutex);
    WriteRootInfoFile(false);
    m_IndexReady.store(true, std::memory_order_release);
}

bool AssetBundleCache::ParseInfoFile(const core::string& text, uint64_t* time, TextStringList* names)
{
    const TextStringList lines = SplitString(text.c_str(), text.size(), '\n');
    // A negative first line marks an entry's info file. The root's file starts with its expiry
    // time instead and is refused here.
    if (lines.empty() || ParseNumber(lines[0]) >= 0)
        return false;
    if (lines.size() >= 2 && time != nullptr)
        *time = ParseTime(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    // The count is checked against the lines that are there before anything is sized by it.
    const int64_t count = ParseNumber(lines[2]);
    const size_t following = lines.size() - 3;
    // For the lines "-1", "1700", "5", "a", "b" the count is 5 but two lines follow, so both names
    // are handed out and the result is still false. A negative count takes none and fails as well.
    const size_t taken = count <= 0 ? 0 : size_t(std::min<uint64_t>(uint64_t(count), following));
    names->assign(lines.begin() + 3, lines.begin() + 3 + ptrdiff_t(taken));
    return count >= 0 && uint64_t(count) <= following;
}

bool AssetBundleCache::ReadInfoFile(const core::string& folder, uint64_t* time, TextStringList* names)
{
    core::string text;
    if (!ReadTextFile(text, PathJoin(folder, kInfoFileName)))
        return false;
    return ParseInfoFile(text, time, names);
}

bool AssetBundleCache::WriteInfoFile(const core::string& folder, const TextStringList& names, uint64_t time)
{
    char header[64];
    snprintf(header, sizeof(header), "-1\n%" PRIu64 "\n%zu\n", time, names.size());
    core::string text(header);
    for (const core::string& name : names)
    {
        // The reader expects one name per line, so a line break inside a name would shift the
        // names after it. The refusal comes before the file is opened, which leaves an existing
        // info file as it was.
        if (name.empty() || name.find('\n') != core::string::npos)
            return false;
        text += name;
        text += '\n';
    }
    return WriteTextFile(PathJoin(folder, kInfoFileName), text);
}

bool AssetBundleCache::WriteInfoFile(const core::string& folder, const TextStringList& names)
{
    return WriteInfoFile(folder, names, uint64_t(NowSeconds()));
}

void AssetBundleCache::WriteRootInfoFile(bool renewExpiry)
{
    // ReadIndex calls this with the mutex already held.
    Mutex::AutoLock lock(m_Mutex);
    if (m_ReadOnly || m_Path.empty() || !DirectoryExists(m_Path))
        return;
    if (renewExpiry)
        m_ExpirationTime = AddSaturating(NowSeconds(), m_ExpirationDelay);
    // The index is ordered oldest first, so its first entry supplies the oldest time; an empty
    // index writes 0.
    const unsigned long long oldest = m_Index.empty() ? 0 : m_Index.begin()->time;
    char text[96];
    snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)m_ExpirationTime, 1, oldest);
    WriteTextFile(PathJoin(m_Path, kInfoFileName), core::string(text));
}

void AssetBundleCache::UpdateEntryTimestamp(const core::string& path, uint64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (EntryIndex::iterator it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == path)
        {
            // Elements of an ordered container cannot be changed in place, as the time decides
            // their position. The node is taken out, changed and inserted again, which invalidates
            // the iterator, hence the return right after.
            EntryIndex::node_type node = m_Index.extract(it);
            node.value().time = time;
            m_Index.insert(std::move(node));
            return;
        }
    }
}

void AssetBundleCache::UpdateEntrySize(const core::string& path, int64_t size, uint64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (EntryIndex::iterator it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == path)
        {
            EntryIndex::node_type node = m_Index.extract(it);
            // Only the difference is added: an entry going from 200 to 150 bytes takes a total of
            // 500 to 450.
            m_UsedBytes = AddSaturating(m_UsedBytes, size - node.value().size);
            node.value().size = size;
            node.value().time = time;
            m_Index.insert(std::move(node));
            return;
        }
    }
    Entry entry;
    entry.path = path;
    entry.size = size;
    entry.time = time;
    m_UsedBytes = AddSaturating(m_UsedBytes, size);
    m_Index.insert(std::move(entry));
}

// An empty result means that there is no root or that the name was refused, so callers have to
// check for it before using the path.
core::string AssetBundleCache::GetEntryPath(const core::string& name, bool create) const
{
    if (m_Path.empty() || name.empty() || !IsCacheRelativeName(name))
        return core::string();
    const core::string path = PathJoin(m_Path, name);
    return create ? CreateCacheDirectoryIfMissing(path) : path;
}

bool AssetBundleCache::IsEntryHeld(const core::string& folder) const
{
    for (const auto& held : m_InUse)
    {
        // A held entry nested below the folder counts too, because deleting the folder would take
        // the nested one with it.
        if (IsSameOrBelow(held.first, folder))
            return true;
    }
    return IsFileLocked(folder);
}

// Takes no lock itself, so the caller must hold m_Mutex. The freed bytes include nested entries,
// and when the deletion fails they stay 0 and the index is left as it was.
bool AssetBundleCache::DeleteEntryFolder(const core::string& folder, int64_t* freedBytes)
{
    *freedBytes = 0;
    if (!DeletePathRecursive(folder))
        return false;
    // Nested entry folders went with it.
    for (EntryIndex::iterator it = m_Index.begin(); it != m_Index.end();)
    {
        if (IsSameOrBelow(it->path, folder))
        {
            *freedBytes = AddSaturating(*freedBytes, it->size);
            m_UsedBytes = std::max<int64_t>(0, m_UsedBytes - it->size);
            it = m_Index.erase(it);
        }
        else
            ++it;
    }
    return true;
}

bool AssetBundleCache::DeleteEntry(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    int64_t freed = 0;
    return DeleteEntryFolder(folder, &freed);
}

// Succeeds at once when there is room, otherwise deletes the oldest entries that are not held
// until there is. With 100 bytes available and 250 wanted, deleting entries of 60 and 120 bytes
// gives 160, then 280, and the loop ends. On false, the entries deleted on the way stay deleted.
bool AssetBundleCache::FreeSpace(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    int64_t available = GetAvailableSpace();
    if (available >= bytes)
        return true;
    // The order is taken first: deleting a folder also drops the entries nested in it.
    std::vector<core::string> oldestFirst;
    oldestFirst.reserve(m_Index.size());
    for (const Entry& entry : m_Index)
        oldestFirst.push_back(entry.path);
    for (const core::string& folder : oldestFirst)
    {
        // A folder may already have gone with a parent deleted earlier in this loop.
        if (!DirectoryExists(folder) || IsEntryHeld(folder))
            continue;
        int64_t freed = 0;
        if (DeleteEntryFolder(folder, &freed))
            available = AddSaturating(available, freed);
        if (available >= bytes)
            return true;
    }
    return false;
}

int64_t AssetBundleCache::GetAvailableSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    // The smaller of two limits wins: with a maximum of 1000 and 400 used the cache allows 600,
    // but a disk with 250 bytes left makes it 250. A total at or over the maximum gives 0, not a
    // negative number.
    int64_t available = m_UsedBytes < m_MaximumBytes ? m_MaximumBytes - m_UsedBytes : 0;
    uint64_t diskBytes = 0;
    FileSystem* fs = GetFileSystem();
    // A failed query is reported by the file system and otherwise ignored.
    if (fs != nullptr && !m_Path.empty() && fs->GetAvailableDiskSpace(m_Path.c_str(), diskBytes) &&
        diskBytes < uint64_t(available))
        available = int64_t(diskBytes);
    return available;
}

bool AssetBundleCache::MarkEntryInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    // Marks are not counted: marking a held folder again just succeeds, and a single release ends
    // the hold.
    if (m_InUse.count(folder) != 0)
        return true;
    if (folder.empty() || !DirectoryExists(folder))
        return false;
    std::unique_ptr<FileSystemEntry> entry(new FileSystemEntry());
    if (!entry->Set(PathJoin(folder, kLockFileName).c_str()) || !entry->Lock(kFileLockExclusive, nullptr))
        return false;
    // The map owns the locked file entry, which keeps it at hand for ReleaseEntryInUse or the
    // destructor to unlock.
    m_InUse.emplace(folder, std::move(entry));
    return true;
}

void AssetBundleCache::ReleaseEntryInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_InUse.find(folder);
    if (it == m_InUse.end())
        return;
    it->second->Lock(kFileLockRelease, nullptr);
    m_InUse.erase(it);
}

int64_t AssetBundleCache::GetUsedBytes() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_UsedBytes;
}

int64_t AssetBundleCache::GetExpirationTime() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ExpirationTime;
}

std::vector<AssetBundleCache::Entry> AssetBundleCache::GetEntries() const
{
    // The result is a copy in index order, so callers can walk it without the mutex while the
    // index changes.
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<Entry>(m_Index.begin(), m_Index.end());
}
