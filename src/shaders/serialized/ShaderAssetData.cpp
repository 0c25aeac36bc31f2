/*
 * Stores a shader asset: the parsed form, blocks of program data per platform, the dependencies
 * and the baked flag. A read loads the blocks of all stored platforms, picks one for the running
 * graphics device and unpacks it into m_ProgramData. For writing, BuildShaderProgramData joins
 * records into one buffer, AddShaderProgramBlock compresses that into a set of blocks, and
 * Transfer writes the set held in m_BlocksToWrite. Entry i of the four parallel arrays describes
 * the same block of the shared blob.
 */
#include "shaders/serialized/ShaderAssetData.h"

#include <cstring>

#include "core/logging/Log.h"
#include "files/archive/Decompressor.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "shaders/serialized/SerializedTransferHelpers.h"

namespace
{
// Indexed by renderer number. Several renderers can share a platform: entries 2 and 18 both give
// 4. The length must match the range check in GetShaderCompilerPlatform.
const uint32_t kRendererToShaderPlatform[24] = {
    21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 10, 11, 12, 21, 14, 15, 4, 16, 17, 18, 19, 20,
};

// While this is null, reads use CreateDecompressor.
ShaderBlobDecompressorFactory gDecompressorFactory = nullptr;
// Set before a read, this makes Transfer also copy the compressed blocks into m_BlocksToWrite, so
// that a later write of the asset stores them again.
bool gKeepProgramBlocks = false;
} // namespace

uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    if (renderer < 0 || renderer >= 24)
        return kShaderCompilerPlatformNone;
    return kRendererToShaderPlatform[renderer];
}

void SetKeepShaderProgramBlocks(bool keep)
{
    gKeepProgramBlocks = keep;
}

void SetShaderBlobDecompressorFactory(ShaderBlobDecompressorFactory factory)
{
    gDecompressorFactory = factory;
}

// With platforms {4, 9} and renderer 11, the table gives platform 9 and the result is 1. A result
// of 0 can also mean that there was no match, and it is returned for an empty list too, so callers
// check it against their arrays.
uint32_t FindShaderPlatformIndex(const dynamic_array<uint32_t>& platforms)
{
    // Without a device (a run without graphics) nothing will run the programs: the first
    // block is as good as any.
    if (!IsRealGfxDevice())
        return 0;
    const int32_t renderer = int32_t(GetRealGfxDevice().GetRenderer());
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
    {
        if (platforms[i] == platform)
            return uint32_t(i);
    }
    ErrorStringMsg("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

void DecompressShaderPlatformData(IDecompressor& decompressor, const dynamic_array<uint8_t>& blob,
                                  dynamic_array<uint8_t>& programData, uint32_t decompressedLength,
                                  uint32_t compressedLength, uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= blob.size())
        return;
    // The sum is taken in 64 bits. In 32 bits, offset 100 plus length 4294967280 would wrap to 84
    // and pass for a 200-byte blob.
    if (uint64_t(offset) + compressedLength > blob.size())
    {
        ErrorStringMsg("Shader program block (offset %u, %u bytes) runs past the end of its %u-byte blob", offset,
                       compressedLength, uint32_t(blob.size()));
        return;
    }
    // Checked before the resize, so a damaged length cannot ask for far more memory than the
    // compressed bytes could ever fill.
    if (decompressedLength > MaxDecompressedSize(kShaderBlobCompression, compressedLength))
    {
        ErrorStringMsg("Shader program block claims %u bytes, more than %u compressed bytes can hold", decompressedLength,
                       compressedLength);
        return;
    }
    programData.resize_uninitialized(decompressedLength);
    // Both lengths are passed by address: they go in as the sizes available, and producedLength is
    // compared afterwards with the size that was promised.
    size_t sourceLength = compressedLength;
    size_t producedLength = decompressedLength;
    const bool ok = decompressor.Decompress(blob.data() + offset, &sourceLength, programData.data(), &producedLength);
    // The program data holds the whole block or nothing.
    if (!ok || producedLength != decompressedLength)
        programData.clear();
}

template<class TransferFunction>
void ShaderAssetData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ParsedForm, "m_ParsedForm");

    if constexpr (!TransferFunction::kIsRemapping)
    {
        // A write stores the blocks given to it (none unless the data tools set them); a read
        // keeps only the decompressed block of the running platform.
        dynamic_array<uint32_t> platforms(kMemTempAlloc);
        dynamic_array<uint32_t> offsets(kMemTempAlloc);
        dynamic_array<uint32_t> compressedLengths(kMemTempAlloc);
        dynamic_array<uint32_t> decompressedLengths(kMemTempAlloc);
        dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
        if constexpr (TransferFunction::kIsWriting)
        {
            platforms = m_BlocksToWrite.platforms;
            offsets = m_BlocksToWrite.offsets;
            compressedLengths = m_BlocksToWrite.compressedLengths;
            decompressedLengths = m_BlocksToWrite.decompressedLengths;
            compressedBlob = m_BlocksToWrite.compressedBlob;
        }
        TransferAligned(transfer, platforms, "platforms");
        TransferAligned(transfer, offsets, "offsets");
        TransferAligned(transfer, compressedLengths, "compressedLengths");
        TransferAligned(transfer, decompressedLengths, "decompressedLengths");
        TransferAligned(transfer, compressedBlob, "compressedBlob");

        if constexpr (TransferFunction::kIsReading)
        {
            // Copied before the selection below, so the blocks of all platforms are kept, not just
            // the one that gets unpacked.
            if (gKeepProgramBlocks)
            {
                m_BlocksToWrite.platforms = platforms;
                m_BlocksToWrite.offsets = offsets;
                m_BlocksToWrite.compressedLengths = compressedLengths;
                m_BlocksToWrite.decompressedLengths = decompressedLengths;
                m_BlocksToWrite.compressedBlob = compressedBlob;
            }
            if (!platforms.empty())
            {
                // Whichever function creates the decompressor, it is released below through
                // DestroyDecompressor with the same memory label, so a custom factory has to
                // return an object that can be freed that way.
                ShaderBlobDecompressorFactory create = gDecompressorFactory != nullptr ? gDecompressorFactory : CreateDecompressor;
                IDecompressor* decompressor = create(kShaderBlobCompression, kMemTempAlloc);
                const uint32_t i = FindShaderPlatformIndex(platforms);
                // The arrays are read independently and may differ in length, so the index found
                // in platforms is checked against each of the others.
                if (decompressor != nullptr && i < decompressedLengths.size() && i < compressedLengths.size() &&
                    i < offsets.size())
                {
                    DecompressShaderPlatformData(*decompressor, compressedBlob, m_ProgramData, decompressedLengths[i],
                                                 compressedLengths[i], offsets[i]);
                }
                if (decompressor != nullptr)
                    DestroyDecompressor(decompressor, kMemTempAlloc);
            }
        }
    }

    // Stands outside the block above so that the remapping back end reaches it too.
    TransferAligned(transfer, m_Dependencies, "m_Dependencies");
    if constexpr (TransferFunction::kIsRemapping)
        return;
    // Whatever was built into the shader, what is written is baked.
    bool baked = TransferFunction::kIsWriting ? true : m_ShaderIsBaked;
    // A local copy is transferred, so writing true does not change the flag of the object in
    // memory.
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        m_ShaderIsBaked = baked;
}

template void ShaderAssetData::Transfer(TransferStreamWriter&);
template void ShaderAssetData::Transfer(TransferStreamReader&);
template void ShaderAssetData::Transfer(TransferPPtrRemapper&);
template void ShaderAssetData::Transfer(TransferTypeTreeBuilder&);
template void ShaderAssetData::Transfer(TransferConvertingReader&);

// The layout is a 4-byte count, then an offset and a length of 4 bytes each per record, then the
// records end to end. Records of 5 and 3 bytes give a 20-byte header, the entries (20, 5) and (25,
// 3), and 28 bytes in all. No records give just the count, 0.
void BuildShaderProgramData(const std::vector<dynamic_array<uint8_t>>& records, dynamic_array<uint8_t>& out)
{
    out.clear();
    const uint32_t count = uint32_t(records.size());
    uint64_t at = 4 + uint64_t(count) * 8;
    out.resize_initialized(size_t(at), 0);
    std::memcpy(out.data(), &count, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Offsets count from the start of the buffer, so the current size, taken before the record
        // is appended, is the record's position.
        const uint32_t offset = uint32_t(out.size());
        const uint32_t length = uint32_t(records[i].size());
        std::memcpy(out.data() + 4 + uint64_t(i) * 8, &offset, 4);
        std::memcpy(out.data() + 8 + uint64_t(i) * 8, &length, 4);
        const size_t end = out.size();
        out.resize_uninitialized(end + records[i].size());
        if (!records[i].empty())
            std::memcpy(out.data() + end, records[i].data(), records[i].size());
    }
}

// The arrays are extended only after compression has succeeded, so a false result leaves the
// blocks unchanged. Empty program data is refused.
bool AddShaderProgramBlock(ShaderProgramBlocks& blocks, uint32_t platform, const dynamic_array<uint8_t>& programData)
{
    Lz4Compressor lz4;
    const size_t bound = lz4.GetCompressBound(programData.size());
    if (bound == 0 || programData.empty())
        return false;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    packed.resize_uninitialized(bound);
    // Goes in as the room available and comes back as the bytes used, which is the length stored.
    size_t packedLength = bound;
    if (!lz4.Compress(programData.data(), programData.size(), packed.data(), &packedLength))
        return false;
    blocks.platforms.push_back(platform);
    // Taken before the blob grows: if the first block packs to 100 bytes, the blocks start at 0
    // and 100.
    blocks.offsets.push_back(uint32_t(blocks.compressedBlob.size()));
    blocks.compressedLengths.push_back(uint32_t(packedLength));
    blocks.decompressedLengths.push_back(uint32_t(programData.size()));
    const size_t end = blocks.compressedBlob.size();
    blocks.compressedBlob.resize_uninitialized(end + packedLength);
    std::memcpy(blocks.compressedBlob.data() + end, packed.data(), packedLength);
    return true;
}
