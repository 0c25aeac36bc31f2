/*
 * Stores a number of cubemaps as one run of square faces, six to a cube, and uploads them as a
 * single cube array texture. Data arrives either from code, through InitCubemapArray followed by
 * UploadCubemapArray, or from serialized fields read by Transfer and sent to the device on awake,
 * directly or by the async upload path. Every face takes m_FaceSize bytes including its mips, and
 * the mip rebuild and the upload both depend on that stride. m_Uploaded records whether a GPU
 * texture has to be deleted. The pixel data is freed after a direct upload unless the texture is
 * readable, and a later reload then has to go to disk.
 */
#include "graphics/textures/CubemapArray.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/MipMapGeneration.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/TextureDataChecks.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "objects/transfer/ObjectTransfer.h"

void CubemapArray::RegisterClass()
{
    RegisterObjectClass<CubemapArray>(ObjectClassDescription{"CubemapArray", "", kCubemapArrayClassID, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CubemapArray)

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

CubemapArray::~CubemapArray() = default;

// Clearing the flag makes repeated calls harmless, which matters because cleanup, unloading,
// re-initialisation and reading all come through here.
void CubemapArray::DeleteGPUTexture()
{
    if (m_Uploaded)
        GetTextureDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void CubemapArray::MainThreadCleanup()
{
    DeleteGPUTexture();
    Super::MainThreadCleanup();
}

void CubemapArray::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // An object merely instantiated or created from code has nothing to upload until it is given
    // data, so it is skipped while empty. Any other mode bit, or data already present, leads to an
    // upload.
    if ((int32_t(mode) & ~int32_t(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0 || !m_Data.IsEmpty())
    {
        // The direct upload is the fallback, taken only when no async upload could be finished.
        if (!FinishAsyncUpload())
            UploadToDevice();
    }
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool CubemapArray::CanReload() const { return !m_Data.IsEmpty() || CanReloadFromDisk(); }

void CubemapArray::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void CubemapArray::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // Pixels freed after an earlier upload have to come from disk. If that fails, UploadToDevice
    // finds no data and returns without touching the device.
    if (m_Data.IsEmpty() && !m_IsReadable && TryReloadFromDisk())
        return;
    UploadToDevice();
}

bool CubemapArray::ExtractFaceImage(const ImageReference& destination, int32_t blitMode) const
{
    if (m_Data.IsEmpty())
        return false;
    // Points at the start of the data, so only the top level of the first cube's first face is
    // copied. The row length is width times bytes per pixel, which assumes an uncompressed format.
    ImageReference source(m_Width, m_Width, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Data.Get());
    ImageReference target = destination;
    target.BlitImage(source, blitMode);
    return true;
}

// Makes the storage without uploading it. All checks and the allocation come before the first
// member changes, so a false return leaves the previous contents and GPU texture as they were.
bool CubemapArray::InitCubemapArray(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t id = GetInstanceID();
    if (!caps.hasCubeArrayTextures)
    {
        LogTextureMessage("TextureCubeArray is not supported on this platform/GPU", kLogError, id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureMessageFormat(kLogError, id, "Invalid texture format (%i) for TextureCubeArray", format);
        return false;
    }
    if (width < 1 || width > caps.maxCubeMapSize)
    {
        LogTextureMessageFormat(kLogError, id, "TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxCubeMapSize);
        return false;
    }
    // Only checked: the faces take the width.
    if (height < 1 || height > caps.maxCubeMapSize)
    {
        LogTextureMessageFormat(kLogError, id, "TextureCubeArray has out of range height (got %i max supported %i)", height,
                                caps.maxCubeMapSize);
        return false;
    }
    // Each cube takes six slices, so a limit of 2048 slices allows 341 cubes (2046 slices). The
    // product is taken in 64 bits so that a huge count can't wrap round and pass.
    if (cubemapCount < 1 || int64_t(cubemapCount) * 6 > int64_t(caps.maxTextureArraySlices))
    {
        LogTextureMessageFormat(kLogError, id, "TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                caps.maxTextureArraySlices / 6);
        return false;
    }
    const int32_t mipCount = mipmaps ? CalculateMipMapCount(width, width, 1) : 1;
    // Covers the whole mip chain of one face. At width 4 with 4 bytes a pixel the levels take 64 +
    // 16 + 4 = 84 bytes, and two cubes need 84 * 12 = 1008.
    const uint64_t faceSize = CalculateMipChainSize(width, width, format, mipCount);
    const uint64_t total = faceSize * uint64_t(cubemapCount) * 6;
    if (total >= (uint64_t(1) << 31))
    {
        LogTextureMessage("TextureCubeArray is too large; only support up to 2GB sizes", kLogError, id);
        return false;
    }
    PlainTextureData fresh;
    if (!fresh.Allocate(total, 0, 0xFF))
        return false;
    DeleteGPUTexture();
    // The old pixels end up in the local object, and the members set below must match the new
    // block before anything reads it.
    m_Data.Swap(fresh);
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_FaceSize = faceSize;
    m_TexelSizeX = m_TexelSizeY = 1.0f / float(width);
    return true;
}

void CubemapArray::UploadCubemapArray(bool rebuildMipmaps)
{
    // Must run before the upload, which may free the pixels the mips are made from.
    if (rebuildMipmaps)
        RebuildCubemapArrayMips();
    UploadToDevice();
}

void CubemapArray::UploadToDevice()
{
    // An array with no cubes or no pixel data is skipped silently, without an error.
    if (!GetGraphicsCaps().hasCubeArrayTextures || m_Data.IsEmpty() || m_FaceSize == 0)
        return;
    GfxDevice& device = GetTextureDevice();
    TextureUploadDesc desc;
    desc.data = m_Data.Get();
    desc.dataSize = m_FaceSize * uint64_t(m_CubemapCount) * 6;
    desc.faceDataSize = m_FaceSize;
    desc.width = m_Width;
    desc.height = m_Width;
    desc.depth = m_CubemapCount;
    desc.format = int32_t(GetUploadGraphicsFormat(m_Format, GetActiveTextureColorSpace()));
    desc.mipCount = m_MipCount;
    desc.colorSpace = GetActiveTextureColorSpace();
    device.UploadTextureCubeArray(m_TexID, desc);
    TextureIDMapInsert(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // From here on a texture that isn't readable has no pixels in memory, so ExtractFaceImage
    // returns false and a mip rebuild does nothing.
    if (!m_IsReadable)
        m_Data.Free();
}

void CubemapArray::RebuildCubemapArrayMips()
{
    if (m_MipCount == 1 || m_Data.IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogTextureMessage("Rebuilding mipmaps of compressed CubemapArray textures is not supported", kLogError, GetInstanceID());
        return;
    }
    // Faces are numbered straight through the array: face 8 is face 2 of cube 1 and starts at 8 *
    // m_FaceSize. Level 0 is the source and is left as it is.
    for (int32_t face = 0; face < m_CubemapCount * 6; ++face)
        CreateMipMap(m_Data.Get() + uint64_t(face) * m_FaceSize, m_Width, m_Width, 1, m_Format);
}

bool CubemapArray::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    const uint64_t face = CalculateMipChainSize(m_Width, m_Width, m_Format, m_MipCount);
    request.format = m_Format;
    request.imageSize = face;
    request.depth = m_CubemapCount;
    // Crunched data has no fixed size per face, so the stored stream's length is used; other
    // formats follow from the shape.
    request.dataSize = IsCrunchedTextureFormat(m_Format) ? m_StreamData.size : face * uint64_t(m_CubemapCount) * 6;
    request.hasMipMaps = m_MipCount > 1;
    // Set when the request is filled, so that a later DeleteGPUTexture also removes a texture
    // uploaded this way.
    m_Uploaded = true;
    return true;
}

void RegisterTextureArrayClasses()
{
    Texture2DArray::RegisterClass();
    CubemapArray::RegisterClass();
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading goes into local copies, so the members don't take on a shape that hasn't been
    // checked yet. The order of the transfers below is the serialized layout.
    int32_t width = m_Width, count = m_CubemapCount, format = m_Format, mipCount = m_MipCount;
    uint32_t dataSize = uint32_t(std::min<uint64_t>(m_Data.GetSize(), UINT32_MAX));
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(count, "m_CubemapCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount");
    transfer.Transfer(dataSize, "m_DataSize");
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
        // The texture on the device belongs to the old shape, so it goes before the new fields are
        // taken over.
        DeleteGPUTexture();
        // A cube array of no cubes is stored with width and count 0.
        const TextureDataShape shape{width, width, count, 6, format, mipCount, false};
        // The stored sizes are checked before the pixel bytes are read, and the result is passed
        // on to the data transfer and to the final check.
        const bool valid = CheckSerializedTextureShape(shape, dataSize);
        m_Data.TransferImageData(transfer, valid, dataSize, 0);
        transfer.Transfer(m_StreamData, "m_StreamData");
        // On failure the object becomes an empty array with width and count 0 and one mip level,
        // keeping the stored format only if it is a valid one.
        if (!FinishSerializedTextureRead(*this, "CubemapArray", shape, dataSize, valid, !m_Data.IsEmpty()))
            width = count = 0, mipCount = 1, dataSize = 0, format = IsValidTextureFormat(format) ? format : 5;
        m_Width = width;
        m_CubemapCount = count;
        m_Format = format;
        m_MipCount = mipCount;
        // Derived from the stored total rather than the format: 1008 bytes for two cubes give 84 a
        // face. A count of 0 would divide by zero, so it yields 0, which UploadToDevice treats as
        // nothing to send.
        m_FaceSize = count > 0 ? dataSize / (uint64_t(count) * 6) : 0;
        m_TexelSizeX = m_TexelSizeY = width > 0 ? 1.0f / float(width) : 1.0f;
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(CubemapArray)
