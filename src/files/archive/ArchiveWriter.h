#pragma once
// Writers of the archive formats, for the data tools and the tests: "TolvaFS" version 6
// with stored, LZ4 and LZ4HC blocks (blocks-info with directory, optionally at the end of the
// file), and the older "TolvaRaw"/"TolvaWeb" layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/archive/ArchiveFormat.h"
#include "files/archive/Decompressor.h"

struct ArchiveWriterOptions
{
    int blockCompression = kCompressionLz4;      // 0, 2 or 3
    uint32_t blockSize = 128 * 1024;              // uncompressed bytes a block
    int blocksInfoCompression = kCompressionLz4; // 0, 2 or 3
    bool blocksInfoAtEnd = false;                 // flag 0x80
    bool withDirectory = true;                    // flag 0x40
    bool oldWebPluginHeaderLength = false;        // flag 0x100
    std::string signature = kArchiveSignatureFS;  // "TolvaFS", or "TolvaWeb" for the renamed form
    uint32_t version = kArchiveMaxFormatVersion;
    std::string playerVersion = kArchiveDefaultPlayerVersion;
    std::string engineVersion = kArchiveDefaultEngineVersion;
};

class TolvaFSArchiveWriter
{
public:
    explicit TolvaFSArchiveWriter(const ArchiveWriterOptions& options = ArchiveWriterOptions());

    // Appends a file's bytes to the data stream with a node for them.
    void AddFile(const std::string& path, const void* bytes, size_t size, uint32_t flags = 0);
    // A directory node (flag 0x1, no bytes).
    void AddDirectory(const std::string& path);
    // A node over any range of the data stream, as given.
    void AddNode(const std::string& path, uint64_t offset, uint64_t size, uint32_t flags);
    // Appends a block that is already encoded (for data made by other encoders); the stream
    // grows by uncompressedSize. Bytes added before it are closed into their own blocks.
    void AddEncodedBlock(uint32_t uncompressedSize, const void* encoded, size_t encodedSize, uint16_t flags);

    uint64_t StreamSize() const { return m_StreamSize; }

    // The whole archive; false when a block or the header cannot be encoded.
    bool Write(std::vector<uint8_t>& out);
    bool WriteToFile(const char* path);

private:
    struct Block
    {
        uint32_t uncompressedSize;
        uint16_t flags;
        std::vector<uint8_t> bytes;
    };
    bool FlushPending();

    ArchiveWriterOptions m_Options;
    std::vector<uint8_t> m_Pending;
    std::vector<Block> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    uint64_t m_StreamSize;
    bool m_Failed;
};

struct OldArchiveFile
{
    std::string path;
    std::vector<uint8_t> bytes;
};

// The data of an old-format archive: the directory (count, then path, offset, size per node),
// then the files' bytes. Offsets count from the start of this data.
std::vector<uint8_t> BuildOldArchiveData(const std::vector<OldArchiveFile>& files);

// An old-format archive around data that is already in its stored form: the data as built
// above for "TolvaRaw", or its LZMA encoding (".lzma" layout: 5 property bytes, the 64-bit
// length, the stream) for "TolvaWeb". Versions 1 to 5.
std::vector<uint8_t> WriteOldFormatArchive(const char* signature, uint32_t version, const std::vector<uint8_t>& storedData,
                                           uint32_t uncompressedSize);

// A "TolvaRaw" archive of the files.
std::vector<uint8_t> WriteTolvaRawArchive(const std::vector<OldArchiveFile>& files, uint32_t version = 3);

bool WriteBytesToFile(const char* path, const std::vector<uint8_t>& bytes);
