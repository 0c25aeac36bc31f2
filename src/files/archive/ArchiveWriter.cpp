/*
 * Builds archive images in memory, in a block-based format and an older one, and can write them to
 * disk. For the block format, added files collect as pending bytes of one continuous stream, which
 * is cut into blocks when an already encoded block arrives or the archive is written. Nodes record
 * positions in that uncompressed stream, so they do not depend on how it is cut or compressed. The
 * older format instead puts a small directory in front of the file bytes and wraps the result in a
 * header whose fields vary with the version. Both patch sizes into the header once its length is
 * known.
 */
#include "files/archive/ArchiveWriter.h"

#include <cstdio>
#include <cstring>

namespace
{
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
// Most significant byte first: 0x01020304 is appended as 01 02 03 04. The size fields patched
// later by hand must keep this same order.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v)
{
    PutU32(out, uint32_t(v >> 32));
    PutU32(out, uint32_t(v));
}
// The terminating zero is the only mark of the string's end, as no length is written.
void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Encodes with LZ4 or LZ4HC; false when the codec fails.
bool EncodeLz4(int type, const uint8_t* bytes, size_t size, std::vector<uint8_t>& out)
{
    Lz4Compressor compressor(type == kCompressionLz4HC);
    size_t bound = compressor.GetCompressBound(size);
    if (bound == 0)
        return false;
    out.resize(bound);
    // Goes in as the capacity of the output and comes back as the number of bytes produced, to
    // which the buffer is then cut.
    size_t written = bound;
    if (!compressor.Compress(bytes, size, out.data(), &written))
        return false;
    out.resize(written);
    return true;
}
} // namespace

TolvaFSArchiveWriter::TolvaFSArchiveWriter(const ArchiveWriterOptions& options)
    : m_Options(options), m_StreamSize(0), m_Failed(false)
{
    // A block size of zero would make FlushPending take zero bytes per pass and loop forever.
    if (m_Options.blockSize == 0)
        m_Options.blockSize = 128 * 1024;
}

// The node's offset is the stream size before this file, so files lie back to back and may share
// or span blocks. With 131072-byte blocks, files of 100000 and 50000 bytes get offsets 0 and
// 100000, and the stream is cut into blocks of 131072 and 18928 bytes.
void TolvaFSArchiveWriter::AddFile(const std::string& path, const void* bytes, size_t size, uint32_t flags)
{
    AddNode(path, m_StreamSize, size, flags);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_Pending.insert(m_Pending.end(), p, p + size);
    m_StreamSize += size;
}

void TolvaFSArchiveWriter::AddDirectory(const std::string& path)
{
    // A directory takes no stream bytes; its offset is just the current end of the stream.
    AddNode(path, m_StreamSize, 0, kArchiveNodeDirectory);
}

void TolvaFSArchiveWriter::AddNode(const std::string& path, uint64_t offset, uint64_t size, uint32_t flags)
{
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path.c_str();
    m_Nodes.push_back(std::move(node));
}

void TolvaFSArchiveWriter::AddEncodedBlock(uint32_t uncompressedSize, const void* encoded, size_t encodedSize,
                                           uint16_t flags)
{
    // Bytes added earlier must become blocks first, or this block would land ahead of them and
    // shift the offsets of their nodes. This can leave a short block in the middle of the stream.
    // A failure here is remembered and makes Write return false.
    if (!FlushPending())
        m_Failed = true;
    Block block;
    block.uncompressedSize = uncompressedSize;
    // The flags and the uncompressed size are stored as given; nothing is decoded to check them.
    block.flags = flags;
    const uint8_t* p = static_cast<const uint8_t*>(encoded);
    block.bytes.assign(p, p + encodedSize);
    m_Blocks.push_back(std::move(block));
    m_StreamSize += uncompressedSize;
}

bool TolvaFSArchiveWriter::FlushPending()
{
    size_t offset = 0;
    while (offset < m_Pending.size())
    {
        size_t n = std::min<size_t>(m_Options.blockSize, m_Pending.size() - offset);
        Block block;
        block.uncompressedSize = uint32_t(n);
        block.flags = uint16_t(m_Options.blockCompression & kStorageBlockCompressionMask);
        const uint8_t* bytes = m_Pending.data() + offset;
        if (block.flags == kCompressionNone)
        {
            block.bytes.assign(bytes, bytes + n);
        }
        else if (block.flags == kCompressionLz4 || block.flags == kCompressionLz4HC)
        {
            if (!EncodeLz4(block.flags, bytes, n, block.bytes))
                return false;
            // Data that does not shrink is kept as it is.
            if (block.bytes.size() >= n)
            {
                // The flag has to change together with the bytes, since it is what tells a reader
                // how to decode the block. A result of equal size also counts as not shrinking.
                block.flags = kCompressionNone;
                block.bytes.assign(bytes, bytes + n);
            }
        }
        else
        {
            return false;
        }
        m_Blocks.push_back(std::move(block));
        offset += n;
    }
    m_Pending.clear();
    return true;
}

// The output vector is left untouched on failure, because it is cleared only after the last check.
// Pending bytes are turned into blocks first, so the block table below covers the whole stream.
bool TolvaFSArchiveWriter::Write(std::vector<uint8_t>& out)
{
    if (m_Failed || !FlushPending())
        return false;

    std::vector<uint8_t> info;
    // The section starts with a hash field, which is left as zeros.
    info.resize(kArchiveHashSize, 0);
    PutU32(info, uint32_t(m_Blocks.size()));
    for (const Block& b : m_Blocks)
    {
        PutU32(info, b.uncompressedSize);
        PutU32(info, uint32_t(b.bytes.size()));
        PutU16(info, b.flags);
    }
    if (m_Options.withDirectory)
    {
        PutU32(info, uint32_t(m_Nodes.size()));
        for (const ArchiveNode& n : m_Nodes)
        {
            PutU64(info, n.offset);
            PutU64(info, n.size);
            PutU32(info, n.flags);
            PutString(info, std::string(n.path.c_str(), n.path.size()));
        }
    }

    int infoType = m_Options.blocksInfoCompression;
    std::vector<uint8_t> packedInfo;
    if (infoType == kCompressionLz4 || infoType == kCompressionLz4HC)
    {
        if (!EncodeLz4(infoType, info.data(), info.size(), packedInfo))
            return false;
        // The compressed section may not be larger than the plain one.
        if (packedInfo.size() >= info.size())
        {
            // The type goes into the header flags below, so it must match the bytes really stored.
            infoType = kCompressionNone;
            packedInfo = info;
        }
    }
    else if (infoType == kCompressionNone)
    {
        packedInfo = info;
    }
    else
    {
        return false;
    }

    // The compression type is the base value of the flags, and the layout options are added to it
    // as separate bits.
    uint32_t flags = uint32_t(infoType);
    if (m_Options.withDirectory)
        flags |= kArchiveBlocksAndDirectoryInfoCombined;
    if (m_Options.blocksInfoAtEnd)
        flags |= kArchiveBlocksInfoAtTheEnd;
    if (m_Options.oldWebPluginHeaderLength)
        flags |= kArchiveOldWebPluginCompatibility;

    uint64_t dataSize = 0;
    for (const Block& b : m_Blocks)
        dataSize += b.bytes.size();

    std::vector<uint8_t> header;
    PutString(header, m_Options.signature);
    PutU32(header, m_Options.version);
    PutString(header, m_Options.playerVersion);
    PutString(header, m_Options.engineVersion);
    size_t sizeField = header.size();
    // Placeholder for the total size, which depends on the final header length, including any
    // padding.
    PutU64(header, 0);
    PutU32(header, uint32_t(packedInfo.size()));
    PutU32(header, uint32_t(info.size()));
    PutU32(header, flags);
    if (m_Options.oldWebPluginHeaderLength)
    {
        // Pads the header with zeros to a fixed length plus the two version strings. With a
        // 7-character signature the fields take 34 bytes plus those strings, so two zeros are
        // added; a signature of more than 9 characters does not fit and fails the write.
        size_t length = 36 + m_Options.playerVersion.size() + m_Options.engineVersion.size();
        if (length < header.size())
            return false;
        header.resize(length, 0);
    }
    uint64_t total = header.size() + packedInfo.size() + dataSize;
    // The total covers the header with its padding, the info section as stored and the blocks,
    // wherever the info section is placed.
    for (int i = 0; i < 8; ++i)
        header[sizeField + size_t(i)] = uint8_t(total >> (56 - 8 * i));

    out.clear();
    out.reserve(size_t(total));
    out.insert(out.end(), header.begin(), header.end());
    if (!m_Options.blocksInfoAtEnd)
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
    for (const Block& b : m_Blocks)
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    if (m_Options.blocksInfoAtEnd)
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
    return true;
}

bool TolvaFSArchiveWriter::WriteToFile(const char* path)
{
    std::vector<uint8_t> bytes;
    return Write(bytes) && WriteBytesToFile(path, bytes);
}

std::vector<uint8_t> BuildOldArchiveData(const std::vector<OldArchiveFile>& files)
{
    // Four bytes for the file count, then for each file its path, a terminator and two 32-bit
    // fields. File offsets count from the start of this data, so the directory size must be known
    // before the first entry is written. Files "a" of 3 bytes and "b" of 5 give a directory of 24
    // bytes and offsets 24 and 27.
    uint64_t directorySize = 4;
    for (const OldArchiveFile& f : files)
        directorySize += f.path.size() + 1 + 8;
    std::vector<uint8_t> data;
    PutU32(data, uint32_t(files.size()));
    uint64_t offset = directorySize;
    for (const OldArchiveFile& f : files)
    {
        PutString(data, f.path);
        PutU32(data, uint32_t(offset));
        PutU32(data, uint32_t(f.bytes.size()));
        offset += f.bytes.size();
    }
    for (const OldArchiveFile& f : files)
        data.insert(data.end(), f.bytes.begin(), f.bytes.end());
    return data;
}

// The data must already be in its stored form; it is appended unchanged, and the uncompressed size
// is written as passed. Version decides the layout: the hash and CRC appear from 4, the complete
// size from 2 and the data header size from 3.
std::vector<uint8_t> WriteOldFormatArchive(const char* signature, uint32_t version, const std::vector<uint8_t>& storedData,
                                           uint32_t uncompressedSize)
{
    std::vector<uint8_t> header;
    PutString(header, signature);
    PutU32(header, version);
    PutString(header, kArchiveDefaultPlayerVersion);
    PutString(header, kArchiveDefaultEngineVersion);
    if (version >= 4)
    {
        header.resize(header.size() + kArchiveHashSize, 0);
        PutU32(header, 0); // CRC
    }
    PutU32(header, 0); // minimum streamed bytes
    size_t headerSizeField = header.size();
    PutU32(header, 0);
    PutU32(header, 1); // levels before streaming
    PutU32(header, 1); // level count
    PutU32(header, uint32_t(storedData.size()));
    PutU32(header, uncompressedSize);
    uint32_t total = 0;
    size_t completeSizeField = 0;
    if (version >= 2)
    {
        completeSizeField = header.size();
        PutU32(header, 0);
    }
    if (version >= 3)
        PutU32(header, 0); // data header size
    // Taken after the last field, so it counts the optional ones too. The header size excludes the
    // stored data, while the complete size includes it.
    uint32_t headerSize = uint32_t(header.size());
    total = headerSize + uint32_t(storedData.size());
    for (int i = 0; i < 4; ++i)
        header[headerSizeField + size_t(i)] = uint8_t(headerSize >> (24 - 8 * i));
    if (version >= 2)
        for (int i = 0; i < 4; ++i)
            header[completeSizeField + size_t(i)] = uint8_t(total >> (24 - 8 * i));
    header.insert(header.end(), storedData.begin(), storedData.end());
    return header;
}

std::vector<uint8_t> WriteTolvaRawArchive(const std::vector<OldArchiveFile>& files, uint32_t version)
{
    std::vector<uint8_t> data = BuildOldArchiveData(files);
    // Nothing is compressed, so the stored and uncompressed sizes are the same.
    return WriteOldFormatArchive(kArchiveSignatureRaw, version, data, uint32_t(data.size()));
}

bool WriteBytesToFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    // An empty vector skips the write and still yields an empty file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the expression so that it runs even after a short write. Its result
    // counts because buffered bytes may reach the disk only then. A failed write can leave a
    // partial file behind.
    return std::fclose(f) == 0 && ok;
}
