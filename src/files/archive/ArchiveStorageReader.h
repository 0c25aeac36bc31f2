#pragma once
// One mounted archive file: parses its header and serves reads of its uncompressed data
// stream. Stored blocks are read straight from the file; compressed blocks go through a small
// shared cache, decoded whole or, for streamed blocks, in windows of 64 KiB.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "core/memory/SharedObject.h"
#include "core/strings/String.h"
#include "core/threads/Mutex.h"
#include "files/archive/ArchiveFormat.h"
#include "files/archive/Decompressor.h"

// Results of ReadHeader.
enum ArchiveHeaderResult : int
{
    kArchiveHeaderOk = 0,
    kArchiveHeaderFormatError = -1,
    kArchiveHeaderReadError = 1,
};

// Statuses of the block loaders: 0 success, 1 short data or no progress, -1 decoding failure
// or missing decoder, -2 file read failure.
enum ArchiveBlockStatus : int
{
    kBlockStatusOk = 0,
    kBlockStatusShort = 1,
    kBlockStatusDecodeFailed = -1,
    kBlockStatusReadFailed = -2,
};

inline constexpr uint32_t kArchiveStreamWindowSize = 65536;

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    // One reference; header defaults; close when idle set.
    explicit ArchiveStorageReader(MemLabelId label);

    // Drops a reference; the last one destroys the reader with the label it was made with.
    // (Release below is the open file's, as Acquire's counterpart.)
    void ReleaseRef() { ThreadSharedObject::Release(); }

    // Parses the archive's header at startOffset. The reader takes ownership of the source
    // (allocated with kMemFile); archivePath names the archive in messages. Returns
    // kArchiveHeaderOk with the file still acquired, or an error (-1 logged).
    int ReadHeader(const char* archivePath, ArchiveByteSource* source, uint64_t startOffset, bool closeWhenIdle);

    // Users of the open file: the first opens it, the last closes it (with close when idle)
    // and empties the block cache.
    bool Acquire();
    void Release();

    // Reads count bytes of the uncompressed stream at offset. False at or past the end of the
    // stream and on a failed block; a short block ends the read with the bytes so far.
    bool Read(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const dynamic_array<StorageBlock>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryKnown() const { return m_DirectoryKnown.load(); }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    uint64_t GetStreamSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    bool SkipsLzmaLengthField() const { return m_Skip8; }
    const core::string& GetArchivePath() const { return m_ArchivePath; }
    int GetOpenCount();
    size_t GetCachedBlockCount();
    // What the cache holds, for diagnostics: block (all bits set = none), window start and
    // bytes held of each copy, in cache order.
    struct CacheEntryInfo
    {
        uint32_t blockIndex;
        uint32_t windowStart;
        uint32_t dataLength;
    };
    std::vector<CacheEntryInfo> GetCacheSnapshot();

    const core::string& GetNamePrefix() const { return m_NamePrefix; }
    void SetNamePrefix(const char* prefix) { m_NamePrefix = prefix ? prefix : ""; }
    const core::string& GetMountDirectory() const { return m_MountDirectory; }
    void SetMountDirectory(const char* directory) { m_MountDirectory = directory ? directory : ""; }

private:
    struct CachedBlock;
    friend class SharedObject<ArchiveStorageReader, true>;
    ~ArchiveStorageReader() override;

    int ReadHeaderFields(ArchiveFieldReader& reader, uint64_t startOffset);
    int ReadTolvaFSHeader(ArchiveFieldReader& reader, uint64_t startOffset);
    int ReadOldHeader(ArchiveFieldReader& reader, bool readDirectory);
    int ReadTolvaArchiveHeader(ArchiveFieldReader& reader, uint64_t startOffset);
    int CheckBlocks();

    IDecompressor* GetDecompressor(int type);
    bool ReadFromBlock(uint32_t block, uint32_t inBlockOffset, uint32_t count, uint8_t* buffer, uint32_t* bytesRead);
    CachedBlock* FindCached(uint32_t block, uint32_t inBlockOffset);
    CachedBlock* AcquireBlock(uint32_t block, int* status);
    void ReleaseCached(CachedBlock* copy);
    void Reset(CachedBlock* copy, uint32_t block);
    void FreeCache();
    int LoadWholeBlock(CachedBlock* copy);
    int DecodeBlockInto(uint32_t block, uint8_t* destination);
    int StreamNextChunk(CachedBlock* copy);
    bool ReadRaw(uint64_t position, uint64_t count, void* buffer, uint64_t* bytesRead);
    void FeedDirectoryParser(uint64_t offset, const uint8_t* bytes, uint64_t length);
    bool TryReadDirectory(const uint8_t* bytes, uint64_t length);

    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize];
    dynamic_array<StorageBlock> m_Blocks;
    dynamic_array<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_CompressedStarts;
    // Data collected while the directory of a "TolvaWeb" archive is still missing.
    std::vector<uint8_t> m_DirectoryAccumulator;
    std::atomic<bool> m_DirectoryKnown;
    bool m_DirectorySearchAbandoned;

    core::string m_ArchivePath;
    ArchiveByteSource* m_Source;
    bool m_CloseWhenIdle;
    uint64_t m_DataOffset;
    int32_t m_OpenCount;
    Mutex m_FileLock;

    core::string m_NamePrefix;
    core::string m_MountDirectory;
    bool m_Skip8;

    dynamic_array<CachedBlock*> m_Cache;
    Mutex m_CacheLock;
    uint64_t m_StampCounter;

    IDecompressor* m_Decompressors[kCompressionTableSize];
    Mutex m_DecompressorLock;
};

// The most a "TolvaWeb" accumulator keeps while it looks for the directory.
inline constexpr uint64_t kArchiveDirectoryAccumulatorLimit = uint64_t(16) << 20;
