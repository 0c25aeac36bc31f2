#pragma once
// A block of queued events and its folder in the service's archive. Every block lives in its
// own folder "<id>.<xxHash32 of the header, 8 hex digits>" holding "s" (the header text), "g"
// (the format key, when not empty), "e" (one event per line, "(<priority>)" before the text
// when the priority is not 0) and, for a folder that could not be deleted, an empty "d".
//
// The archive is read back from files a crash, a full disk or another program may have cut
// or changed: every read checks names, lengths and numbers before use.
#include <cstdint>
#include <string>
#include <vector>

namespace TolvaEngine::CloudWebService
{
class DataProducer;
class EventEnvelope;

// The archive folder below a service folder.
inline constexpr const char* kArchivedEventsFolder = "ArchivedEvents";
// Archive files larger than these are not read (the block then does not load).
inline constexpr uint64_t kMaxArchiveHeaderBytes = 1u << 20;
inline constexpr uint64_t kMaxArchiveEventBytes = 32u << 20;

// A block folder name, checked: a decimal id that fits 64 bits, a point, eight lower-case
// hexadecimal digits, nothing more.
bool ParseBlockFolderName(const std::string& name, uint64_t& id);
// Seconds since 1970 that an archive entry's name encodes (its leading decimal number divided
// by 100000); 0 when the name does not start with one.
uint64_t BlockCreationTimeFromName(const std::string& name);

struct BlockDeletionReport
{
    int32_t folderLocked = 0;
    int32_t eventsResult = 0;
    int32_t eventsLocked = 0;
    int32_t headerResult = 0;
    int32_t headerLocked = 0;
};

class DataBlock
{
public:
    DataBlock() = default;
    ~DataBlock() { Reset(); }
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    void Setup(const std::string& archiveFolder, uint16_t slotIndex, DataProducer* producer);
    // Releases the events and forgets everything but the archive folder, slot and producer.
    void Reset();
    // Gives the block an id (creation time now, the next process-wide counter value) when it has none.
    void MakeIdIfMissing();
    void AddEvent(EventEnvelope* envelope);
    // Drops the first count events (their envelopes released); dirty when any went.
    void RemoveFront(size_t count);

    // Writes the block's folder and files; false when the folder could not be made.
    bool WriteToArchive();
    // Writes "e" alone when the block is dirty.
    bool RewriteEvents();
    // Reads the block of that folder back; true when "s" or "e" could be read.
    bool LoadBlock(const std::string& folderName, char* workBuffer, size_t workBufferSize);
    // Deletes the block's folder (three tries, filling the deletion report before the last);
    // true when the folder no longer exists.
    bool DeleteFolder();
    bool CreateDeletedMarker();

    std::string FolderPath() const { return m_ArchiveFolder + "/" + m_FolderName; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    const std::string& GetFolderName() const { return m_FolderName; }
    void SetFolderName(const std::string& name) { m_FolderName = name; }
    const std::string& GetKey() const { return m_Key; }
    void SetKey(const std::string& key) { m_Key = key; }
    const std::string& GetHeader() const { return m_Header; }
    void SetHeader(const std::string& header) { m_Header = header; }
    const std::vector<EventEnvelope*>& GetEvents() const { return m_Events; }
    size_t GetSendNowCount() const { return m_SendNowCount; }
    uint64_t GetId() const { return m_Id; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    const BlockDeletionReport& GetDeletionReport() const { return m_DeletionReport; }
    DataProducer* GetProducer() const { return m_Producer; }

    bool inUse = false;
    bool dirty = false;
    bool headerFilesNeeded = false;
    bool taken = false;
    bool timerArmed = false;
    bool timerExpired = false;

private:
    std::string m_ArchiveFolder;
    std::string m_FolderName;
    DataProducer* m_Producer = nullptr;
    std::string m_Key;
    std::string m_Header;
    std::vector<EventEnvelope*> m_Events;
    size_t m_SendNowCount = 0;
    uint64_t m_Id = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
    BlockDeletionReport m_DeletionReport;
};

// Files of the archive, through the engine's local file system. Written files get the file
// system's flags 10 (mask 10) and their whole content replaced.
bool WriteArchiveFile(const std::string& path, const void* data, size_t length);
// Reads a whole file of at most maxBytes; false when it cannot be opened, is larger or a read fails.
bool ReadArchiveFile(const std::string& path, std::string& out, uint64_t maxBytes);
bool ArchivePathExists(const std::string& path);
bool CreateArchiveFolder(const std::string& path, bool withParents);
bool DeleteArchivePath(const std::string& path, bool recursive);
// The names of the folder's entries (no path), in the file system's order.
std::vector<std::string> ListArchiveFolder(const std::string& path);
} // namespace TolvaEngine::CloudWebService
