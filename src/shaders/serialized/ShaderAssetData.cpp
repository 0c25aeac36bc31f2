#include "shaders/serialized/ShaderAssetData.h"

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
const uint32_t kRendererToShaderPlatform[24] = {
    21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 10, 11, 12, 21, 14, 15, 4, 16, 17, 18, 19, 20,
};

ShaderBlobDecompressorFactory gDecompressorFactory = nullptr;
} // namespace

uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    if (renderer < 0 || renderer >= 24)
        return kShaderCompilerPlatformNone;
    return kRendererToShaderPlatform[renderer];
}

void SetShaderBlobDecompressorFactory(ShaderBlobDecompressorFactory factory)
{
    gDecompressorFactory = factory;
}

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
    if (uint64_t(offset) + compressedLength > blob.size())
    {
        ErrorStringMsg("Shader program block (offset %u, %u bytes) runs past the end of its %u-byte blob", offset,
                       compressedLength, uint32_t(blob.size()));
        return;
    }
    if (decompressedLength > MaxDecompressedSize(kShaderBlobCompression, compressedLength))
    {
        ErrorStringMsg("Shader program block claims %u bytes, more than %u compressed bytes can hold", decompressedLength,
                       compressedLength);
        return;
    }
    programData.resize_uninitialized(decompressedLength);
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
        // Only the read uses these; a written shader carries no programs of its own.
        dynamic_array<uint32_t> platforms(kMemTempAlloc);
        dynamic_array<uint32_t> offsets(kMemTempAlloc);
        dynamic_array<uint32_t> compressedLengths(kMemTempAlloc);
        dynamic_array<uint32_t> decompressedLengths(kMemTempAlloc);
        dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
        TransferAligned(transfer, platforms, "platforms");
        TransferAligned(transfer, offsets, "offsets");
        TransferAligned(transfer, compressedLengths, "compressedLengths");
        TransferAligned(transfer, decompressedLengths, "decompressedLengths");
        TransferAligned(transfer, compressedBlob, "compressedBlob");

        if constexpr (TransferFunction::kIsReading)
        {
            if (!platforms.empty())
            {
                ShaderBlobDecompressorFactory create = gDecompressorFactory != nullptr ? gDecompressorFactory : CreateDecompressor;
                IDecompressor* decompressor = create(kShaderBlobCompression, kMemTempAlloc);
                const uint32_t i = FindShaderPlatformIndex(platforms);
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

    TransferAligned(transfer, m_Dependencies, "m_Dependencies");
    if constexpr (TransferFunction::kIsRemapping)
        return;
    // Whatever was built into the shader, what is written is baked.
    bool baked = TransferFunction::kIsWriting ? true : m_ShaderIsBaked;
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
