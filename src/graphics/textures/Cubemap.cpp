/*
 * Turns six square faces held in one shared data block into a GPU cube texture and keeps their mip
 * levels current. InitStorage vets the size and leaves the allocation to Texture2D;
 * RebuildMipLevels then works on that block in place, and UploadToDevice hands it to
 * UploadCubemapData, which unpacks crunched data and fills the device's upload description. The
 * block is reference counted, so the upload can outlive the texture's own hold on it. Rebuild the
 * mips before uploading, because a texture that isn't readable gives up its block once the upload
 * is issued.
 */
#include "graphics/textures/Cubemap.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/MipMapGeneration.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

bool UploadCubemapData(TextureID texture, const uint8_t* data, uint64_t dataSize, uint64_t faceSize, int32_t width, int32_t mipCount,
                       int32_t format, uint32_t uploadFlags, int32_t colorSpace, GfxDevice& device)
{
    uint8_t* decrunched = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr || dataSize == 0)
            return false;
        // Goes in as the crunched byte count and is read back below as the decrunched size, hence
        // the local variable rather than dataSize itself.
        uint32_t size = uint32_t(std::min<uint64_t>(dataSize, UINT32_MAX));
        decrunched = DecrunchTextureData(data, size, format, mipCount, width, width, 6, kMemTempAlloc);
        if (decrunched == nullptr)
            return false;
        data = decrunched;
        dataSize = size;
        faceSize = size / 6;
        // UploadToDevice sets this bit for a block kept alive by an extra reference. The
        // decrunched buffer has no such reference and is freed before this function returns, so
        // the bit is cleared for it.
        uploadFlags &= ~1u;
    }
    // A lookup that yields 0 is repeated with the colour space flag off, so a format lacking that
    // variant still gets a usable value.
    GraphicsFormat graphicsFormat = GetGraphicsFormat(TextureFormat(format), colorSpace == 1);
    if (graphicsFormat == 0)
        graphicsFormat = GetGraphicsFormat(TextureFormat(format), false);
    TextureUploadDesc desc;
    desc.data = data;
    desc.dataSize = dataSize;
    desc.faceDataSize = faceSize;
    desc.width = width;
    desc.height = width;
    desc.format = int32_t(graphicsFormat);
    desc.mipCount = mipCount;
    desc.uploadFlags = uploadFlags;
    desc.colorSpace = colorSpace;
    device.UploadTextureCube(texture, desc);
    if (decrunched != nullptr)
        TOLVA_FREE(kMemTempAlloc, decrunched);
    return true;
}

void Cubemap::RegisterClass()
{
    // The source textures the faces were made from are not needed at run time: the unused-asset
    // collection does not follow them.
    ObjectClassDescription description{"Cubemap", "", kCubemapClassID, false, false, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Cubemap>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Cubemap)

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

Cubemap::~Cubemap() = default;

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Follows the base class fields; this order is the serialized layout, so moving it changes how
    // stored cubemaps are read.
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Cubemap)

bool Cubemap::InitStorage(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t, int32_t mipCount, intptr_t nativeTexture)
{
    // A mipCount of -1 leaves the choice to the flags: -1 with kTextureCreateMipMaps counts as
    // having mips, while 1 doesn't, whatever the flags say.
    const bool hasMips = mipCount > 1 || (mipCount == -1 && (flags & kTextureCreateMipMaps) != 0);
    if ((!IsPowerOfTwoTextureSize(width) || !IsPowerOfTwoTextureSize(height)) && !IsNPOTTextureAllowed(hasMips))
    {
        LogTextureMessage("NPOT Cubemaps are not supported", kLogError, GetInstanceID());
        return false;
    }
    if (width != height)
    {
        LogTextureMessage("Cubemap faces must be square", kLogError, GetInstanceID());
        return false;
    }
    // The image count argument is ignored and 6 is passed instead, so a caller can't create a
    // cubemap with another number of faces.
    return Texture2D::InitStorage(width, width, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadToDevice()
{
    if (m_GPUWidth != m_GPUHeight || m_TexData == nullptr || m_TexData->GetImageCount() != 6)
    {
        LogTextureMessage("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", kLogError, GetInstanceID());
        // Without six faces of data there is nothing the device could read.
        return;
    }
    UnshareData();
    // Read only after UnshareData, so that it names the block the texture holds from here on.
    SharedTextureData* data = m_TexData;
    // This extra reference keeps the bytes alive when SetDataBlock drops the texture's own one
    // below. It is released here on failure and handed to the device on success.
    data->AddRef();
    const int32_t format = data->GetFormat();
    const uint64_t faceSize = data->GetImageSize();
    // A crunched cube is one blob, so its image size is already the total. Otherwise six faces are
    // sent, capped at the block: faces of 1000 bytes in a 6144-byte block give 6000.
    const uint64_t dataSize = IsCrunchedTextureFormat(format) ? faceSize : std::min<uint64_t>(6 * faceSize, data->GetDataSize());
    GfxDevice& device = GetTextureDevice();
    if (data->GetDataSize() < dataSize || dataSize == 0 ||
        !UploadCubemapData(m_TexID, data->GetData(), dataSize, faceSize, m_GPUWidth, m_MipCount, format,
                           (m_IsReadable ? 3u : 1u) | 1u, GetActiveTextureColorSpace(), device))
    {
        LogTextureMessage("Decrunching failed.", kLogError, GetInstanceID());
        data->Release();
        return;
    }
    // Dropped by the device once it has consumed the upload.
    device.ReleaseSharedTextureData(data);
    TextureIDMapInsert(m_TexID, this);
    // Forced to clamp on all three axes whatever was set before, and done ahead of ApplySettings
    // so that the new modes are the ones applied.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        SetDataBlock(nullptr);
}

void Cubemap::RebuildMipLevels()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        LogTextureMessage("Rebuilding mipmaps of compressed textures is not supported", kLogError, GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != 6 || m_TexData->GetDataSize() == 0)
    {
        LogTextureMessage("Cubemap must have 6 faces", kLogError, GetInstanceID());
        return;
    }
    UnshareData();
    // Each face's levels lie together, so with an image size of 84 bytes face 2 starts at byte
    // 168. The faces are rebuilt separately and never blend into each other.
    for (int32_t face = 0; face < 6; ++face)
        CreateMipMap(m_TexData->GetData() + uint64_t(face) * m_TexData->GetImageSize(), m_Width, m_Width, 1, m_TexData->GetFormat());
}
