/*
 * Turns blocks of queued events into archive folders and back, with every file operation going
 * through the engine's file system. A new block collects envelopes, gets an id from the wall clock
 * and a process-wide counter, and takes its folder name from that id and a hash of its header when
 * first written. Later writes reuse the name, and loading parses it to recover id and creation
 * time before reading events line by line. Setup has to come before any work on a folder, because
 * paths are built from the archive folder it stores. The block holds one reference on each
 * envelope and gives it up when the event is dropped.
 */
#include "online/cloud/DataBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <xxhash.h>

#include "core/logging/Log.h"
#include "files/local/LocalFileSystem.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "online/cloud/CloudClock.h"
#include "online/cloud/CloudServiceEvent.h"

namespace TolvaEngine::CloudWebService
{
namespace
{
// Seeds the hash that ends a folder name. Another value would give the same header a different
// suffix in new folders; existing ones would still load, since parsing checks the form of the
// suffix and does not recompute it.
const uint32_t kHeaderHashSeed = 0x8F37154Bu;
// The file-system flags every archive file gets.
const uint32_t kArchiveFileFlags = 10;

// Shared by all blocks, so two made in the same second still get different ids. It wraps after
// 65535, which keeps it below the 100000 step between seconds in an id.
std::atomic<uint16_t> gBlockCounter{0};

// Null while there is no file system; the helpers below then report failure, or an empty list,
// instead of touching a path.
LocalFileSystemHandler* Local()
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->GetLocalFileSystem() : nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// A leading decimal number that fits 64 bits; the count of digits read (0 when none or too large).
size_t ReadDecimal(const std::string& text, uint64_t& value)
{
    value = 0;
    size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        const uint64_t digit = uint64_t(text[i] - '0');
        // Tests before multiplying, so the value cannot wrap: 18446744073709551615 is accepted,
        // while a final 6 in its place returns 0 digits.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return i;
}

// "(<uint32>)" at the start of an event line: the priority and where the text begins.
bool ReadPriorityPrefix(const char* line, size_t length, uint32_t& priority, size_t& textStart)
{
    // The shortest valid prefix is "(0)". For "(12)abc" the priority is 12 and the text starts at
    // index 4.
    if (length < 3 || line[0] != '(')
        return false;
    uint64_t value = 0;
    size_t i = 1;
    for (; i < length && IsDigit(line[i]); ++i)
    {
        value = value * 10 + uint64_t(line[i] - '0');
        // Checked after each digit, so a long run of digits is rejected before the 64-bit value
        // could overflow.
        if (value > UINT32_MAX)
            return false;
    }
    // Refuses "()" and a number without its closing bracket. The outputs are then left untouched,
    // and the caller takes the whole line as text.
    if (i == 1 || i >= length || line[i] != ')')
        return false;
    priority = uint32_t(value);
    textStart = i + 1;
    return true;
}
} // namespace

bool ParseBlockFolderName(const std::string& name, uint64_t& id)
{
    // The 9 is the point plus eight hash digits: "170000000000042.0a1b2c3d" has 15 digits and 24
    // characters. The exact length also rules out trailing characters.
    const size_t digits = ReadDecimal(name, id);
    if (digits == 0 || name.size() != digits + 9 || name[digits] != '.')
        return false;
    for (size_t i = digits + 1; i < name.size(); ++i)
        if (!IsLowerHex(name[i]))
            return false;
    return true;
}

uint64_t BlockCreationTimeFromName(const std::string& name)
{
    // Looser than ParseBlockFolderName: only the leading number counts, so an entry with another
    // ending still yields a time. 170000000000042 gives 1700000000.
    uint64_t id = 0;
    return ReadDecimal(name, id) != 0 ? id / 100000 : 0;
}

// ---- Files ------------------------------------------------------------------------------------
bool WriteArchiveFile(const std::string& path, const void* data, size_t length)
{
    LocalFileSystemHandler* local = Local();
    if (local == nullptr)
        return false;
    if (!local->Exists(path.c_str()) && !local->CreateAsFile(path.c_str()))
        return false;
    local->SetAttributes(path.c_str(), kArchiveFileFlags, kArchiveFileFlags);
    // Written over in place and then cut to length rather than truncated at open: a file
    // truncated to nothing makes the file system write it out at close, which every block
    // close would then wait for.
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileReadWrite))
        return false;
    uint64_t written = 0;
    // Empty content skips the write, and the size step below then empties a file that had content.
    // A short write counts as failure.
    bool ok = length == 0 || (file.WriteAt(0, length, data, &written) && written == length);
    if (ok && file.Size() != length)
        ok = file.SetSize(length);
    file.Close();
    return ok;
}

bool ReadArchiveFile(const std::string& path, std::string& out, uint64_t maxBytes)
{
    out.clear();
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileRead))
        return false;
    const uint64_t size = file.Size();
    // Checked before the resize, so an oversized file costs no memory.
    if (size > maxBytes)
    {
        file.Close();
        return false;
    }
    out.resize(size_t(size));
    uint64_t read = 0;
    const bool ok = size == 0 || (file.Read(size, out.data(), &read) && read == size);
    file.Close();
    // A failed read leaves no partial text behind; the caller gets either the whole file or an
    // empty string.
    if (!ok)
        out.clear();
    return ok;
}

bool ArchivePathExists(const std::string& path)
{
    LocalFileSystemHandler* local = Local();
    return local != nullptr && local->Exists(path.c_str());
}

bool CreateArchiveFolder(const std::string& path, bool withParents)
{
    return Local() != nullptr && CreateDirectoryIfMissing(path.c_str(), withParents);
}

bool DeleteArchivePath(const std::string& path, bool recursive)
{
    LocalFileSystemHandler* local = Local();
    return local != nullptr && local->Delete(path.c_str(), recursive);
}

std::vector<std::string> ListArchiveFolder(const std::string& path)
{
    std::vector<std::string> names;
    LocalFileSystemHandler* local = Local();
    FileEntryInfoList list;
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (local == nullptr || !local->Enumerate(path.c_str(), list, false, 0))
        return names;
    for (const FileEntryInfo& info : list)
    {
        const char* slash = strrchr(info.path, '/');
        names.emplace_back(slash != nullptr ? slash + 1 : info.path);
    }
    return names;
}

// ---- Block ------------------------------------------------------------------------------------
void DataBlock::Setup(const std::string& archiveFolder, uint16_t slotIndex, DataProducer* producer)
{
    m_ArchiveFolder = archiveFolder;
    m_SlotIndex = slotIndex;
    m_Producer = producer;
}

void DataBlock::Reset()
{
    // Each envelope is released once, matching the reference taken in AddEvent or handed over by
    // EventEnvelope::Create in LoadBlock.
    for (EventEnvelope* envelope : m_Events)
        envelope->Release();
    m_Events.clear();
    m_SendNowCount = 0;
    m_FolderName.clear();
    m_Key.clear();
    m_Header.clear();
    m_Id = 0;
    m_CreationTime = 0;
    m_Counter = 0;
    m_DeletionReport = BlockDeletionReport();
    inUse = dirty = headerFilesNeeded = taken = timerArmed = timerExpired = false;
}

void DataBlock::MakeIdIfMissing()
{
    if (m_Id != 0)
        return;
    m_CreationTime = GetCloudWallClockSeconds();
    m_Counter = uint16_t(gBlockCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    // Time 1700000000 with counter 42 gives 170000000000042; dividing by 100000 returns the time
    // and the remainder the counter. The cast to 64 bits comes first because the product does not
    // fit 32.
    m_Id = uint64_t(m_CreationTime) * 100000u + m_Counter;
}

void DataBlock::AddEvent(EventEnvelope* envelope)
{
    // The block takes its own reference, so the caller's stays the caller's to release.
    envelope->Retain();
    m_Events.push_back(envelope);
    if ((envelope->GetPriority() & kEventSendNow) != 0)
        ++m_SendNowCount;
    MakeIdIfMissing();
    dirty = true;
}

void DataBlock::RemoveFront(size_t count)
{
    // Asking for more events than are held drops them all; an empty block stays as it was and does
    // not turn dirty.
    count = std::min(count, m_Events.size());
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        if ((m_Events[i]->GetPriority() & kEventSendNow) != 0 && m_SendNowCount > 0)
            --m_SendNowCount;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + std::ptrdiff_t(count));
    dirty = true;
}

namespace
{
std::string EventLines(const std::vector<EventEnvelope*>& events)
{
    std::string lines;
    char prefix[16];
    for (const EventEnvelope* envelope : events)
    {
        if (envelope->GetPriority() != 0)
        {
            // The longest prefix, "(4294967295)", takes 13 bytes with its terminator.
            snprintf(prefix, sizeof(prefix), "(%u)", envelope->GetPriority());
            lines += prefix;
        }
        lines += envelope->GetText();
        lines += '\n';
    }
    return lines;
}
} // namespace

bool DataBlock::WriteToArchive()
{
    // The name is settled once. A header set later does not rename the folder, so the block keeps
    // writing to the same place.
    if (m_FolderName.empty())
    {
        MakeIdIfMissing();
        char name[48];
        snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(m_Id),
                 XXH32(m_Header.data(), m_Header.size(), kHeaderHashSeed));
        m_FolderName = name;
    }
    const std::string folder = FolderPath();
    if (!ArchivePathExists(folder) && !CreateArchiveFolder(folder, false))
        return false;
    bool wroteHeader = false;
    if (headerFilesNeeded)
    {
        wroteHeader = WriteArchiveFile(folder + "/s", m_Header.data(), m_Header.size());
        if (!m_Key.empty())
            WriteArchiveFile(folder + "/g", m_Key.data(), m_Key.size());
    }
    const std::string lines = EventLines(m_Events);
    const bool wroteEvents = WriteArchiveFile(folder + "/e", lines.data(), lines.size());
    if (wroteHeader || wroteEvents)
        dirty = headerFilesNeeded = false;
    return true;
}

// Needs a folder that already exists and is named, as after WriteToArchive or LoadBlock. On
// failure the block stays dirty, so a later call tries again.
bool DataBlock::RewriteEvents()
{
    if (!dirty)
        return true;
    const std::string lines = EventLines(m_Events);
    if (!WriteArchiveFile(FolderPath() + "/e", lines.data(), lines.size()))
        return false;
    dirty = false;
    return true;
}

bool DataBlock::LoadBlock(const std::string& folderName, char* workBuffer, size_t workBufferSize)
{
    // Done before the name is checked, so a refused name leaves an empty block rather than the
    // previous contents.
    Reset();
    uint64_t id = 0;
    if (!ParseBlockFolderName(folderName, id) || workBuffer == nullptr || workBufferSize == 0)
        return false;
    m_Id = id;
    m_CreationTime = uint32_t(std::min<uint64_t>(id / 100000, UINT32_MAX));
    m_Counter = uint16_t(id % 100000);
    m_FolderName = folderName;
    const std::string folder = FolderPath();

    bool loaded = false;
    FileAccessor file;
    if (file.OpenPath((folder + "/e").c_str(), kFileRead))
    {
        const uint64_t size = file.Size();
        if (size <= kMaxArchiveEventBytes)
        {
            loaded = true;
            // Kept across reads because a line may span two buffers: with a 4-byte buffer,
            // "ab\ncd\n" arrives as "ab\nc" and "d\n" and still gives "ab" and "cd".
            std::string line;
            uint64_t left = size;
            while (left > 0)
            {
                uint64_t read = 0;
                const uint64_t want = std::min<uint64_t>(left, workBufferSize);
                if (!file.Read(want, workBuffer, &read) || read == 0)
                    break;
                left -= read;
                for (uint64_t i = 0; i < read; ++i)
                {
                    if (workBuffer[i] != '\n')
                    {
                        line += workBuffer[i];
                        continue;
                    }
                    // Empty lines produce no event.
                    if (!line.empty())
                    {
                        uint32_t priority = 0;
                        size_t textStart = 0;
                        EventEnvelope* envelope = ReadPriorityPrefix(line.data(), line.size(), priority, textStart)
                                                      ? EventEnvelope::Create(line.substr(textStart), priority)
                                                      : EventEnvelope::Create(line, 0);
                        // No Retain here, unlike AddEvent: the reference from Create passes to the
                        // block.
                        m_Events.push_back(envelope);
                        // The priority is still 0 when the line had no valid prefix, so plain
                        // lines are not counted.
                        if ((priority & kEventSendNow) != 0)
                            ++m_SendNowCount;
                    }
                    line.clear();
                }
            }
            // A last line without its line feed was cut short: it is not used.
        }
        file.Close();
    }
    if (ReadArchiveFile(folder + "/s", m_Header, kMaxArchiveHeaderBytes))
        loaded = true;
    // The result is ignored because a block with an empty key is written without this file; the
    // key is then simply empty.
    ReadArchiveFile(folder + "/g", m_Key, kMaxArchiveHeaderBytes);
    return loaded;
}

bool DataBlock::DeleteFolder()
{
    const std::string folder = FolderPath();
    // Without a name the path is the archive folder itself, and the recursive delete below would
    // take every block with it.
    if (m_FolderName.empty())
        return true;
    // A failed delete still counts as success when the folder is already gone.
    if (DeleteArchivePath(folder, true) || !ArchivePathExists(folder))
        return true;
    if (DeleteArchivePath(folder, true) || !ArchivePathExists(folder))
        return true;
    LocalFileSystemHandler* local = Local();
    m_DeletionReport.folderLocked = local != nullptr && local->IsLocked(folder.c_str());
    auto tryFile = [&](const char* name, int32_t& result, int32_t& locked) {
        const std::string path = folder + "/" + name;
        // A file that is missing or goes at once reports 1 and leaves its locked value at 0; the
        // lock is queried only after this first delete failed.
        if (!ArchivePathExists(path) || DeleteArchivePath(path, false))
        {
            result = 1;
            return;
        }
        FileAccessor file;
        if (file.OpenPath(path.c_str(), kFileReadWrite))
        {
            uint64_t written = 0;
            file.WriteAt(0, 1, "\n", &written);
            file.Close();
        }
        result = DeleteArchivePath(path, false) ? 1 : 0;
        locked = local != nullptr && local->IsLocked(path.c_str());
    };
    tryFile("e", m_DeletionReport.eventsResult, m_DeletionReport.eventsLocked);
    tryFile("s", m_DeletionReport.headerResult, m_DeletionReport.headerLocked);
    // The outcome is read from the file system instead of this call's result, so a folder that
    // vanished by other means also counts as deleted.
    DeleteArchivePath(folder, true);
    return !ArchivePathExists(folder);
}

bool DataBlock::CreateDeletedMarker()
{
    return WriteArchiveFile(FolderPath() + "/d", "", 0);
}
} // namespace TolvaEngine::CloudWebService
