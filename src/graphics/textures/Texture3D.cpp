/*
 * Keeps a volume texture's pixels in one CPU block and moves them to and from the graphics device.
 * InitStorage or a reading Transfer sets the shape and fills m_Data; Apply, AwakeAfterLoad and
 * ReloadToGfxDevice then lead to UploadToDevice, which frees the block again when the texture is
 * not readable. From then on an empty m_Data means that the pixels must come from disk. m_Uploaded
 * records that there is a device texture to release, and DeleteGPUTexture relies on it.
 */
#include "graphics/textures/Texture3D.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/MipMapGeneration.h"
#include "graphics/textures/TextureDataChecks.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

// Example: 4x2x1 at 4 bytes per pixel with 3 levels gives 32 + 8 + 4 = 44 bytes, as each dimension
// halves but stops at 1.
uint64_t ComputeTexture3DSize(int32_t mipCount, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    const uint64_t pixel = uint64_t(std::max(GetBytesPerPixel(format), 0));
    uint64_t size = 0;
    // The cap of 32 keeps the shifts below the width of int32_t, beyond which they are undefined.
    for (int32_t level = 0; level < mipCount && level < 32; ++level)
        size += pixel * uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) *
                uint64_t(std::max(depth >> level, 1));
    return size;
}

void Texture3D::RegisterClass()
{
    ObjectClassDescription description{"Texture3D", "", kTexture3DClassID, false, false, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Texture3D>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D() = default;

void Texture3D::DeleteGPUTexture()
{
    // The flag makes repeated calls harmless: cleanup, unload, InitStorage and a reading Transfer
    // can each get here without a device texture.
    if (m_Uploaded)
        GetTextureDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture3D::MainThreadCleanup()
{
    DeleteGPUTexture();
    Super::MainThreadCleanup();
}

void Texture3D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // With no mode bits outside the instantiate-or-create group and no pixels, there is nothing to
    // upload yet, as for an object just created from code.
    if ((int32_t(mode) & ~int32_t(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0 || !m_Data.IsEmpty())
    {
        // The direct upload is the fallback for when no asynchronous upload is finished here.
        if (!FinishAsyncUpload())
            UploadToDevice();
    }
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
    m_TextureSettings.m_FilterMode = kTexFilterBilinear;
    m_TextureSettings.m_Aniso = 1;
    m_TextureSettings.m_MipBias = 0.0f;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapRepeat;
}

// After a non-readable texture is uploaded its block is gone, so the answer then depends on the
// disk alone.
bool Texture3D::CanReload() const { return !m_Data.IsEmpty() || CanReloadFromDisk(); }

void Texture3D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // ReloadToGfxDevice refuses unreloadable textures, so dropping one here would lose it; only a
    // forced unload does that.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void Texture3D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_Data.IsEmpty() && TryReloadFromDisk())
        return;
    // Also reached when the disk reload fails; UploadToDevice then returns at once because the
    // block is empty.
    UploadToDevice();
}

bool Texture3D::ExtractImage(const ImageReference& destination, int32_t blitMode) const
{
    if (m_Data.IsEmpty())
        return false;
    // The view starts at the block's first byte and covers m_Height rows, which is exactly depth
    // slice 0 of mip 0.
    ImageReference source(m_Width, m_Height, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Data.Get());
    ImageReference target = destination;
    target.BlitImage(source, blitMode);
    return true;
}

bool Texture3D::InitStorage(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps)
{
    const int32_t id = GetInstanceID();
    const bool pot = IsPowerOfTwoTextureSize(width) && IsPowerOfTwoTextureSize(height) && IsPowerOfTwoTextureSize(depth);
    if (!pot && !IsNPOTTextureAllowed(mipmaps))
    {
        LogTextureMessageFormat(kLogError, id, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureMessageFormat(kLogError, id, "Invalid texture format (%d) for Texture3D", format);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogTextureMessageFormat(kLogError, id, "Texture3D does not support compressed formats (format %d)", format);
        return false;
    }
    // Compared unsigned, so negative sizes are out of range too.
    if (uint32_t(width) > uint32_t(kMaxTexture3DSize) || uint32_t(height) > uint32_t(kMaxTexture3DSize) ||
        uint32_t(depth) > uint32_t(kMaxTexture3DSize))
    {
        LogTextureMessageFormat(kLogError, id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height,
                                depth, kMaxTexture3DSize);
        return false;
    }
    const int32_t mipCount = mipmaps ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = ComputeTexture3DSize(mipCount, width, height, depth, format);
    // The first size refused is 2^31: 1024x1024x1024 at 2 bytes per pixel fails, while 1 byte
    // without mips (2^30) passes.
    if (size >= (uint64_t(1) << 31))
    {
        LogTextureMessageFormat(kLogError, id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth);
        return false;
    }
    // The new block is allocated before anything is changed, so a failed check or allocation
    // leaves the old pixels, shape and device texture as they were.
    PlainTextureData fresh;
    if (!fresh.Allocate(size, uint64_t(GetBytesPerPixel(format)), 0xCD))
        return false;
    DeleteGPUTexture();
    m_Data.Swap(fresh);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // A size of 0 gives 1.0 instead of a division by zero; a width of 256 gives 0.00390625.
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipLevels();
    UploadToDevice();
}

void Texture3D::UploadToDevice()
{
    // Returning here also skips the free below, so without 3D texture support even a non-readable
    // texture keeps its pixels.
    if (!GetGraphicsCaps().has3DTextures || m_Data.IsEmpty())
        return;
    GfxDevice& device = GetTextureDevice();
    TextureUploadDesc desc;
    desc.data = m_Data.Get();
    desc.dataSize = m_Data.GetSize();
    desc.width = m_Width;
    desc.height = m_Height;
    desc.depth = m_Depth;
    // Volumes are always linear.
    desc.format = int32_t(GetUploadGraphicsFormat(m_Format, 0));
    desc.mipCount = m_MipCount;
    device.UploadTexture3D(m_TexID, desc);
    TextureIDMapInsert(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // This must stay after the upload, since desc.data points straight into the block.
    if (!m_IsReadable)
        m_Data.Free();
}

void Texture3D::RebuildMipLevels()
{
    if (m_MipCount == 1 || m_Data.IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureMessage("Rebuilding mipmaps of compressed textures is not supported", kLogError, GetInstanceID());
        return;
    }
    // Works in place on the CPU block; the device sees the new levels at the next UploadToDevice.
    CreateMipMap(m_Data.Get(), m_Width, m_Height, m_Depth, m_Format);
}

bool Texture3D::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    request.format = m_Format;
    request.depth = m_Depth;
    // Computed from the shape, not from m_Data, which may be empty when the pixels are streamed
    // in.
    request.dataSize = ComputeTexture3DSize(m_MipCount, m_Width, m_Height, m_Depth, m_Format);
    request.imageSize = request.dataSize;
    request.hasMipMaps = m_MipCount > 1;
    // Set when the request is filled, so that a later DeleteGPUTexture releases the texture that
    // the request is for.
    m_Uploaded = true;
    return true;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading goes into locals, so unchecked values reach the members only after validation at the
    // end. The order of the transfers below is the stored layout.
    int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_Data.GetSize(), UINT32_MAX));
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(depth, "m_Depth", 0x10);
    transfer.Transfer(format, "m_Format");
    if (TransferFunction::kIsConverting && TransferFunction::kIsReading && transfer.IsVersionSmallerOrEqual(1))
    {
        // Older data holds only whether there are mips.
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        // The sizes are still unchecked at this point, so the mip count is computed for positive
        // ones alone.
        mipCount = mipMap && width > 0 && height > 0 && depth > 0 ? CalculateMipMapCount(width, height, depth) : 1;
        transfer.Align();
    }
    else
    {
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
        // Nothing to skip after an int, but the stored type marks the field as aligned.
        transfer.Align();
    }
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (!TransferFunction::kIsReading)
    {
        m_Data.TransferImageData(transfer, true, 0, 0);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else
    {
        // The stored pixels replace the current ones, so the old device texture goes first.
        DeleteGPUTexture();
        const TextureDataShape shape{width, height, depth, 1, format, mipCount, true};
        const bool valid = CheckSerializedTextureShape(shape, dataSize);
        m_Data.TransferImageData(transfer, valid, dataSize, valid ? uint64_t(std::max(GetBytesPerPixel(format), 0)) : 0);
        transfer.Transfer(m_StreamData, "m_StreamData");
        // A failed read leaves an empty 0x0x0 texture with one mip instead of a shape without
        // matching pixels. A valid format is kept; otherwise it becomes 5, the member's default.
        if (!FinishSerializedTextureRead(*this, "Texture3D", shape, dataSize, valid, !m_Data.IsEmpty()))
            width = height = depth = 0, mipCount = 1, dataSize = 0, format = IsValidTextureFormat(format) ? format : 5;
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = format;
        m_MipCount = mipCount;
        m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
        m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Texture3D)
