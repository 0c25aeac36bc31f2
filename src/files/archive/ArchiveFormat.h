#pragma once
// Records of the archive formats ("TolvaFS" and the older "TolvaWeb", "TolvaRaw" and
// "TolvaArchive"), the byte sources the reader parses them from, and a big-endian field
// reader that never reads past the end of its source.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

// Header flags.
enum ArchiveHeaderFlags : uint32_t
{
    kArchiveBlocksInfoCompressionMask = 0x3F,
    kArchiveBlocksAndDirectoryInfoCombined = 0x40, // the directory follows the block list
    kArchiveBlocksInfoAtTheEnd = 0x80,
    kArchiveOldWebPluginCompatibility = 0x100, // header length = 36 + the version strings
};

// Block flags: bits 0 to 5 the compression type, bit 6 a streamed block.
enum StorageBlockFlags : uint16_t
{
    kStorageBlockCompressionMask = 0x3F,
    kStorageBlockStreamed = 0x40,
};

// Node flags.
enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4,
};

inline constexpr uint32_t kArchiveMaxFormatVersion = 6;
inline constexpr const char* kArchiveSignatureFS = "TolvaFS";
inline constexpr const char* kArchiveSignatureWeb = "TolvaWeb";
inline constexpr const char* kArchiveSignatureRaw = "TolvaRaw";
inline constexpr const char* kArchiveSignatureArchive = "TolvaArchive";
inline constexpr const char* kArchiveDefaultPlayerVersion = "5.x.x";
inline constexpr const char* kArchiveDefaultEngineVersion = "2017.3.1f1";
inline constexpr size_t kArchiveHashSize = 16;

struct ArchiveHeader
{
    core::string signature{kArchiveSignatureFS, kMemFile};
    uint32_t version = kArchiveMaxFormatVersion;
    core::string playerVersion{kArchiveDefaultPlayerVersion, kMemFile};
    core::string engineVersion{kArchiveDefaultEngineVersion, kMemFile};
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;

    // Header length: the three strings + 27, or 36 + the two version strings with flag 0x100.
    uint64_t HeaderLength() const;
};

struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;

    int CompressionType() const { return flags & kStorageBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kStorageBlockStreamed) != 0; }
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string path{kMemFile};
};

// A node path that may appear under a mount point: relative, "/"-separated, with no empty,
// "." or ".." segment. Anything else could name a file outside the archive's folder.
bool IsSafeArchiveNodePath(const char* path, size_t length);

// Node flags the old formats give a node: 0x4 for a path with no extension or the extension
// "assets" or "sharedAssets", else 0.
uint32_t OldFormatNodeFlags(const char* path);

// Where the reader gets the archive's bytes. The reader opens the source when its first user
// arrives and closes it when the last one leaves.
class ArchiveByteSource
{
public:
    ArchiveByteSource() = default;
    virtual ~ArchiveByteSource() = default;
    ArchiveByteSource(const ArchiveByteSource&) = delete;
    ArchiveByteSource& operator=(const ArchiveByteSource&) = delete;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Reads up to count bytes at offset; a read that starts at or past the end reads 0 bytes.
    virtual bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) = 0;
    // Size of the open source.
    virtual uint64_t Size() = 0;
};

// A source over bytes that stay owned by the caller (tests, the fuzz target, decompressed
// sections).
class MemoryArchiveSource : public ArchiveByteSource
{
public:
    MemoryArchiveSource(const void* bytes, uint64_t size) : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Size(size) {}
    bool Open() override { return true; }
    void Close() override {}
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    uint64_t Size() override { return m_Size; }

private:
    const uint8_t* m_Bytes;
    uint64_t m_Size;
};

// Reads big-endian fields from a source at a cursor, through a small read-ahead buffer.
// Every read is bounded by the source's size: running out gives false, never a read past it.
class ArchiveFieldReader
{
public:
    ArchiveFieldReader(ArchiveByteSource& source, uint64_t position);

    bool Seek(uint64_t position);
    uint64_t Position() const { return m_Position; }
    uint64_t Remaining() const { return m_Position < m_End ? m_End - m_Position : 0; }

    bool ReadBytes(void* out, uint64_t count);
    bool ReadU16(uint16_t& out);
    bool ReadU32(uint32_t& out);
    bool ReadU64(uint64_t& out);
    // Bytes up to and including a NUL; false when the source ends first.
    bool ReadString(core::string& out);
    bool Skip(uint64_t count);

private:
    bool Fill();
    ArchiveByteSource& m_Source;
    uint64_t m_Position;
    uint64_t m_End;
    uint64_t m_BufferStart;
    uint32_t m_BufferLength;
    uint8_t m_Buffer[4096];
};

// The "TolvaFS" block list (and directory, with flag 0x40) from a decompressed blocks-info
// section. Counts are checked against the bytes left before anything is reserved.
// Returns 0, or 1 when the section ends early.
int ReadBlocksInfo(ArchiveFieldReader& reader, bool withDirectory, uint8_t (&hash)[kArchiveHashSize],
                   dynamic_array<StorageBlock>& blocks, dynamic_array<ArchiveNode>& nodes, bool& directoryRead);

// The old formats' directory: node count, then path, offset and size per node.
// Returns 0, or 1 when the data ends early.
int ReadOldDirectory(ArchiveFieldReader& reader, dynamic_array<ArchiveNode>& nodes);
