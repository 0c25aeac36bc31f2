#pragma once
// One cache folder on disk. Every entry of the cache is a sub-folder holding the cached files
// of one item. The cache keeps an index of its entries (folder, size, version, last access),
// built on a background thread when the cache is opened, so that it can expire old entries
// and free space; it records its own expiry, and each entry's last access and file list, in
// small text files named "__info".
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/memory/MemLabel.h"
#include "core/strings/String.h"
#include "core/text/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"

class FileSystemEntry;

class AssetBundleCache
{
public:
    // One indexed entry folder. Sizes are 64-bit: an entry of several GiB is no exception.
    struct Entry
    {
        core::string path;
        int64_t size = 0;
        int32_t version = 0;
        uint64_t time = 0; // last access, seconds since the epoch (0 = unknown)
    };

    static constexpr const char* kInfoFileName = "__info";
    static constexpr const char* kIndexThreadName = "ReadCacheIndex";
    // 150 days.
    static constexpr int32_t kDefaultExpirationDelay = 12960000;
    static constexpr int64_t kInitialExpirationTime = INT32_MAX;

    // A new cache holds one reference, taken by its creator.
    static AssetBundleCache* Create(MemLabelId label);
    // Drops one reference; the caller that drops the last destroys the cache and frees it
    // with the label it was created with.
    static void Release(AssetBundleCache* cache);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Fills the expiry from the root info file, then (with buildIndex) empties the index and
    // starts the "ReadCacheIndex" thread that rebuilds it. An index read still running is
    // stopped first.
    void StartIndexRead(bool buildIndex);
    // Waits until a running index read has finished.
    void WaitForIndexRead();
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    // The entry info file of a folder: "-1", the last-access time, the number of names and one
    // name a line. False when the file cannot be read, holds no line, its first line is not a
    // negative number, or it has no third line; with a list, also when fewer names follow
    // than announced. The time is given whenever a second line exists.
    static bool ReadInfoFile(const core::string& folder, uint64_t* time, TextStringList* names);
    // The same, on the text of an info file.
    static bool ParseInfoFile(const core::string& text, uint64_t* time, TextStringList* names);
    // Writes the entry info file; true only when every byte was written. Names holding a line
    // break (or empty names) could not be read back and are refused.
    static bool WriteInfoFile(const core::string& folder, const TextStringList& names, uint64_t time);
    static bool WriteInfoFile(const core::string& folder, const TextStringList& names);
    // Writes the root info file (expiry, 1, oldest entry's time) unless the cache is read-only
    // or its folder does not exist; with renewExpiry the expiry moves to now plus the delay.
    void WriteRootInfoFile(bool renewExpiry);

    // Moves the entry of that folder to its new place in the index.
    void UpdateEntryTimestamp(const core::string& path, uint64_t time);
    // Records a folder's size and last access written by a user of the cache: the entry is
    // added when missing, and the used bytes follow its size.
    void UpdateEntrySize(const core::string& path, int64_t size, uint64_t time);
    // Deletes an entry folder with everything in it and drops it (and entries below it) from
    // the index.
    bool DeleteEntry(const core::string& folder);
    // The cache folder joined with the name; with create the folder is made when missing and
    // the result is empty when that fails. A cache without a folder, and names that are empty
    // or leave the cache folder ("..", "."), give an empty result.
    core::string GetEntryPath(const core::string& name, bool create) const;

    // Deletes the oldest entries that are neither in use nor locked until the available space
    // reaches `bytes`; answers whether it did.
    bool FreeSpace(int64_t bytes);
    // Maximum minus used bytes (never below 0), lowered to the disk's free space.
    int64_t GetAvailableSpace();

    // A user of an entry folder holds it: an exclusive lock on the folder's "__lock" file
    // keeps it from being freed or expired by this and every other process.
    bool MarkEntryInUse(const core::string& folder);
    void ReleaseEntryInUse(const core::string& folder);

    // Users that change the index along with their files hold this lock (recursive).
    Mutex& GetMutex() const { return m_Mutex; }

    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    const core::string& GetPath() const { return m_Path; }
    void SetPath(const core::string& path) { m_Path = path; }
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    int64_t GetUsedBytes() const;
    int64_t GetExpirationTime() const;
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    void SetExpirationDelay(int32_t seconds) { m_ExpirationDelay = seconds; }
    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    int32_t GetSerialNumber() const { return m_SerialNumber; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    // A copy of the index, oldest first.
    std::vector<Entry> GetEntries() const;

private:
    struct OlderFirst
    {
        bool operator()(const Entry& a, const Entry& b) const { return a.time < b.time; }
    };
    // Equal times keep their insertion order: a new entry goes after the ones it equals.
    typedef std::multiset<Entry, OlderFirst> EntryIndex;

    explicit AssetBundleCache(MemLabelId label);
    ~AssetBundleCache();
    AssetBundleCache(const AssetBundleCache&) = delete;
    AssetBundleCache& operator=(const AssetBundleCache&) = delete;

    static void* IndexThreadMain(void* self);
    void ReadIndex();
    void StopIndexRead();
    bool ShouldStopIndexRead() const { return IsIndexReady() || m_IndexThread.IsQuitSignaled(); }
    // In use, or something in it locked by any holder. Called under the lock.
    bool IsEntryHeld(const core::string& folder) const;
    // Deletes the folder and drops its entry and every entry below it. Called under the lock.
    bool DeleteEntryFolder(const core::string& folder, int64_t* freedBytes);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    int32_t m_SerialNumber;
    bool m_ReadOnly;
    core::string m_Name;
    core::string m_Path;
    int64_t m_ExpirationTime;
    int64_t m_UsedBytes;
    int64_t m_MaximumBytes;
    int32_t m_ExpirationDelay;
    Thread m_IndexThread;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_IndexReady;
    EntryIndex m_Index;
    std::map<core::string, std::unique_ptr<FileSystemEntry> > m_InUse;
};
