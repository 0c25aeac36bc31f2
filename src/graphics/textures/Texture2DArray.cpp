/*
 * Creates, loads, uploads and serializes a GPU array texture whose slices sit back to back in one
 * CPU block. InitStorage or a reading Transfer sets the shape and the block, and UploadToDevice
 * hands both to the device. That upload frees the block when the texture is not readable, so
 * RebuildMipLevels, ExtractImage and later uploads find nothing to work on. After a device loss
 * the pixels then have to come from disk. m_Uploaded records whether m_TexID is to be deleted, and
 * m_SliceSize is the step from one slice to the next.
 */
#include "graphics/textures/Texture2DArray.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/MipMapGeneration.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureDataChecks.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

void Texture2DArray::RegisterClass()
{
    ObjectClassDescription description{"Texture2DArray", "", kTexture2DArrayClassID, false, false, nullptr, nullptr,
                                       nullptr};
    // Marked before registering, because the registration is given the description as it stands.
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Texture2DArray>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

// Adds no GPU release of its own; MainThreadCleanup does that through DeleteGPUTexture.
Texture2DArray::~Texture2DArray() = default;

// Can be called repeatedly: the flag is cleared after the first call, so a second one deletes
// nothing. The CPU block is left alone.
void Texture2DArray::DeleteGPUTexture()
{
    if (m_Uploaded)
        GetTextureDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture2DArray::MainThreadCleanup()
{
    DeleteGPUTexture();
    Super::MainThreadCleanup();
}

// Skips the upload only for an object that was just instantiated or made from code and still has
// no pixels. With data present, or with a mode bit outside that flag, a finished asynchronous
// upload is taken first and the direct upload is the fallback.
void Texture2DArray::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((int32_t(mode) & ~int32_t(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0 || !m_Data.IsEmpty())
    {
        if (!FinishAsyncUpload())
            UploadToDevice();
    }
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// A texture whose block was freed after its upload can come back only from disk.
bool Texture2DArray::CanReload() const { return !m_Data.IsEmpty() || CanReloadFromDisk(); }

// An unreloadable texture keeps its GPU copy unless everything is forced out, since
// ReloadToGfxDevice refuses to restore it.
void Texture2DArray::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void Texture2DArray::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // Disk is tried only when no pixels are in memory. If that fails too, UploadToDevice returns
    // at once on the empty block.
    if (m_Data.IsEmpty() && TryReloadFromDisk())
        return;
    UploadToDevice();
}

bool Texture2DArray::ExtractImage(const ImageReference& destination, int32_t blitMode) const
{
    if (m_Data.IsEmpty())
        return false;
    // The block starts with slice 0, level 0, so its start address needs no offset.
    ImageReference source(m_Width, m_Height, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Data.Get());
    ImageReference target = destination;
    target.BlitImage(source, blitMode);
    return true;
}

// Replaces shape and pixels but uploads nothing: the old GPU texture is gone and m_Uploaded stays
// false until Apply or UploadToDevice runs. Each failure returns before a member changes.
bool Texture2DArray::InitStorage(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t id = GetInstanceID();
    if (!caps.has2DArrayTextures)
    {
        LogTextureMessage("Texture2DArray is not supported on this platform/GPU", kLogError, id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureMessageFormat(kLogError, id, "Invalid texture format (%i) for Texture2DArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogTextureMessageFormat(kLogError, id, "Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogTextureMessageFormat(kLogError, id, "Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogTextureMessageFormat(kLogError, id, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                                caps.maxTextureArraySlices);
        return false;
    }
    const int32_t mipCount = mipmaps ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateMipChainSize(width, height, format, mipCount);
    // Multiplied in 64 bits so the limit check sees the true size. For 4096x4096 RGBA32 without
    // mips a slice is 67108864 bytes: 32 slices give 2147483648, one more than INT32_MAX, and are
    // refused, while 31 pass.
    const uint64_t total = sliceSize * uint64_t(depth);
    if (total > uint64_t(INT32_MAX))
    {
        LogTextureMessage("Texture2DArray is too large; only support up to 2GB sizes", kLogError, id);
        return false;
    }
    // The new block first: a failed allocation leaves the texture as it was.
    PlainTextureData fresh;
    if (!fresh.Allocate(total, 0, 0xFF))
        return false;
    DeleteGPUTexture();
    // The swap leaves the old block in the local variable, so the members never point at a
    // half-made one.
    m_Data.Swap(fresh);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_SliceSize = sliceSize;
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    // Mips are rebuilt before the upload, which may free the block they are made from.
    if (updateMipmaps)
        RebuildMipLevels();
    UploadToDevice();
}

void Texture2DArray::UploadToDevice()
{
    if (!GetGraphicsCaps().has2DArrayTextures || m_Data.IsEmpty() || m_SliceSize == 0)
        return;
    GfxDevice& device = GetTextureDevice();
    TextureUploadDesc desc;
    desc.data = m_Data.Get();
    desc.dataSize = m_SliceSize * uint64_t(m_Depth);
    desc.faceDataSize = m_SliceSize;
    desc.width = m_Width;
    desc.height = m_Height;
    desc.depth = m_Depth;
    desc.format = int32_t(GetUploadGraphicsFormat(m_Format, GetActiveTextureColorSpace()));
    desc.mipCount = m_MipCount;
    desc.colorSpace = GetActiveTextureColorSpace();
    device.UploadTexture2DArray(m_TexID, desc);
    TextureIDMapInsert(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // Must stay last, as the descriptor points into this block. From here on GetData and
    // GetDataSize reflect an empty texture.
    if (!m_IsReadable)
        m_Data.Free();
}

void Texture2DArray::RebuildMipLevels()
{
    if (m_MipCount == 1 || m_Data.IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureMessage("Rebuilding mipmaps of compressed 2DArray textures is not supported", kLogError, GetInstanceID());
        return;
    }
    // Each slice gets its own mip chain, so no level mixes pixels of neighbouring slices.
    for (int32_t slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Data.Get() + uint64_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

bool Texture2DArray::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    const uint64_t slice = CalculateMipChainSize(m_Width, m_Height, m_Format, m_MipCount);
    request.format = m_Format;
    request.sliceSize = slice;
    request.depth = m_Depth;
    // The size of crunched data does not follow from its dimensions, so the stored stream size is
    // used instead.
    request.dataSize = IsCrunchedTextureFormat(m_Format) ? m_StreamData.size : slice * uint64_t(m_Depth);
    request.imageSize = request.dataSize;
    request.hasMipMaps = m_MipCount > 1;
    // From here on DeleteGPUTexture will delete m_TexID.
    m_Uploaded = true;
    return true;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Shape values are read into locals, so the members change only once the read has been
    // checked.
    int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_Data.GetSize(), UINT32_MAX));
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(depth, "m_Depth", 0x10);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (!TransferFunction::kIsReading)
    {
        m_Data.TransferImageData(transfer, true, 0, 0);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else
    {
        DeleteGPUTexture();
        const TextureDataShape shape{width, height, depth, 1, format, mipCount, false};
        // The shape is checked before the pixels are read, and the verdict is passed on to the
        // pixel read. m_StreamData is read either way, which keeps the field order equal to the
        // writing branch.
        const bool valid = CheckSerializedTextureShape(shape, dataSize);
        m_Data.TransferImageData(transfer, valid, dataSize, 0);
        transfer.Transfer(m_StreamData, "m_StreamData");
        // A rejected read becomes an empty texture with a valid format, 5 being also the default
        // of m_Format.
        if (!FinishSerializedTextureRead(*this, "Texture2DArray", shape, dataSize, valid, !m_Data.IsEmpty()))
            width = height = depth = 0, mipCount = 1, dataSize = 0, format = IsValidTextureFormat(format) ? format : 5;
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = format;
        m_MipCount = mipCount;
        // Four 64x64 RGBA32 slices without mips make 65536 bytes, so 16384 each. A depth of 0
        // gives 0, which UploadToDevice treats as nothing to upload.
        m_SliceSize = depth > 0 ? dataSize / uint64_t(depth) : 0;
        m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
        m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Texture2DArray)
