/*
 * Holds a 2D texture's pixels in a reference-counted block and hands them to the graphics device,
 * scaling and padding them when the device cannot take the stored size. InitStorage and the
 * reading side of Transfer set the size fields and make the block; UploadToDevice gets one or two
 * device-ready blocks from PrepareUploadData, sends them through UploadTexture2DData and then
 * drops the texture's own block unless it is readable. A texture with a stream path is described
 * by FillAsyncUploadRequest and completed by FinishAsyncUpload instead. m_TexID carries the main
 * image and m_SecondTexID the padded copy, while m_Uploaded and m_PaddedUploaded record which of
 * them must be deleted on unload.
 */
#include "graphics/textures/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/MipMapGeneration.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "graphics/textures/TextureImageExtraction.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
// Doubles from 1 until the value is reached, so 100 gives 128 and 128 stays 128. Zero gives 1,
// which is why GetGPUSize handles an empty side before calling this.
int32_t NextTexturePowerOfTwo(int32_t value)
{
    int32_t result = 1;
    // The bound at 1 << 30 ends the loop before a further shift would overflow the signed result.
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}



// One mip level of one image seen as a texture of its own, so extraction takes that level.
TextureImageSource SingleLevelSource(const TextureImageSource& stored, int32_t mip)
{
    // Fields not replaced below stay as stored, among them the image count, so an image index
    // still selects among the stored images.
    TextureImageSource source(stored);
    // The size of a chain of the first mip levels is the byte offset at which level mip starts.
    source.data = stored.data + CalculateMipChainSize(stored.width, stored.height, stored.format, mip);
    // A side never drops below one pixel: level 3 of a 64x2 image is 8x1, although 2 >> 3 is 0.
    source.width = std::max(stored.width >> mip, 1);
    source.height = std::max(stored.height >> mip, 1);
    source.mipCount = 1;
    return source;
}

// The renderers whose uploads give every level of a full chain unless the device can limit
// the mip range.
bool UploadsFullChain(const GfxDevice& device)
{
    const int32_t renderer = device.GetRenderer();
    return (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore) &&
           !GetGraphicsCaps().hasMipMaxLevel;
}
} // namespace

// The length of a crunched stream does not follow from width, height and mip count, so callers ask
// this before they compute sizes or level offsets from the dimensions.
bool IsCrunchedTextureFormat(int32_t format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched || format == kTexFormatETC_RGB4Crunched ||
           format == kTexFormatETC2_RGBA8Crunched;
}

// Works out one side of the texture as the device will hold it, so it is called once for the width
// and once for the height. The result is never smaller than a side within the power-of-two bound,
// and zero stays zero.
int32_t GetGPUSize(int32_t size, bool hasMips, int32_t format)
{
    const int32_t block = GetTextureFormatBlockSize(format);
    // Rounds up to whole blocks: with a block size of 4, a side of 102 becomes (102 + 3) / 4 * 4 =
    // 104.
    int32_t d = block > 1 ? (size + block - 1) / block * block : size;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Compressed formats can need a power of two even where other formats may keep their size, so
    // they are rounded before the general test; the 104 from above then becomes 128.
    if (IsCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedTexturesNeedPOT && d > 0)
        d = NextTexturePowerOfTwo(d);
    // Zero has to leave here, since the rounding below would turn an empty side into one pixel.
    if (IsNPOTTextureAllowed(hasMips) || d == 0)
        return d;
    return NextTexturePowerOfTwo(d);
}

// Moves data, width and height forward to the first level to upload and counts the levels passed
// in skipped. False means that even the last level exceeds the device's maximum size, and the
// caller must not upload what the outputs describe.
bool ComputeMipSkip(int32_t limit, int32_t format, int32_t mipCount, const uint8_t*& data, int32_t& width, int32_t& height,
                    int32_t& skipped, int32_t reduction)
{
    int32_t n = limit;
    // Lowers the requested skip until both sides keep at least 8 pixels. For 64x32 and a limit of
    // 3, level 3 would be 8x4, so n becomes 2 and the first level is 16x8.
    while (n > 0)
    {
        if ((width >> n) >= 8 && (height >> n) >= 8)
        {
            // The reduction applies only when a level passed the size test; if n ran down to 0,
            // nothing is skipped and there is nothing to reduce.
            n -= reduction;
            break;
        }
        --n;
    }
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    skipped = 0;
    // The pointer moves before the sides are halved, because the step is the byte size of the
    // level being left behind.
    auto skipOne = [&] {
        data += CalculateImageSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
    };
    const int32_t wanted = std::min(mipCount - 1, n);
    while (skipped < wanted)
        skipOne();
    // The device maximum overrides the requested limit: with a maximum of 4096, a 16384 wide
    // texture with a full chain skips two levels. The last level is always kept, even if it is
    // still too large.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipOne();
    return width <= maxSize && height <= maxSize;
}

// Returns false, with nothing uploaded, when crunched data is empty or cannot be decoded. Data
// that fits neither the device nor its own byte count is replaced by a single pixel and still
// returns true, so the texture ID has contents.
bool UploadTexture2DData(const Texture2DUploadData& upload, GfxDevice& device)
{
    const uint8_t* data = upload.data;
    uint64_t size = upload.dataSize;
    int32_t format = upload.format;
    uint32_t flags = upload.uploadFlags;
    uint8_t* decrunched = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr || size == 0)
            return false;
        // The decoder works with a 32-bit size, so a longer input is capped instead of wrapping
        // round. The variable carries the input length in and is read as the decoded length after
        // the call.
        uint32_t decrunchedSize = uint32_t(std::min<uint64_t>(size, UINT32_MAX));
        decrunched = DecrunchTextureData(data, decrunchedSize, format, upload.mipCount, upload.width, upload.height, 1, kMemTempAlloc);
        if (decrunched == nullptr)
        {
            ErrorStringMsg("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", upload.width, upload.height,
                           upload.format, upload.mipCount);
            return false;
        }
        data = decrunched;
        size = decrunchedSize;
        // Bit 0 goes out cleared whenever the bytes come from the temporary decoded buffer, which
        // is freed before this function returns.
        flags &= ~1u;
    }

    // At least one level must remain, so a texture with a single level gets a limit of 0 whatever
    // the master limit asks for.
    const int32_t limit = std::min(upload.masterTextureLimit, upload.mipCount - 1);
    const uint8_t* first = data;
    int32_t width = upload.width, height = upload.height, skipped = 0;
    // Padded data skips one level less: 64x64 with a limit of 2 starts at level 1 instead of level
    // 2.
    const bool fits = ComputeMipSkip(limit, format, upload.mipCount, first, width, height, skipped, upload.paddedData ? 1 : 0);

    static const uint8_t kFallbackPixel[4] = {0xFF, 0x80, 0x80, 0xFF};
    TextureUploadDesc desc;
    // Comparing the offset with the size first keeps the unsigned subtraction in the other branch
    // from wrapping to a huge byte count.
    if (!fits || uint64_t(first - data) > size)
    {
        desc.data = kFallbackPixel;
        desc.dataSize = sizeof(kFallbackPixel);
        desc.width = desc.height = 1;
        format = kTexFormatARGB32;
        desc.mipCount = 1;
    }
    else
    {
        desc.data = first;
        desc.dataSize = size - uint64_t(first - data);
        desc.width = width;
        desc.height = height;
        desc.mipCount = upload.mipCount - skipped;
    }
    // Comes after the fallback choice because that may have replaced the format. A lookup result
    // of 0 for colour space 1 is retried with the flag off, so such a format still goes up.
    GraphicsFormat graphicsFormat = GetGraphicsFormat(TextureFormat(format), upload.colorSpace == 1);
    if (graphicsFormat == 0)
        graphicsFormat = GetGraphicsFormat(TextureFormat(format), false);
    desc.format = int32_t(graphicsFormat);
    desc.uploadFlags = flags;
    desc.colorSpace = upload.colorSpace;
    device.UploadTexture2D(upload.texture, desc);
    if (decrunched != nullptr)
        TOLVA_FREE(kMemTempAlloc, decrunched);
    return true;
}

// ---- Texture2D -------------------------------------------------------------------------------

void Texture2D::RegisterClass()
{
    ObjectClassDescription description{"Texture2D", "", kTexture2DClassID, false, false, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Texture2D>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The ID of the padded copy is reserved at construction, so both upload paths can use it
    // without allocating; MainThreadCleanup gives it back.
    m_SecondTexID = GetTextureDevice().AllocateTextureID();
}

Texture2D::~Texture2D()
{
    ReleaseData();
    // The map entry is removed only if it still leads to this object, so an entry that belongs to
    // another texture survives. After MainThreadCleanup the ID is invalid and this step is passed
    // over.
    if (m_SecondTexID.IsValid() && FindTextureByID(m_SecondTexID) == this)
        TextureIDMapRemove(m_SecondTexID);
}

MemLabelId Texture2D::GetDataLabel() const { return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture; }

// Takes over the caller's reference without adding one, and releases the block held before. Null
// just drops the data. Passing the block already held needs an extra reference, because the
// release comes before the assignment.
void Texture2D::SetDataBlock(SharedTextureData* block)
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = block;
}

// Call it after the size fields are set. Texel size comes from the GPU size but the power-of-two
// flag from the stored size: 100 stored pixels held as 128 give 1/128 and a false flag. An empty
// side gives 1.0 instead of a division by zero.
void Texture2D::UpdateTexelSizeAndPOT()
{
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
    m_PowerOfTwo = IsPowerOfTwoTextureSize(m_Width) && IsPowerOfTwoTextureSize(m_Height);
}

// Gives up the device objects, then the second ID. The flags and the ID are reset on the way, so a
// later ReleaseData does not delete the same uploads again.
void Texture2D::MainThreadCleanup()
{
    GfxDevice& device = GetTextureDevice();
    if ((m_CreationFlags & kTextureCreateNative) && m_TexID.IsValid())
        device.UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
        device.DeleteTexture(m_TexID);
    if (m_PaddedUploaded)
        device.DeleteTexture(m_SecondTexID);
    m_Uploaded = m_PaddedUploaded = false;
    if (m_SecondTexID.IsValid())
    {
        // The map entry goes before the ID is freed, so a freed ID never leads back to this
        // texture.
        TextureIDMapRemove(m_SecondTexID);
        device.FreeTextureID(m_SecondTexID);
        m_SecondTexID = TextureID();
    }
    // The base cleanup runs last, as the steps above still work with m_TexID.
    Super::MainThreadCleanup();
}

void Texture2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((int32_t(mode) & 0x20) != 0)
        return;
    // The order of the test matters: a streamed texture is completed by FinishAsyncUpload, which
    // returns true, so its block, which may describe the data without holding bytes, never reaches
    // UploadToDevice.
    if (!FinishAsyncUpload() && m_TexData != nullptr)
        UploadToDevice();
}

// Takes the object through Reset and AwakeAfterLoad itself, so the caller must not repeat them.
// The texture has no size or pixels until InitStorage is called; null is returned if the object
// cannot be produced.
Texture2D* NewTexture2DObject(AwakeFromLoadMode mode, MemLabelId label)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeAfterLoad(mode);
    return texture;
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// While a padded copy exists, the texel size follows the stored size and not the GPU size: a 100
// pixel side held as 128 reports 1/100, although m_TexelSizeX may hold 1/128.
void Texture2D::GetTexelSize(float& x, float& y) const
{
    if (m_PaddedUploaded && m_Width > 0 && m_Height > 0)
    {
        x = 1.0f / float(m_Width);
        y = 1.0f / float(m_Height);
        return;
    }
    Texture::GetTexelSize(x, y);
}

// Tells whether a size that is no power of two may go up unchanged. Support level 0 refuses it,
// level 1 takes it only without mipmaps, and level 2 takes it with them as well.
bool Texture2D::CanUseNPOTSize() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedTexturesNeedPOT && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

// A native texture wraps a handle made elsewhere, so there are no pixels here to upload again.
// Without a block and without the readable flag, the answer depends on whether the data can be
// read from disk.
bool Texture2D::CanReload() const
{
    if (m_IsUnreloadable || (m_CreationFlags & kTextureCreateNative))
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return CanReloadFromDisk();
}

void Texture2D::ApplySettings()
{
    // The settings are fitted to the format first, so both IDs receive the same fitted values.
    AdjustSettingsForTextureFormat(m_TextureSettings, m_TextureFormat);
    GfxDevice& device = GetTextureDevice();
    const int32_t colorSpace = GetActiveTextureColorSpace();
    ApplyTextureSamplerSettings(m_TextureSettings, device, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                !m_PowerOfTwo);
    if (m_PaddedUploaded)
        ApplyTextureSamplerSettings(m_TextureSettings, device, m_SecondTexID, GetDimension(), HasMipMap(), colorSpace,
                                    GetShadowSamplingMode(), !m_PowerOfTwo);
}

// Returns false and changes nothing for a texture without a stream path, which tells
// AwakeAfterLoad to use the block in memory.
bool Texture2D::FinishAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    // A GPU size that differs from the stored size means a scaled image and a padded copy, so both
    // IDs must lead back to this texture. The raw padded usage has only one image and no use for
    // the second ID.
    if ((m_GPUWidth != m_Width || m_GPUHeight != m_Height) && m_UsageMode != kTextureUsageRawPadded)
    {
        TextureIDMapInsert(m_TexID, this);
        TextureIDMapInsert(m_SecondTexID, this);
    }
    Texture::FinishAsyncUpload();
    SetDataBlock(nullptr);
    return true;
}

// Describes a read and upload that happen later, and sets the texture's fields as if it were done.
// False leaves the upload state untouched, and the texture then has to be loaded with its data in
// memory.
bool Texture2D::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    if (m_Width <= 0 || m_Height <= 0)
        return false;
    const int32_t block = GetTextureFormatBlockSize(m_TextureFormat);
    // The same test as in PrepareUploadData, and the two must agree. A 100x60 image with 4x4
    // blocks has whole blocks, yet goes up as stored only if the device takes sizes that are no
    // powers of two.
    const bool asStored = m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || CanUseNPOTSize());
    // A cube face the device cannot take as stored has no conversion here: it loads with data.
    if (!asStored && GetDimension() == kTexDimCUBE)
        return false;
    // A crunched image takes its length from the stream record, since it cannot be computed from
    // the dimensions.
    const uint64_t image = IsCrunchedTextureFormat(m_TextureFormat) ? m_StreamData.size
                           : HasMipMap()                            ? CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, m_MipCount)
                                                                    : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
    request.format = m_TextureFormat;
    request.imageSize = image;
    // Crunched data is counted once however many images there are. Otherwise the images follow one
    // another: six 64x64 RGBA32 faces without mipmaps are 6 * 16384 = 98304 bytes.
    request.dataSize = IsCrunchedTextureFormat(m_TextureFormat) ? image : image * uint64_t(std::max(GetImageCount(), 1));
    request.hasMipMaps = HasMipMap();
    if (GetDimension() == kTexDimCUBE)
    {
        // The clamp is written to the texture's own settings and not just to the request, so a
        // later ApplySettings sends it too.
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
        request.settings = m_TextureSettings;
        request.dimension = kTexDimCUBE;
    }
    else
    {
        request.dimension = kTexDim2D;
    }
    // The scaled or stored image always goes to the first ID, whatever an earlier upload left.
    request.texture = m_TexID;
    // Stored as is, the texture needs one ID only, so the padded flag left by an earlier upload is
    // cleared.
    if (asStored)
    {
        m_PaddedUploaded = false;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    else
    {
        // Scaled to the GPU size after the read, with the padded copy under the second ID
        // (the raw padded usage uploads the padded copy itself).
        request.needsConversion = true;
        GetGPUSizeImageDescriptors(m_Width, m_Height, m_TextureFormat, GetMipCount(), m_UsageMode, HasMipMap(),
                                   request.convertedImages[0], request.convertedImages[1]);
        // The GPU size is taken from the padded descriptor because that one is filled for each
        // usage, while the first stays cleared for the raw padded usage.
        m_GPUWidth = request.convertedImages[1].width;
        m_GPUHeight = request.convertedImages[1].height;
        if (m_UsageMode == kTextureUsageRawPadded)
        {
            m_TexelSizeX = 1.0f / float(m_GPUWidth);
            m_TexelSizeY = 1.0f / float(m_GPUHeight);
        }
        else
        {
            request.secondTexture = m_SecondTexID;
            // Uses the same size comparison as FinishAsyncUpload, so the flag and the ID map agree
            // on whether a second image exists.
            m_PaddedUploaded = m_GPUWidth != m_Width || m_GPUHeight != m_Height;
        }
    }
    // Set when the request is filled and not when the upload ends, so an unload from here on
    // deletes the ID.
    m_Uploaded = true;
    return true;
}

// Deletes what the device holds but keeps the IDs and the block, so ReloadToGfxDevice can fill the
// same IDs again. An unreloadable texture stays unless forced, as it could not be brought back.
void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    GfxDevice& device = GetTextureDevice();
    if ((m_CreationFlags & kTextureCreateNative) && m_TexID.IsValid())
        device.UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device.DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_PaddedUploaded)
    {
        device.DeleteTexture(m_SecondTexID);
        m_PaddedUploaded = false;
    }
}

// Prefers the block in memory, then the disk. If both are missing, UploadToDevice still runs and
// logs that there is no data.
void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData == nullptr && TryReloadFromDisk())
        return;
    UploadToDevice();
}

// Drops the block and forces the unload, so even an unreloadable texture goes. An upload still in
// progress is not harmed, because it holds a reference to the block of its own.
void Texture2D::ReleaseData()
{
    SetDataBlock(nullptr);
    if (m_Uploaded || m_PaddedUploaded || (m_CreationFlags & kTextureCreateNative))
        UnloadFromGfxDevice(true);
}

// Makes the block this texture's alone before it is written to. With a count of 1 nobody else
// reads it, and no copy is needed.
void Texture2D::UnshareData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    const SharedTextureData& old = *m_TexData;
    // A block can describe a texture without holding bytes; its copy is then made without bytes
    // too.
    const bool hasBytes = old.GetDataSize() != 0;
    SharedTextureData* copy = TOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, old.GetWidth(), old.GetHeight(), old.GetFormat(),
                                                                        old.GetImageSize(), old.GetImageCount(), old.GetMipCount(),
                                                                        false, hasBytes);
    if (hasBytes)
        std::memcpy(copy->GetData(), old.GetData(), std::min(copy->GetDataSize(), old.GetDataSize()));
    // Comes last because it releases the old block, which the old reference and the copy above
    // still read.
    SetDataBlock(copy);
}

// Unshares first, so writing through the reference cannot change bytes that the device or another
// holder still reads. The reference points into the current block and is invalid once that block
// is released, as an upload does for a texture that is not readable.
bool Texture2D::GetWriteImageReference(ImageReference& image, int32_t frame, int32_t mip)
{
    if (m_TexData == nullptr)
        return false;
    UnshareData();
    return m_TexData->GetImageReference(image, frame, mip);
}

// Only reads, so the block may stay shared. A texture that is not readable loses its block on
// upload, and from then on this logs an error and returns false.
bool Texture2D::ExtractImage(const ImageReference& destination, int32_t blitMode, bool useClosestMip, int32_t frame) const
{
    if (m_TexData == nullptr)
    {
        LogTextureMessage("Texture is not accessible.", kLogError, GetInstanceID());
        return false;
    }
    return ExtractTextureImage(TextureImageSource(*m_TexData), destination, blitMode, useClosestMip, frame);
}

// The checks come before the first change to the texture, so a false return leaves its previous
// contents in place. A mip count of -1 asks for the full chain when the mipmap flag is set, and
// for one level otherwise.
bool Texture2D::InitStorage(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t imageCount, int32_t mipCount,
                            intptr_t nativeTexture)
{
    // As unsigned numbers negative sides become huge, so one comparison rejects both ends of the
    // range. Zero is accepted.
    if (uint32_t(width) > uint32_t(kMaxTextureDimension) || uint32_t(height) > uint32_t(kMaxTextureDimension))
    {
        LogTextureMessage("Texture has out of range width / height", kLogError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogTextureMessage("TextureFormat is invalid!", kLogError, GetInstanceID());
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float && !GetGraphicsCaps().textureFormatSupported[format])
    {
        char text[64];
        snprintf(text, sizeof(text), "TextureFormat %d is not supported on this platform", format);
        LogTextureMessage(text, kLogError, GetInstanceID());
        return false;
    }
    if (imageCount < 1)
        return false;
    const bool mips = (flags & kTextureCreateMipMaps) != 0;
    const int32_t gpuWidth = GetGPUSize(width, mips, format);
    const int32_t gpuHeight = GetGPUSize(height, mips, format);
    // The chain is counted from the GPU size: a 100 pixel side held as 128 allows 8 levels, where
    // 100 itself would give 7.
    const int32_t fullChain = CalculateMipMapCount(gpuWidth, gpuHeight, 1);
    if (mipCount == -1)
        mipCount = mips ? fullChain : 1;
    // A count outside the chain is stored as 1; the data is sized by what is stored.
    if (mipCount < 1 || mipCount > fullChain)
        mipCount = 1;
    uint64_t imageSize = 0;
    if (!IsCrunchedTextureFormat(format))
        imageSize = mips ? CalculateMipChainSize(width, height, format, mipCount) : CalculateImageSize(width, height, format);
    const uint64_t total = imageSize * uint64_t(imageCount);
    // One image must fit the signed 32-bit m_CompleteImageSize, and all images with padding must
    // fit 32 unsigned bits. The division detects a wrapped product. An image of 1073741824 bytes
    // passes alone, but four of them make 4294967296 and are refused.
    if (imageSize > uint64_t(INT32_MAX) || (imageSize != 0 && total / imageSize != uint64_t(imageCount)) ||
        total + uint64_t(GetTextureDataPadding(format)) > uint64_t(UINT32_MAX))
        return false;

    if (nativeTexture != 0)
    {
        GetTextureDevice().RegisterNativeTexture(m_TexID, nativeTexture);
        flags |= kTextureCreateNative;
    }
    // With the keep flag only the block is dropped; what the device holds stays in use until the
    // next upload.
    if (flags & kTextureCreateKeepGPUTexture)
        SetDataBlock(nullptr);
    else
        ReleaseData();
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int32_t(imageSize);
    m_ImageCount = imageCount;
    m_GPUWidth = gpuWidth;
    m_GPUHeight = gpuHeight;
    m_MipCount = mipCount;
    // A native texture's pixels live behind its outside handle, so it gets no block, and
    // UploadToDevice merely warns about it.
    if ((flags & kTextureCreateNative) == 0)
    {
        const MemLabelId label = GetDataLabel();
        m_TexData = TOLVA_NEW(SharedTextureData, label)(label, width, height, format, imageSize, imageCount, mipCount,
                                                        (flags & kTextureCreateUnfilled) == 0, true);
    }
    // Reads the size fields, so it has to follow their assignment above.
    UpdateTexelSizeAndPOT();
    return true;
}

// Describes the two images that replace a stored size the device cannot take; it allocates
// nothing, and the data pointers stay null for the caller to fill. Where powers of two are needed,
// a 100x60 DXT1 texture gives two 128x64 descriptors: RGBA32 for the scaled image and DXT1 for the
// padded one.
void GetGPUSizeImageDescriptors(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t usage, bool hasMips,
                                UploadImageDescriptor& upload, UploadImageDescriptor& padded)
{
    const int32_t gpuWidth = GetGPUSize(width, hasMips, format);
    const int32_t gpuHeight = GetGPUSize(height, hasMips, format);
    const int32_t levels = std::max(mipCount, 1);
    const auto describe = [&](UploadImageDescriptor& image, int32_t imageFormat) {
        image.data = nullptr;
        image.imageSize = CalculateMipChainSize(gpuWidth, gpuHeight, imageFormat, levels);
        image.width = gpuWidth;
        image.height = gpuHeight;
        image.format = imageFormat;
        image.mipCount = levels;
    };
    ClearUploadImageDescriptor(upload);
    // Compressed blocks cannot be scaled directly, so the scaled image is described as decoded
    // pixels. For the raw padded usage the descriptor stays cleared, and callers see that from its
    // image size of 0.
    if (usage != kTextureUsageRawPadded)
        describe(upload, IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    // Crunched data has no padded form of its own: its padded copy holds the decoded pixels.
    describe(padded, IsCrunchedTextureFormat(format) ? kTexFormatRGBA32 : format);
}

// Fills both images level by level from the stored data: one is stretched to the GPU size, the
// other keeps its scale and is padded. The padded buffer must be allocated; a null upload buffer
// means no scaled image is wanted.
void FillGPUSizeImages(const TextureImageSource& stored, const UploadImageDescriptor& upload, const UploadImageDescriptor& padded)
{
    const bool compressed = IsCompressedTextureFormat(stored.format);
    const bool crunched = IsCrunchedTextureFormat(stored.format);
    for (int32_t image = 0; image < std::max(stored.imageCount, 1); ++image)
    {
        for (int32_t mip = 0; mip < std::max(padded.mipCount, 1); ++mip)
        {
            // Level offsets cannot be computed inside a crunched stream, so the whole source is
            // passed and extraction is told to pick the closest level itself.
            const TextureImageSource level = crunched ? stored : SingleLevelSource(stored, mip);
            if (upload.data != nullptr)
                ExtractTextureImage(level, GetUploadImageReference(upload, image, mip), kBlitBilinearScale, crunched, image);
            // Plain compressed blocks are copied without decoding, which keeps the padded copy in
            // its stored format. Other data, including crunched data decoded to RGBA32, goes
            // through an unscaled blit.
            if (compressed && !crunched)
                CopyPaddedMipBlocks(level, GetUploadImageLevelData(padded, image, mip), std::max(padded.width >> mip, 1),
                                    std::max(padded.height >> mip, 1), image);
            else
                ExtractTextureImage(level, GetUploadImageReference(padded, image, mip), kBlitCopy, crunched, image);
        }
    }
}

// Allocates the converted blocks and fills them. The caller owns one reference to each; upload
// comes back null for the raw padded usage, while padded is always made.
void ConvertTexture2DToGPUSize(const SharedTextureData& data, int32_t usage, bool hasMips, SharedTextureData*& upload,
                               SharedTextureData*& padded)
{
    UploadImageDescriptor images[2];
    GetGPUSizeImageDescriptors(data.GetWidth(), data.GetHeight(), data.GetFormat(), data.GetMipCount(), usage, hasMips, images[0],
                               images[1]);
    const int32_t imageCount = std::max(data.GetImageCount(), 1);
    // The new block's address is written back into the descriptor, which is how FillGPUSizeImages
    // finds its target. The descriptor must therefore be taken by reference.
    const auto makeBlock = [&](UploadImageDescriptor& image) {
        SharedTextureData* block = TOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, image.width, image.height, image.format,
                                                                             image.imageSize, imageCount, image.mipCount, true, true);
        image.data = block->GetData();
        return block;
    };
    upload = images[0].imageSize != 0 ? makeBlock(images[0]) : nullptr;
    padded = makeBlock(images[1]);
    FillGPUSizeImages(TextureImageSource(data), images[0], images[1]);
}

// Needs m_TexData to be set. Both outputs come back non-null with one reference each for the
// caller to give back, whichever branch is taken.
void Texture2D::PrepareUploadData(SharedTextureData*& upload, SharedTextureData*& padded)
{
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    SharedTextureData& data = *m_TexData;
    const int32_t format = data.GetFormat();
    const int32_t width = data.GetWidth(), height = data.GetHeight();
    const int32_t block = GetTextureFormatBlockSize(format);
    if (width % block == 0 && height % block == 0 && (m_PowerOfTwo || CanUseNPOTSize()))
    {
        // Both outputs are the same block here, so it gains two references, one for each release
        // in UploadToDevice.
        data.AddRef();
        data.AddRef();
        upload = padded = &data;
        m_TexelSizeX = 1.0f / float(width);
        m_TexelSizeY = 1.0f / float(height);
        return;
    }

    ConvertTexture2DToGPUSize(data, m_UsageMode, HasMipMap(), upload, padded);
    // The conversion made no scaled image, so the padded block becomes the upload and the stored
    // block takes the free place. It gains a reference so that the caller can release it like any
    // other.
    if (m_UsageMode == kTextureUsageRawPadded)
    {
        upload = padded;
        padded = &data;
        data.AddRef();
    }
}

// Sends the main image to the first ID and, if the GPU size differs, the padded copy to the
// second. Without a block it only logs: a warning for a native texture, an error otherwise.
void Texture2D::UploadToDevice()
{
    if (m_TexData == nullptr)
    {
        if (m_CreationFlags & kTextureCreateNative)
            LogTextureMessage("You are trying to upload data for texture created with external texture pointer", kLogWarning, GetInstanceID());
        else
            LogTextureMessage("No texture data available to upload", kLogError, GetInstanceID());
        return;
    }
    // An empty texture has nothing to send, and the texel sizes further on would divide by zero.
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    GfxDevice& device = GetTextureDevice();
    SharedTextureData* upload = nullptr;
    SharedTextureData* padded = nullptr;
    PrepareUploadData(upload, padded);
    if (m_UsageMode == kTextureUsageRawPadded)
    {
        m_GPUWidth = upload->GetWidth();
        m_GPUHeight = upload->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GPUWidth);
        m_TexelSizeY = 1.0f / float(m_GPUHeight);
    }
    // Never more levels than the data holds: the device reads exactly the bytes it is given.
    int32_t mipCount = m_MipCount;
    // These renderers get the chain counted from the GPU size, capped by what the block holds:
    // 128x64 asks for 8 levels, but a block with 7 gives 7.
    if (UploadsFullChain(device))
        mipCount = HasMipMap() ? std::min(CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1), upload->GetMipCount()) : 1;
    mipCount = std::clamp(mipCount, 1, std::max(upload->GetMipCount(), 1));

    const int32_t colorSpace = GetActiveTextureColorSpace();
    auto uploadBlock = [&](SharedTextureData& block, TextureID texture, uint32_t flags, bool paddedMark) {
        Texture2DUploadData data;
        data.texture = texture;
        data.data = block.GetData();
        // At most one image's bytes are offered, even when the block holds several.
        data.dataSize = std::min<uint64_t>(block.GetImageSize(), block.GetDataSize());
        data.width = block.GetWidth();
        data.height = block.GetHeight();
        data.mipCount = mipCount;
        data.format = block.GetFormat();
        data.uploadFlags = flags;
        data.usage = m_UsageMode;
        data.colorSpace = colorSpace;
        data.masterTextureLimit = GetMasterTextureLimit();
        data.paddedData = paddedMark;
        UploadTexture2DData(data, device);
        TextureIDMapInsert(texture, this);
        // Judges the power of two by the block that went up and not by m_PowerOfTwo: a 100x100
        // texture scaled to 128x128 counts as a power of two here.
        ApplyTextureSamplerSettings(m_TextureSettings, device, texture, GetDimension(), block.GetMipCount() > 1, colorSpace,
                                    GetShadowSamplingMode(), !IsPowerOfTwoTextureSize(block.GetWidth()) || !IsPowerOfTwoTextureSize(block.GetHeight()));
    };
    // Must come before the first uploadBlock call, which hands these settings to the device.
    AdjustSettingsForTextureFormat(m_TextureSettings, m_TextureFormat);
    // True only if padding was really added; it makes ComputeMipSkip drop one level less.
    const bool paddedMark = m_UsageMode == kTextureUsageRawPadded &&
                            (m_TexData->GetWidth() < upload->GetWidth() || m_TexData->GetHeight() < upload->GetHeight());
    uploadBlock(*upload, m_TexID, m_IsReadable ? 3u : 1u, paddedMark);
    m_Uploaded = true;
    // The device may still read the uploaded bytes (on the render thread when threaded): it
    // drops the upload's reference once it has consumed them.
    device.ReleaseSharedTextureData(upload);
    // No second image is needed here, so the reference from PrepareUploadData is given back
    // directly; the device was never handed it.
    if (m_UsageMode == kTextureUsageRawPadded || (m_TexData->GetWidth() == m_GPUWidth && m_TexData->GetHeight() == m_GPUHeight))
    {
        padded->Release();
    }
    else
    {
        m_PaddedUploaded = true;
        uploadBlock(*padded, m_SecondTexID, 1u, false);
        device.ReleaseSharedTextureData(padded);
    }
    device.SetTextureName(m_TexID, GetName());
    // Comes last, since the size comparisons above still read m_TexData. After this, another
    // upload needs the data from disk or new storage.
    if (!m_IsReadable)
        SetDataBlock(nullptr);
}

// The levels are rebuilt first, because the upload may drop the block they are written to.
void Texture2D::UpdateImage()
{
    RebuildMipLevels();
    UploadToDevice();
}

void Texture2D::RebuildMipLevels()
{
    if ((m_CreationFlags & kTextureCreateMipMaps) == 0 && m_MipCount <= 1)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        LogTextureMessage("Rebuilding mipmaps of compressed textures is not supported", kLogError, GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetDataSize() == 0)
        return;
    // An earlier upload may still be reading these bytes, so the new levels go into a block of the
    // texture's own.
    UnshareData();
    // Images lie one full image size apart, each with its own chain. The 64-bit product keeps the
    // offset right for large blocks.
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(m_TexData->GetData() + uint64_t(image) * m_TexData->GetImageSize(), m_TexData->GetWidth(), m_TexData->GetHeight(),
                     1, m_TexData->GetFormat());
}

// ---- Serialized form -------------------------------------------------------------------------

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The values pass through locals, so on reading no size field changes before the checks are
    // done. On writing they come from the block, and a texture without one is written as empty
    // with one level.
    int32_t width = 0, height = 0, completeImageSize = 0, format = 0, mipCount = 1, imageCount = 0;
    if (m_TexData != nullptr)
    {
        width = m_TexData->GetWidth();
        height = m_TexData->GetHeight();
        completeImageSize = int32_t(m_TexData->GetImageSize());
        format = m_TexData->GetFormat();
        mipCount = m_TexData->GetMipCount();
        imageCount = m_TexData->GetImageCount();
    }
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", 0x10);
    transfer.Transfer(format, "m_TextureFormat", kMetaHideInEditor);
    bool oldMipFlag = false;
    // Version 1 data holds a mip flag in place of a count. The count is derived from it further
    // down, once size and format are known to be valid.
    if (TransferFunction::kIsConverting && TransferFunction::kIsReading && transfer.IsVersionSmallerOrEqual(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        oldMipFlag = mipMap;
    }
    else
    {
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    }
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaHideInEditor);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    int32_t byteCount = 0;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Writes no more than the block holds, so a block without bytes writes a count of 0 even
        // if its image size is not 0.
        if (m_TexData != nullptr && m_TexData->GetDataSize() != 0)
            byteCount = int32_t(std::min<uint64_t>(uint64_t(imageCount) * m_TexData->GetImageSize(), m_TexData->GetDataSize()));
    }
    transfer.TransferTypelessSize(byteCount, "image data");
    if constexpr (!TransferFunction::kIsReading)
    {
        transfer.TransferTypelessBytes(byteCount, m_TexData != nullptr && byteCount > 0 ? m_TexData->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else
    {
        const bool oldVersion = TransferFunction::kIsConverting && transfer.IsVersionSmallerOrEqual(1);
        // Every count is checked before anything is allocated for it.
        const bool crunched = IsCrunchedTextureFormat(format);
        const bool validFormat = IsValidTextureFormat(format);
        bool valid = uint32_t(width) <= uint32_t(kMaxTextureDimension) && uint32_t(height) <= uint32_t(kMaxTextureDimension) &&
                     validFormat && imageCount == GetSerializedImageCount() && completeImageSize >= 0;
        int32_t gpuWidth = 0, gpuHeight = 0;
        if (valid)
        {
            // Any GPU size the device may choose is within the next power of two.
            const int32_t maxChain = CalculateMipMapCount(NextTexturePowerOfTwo(std::max(width, 1)), NextTexturePowerOfTwo(std::max(height, 1)), 1);
            if (oldVersion)
                mipCount = oldMipFlag ? CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1) : 1;
            valid = mipCount >= 1 && mipCount <= maxChain;
            // The claimed image size may be larger than the chain needs but not smaller, or later
            // reads of the last levels would run past the image. Crunched data is exempt, as its
            // length does not follow from the dimensions.
            if (valid && !crunched)
                valid = uint64_t(completeImageSize) >= CalculateMipChainSize(width, height, format, mipCount);
        }
        // Negative counts are raised to 0 before the cast, which would otherwise make them huge.
        // Two factors below 2^31 cannot overflow 64 bits.
        const uint64_t expected = uint64_t(std::max(imageCount, 0)) * uint64_t(std::max(completeImageSize, 0));
        // A crunched stream may be stored once for all images, so its byte count may also equal
        // the size of a single image.
        const bool countMatches = uint64_t(byteCount) == expected || (crunched && valid && byteCount == completeImageSize);
        // The old block and device textures go even if the new data is invalid. By now the locals
        // no longer depend on m_TexData.
        ReleaseData();
        if (valid)
        {
            m_Width = width;
            m_Height = height;
            m_TextureFormat = format;
            m_CompleteImageSize = completeImageSize;
            m_ImageCount = imageCount;
            m_MipCount = mipCount;
            gpuWidth = GetGPUSize(width, mipCount > 1, format);
            gpuHeight = GetGPUSize(height, mipCount > 1, format);
        }
        SharedTextureData* block = nullptr;
        // The block is allocated only after the byte count has been matched against the claimed
        // sizes, so its size rests on data that is really present.
        if (valid && countMatches && byteCount > 0)
        {
            const MemLabelId label = GetDataLabel();
            block = TOLVA_NEW(SharedTextureData, label)(label, width, height, format, uint64_t(completeImageSize), imageCount, mipCount,
                                                        false, true);
            transfer.TransferTypelessBytes(byteCount, block->GetData());
        }
        else
        {
            // The call is made even with nowhere to put the bytes, because m_StreamData follows
            // them in the stream.
            transfer.TransferTypelessBytes(byteCount, nullptr);
        }
        transfer.Transfer(m_StreamData, "m_StreamData");
        // Data kept in a resource file comes without inline bytes.
        const bool streamed = byteCount == 0 && (expected == 0 || !m_StreamData.path.empty());
        if (valid && block == nullptr && streamed)
        {
            // Without inline bytes the block describes the data only: what the counts claim is
            // not allocated on the word of the file (the bytes come from the resource file).
            const MemLabelId label = GetDataLabel();
            block = TOLVA_NEW(SharedTextureData, label)(label, width, height, format, uint64_t(completeImageSize), imageCount, mipCount,
                                                        false, expected == 0);
        }
        // Bad data does not stop the load: the problem is logged and the texture becomes an empty
        // one with one level and no block.
        if (!valid || (block == nullptr && !streamed))
        {
            char text[256];
            snprintf(text, sizeof(text),
                     "Texture '%s' has invalid data (size %dx%d, format %d, %d mips, %d images of %d bytes, %d bytes of image data); it is "
                     "loaded without pixels",
                     GetName(), width, height, format, mipCount, imageCount, completeImageSize, byteCount);
            LogTextureMessage(text, kLogError, GetInstanceID());
            m_Width = m_Height = 0;
            m_TextureFormat = validFormat ? format : -1;
            m_CompleteImageSize = 0;
            m_ImageCount = GetSerializedImageCount();
            m_MipCount = 1;
            gpuWidth = gpuHeight = 0;
        }
        // Plain assignment is enough, since ReleaseData has already dropped the earlier block and
        // the new one brings its own reference.
        m_TexData = block;
        m_GPUWidth = gpuWidth;
        m_GPUHeight = gpuHeight;
        UpdateTexelSizeAndPOT();
        // Only bytes read inline are swapped. The loops run over byteCount, the bytes actually
        // read, which can be less than the block's size for crunched data.
        if (TransferFunction::kIsConverting && (transfer.GetFlags() & kTransferSwapBytes) != 0 && block != nullptr &&
            block->GetDataSize() != 0)
        {
            uint8_t* bytes = block->GetData();
            const size_t size = size_t(byteCount);
            // These formats pack a pixel into 16 bits, so bytes 12 34 become 34 12. The bound i +
            // 2 <= size leaves an odd last byte alone.
            if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
                for (size_t i = 0; i + 2 <= size; i += 2)
                    std::swap(bytes[i], bytes[i + 1]);
            else if (format == kTexFormatARGBFloat)
                for (size_t i = 0; i + 4 <= size; i += 4)
                {
                    // Reverses the four bytes of each float: 3F 80 00 00 becomes 00 00 80 3F,
                    // which is 1.0 in little-endian order.
                    std::swap(bytes[i], bytes[i + 3]);
                    std::swap(bytes[i + 1], bytes[i + 2]);
                }
        }
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Texture2D)
