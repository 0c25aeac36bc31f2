/*
 * Opens an archive, turns its header into one block list, and serves reads at offsets in the
 * uncompressed stream those blocks form. ReadHeader must succeed before Read, and a user brackets
 * its reads with Acquire and Release, because the last Release can close the source and free the
 * cached blocks. Read splits a request over blocks; ReadFromBlock fills each part from the source,
 * a cached copy or a decoder, and ReadRaw fetches the packed bytes. Release takes m_FileLock and
 * then m_CacheLock, so ReadRaw, which takes m_FileLock, must not be called with m_CacheLock held.
 */
#include "files/archive/ArchiveStorageReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
// Longest signature ("TolvaArchive") and its NUL.
constexpr uint64_t kMaxSignatureBytes = 13;
// Skipped bytes of a "TolvaWeb" LZMA block: the 64-bit length after the 5 property bytes.
constexpr uint64_t kWebLzmaPropertyBytes = 5;
constexpr uint64_t kWebLzmaLengthBytes = 8;

// Claims a copy without waiting: true for the one caller that turns busy from 0 to 1, false for
// others until it is set back to 0.
bool TakeBusy(std::atomic<int32_t>& busy)
{
    int32_t expected = 0;
    return busy.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
}

int ReadNodeList(ArchiveFieldReader& reader, dynamic_array<ArchiveNode>& nodes)
{
    uint32_t nodeCount;
    if (!reader.ReadU32(nodeCount))
        return 1;
    // Each node takes at least 21 bytes: two 64-bit fields, one 32-bit field and the path's NUL.
    // The product is taken in 64 bits because a large count times 21 does not fit in 32.
    if (uint64_t(nodeCount) * 21 > reader.Remaining())
        return 1;
    dynamic_array<ArchiveNode> read(kMemFile);
    read.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        if (!reader.ReadU64(node.offset) || !reader.ReadU64(node.size) || !reader.ReadU32(node.flags) ||
            !reader.ReadString(node.path))
            return 1;
        read.push_back(std::move(node));
    }
    nodes.swap(read);
    return 0;
}
} // namespace

// One decoded block, or for a streamed block one window of it together with the decoder state that
// yields the next window. useCount and busy are separate because many readers may share a whole
// block, while a streamed copy changes under its reader and can serve only one at a time.
struct ArchiveStorageReader::CachedBlock
{
    uint32_t blockIndex = kNoBlock;
    // Offset of data[0] in the uncompressed block; stays 0 for a block that is decoded whole.
    uint32_t windowStart = 0;
    dynamic_array<uint8_t> data{kMemDynamicArray};
    // Readers using or waiting for the copy. It is raised only under m_CacheLock, and AcquireBlock
    // reuses a copy only at 0.
    std::atomic<int32_t> useCount{0};
    // 1 while a whole block is being loaded, for as long as a reader holds a streamed copy, and
    // briefly while AcquireBlock compares candidates.
    std::atomic<int32_t> busy{0};
    uint64_t lastUse = 0;
    // Belongs to the decoder of streamStateType and goes back to that decoder in Reset.
    void* streamState = nullptr;
    int streamStateType = kCompressionNone;
    dynamic_array<uint8_t> input{kMemDynamicArray};
    uint32_t inputPosition = 0;
    // Packed bytes of the block fetched so far, consumed or not; it gives the place of the next
    // fetch.
    uint32_t inputTotal = 0;
};

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject(label), m_Blocks(kMemFile), m_Nodes(kMemFile), m_UncompressedStarts(kMemFile),
      m_CompressedStarts(kMemFile), m_DirectoryKnown(false), m_DirectorySearchAbandoned(false), m_ArchivePath(kMemFile), m_Source(nullptr),
      m_CloseWhenIdle(true), m_DataOffset(0), m_OpenCount(0), m_NamePrefix(kMemFile), m_MountDirectory(kMemFile),
      m_Skip8(false), m_Cache(kMemFile), m_StampCounter(0)
{
    std::memset(m_Hash, 0, sizeof(m_Hash));
    for (IDecompressor*& d : m_Decompressors)
        d = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Cached copies go first: Reset hands their stream states back to the decoders that the loop
    // below destroys.
    FreeCache();
    for (IDecompressor*& d : m_Decompressors)
    {
        DestroyDecompressor(d, kMemFile);
        d = nullptr;
    }
    if (m_Source)
    {
        // The count is still above 0 here after a successful open when m_CloseWhenIdle is false,
        // since Release then does not lower it.
        if (m_OpenCount > 0)
            m_Source->Close();
        DeleteLabelled(m_Source, kMemFile);
        m_Source = nullptr;
    }
}

int ArchiveStorageReader::GetOpenCount()
{
    Mutex::AutoLock lock(m_FileLock);
    return m_OpenCount;
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheLock);
    return m_Cache.size();
}

std::vector<ArchiveStorageReader::CacheEntryInfo> ArchiveStorageReader::GetCacheSnapshot()
{
    Mutex::AutoLock lock(m_CacheLock);
    std::vector<CacheEntryInfo> out;
    for (CachedBlock* copy : m_Cache)
        out.push_back({copy->blockIndex, copy->windowStart, uint32_t(copy->data.size())});
    return out;
}

bool ArchiveStorageReader::Acquire()
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount == 0)
    {
        if (m_Source == nullptr || !m_Source->Open())
        {
            // The count is only raised for a file that is open: a failed open must not
            // make the next user believe the file is there.
            ErrorStringMsg("Unable to open archive file: %s", m_ArchivePath.c_str());
            return false;
        }
    }
    ++m_OpenCount;
    return true;
}

void ArchiveStorageReader::Release()
{
    // With m_CloseWhenIdle false the count is not lowered, and this call neither closes the source
    // nor frees the cache.
    if (!m_CloseWhenIdle)
        return;
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount == 0)
    {
        m_Source->Close();
        FreeCache();
    }
}

// Deletes every copy without looking at useCount or busy, so no reader may still be inside Read. A
// user therefore calls Release only after its last Read has returned.
void ArchiveStorageReader::FreeCache()
{
    Mutex::AutoLock lock(m_CacheLock);
    for (CachedBlock* copy : m_Cache)
    {
        Reset(copy, kNoBlock);
        TOLVA_DELETE(copy, kMemFile);
    }
    m_Cache.clear_dealloc();
}

// ---------------------------------------------------------------------------------------
// Header

int ArchiveStorageReader::ReadHeader(const char* archivePath, ArchiveByteSource* source, uint64_t startOffset,
                                     bool closeWhenIdle)
{
    m_ArchivePath = archivePath ? archivePath : "";
    if (m_Source && m_Source != source)
        DeleteLabelled(m_Source, kMemFile);
    // The reader owns the source from here on, also when the header is refused, and deletes it
    // with the label kMemFile.
    m_Source = source;
    m_CloseWhenIdle = closeWhenIdle;
    if (!Acquire())
        return kArchiveHeaderFormatError;

    ArchiveFieldReader reader(*m_Source, 0);
    int result = ReadHeaderFields(reader, startOffset);
    if (result == kArchiveHeaderOk)
        result = CheckBlocks();
    if (result != kArchiveHeaderOk)
    {
        if (result == kArchiveHeaderFormatError)
            ErrorStringMsg("Unable to read header from archive file: %s", m_ArchivePath.c_str());
        // A header can fail after some blocks or nodes were stored; left in place, they would pass
        // for those of a valid archive.
        m_Blocks.clear();
        m_Nodes.clear();
        Release();
        return result;
    }

    // Done only after CheckBlocks, which needs the size as it is in the file. ReadRaw leaves the 8
    // length bytes out of what it returns, so the packed size drops by 8 to match: 1000 bytes in
    // the file become 992.
    if (m_Header.signature == kArchiveSignatureWeb && !m_Blocks.empty() &&
        m_Blocks[0].compressedSize > kWebLzmaLengthBytes)
    {
        m_Skip8 = true;
        m_Blocks[0].compressedSize -= uint32_t(kWebLzmaLengthBytes);
    }

    // Running sums with one entry more than there are blocks, so the last one is the total. Blocks
    // of 100 and 150 uncompressed bytes give 0, 100, 250. Read searches the uncompressed starts;
    // positions for ReadRaw are built from the packed ones.
    size_t n = m_Blocks.size();
    m_UncompressedStarts.resize_uninitialized(n + 1);
    m_CompressedStarts.resize_uninitialized(n + 1);
    m_UncompressedStarts[0] = 0;
    m_CompressedStarts[0] = 0;
    for (size_t i = 0; i < n; ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + m_Blocks[i].uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + m_Blocks[i].compressedSize;
    }
    return kArchiveHeaderOk;
}

int ArchiveStorageReader::ReadHeaderFields(ArchiveFieldReader& reader, uint64_t startOffset)
{
    if (!reader.Seek(startOffset))
        return kArchiveHeaderReadError;

    // The signature: a short string, so only a few bytes are looked at.
    uint8_t head[kMaxSignatureBytes];
    uint64_t headLength = std::min<uint64_t>(kMaxSignatureBytes, reader.Remaining());
    if (!reader.ReadBytes(head, headLength))
        return kArchiveHeaderReadError;
    // Looking for the NUL in 13 bytes tells two failures apart: with fewer bytes left the data is
    // cut short, with all 13 present it is none of the known signatures.
    const void* nul = std::memchr(head, 0, size_t(headLength));
    if (nul == nullptr)
        return headLength < kMaxSignatureBytes ? kArchiveHeaderReadError : kArchiveHeaderFormatError;
    size_t signatureLength = size_t(static_cast<const uint8_t*>(nul) - head);
    core::string signature(reinterpret_cast<const char*>(head), signatureLength, kMemFile);
    reader.Seek(startOffset + signatureLength + 1);

    if (signature == kArchiveSignatureFS)
    {
        m_Header.signature = signature;
        return ReadTolvaFSHeader(reader, startOffset);
    }
    if (signature == kArchiveSignatureArchive)
    {
        m_Header.signature = signature;
        return ReadTolvaArchiveHeader(reader, startOffset);
    }
    if (signature == kArchiveSignatureRaw)
    {
        m_Header.signature = signature;
        return ReadOldHeader(reader, true);
    }
    if (signature == kArchiveSignatureWeb)
    {
        uint64_t versionPosition = reader.Position();
        uint32_t version;
        if (!reader.ReadU32(version))
            return kArchiveHeaderReadError;
        reader.Seek(versionPosition);
        if (version == 6)
        {
            // A version-6 "TolvaWeb" is the current format under its old name.
            m_Header.signature = kArchiveSignatureFS;
            return ReadTolvaFSHeader(reader, startOffset);
        }
        m_Header.signature = signature;
        return ReadOldHeader(reader, false);
    }
    return kArchiveHeaderFormatError;
}

int ArchiveStorageReader::ReadTolvaFSHeader(ArchiveFieldReader& reader, uint64_t startOffset)
{
    ArchiveHeader& h = m_Header;
    if (!reader.ReadU32(h.version))
        return kArchiveHeaderReadError;
    if (h.version > kArchiveMaxFormatVersion)
        return kArchiveHeaderFormatError;
    if (!reader.ReadString(h.playerVersion) || !reader.ReadString(h.engineVersion))
        return kArchiveHeaderReadError;
    if (!reader.ReadU64(h.size) || !reader.ReadU32(h.compressedBlocksInfoSize) ||
        !reader.ReadU32(h.uncompressedBlocksInfoSize))
        return kArchiveHeaderReadError;
    if (h.uncompressedBlocksInfoSize < h.compressedBlocksInfoSize)
        return kArchiveHeaderFormatError;
    if (!reader.ReadU32(h.flags))
        return kArchiveHeaderReadError;

    // Without flag 0x100 the header is exactly the bytes just read (the three strings + 27
    // for "TolvaFS"); a renamed "TolvaWeb" header is one byte longer than its new name says.
    uint64_t headerLength = (h.flags & kArchiveOldWebPluginCompatibility) ? h.HeaderLength()
                                                                          : reader.Position() - startOffset;

    uint64_t blocksInfoOffset;
    // With flag 0x80 the section is the last compressedBlocksInfoSize bytes of the archive: size
    // 5000 and a section of 200 put it 4800 bytes from the archive's start. Otherwise it follows
    // the header.
    if (h.flags & kArchiveBlocksInfoAtTheEnd)
    {
        if (h.size == 0 || h.size < h.compressedBlocksInfoSize)
            return kArchiveHeaderReadError;
        blocksInfoOffset = startOffset + h.size - h.compressedBlocksInfoSize;
    }
    else
    {
        blocksInfoOffset = startOffset + headerLength;
    }
    if (!reader.Seek(blocksInfoOffset) || h.compressedBlocksInfoSize > reader.Remaining())
        return kArchiveHeaderReadError;

    int type = int(h.flags & kArchiveBlocksInfoCompressionMask);
    bool withDirectory = (h.flags & kArchiveBlocksAndDirectoryInfoCombined) != 0;
    dynamic_array<uint8_t> section(kMemTempAlloc);
    if (type == kCompressionNone)
    {
        section.resize_uninitialized(h.compressedBlocksInfoSize);
        if (!reader.ReadBytes(section.data(), section.size()))
            return kArchiveHeaderReadError;
    }
    else
    {
        IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
        if (decompressor == nullptr)
            return kArchiveHeaderFormatError;
        // A size the codec cannot produce from the section is refused before the buffer
        // for it is made.
        if (h.uncompressedBlocksInfoSize > MaxDecompressedSize(type, h.compressedBlocksInfoSize))
        {
            DestroyDecompressor(decompressor, kMemTempAlloc);
            return kArchiveHeaderFormatError;
        }
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        packed.resize_uninitialized(h.compressedBlocksInfoSize);
        if (!reader.ReadBytes(packed.data(), packed.size()))
        {
            DestroyDecompressor(decompressor, kMemTempAlloc);
            return kArchiveHeaderReadError;
        }
        section.resize_uninitialized(h.uncompressedBlocksInfoSize);
        size_t sourceLength = packed.size();
        size_t destinationLength = section.size();
        bool ok = decompressor->Decompress(packed.data(), &sourceLength, section.data(), &destinationLength);
        DestroyDecompressor(decompressor, kMemTempAlloc);
        // Output that falls short would leave uninitialized bytes at the end of section, which the
        // parser would take for records.
        if (!ok || destinationLength != section.size())
            return kArchiveHeaderReadError;
    }

    MemoryArchiveSource sectionSource(section.data(), section.size());
    ArchiveFieldReader sectionReader(sectionSource, 0);
    bool directoryRead = false;
    int result = ReadBlocksInfo(sectionReader, withDirectory, m_Hash, m_Blocks, m_Nodes, directoryRead);
    if (result != 0)
        return kArchiveHeaderReadError;
    m_DirectoryKnown = directoryRead || !withDirectory;

    // Block data begins after the header, and after the section too when that lies between them.
    m_DataOffset = startOffset + headerLength;
    if (!(h.flags & kArchiveBlocksInfoAtTheEnd))
        m_DataOffset += h.compressedBlocksInfoSize;
    return kArchiveHeaderOk;
}

int ArchiveStorageReader::ReadOldHeader(ArchiveFieldReader& reader, bool readDirectory)
{
    ArchiveHeader& h = m_Header;
    // The signature and its NUL are already consumed, so stepping back over them gives the
    // archive's start, from which headerSize counts.
    uint64_t startOffset = reader.Position() - (h.signature.size() + 1);
    if (!reader.ReadU32(h.version) || !reader.ReadString(h.playerVersion) || !reader.ReadString(h.engineVersion))
        return kArchiveHeaderReadError;
    if (h.version >= 4 && !reader.Skip(kArchiveHashSize + 4))
        return kArchiveHeaderReadError;
    uint32_t minimumStreamed, headerSize, levelsBeforeStreaming, levelCount;
    if (!reader.ReadU32(minimumStreamed) || !reader.ReadU32(headerSize) || !reader.ReadU32(levelsBeforeStreaming) ||
        !reader.ReadU32(levelCount))
        return kArchiveHeaderReadError;
    if (levelsBeforeStreaming > levelCount)
        return kArchiveHeaderFormatError;
    if (uint64_t(levelCount) * 8 > reader.Remaining())
        return kArchiveHeaderReadError;
    // Each pass overwrites the pair, so the last level's sizes remain and describe the single
    // block made below.
    uint32_t compressedSize = 0, uncompressedSize = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!reader.ReadU32(compressedSize) || !reader.ReadU32(uncompressedSize))
            return kArchiveHeaderReadError;
    }
    uint32_t completeFileSize = 0, dataHeaderSize = 0;
    if (h.version >= 2 && !reader.ReadU32(completeFileSize))
        return kArchiveHeaderReadError;
    if (h.version >= 3 && !reader.ReadU32(dataHeaderSize))
        return kArchiveHeaderReadError;

    h.size = completeFileSize;
    h.compressedBlocksInfoSize = headerSize;
    h.uncompressedBlocksInfoSize = headerSize;
    h.flags = 0;
    m_Blocks.clear();
    if (levelCount > 0)
    {
        StorageBlock block;
        block.uncompressedSize = uncompressedSize;
        block.compressedSize = compressedSize;
        // LZMA data in the old formats is one block, marked streamed so that it is decoded window
        // by window and not all at once.
        block.flags = uint16_t(uint32_t(kStorageBlockStreamed) | uint32_t(readDirectory ? kCompressionNone : kCompressionLzma));
        m_Blocks.push_back(block);
    }
    m_DataOffset = startOffset + headerSize;
    // The uncompressed variant has its directory at the front of the data, where it is read now.
    // The compressed one would need decoding first, so FeedDirectoryParser picks its directory up
    // as the data is read.
    if (!readDirectory)
    {
        m_DirectoryKnown = false;
        return kArchiveHeaderOk;
    }
    if (!reader.Seek(m_DataOffset))
        return kArchiveHeaderReadError;
    if (ReadOldDirectory(reader, m_Nodes) != 0)
        return kArchiveHeaderReadError;
    m_DirectoryKnown = true;
    return kArchiveHeaderOk;
}

int ArchiveStorageReader::ReadTolvaArchiveHeader(ArchiveFieldReader& reader, uint64_t startOffset)
{
    ArchiveHeader& h = m_Header;
    uint64_t headerPosition;
    if (!reader.ReadU64(headerPosition))
        return kArchiveHeaderReadError;
    if (headerPosition > reader.Remaining() + reader.Position() || !reader.Seek(startOffset + headerPosition))
        return kArchiveHeaderReadError;
    uint64_t headerStart = reader.Position();
    if (!reader.ReadU32(h.version))
        return kArchiveHeaderReadError;
    if (h.version != 5)
        return kArchiveHeaderFormatError;
    uint32_t ignored0, ignored1, directoryPosition, dataOffset;
    if (!reader.ReadString(h.playerVersion) || !reader.ReadString(h.engineVersion) || !reader.Skip(kArchiveHashSize) ||
        !reader.ReadU32(ignored0) || !reader.ReadU32(ignored1) || !reader.ReadU32(directoryPosition))
        return kArchiveHeaderReadError;
    if (!reader.Seek(headerStart + directoryPosition) || !reader.ReadU32(dataOffset))
        return kArchiveHeaderReadError;
    if (ReadNodeList(reader, m_Nodes) != 0)
        return kArchiveHeaderReadError;

    h.size = 0;
    h.compressedBlocksInfoSize = dataOffset;
    h.uncompressedBlocksInfoSize = dataOffset;
    h.flags = kArchiveBlocksAndDirectoryInfoCombined;
    m_DataOffset = startOffset + dataOffset;
    m_DirectoryKnown = true;

    uint32_t blockCount;
    if (!reader.ReadU32(blockCount))
        return kArchiveHeaderReadError;
    m_Blocks.clear();
    if (blockCount == 0)
        return kArchiveHeaderOk;
    // block count + 1 offsets of 8 bytes, then as many records of 16 bytes.
    uint64_t records = uint64_t(blockCount) + 1;
    if (records * 24 > reader.Remaining())
        return kArchiveHeaderReadError;
    dynamic_array<uint64_t> uncompressed(kMemTempAlloc);
    uncompressed.resize_uninitialized(size_t(records));
    for (uint64_t i = 0; i < records; ++i)
        if (!reader.ReadU64(uncompressed[size_t(i)]))
            return kArchiveHeaderReadError;
    m_Blocks.reserve(blockCount);
    uint64_t previousOffset = 0;
    uint32_t previousType = 0, previousStreamed = 0;
    // Records are boundaries, one more than there are blocks, and a block lies between two
    // neighbours. Its sizes come from both ends but its type and streamed bit from the earlier
    // one, hence the values carried over. Uncompressed offsets 0, 100, 250 and packed offsets 0,
    // 60, 140 give blocks of 100 bytes packed in 60 and 150 packed in 80.
    for (uint64_t i = 0; i < records; ++i)
    {
        uint64_t offset;
        uint32_t type, streamed;
        if (!reader.ReadU64(offset) || !reader.ReadU32(type) || !reader.ReadU32(streamed))
            return kArchiveHeaderReadError;
        if (i > 0)
        {
            uint64_t unc0 = uncompressed[size_t(i - 1)], unc1 = uncompressed[size_t(i)];
            // Offsets that run backwards or blocks above 4 GiB are not a real table.
            if (unc1 < unc0 || unc1 - unc0 > 0xFFFFFFFFu || offset < previousOffset ||
                offset - previousOffset > 0xFFFFFFFFu)
                return kArchiveHeaderFormatError;
            StorageBlock block;
            block.uncompressedSize = uint32_t(unc1 - unc0);
            block.compressedSize = uint32_t(offset - previousOffset);
            block.flags = uint16_t((previousType & kStorageBlockCompressionMask) | ((previousStreamed & 1) << 6));
            m_Blocks.push_back(block);
        }
        previousOffset = offset;
        previousType = type;
        previousStreamed = streamed;
    }
    return kArchiveHeaderOk;
}

// Weighs the block sizes against the source and the codecs' limits at mount, since LoadWholeBlock
// and DecodeBlockInto later allocate what a block claims. Returns at the first block that does not
// fit its type; the sum is compared last.
int ArchiveStorageReader::CheckBlocks()
{
    uint64_t fileSize = m_Source->Size();
    if (m_DataOffset > fileSize)
        return kArchiveHeaderReadError;
    uint64_t available = fileSize - m_DataOffset;
    uint64_t total = 0;
    for (const StorageBlock& block : m_Blocks)
    {
        total += block.compressedSize;
        int type = block.CompressionType();
        if (type == kCompressionNone)
        {
            // Stored bytes are read in place: more of them than are stored would read into
            // the next block.
            if (block.uncompressedSize > block.compressedSize)
                return kArchiveHeaderFormatError;
        }
        else if (type < kCompressionTableSize && block.compressedSize != block.uncompressedSize)
        {
            uint64_t limit = MaxDecompressedSize(type, block.compressedSize);
            if (limit != 0 && block.uncompressedSize > limit)
                return kArchiveHeaderFormatError;
        }
    }
    // The blocks' bytes must be in the file; sizes cannot promise more than it holds.
    if (total > available)
        return kArchiveHeaderFormatError;
    return kArchiveHeaderOk;
}

// ---------------------------------------------------------------------------------------
// Reading the stream

IDecompressor* ArchiveStorageReader::GetDecompressor(int type)
{
    if (type == kCompressionNone)
        return nullptr;
    // Types outside the table never index it; they are reported like any type without a
    // decoder.
    if (type < 0 || type >= kCompressionTableSize)
        return CreateDecompressor(type, kMemFile);
    // The lock covers the making of the table entry, so that two readers do not create the same
    // decoder twice. The decoder is then used outside it, possibly by several readers at once.
    Mutex::AutoLock lock(m_DecompressorLock);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

// False means no blocks, an offset at or past the end, or a failed block, and *bytesRead is then 0
// even if earlier blocks were copied. A count reaching past the end gives true with the bytes
// there are, so callers must look at *bytesRead.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    size_t blockCount = m_Blocks.size();
    if (blockCount == 0)
        return false;
    if (offset >= m_UncompressedStarts[blockCount])
        return false;
    const uint64_t* starts = m_UncompressedStarts.data();
    // upper_bound finds the first start above offset, and the block before it holds the offset.
    // With two blocks starting at 0 and 100, offset 120 gives index 2, so block 1, read from its
    // byte 20.
    size_t block = size_t(std::upper_bound(starts, starts + blockCount, offset) - starts) - 1;

    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    bool first = true;
    for (; block < blockCount && total < count; ++block)
    {
        uint64_t inBlock = first ? offset - starts[block] : 0;
        first = false;
        uint64_t left = m_Blocks[block].uncompressedSize - inBlock;
        uint32_t want = uint32_t(std::min<uint64_t>(count - total, left));
        uint32_t got = 0;
        if (!ReadFromBlock(uint32_t(block), uint32_t(inBlock), want, out + total, &got))
            return false;
        total += got;
        // A block that gives less than asked ends the read: going on with the next block
        // would leave a hole in the caller's bytes.
        if (got < want || got == 0)
            break;
    }
    if (total > 0 && !m_DirectoryKnown)
        FeedDirectoryParser(offset, out, total);
    if (bytesRead)
        *bytesRead = total;
    return true;
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t inBlockOffset, uint32_t count, uint8_t* buffer,
                                         uint32_t* bytesRead)
{
    const StorageBlock& b = m_Blocks[block];
    if (b.CompressionType() == kCompressionNone)
    {
        uint64_t got = 0;
        bool ok = ReadRaw(m_CompressedStarts[block] + inBlockOffset, count, buffer, &got);
        *bytesRead = uint32_t(got);
        return ok;
    }

    int status = kBlockStatusOk;
    CachedBlock* copy = FindCached(block, inBlockOffset);
    // A caller that wants a whole block that no one holds gets it decoded straight into its
    // buffer: caching it would only add a copy, since nothing else is reading it.
    if (copy == nullptr && !b.IsStreamed() && inBlockOffset == 0 && count == b.uncompressedSize &&
        b.compressedSize != b.uncompressedSize)
    {
        status = DecodeBlockInto(block, buffer);
        *bytesRead = status == kBlockStatusOk ? count : 0;
        return status >= 0;
    }
    if (copy == nullptr)
        copy = AcquireBlock(block, &status);
    if (copy == nullptr)
    {
        *bytesRead = 0;
        // A status that is not negative counts as success with no bytes, and Read ends there.
        return status >= 0;
    }

    uint32_t copied = 0;
    while (copied < count)
    {
        // Each round either copies what the window holds at the wanted position or moves the
        // window on. A newly acquired streamed copy starts at 0, so a read deep in a block first
        // decodes the windows before it without copying them.
        uint64_t position = uint64_t(inBlockOffset) + copied;
        uint64_t windowEnd = uint64_t(copy->windowStart) + copy->data.size();
        if (position >= copy->windowStart && position < windowEnd)
        {
            uint32_t n = uint32_t(std::min<uint64_t>(count - copied, windowEnd - position));
            std::memcpy(buffer + copied, copy->data.data() + (position - copy->windowStart), n);
            copied += n;
            continue;
        }
        if (!b.IsStreamed() || position < copy->windowStart)
            break;
        status = StreamNextChunk(copy);
        if (status != kBlockStatusOk && copy->data.empty())
            break;
        if (status < 0)
            break;
    }
    ReleaseCached(copy);
    *bytesRead = copied;
    return status >= 0;
}

// Returns a copy the caller must give back through ReleaseCached, or null, after which
// ReadFromBlock loads the block. A whole block comes back with useCount raised and its load
// finished; a streamed one with busy claimed as well, as its reader moves the window.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCached(uint32_t block, uint32_t inBlockOffset)
{
    bool streamed = m_Blocks[block].IsStreamed();
    m_CacheLock.Lock();
    for (size_t i = 0; i < m_Cache.size(); ++i)
    {
        CachedBlock* copy = m_Cache[i];
        if (copy->blockIndex != block)
            continue;
        if (!streamed)
        {
            // Raised under the cache lock, so the copy cannot be taken for another block
            // while this reader waits for its load to finish.
            copy->useCount.fetch_add(1, std::memory_order_seq_cst);
            // m_CacheLock is dropped for the wait, since the loader needs it to clear the copy
            // when its load fails.
            m_CacheLock.Unlock();
            while (copy->busy.load(std::memory_order_seq_cst) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_CacheLock.Lock();
            // The load failed while this reader waited, and the loader set blockIndex to kNoBlock.
            // The null sends the caller on to load the block itself.
            if (copy->blockIndex != block)
            {
                copy->useCount.fetch_sub(1, std::memory_order_seq_cst);
                m_CacheLock.Unlock();
                return nullptr;
            }
            copy->lastUse = ++m_StampCounter;
            m_CacheLock.Unlock();
            return copy;
        }
        // Another reader holds this copy; a second copy of the same block may be free, so the
        // search goes on instead of waiting.
        if (!TakeBusy(copy->busy))
            continue;
        // The upper end counts as a match, because StreamNextChunk continues exactly there. With a
        // window from 1000 to 1500, offset 1500 fits and 1501 does not; 999 does not either, as
        // the stream cannot turn back.
        if (inBlockOffset >= copy->windowStart && inBlockOffset <= uint64_t(copy->windowStart) + copy->data.size())
        {
            copy->useCount.fetch_add(1, std::memory_order_seq_cst);
            copy->lastUse = ++m_StampCounter;
            m_CacheLock.Unlock();
            return copy;
        }
        copy->busy.store(0, std::memory_order_seq_cst);
    }
    m_CacheLock.Unlock();
    return nullptr;
}

// Reuses the idle copy with the oldest stamp and adds one only when none is idle, so the cache
// grows with the number of copies held at once. Loading runs after m_CacheLock is dropped, and
// busy keeps the copy to its loader meanwhile.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireBlock(uint32_t block, int* status)
{
    CachedBlock* copy = nullptr;
    {
        Mutex::AutoLock lock(m_CacheLock);
        for (CachedBlock* candidate : m_Cache)
        {
            if (candidate->useCount.load(std::memory_order_seq_cst) != 0 || !TakeBusy(candidate->busy))
                continue;
            // Keeps at most one candidate claimed. With stamps 7, 3 and 5 it claims 7, lets it go
            // for 3, then claims and frees 5, leaving 3.
            if (copy == nullptr || candidate->lastUse < copy->lastUse)
            {
                if (copy)
                    copy->busy.store(0, std::memory_order_seq_cst);
                copy = candidate;
            }
            else
            {
                candidate->busy.store(0, std::memory_order_seq_cst);
            }
        }
        if (copy == nullptr)
        {
            copy = TOLVA_NEW(CachedBlock, kMemFile)();
            copy->busy.store(1, std::memory_order_seq_cst);
            m_Cache.push_back(copy);
        }
        // Relabelled and pinned before the lock is dropped, so a reader after the same whole block
        // finds this entry and waits for its load.
        Reset(copy, block);
        copy->useCount.store(1, std::memory_order_seq_cst);
    }

    bool streamed = m_Blocks[block].IsStreamed();
    *status = streamed ? StreamNextChunk(copy) : LoadWholeBlock(copy);
    if (!streamed && *status == kBlockStatusOk)
    {
        copy->busy.store(0, std::memory_order_seq_cst);
        return copy;
    }
    if (streamed && *status >= 0)
        return copy;

    Mutex::AutoLock lock(m_CacheLock);
    // blockIndex must change before busy is cleared, as waiting readers look at it right after.
    // The count is lowered by one, not set to 0, because those readers are counted too.
    Reset(copy, kNoBlock);
    copy->useCount.fetch_sub(1, std::memory_order_seq_cst);
    copy->busy.store(0, std::memory_order_seq_cst);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCached(CachedBlock* copy)
{
    // Worked out first: once the count of a whole block drops to 0, AcquireBlock may give the copy
    // to another block. For a streamed copy busy is cleared last and keeps it claimed until then.
    bool streamed = copy->blockIndex != kNoBlock && m_Blocks[copy->blockIndex].IsStreamed();
    copy->useCount.fetch_sub(1, std::memory_order_seq_cst);
    if (streamed)
        copy->busy.store(0, std::memory_order_seq_cst);
}

// Points a copy at a block, or at none, and empties it. The caller holds m_CacheLock, which also
// guards m_StampCounter, and no one else may be reading the copy's data.
void ArchiveStorageReader::Reset(CachedBlock* copy, uint32_t block)
{
    const StorageBlock* next = block != kNoBlock ? &m_Blocks[block] : nullptr;
    bool nextStreamed = next && next->IsStreamed() && next->CompressionType() != kCompressionNone;
    // A state serves only the codec that made it, so it is released unless the next block is
    // streamed with the same type; then it stays in place and CreateStreamState gets it again.
    if (copy->streamState && (!nextStreamed || next->CompressionType() != copy->streamStateType))
    {
        if (IDecompressor* d = GetDecompressor(copy->streamStateType))
            d->ReleaseStreamState(copy->streamState);
        copy->streamState = nullptr;
        copy->streamStateType = kCompressionNone;
    }
    copy->blockIndex = block;
    copy->windowStart = 0;
    copy->data.resize_uninitialized(0);
    if (nextStreamed)
    {
        if (IDecompressor* d = GetDecompressor(next->CompressionType()))
        {
            if (d->CreateStreamState(&copy->streamState, next->uncompressedSize))
                copy->streamStateType = next->CompressionType();
        }
    }
    copy->input.resize_uninitialized(0);
    copy->inputPosition = 0;
    copy->inputTotal = 0;
    copy->lastUse = ++m_StampCounter;
}

int ArchiveStorageReader::LoadWholeBlock(CachedBlock* copy)
{
    const StorageBlock& b = m_Blocks[copy->blockIndex];
    int type = b.CompressionType();
    IDecompressor* decompressor = GetDecompressor(type);
    if (type != kCompressionNone && decompressor == nullptr)
        return kBlockStatusDecodeFailed;
    // Sizes were checked against the archive's size and the codec's ratio at mount.
    copy->data.resize_uninitialized(b.uncompressedSize);
    uint64_t position = m_CompressedStarts[copy->blockIndex];
    uint64_t got = 0;
    // Equal sizes are taken to mean that the bytes were stored as they are, whatever codec the
    // flags name.
    if (type == kCompressionNone || b.compressedSize == b.uncompressedSize)
    {
        if (!ReadRaw(position, b.uncompressedSize, copy->data.data(), &got))
            return kBlockStatusReadFailed;
        if (got != b.uncompressedSize)
            return kBlockStatusShort;
    }
    else
    {
        copy->input.resize_uninitialized(b.compressedSize);
        if (!ReadRaw(position, b.compressedSize, copy->input.data(), &got))
            return kBlockStatusReadFailed;
        if (got != b.compressedSize)
            return kBlockStatusShort;
        size_t sourceLength = b.compressedSize;
        size_t destinationLength = b.uncompressedSize;
        if (!decompressor->Decompress(copy->input.data(), &sourceLength, copy->data.data(), &destinationLength) ||
            destinationLength != b.uncompressedSize)
            return kBlockStatusDecodeFailed;
    }
    copy->windowStart = 0;
    return kBlockStatusOk;
}

// Leaves the cache alone. destination must have room for uncompressedSize bytes, which
// ReadFromBlock ensures by coming here only when the count equals that size. After a failure
// destination may hold part of the block, and the caller reports 0 bytes.
int ArchiveStorageReader::DecodeBlockInto(uint32_t block, uint8_t* destination)
{
    const StorageBlock& b = m_Blocks[block];
    IDecompressor* decompressor = GetDecompressor(b.CompressionType());
    if (decompressor == nullptr)
        return kBlockStatusDecodeFailed;
    // Kept per thread: sequential whole-block reads would otherwise make a block-sized
    // allocation for every block.
    thread_local dynamic_array<uint8_t> input(kMemFile);
    input.resize_uninitialized(b.compressedSize);
    uint64_t got = 0;
    if (!ReadRaw(m_CompressedStarts[block], b.compressedSize, input.data(), &got))
        return kBlockStatusReadFailed;
    if (got != b.compressedSize)
        return kBlockStatusShort;
    size_t sourceLength = b.compressedSize;
    size_t destinationLength = b.uncompressedSize;
    if (!decompressor->Decompress(input.data(), &sourceLength, destination, &destinationLength) ||
        destinationLength != b.uncompressedSize)
        return kBlockStatusDecodeFailed;
    return kBlockStatusOk;
}

// Moves the window to the bytes after the present one and decodes them, carrying the codec state
// over from the last call. Only the reader that holds busy may call it. Once the window has moved,
// data keeps what was produced, also on a failure.
int ArchiveStorageReader::StreamNextChunk(CachedBlock* copy)
{
    const StorageBlock& b = m_Blocks[copy->blockIndex];
    IDecompressor* decompressor = GetDecompressor(b.CompressionType());
    if (decompressor == nullptr)
        return kBlockStatusDecodeFailed;

    // Must come before data is resized, as the old window's length gives the new start; on a fresh
    // copy both are 0. A block of two and a half windows ends with a half one.
    copy->windowStart += uint32_t(copy->data.size());
    uint32_t windowLength = std::min<uint32_t>(b.uncompressedSize - copy->windowStart, kArchiveStreamWindowSize);
    copy->data.resize_uninitialized(windowLength);
    uint64_t blockStart = m_CompressedStarts[copy->blockIndex];

    uint32_t produced = 0;
    int status = kBlockStatusOk;
    while (produced < windowLength)
    {
        // Packed bytes are fetched only when the last piece is used up. Pieces and windows need
        // not line up: one piece can last over several windows, or one window take several pieces.
        if (copy->inputPosition >= copy->input.size() && copy->inputTotal < b.compressedSize)
        {
            uint32_t n = std::min<uint32_t>(b.compressedSize - copy->inputTotal, kArchiveStreamWindowSize);
            copy->input.resize_uninitialized(n);
            uint64_t got = 0;
            if (!ReadRaw(blockStart + copy->inputTotal, n, copy->input.data(), &got))
            {
                status = kBlockStatusReadFailed;
                break;
            }
            // Cut to what arrived. A short read is no error here, since a later round asks for the
            // rest; an empty one ends as short below.
            copy->input.resize_uninitialized(size_t(got));
            copy->inputPosition = 0;
            copy->inputTotal += uint32_t(got);
        }
        uint32_t left = uint32_t(copy->input.size() - copy->inputPosition);
        // The last window of a block whose compressed bytes are all in hand.
        bool finish = copy->inputTotal == b.compressedSize &&
                      uint64_t(copy->windowStart) + windowLength == b.uncompressedSize;
        // With no input left the decoder is still called in the last window, as it may hold output
        // that has yet to be written.
        if (left == 0 && !finish)
        {
            status = kBlockStatusShort;
            break;
        }
        size_t sourceLength = left;
        size_t destinationLength = windowLength - produced;
        if (!decompressor->DecompressStream(copy->streamState, left ? copy->input.data() + copy->inputPosition : nullptr,
                                            &sourceLength, copy->data.data() + produced, &destinationLength, finish))
        {
            status = kBlockStatusDecodeFailed;
            break;
        }
        // Neither side moved, so another round would repeat the same call without end.
        if (sourceLength == 0 && destinationLength == 0)
        {
            status = kBlockStatusShort;
            break;
        }
        copy->inputPosition += uint32_t(sourceLength);
        produced += uint32_t(destinationLength);
    }
    copy->data.resize_uninitialized(produced);
    if (status == kBlockStatusOk && produced < windowLength)
        status = kBlockStatusShort;
    return status;
}

// Reads packed bytes at a position counted from the start of the block data. m_FileLock is held
// throughout, so these reads run one at a time and Release cannot close the source in between. A
// short read returns true, and callers compare the count themselves.
bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount <= 0 || m_Source == nullptr)
    {
        *bytesRead = 0;
        return false;
    }
    // Callers see the 5 property bytes directly before the packed data, while the file has 8
    // length bytes between them. A read of 10 at position 3 takes 2 bytes from file positions 3
    // and 4, then 8 from 13 to 20, counted from m_DataOffset.
    if (m_Skip8 && position < kWebLzmaPropertyBytes && count > 0)
    {
        uint64_t n = std::min<uint64_t>(count, kWebLzmaPropertyBytes - position);
        uint64_t got = 0;
        if (!m_Source->ReadAt(m_DataOffset + position, n, out, &got))
        {
            *bytesRead = 0;
            return false;
        }
        total += got;
        if (got < n)
        {
            *bytesRead = total;
            return true;
        }
        position += n;
        count -= n;
        out += n;
    }
    if (count > 0)
    {
        uint64_t filePosition = m_DataOffset + position + (m_Skip8 ? kWebLzmaLengthBytes : 0);
        uint64_t got = 0;
        if (!m_Source->ReadAt(filePosition, count, out, &got))
        {
            *bytesRead = total;
            return false;
        }
        total += got;
    }
    *bytesRead = total;
    return true;
}

// ---------------------------------------------------------------------------------------
// Directory of a "TolvaWeb" archive, found in its data as that data is read

bool ArchiveStorageReader::TryReadDirectory(const uint8_t* bytes, uint64_t length)
{
    if (m_Header.signature == kArchiveSignatureArchive)
        return false;
    MemoryArchiveSource source(bytes, length);
    ArchiveFieldReader reader(source, 0);
    dynamic_array<ArchiveNode> nodes(kMemFile);
    int result = (m_Header.signature == kArchiveSignatureRaw || m_Header.signature == kArchiveSignatureWeb)
                     ? ReadOldDirectory(reader, nodes)
                     : ReadNodeList(reader, nodes);
    if (result != 0)
        return false;
    // Reached only by a complete parse, so a directory that is cut off leaves m_Nodes untouched.
    m_Nodes.swap(nodes);
    return true;
}

// Collects the start of the uncompressed stream until a directory can be parsed from it. Each
// piece that extends the run leads to a new parse from byte 0, as the parser keeps no state
// between tries.
void ArchiveStorageReader::FeedDirectoryParser(uint64_t offset, const uint8_t* bytes, uint64_t length)
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_DirectoryKnown || m_DirectorySearchAbandoned)
        return;
    if (offset == 0 && m_DirectoryAccumulator.empty())
    {
        if (TryReadDirectory(bytes, length))
        {
            m_DirectoryKnown = true;
            return;
        }
    }
    // Only bytes that continue the collected run are kept: a read far into the stream must
    // not make the accumulator fill the gap before it.
    uint64_t held = m_DirectoryAccumulator.size();
    if (offset > held || offset + length <= held)
        return;
    // Bytes already held are passed over. With 100 held, a read of 90 at offset 60 skips 40 and
    // adds 50, which makes 150.
    uint64_t skip = held - offset;
    if (held + (length - skip) > kArchiveDirectoryAccumulatorLimit)
    {
        // A directory this large is not plausible; stop collecting.
        m_DirectoryAccumulator.clear();
        m_DirectoryAccumulator.shrink_to_fit();
        // Later calls now return at the top, and the archive goes on being readable without a
        // known directory.
        m_DirectorySearchAbandoned = true;
        return;
    }
    m_DirectoryAccumulator.insert(m_DirectoryAccumulator.end(), bytes + skip, bytes + length);
    if (TryReadDirectory(m_DirectoryAccumulator.data(), m_DirectoryAccumulator.size()))
    {
        m_DirectoryKnown = true;
        m_DirectoryAccumulator.clear();
        m_DirectoryAccumulator.shrink_to_fit();
    }
}
