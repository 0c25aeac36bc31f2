// Texture2D's pixel access: every write goes through UnshareData, so a block the device still
// holds is copied before it changes.
#include <algorithm>
#include <cstdio>

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/PixelAccess.h"
#include "graphics/textures/Texture2D.h"

namespace
{
// What GetPixelBilinear returns when no pixel can be read.
const ColorRGBAf kPixelAccessWhite(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

// Passing means m_TexData is non-null with both sides above zero, which callers rely on when they
// use it unchecked. The test is the block itself; m_IsReadable only picks the message when there
// is none.
bool Texture2D::CheckPixelAccess()
{
    if (m_TexData != nullptr && m_TexData->GetWidth() > 0 && m_TexData->GetHeight() > 0)
        return true;
    char text[512];
    if (m_TexData != nullptr)
        snprintf(text, sizeof(text), "Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                 m_TexData->GetHeight());
    else if (m_IsReadable)
        snprintf(text, sizeof(text), "Texture '%s' has no data", GetName());
    else
        snprintf(text, sizeof(text), kTextureNotReadableMessage, GetName());
    // Reported through the once-only log because SetPixel can run this for every pixel of an
    // image.
    LogMessageOnce(core::string(text), kLogError, GetInstanceID());
    return false;
}

// Changes mip 0 of one frame in CPU memory only; Apply brings it to the device.
void Texture2D::SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess())
        return;
    if (frame < 0 || frame >= m_TexData->GetImageCount())
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "SetPixel called on an undefined image (valid values are 0 - %d",
                            m_TexData->GetImageCount() - 1);
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(image, frame, 0))
    {
        LogTextureMessage(IsCompressedTextureFormat(m_TexData->GetFormat())
                              ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"
                              : "Unable to retrieve image reference",
                          kLogError, GetInstanceID());
        return;
    }
    // The coordinates are not range-checked here: they go on with one flag per axis, true for any
    // non-zero wrap mode.
    SetImagePixel(image, x, y, m_TextureSettings.m_WrapU != 0, m_TextureSettings.m_WrapV != 0, color);
}

// Reads the shared block directly, as reading needs no private copy. Each failure gives opaque
// white, so the result alone cannot tell an error from a white pixel.
ColorRGBAf Texture2D::GetPixelBilinear(int32_t frame, float u, float v)
{
    if (!CheckPixelAccess())
        return kPixelAccessWhite;
    if (frame < 0 || frame >= m_TexData->GetImageCount())
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                            m_TexData->GetImageCount() - 1);
        return kPixelAccessWhite;
    }
    // Crunched data is a compressed stream without a fixed place for each pixel, so it cannot be
    // sampled.
    if (m_TexData->GetDataSize() == 0 || IsCrunchedTextureFormat(m_TexData->GetFormat()))
        return kPixelAccessWhite;
    // Frames lie one image size apart, and each begins with its top level.
    const uint8_t* data = m_TexData->GetData() + uint64_t(frame) * m_TexData->GetImageSize();
    return GetImagePixelBilinear(data, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                                 m_TextureSettings.m_WrapU != 0, m_TextureSettings.m_WrapV != 0, u, v);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, int32_t colorCount,
                          int32_t mip, int32_t frame)
{
    // An empty rectangle is a silent no-op, even on a texture without data.
    if (width == 0 || height == 0)
        return;
    if (!CheckPixelAccess())
        return;
    // A stored level count of 0 is treated as 1, so mip 0 is accepted.
    if (mip < 0 || mip >= std::max(m_TexData->GetMipCount(), 1))
    {
        LogTextureMessage("Invalid mip level", kLogError, GetInstanceID());
        return;
    }
    if (frame < 0 || frame >= m_TexData->GetImageCount())
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "SetPixels called on an undefined image (valid values are 0 - %d",
                            m_TexData->GetImageCount() - 1);
        return;
    }
    if (m_TexData->GetDataSize() == 0)
        return;
    // Comes before the level address is taken, because unsharing can put another block in
    // m_TexData and an earlier pointer would still lead to the shared one. It comes after the
    // checks so that a refused call copies nothing.
    UnshareData();
    const int32_t format = m_TexData->GetFormat();
    // The size of the first `mip` levels is the offset of level `mip`. In an 8x8 RGBA32 image, mip
    // 2 starts after 256 + 64 = 320 bytes.
    uint8_t* level = m_TexData->GetData() + uint64_t(frame) * m_TexData->GetImageSize() +
                     CalculateMipChainSize(m_TexData->GetWidth(), m_TexData->GetHeight(), format, mip);
    // Sides halve per level but never drop below 1: a 16x4 image has a 2x1 level at mip 3, where 4
    // >> 3 alone would give 0.
    SetImagePixels(level, std::max(m_TexData->GetWidth() >> mip, 1), std::max(m_TexData->GetHeight() >> mip, 1), format, x, y, width,
                   height, colors, colorCount);
}

namespace
{
// Shared body of the float and the 32-bit GetPixels, which differ only in colour type and reader.
// `data` must be non-null, which both callers ensure with CheckPixelAccess. The rectangle is
// passed to the reader unchecked, and the reader's result is returned.
template<class Color, class Reader>
bool ReadTexturePixels(Texture2D& texture, SharedTextureData* data, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip,
                       int32_t frame, Color* colors, Reader reader)
{
    if (mip < 0 || mip >= std::max(data->GetMipCount(), 1))
    {
        LogTextureMessage("Invalid mip level", kLogError, texture.GetInstanceID());
        return false;
    }
    if (frame < 0 || frame >= data->GetImageCount())
    {
        LogTextureMessageFormat(kLogError, texture.GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d",
                            data->GetImageCount() - 1);
        return false;
    }
    // A block without bytes fails without a message, unlike the two range checks above.
    if (data->GetDataSize() == 0)
        return false;
    const int32_t format = data->GetFormat();
    const uint8_t* level = data->GetData() + uint64_t(frame) * data->GetImageSize() +
                           CalculateMipChainSize(data->GetWidth(), data->GetHeight(), format, mip);
    return reader(level, std::max(data->GetWidth() >> mip, 1), std::max(data->GetHeight() >> mip, 1), format, x, y, width, height,
                  colors);
}
} // namespace

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* colors, int32_t frame)
{
    // An empty rectangle counts as success before the access check, so it returns true even
    // without data and leaves `colors` untouched.
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    return ReadTexturePixels(*this, m_TexData, x, y, width, height, mip, frame, colors, &GetImagePixels);
}

bool Texture2D::GetPixels32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA32* colors, int32_t frame)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    return ReadTexturePixels(*this, m_TexData, x, y, width, height, mip, frame, colors, &GetImagePixels32);
}

// Does its own checks instead of calling CheckPixelAccess, so a missing or empty block is a quiet
// false here.
bool Texture2D::GetPixels32(int32_t mip, ColorRGBA32* colors, int32_t pixelCount)
{
    if (m_TexData == nullptr || m_TexData->GetDataSize() == 0)
        return false;
    const int32_t width = m_TexData->GetWidth(), height = m_TexData->GetHeight();
    if (width == 0 || height == 0)
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "GetPixels32 called on a degenerate image (dimensions %dx%d)", width,
                                height);
        return false;
    }
    const int32_t format = m_TexData->GetFormat();
    if (mip < 0 || mip >= std::max(m_TexData->GetMipCount(), 1))
        return false;
    int32_t w = std::max(width >> mip, 1), h = std::max(height >> mip, 1);
    if (IsCompressedTextureFormat(format))
    {
        // Block formats hold at least one whole block however small the mip.
        const int32_t block = std::max(GetCompressedBlockEdge(format), 1);
        // For a 16x16 texture with 4x4 blocks, mip 3 is 2x2 pixels, but w and h become 4 and the
        // caller must supply 16 pixels.
        w = std::max(width >> mip, block);
        h = std::max(height >> mip, block);
    }
    // The product is formed in 64 bits so that it cannot overflow before the comparison.
    if (int64_t(pixelCount) < int64_t(w) * h)
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                pixelCount, w, h);
        return false;
    }
    const uint8_t* level = m_TexData->GetData() + CalculateMipChainSize(width, height, format, mip);
    // Asks for the level's real size, not the block-rounded one, so in the example above a 2x2
    // rectangle is requested.
    return GetImagePixels32(level, std::max(width >> mip, 1), std::max(height >> mip, 1), format, 0, 0, std::max(width >> mip, 1),
                            std::max(height >> mip, 1), colors);
}

// Overwrites a whole level of frame 0 in CPU memory; the device sees it after Apply.
bool Texture2D::SetPixels32(int32_t mip, const ColorRGBA32* colors, int32_t count)
{
    if (!CheckPixelAccess())
        return false;
    ImageReference image;
    if (!GetWriteImageReference(image, 0, mip))
    {
        LogTextureMessage("Unable to retrieve image reference", kLogError, GetInstanceID());
        return false;
    }
    // The count has to match exactly: mip 1 of an 8x8 texture takes 16 pixels, and both 15 and 17
    // are refused.
    if (int64_t(count) != int64_t(image.GetWidth()) * image.GetHeight())
    {
        LogTextureMessage("SetPixels32 called with invalid number of pixels in the array", kLogError, GetInstanceID());
        return false;
    }
    // Wraps the caller's array as an image with 4 bytes per pixel and no row padding. The cast
    // only satisfies the constructor, as the array serves purely as the blit's source.
    const ImageReference source(image.GetWidth(), image.GetHeight(), image.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    image.BlitImage(source, kBlitCopy);
    return true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Set before the upload, which therefore already runs with m_IsReadable false.
    if (makeNoLongerReadable)
        MakeNoLongerReadable();
    // For compressed formats updateMipmaps is ignored and the stored levels are uploaded as they
    // are.
    if (IsCompressedTextureFormat(m_TextureFormat) || !updateMipmaps)
        UpdateImageKeepMips();
    else
        UpdateImage();
}

// Only uncompressed target formats are accepted; the present format does not matter. The new
// storage has a single image, and mips only when asked for.
bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, bool mipmaps)
{
    if (!m_IsReadable)
    {
        LogTextureMessage("Texture is not readable.", kLogError, GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogTextureMessage("Can't resize to a compressed texture format", kLogError, GetInstanceID());
        return false;
    }
    return InitStorage(width, height, format, mipmaps ? kTextureCreateMipMaps : 0, 1, -1, 0);
}

// Copies a rectangle of the active render target into mip 0 of the CPU pixels, without uploading
// them. x and y are positions in the source, destX and destY in this texture.
void Texture2D::ReadPixels(int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                           uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        LogTextureMessage("Trying to read pixels out of bounds", kLogError, GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        LogTextureMessage("Negative read pixels rectangle width|height", kLogError, GetInstanceID());
        return;
    }
    GfxDevice& device = GetTextureDevice();
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    // Only a message: the call still goes on to read.
    if (!device.IsInsideFrame() && (target == nullptr || target->backBuffer != 0))
        LogTextureMessage("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", kLogError,
                          GetInstanceID());
    // Without a block the count is 0, which makes every frame invalid, so m_TexData is non-null
    // after the next check.
    const int32_t imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    if (frame < 0 || frame >= imageCount)
    {
        LogTextureMessageFormat(kLogError, GetInstanceID(), "ReadPixels called on undefined image %d (valid values are 0 - %d", frame,
                            imageCount - 1);
        return;
    }
    const int32_t format = m_TexData->GetFormat();
    // Tested before write access is requested, so an unsupported format does not cost a copy of a
    // shared block.
    if (!IsReadPixelsFormat(format, device.GetRenderer()))
    {
        LogTextureMessage("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
                          kLogError, GetInstanceID());
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(image, frame, 0))
    {
        LogTextureMessage("Unable to retrieve image reference", kLogError, GetInstanceID());
        return;
    }
    // A negative source start is cut off the size: x = -10 with width 50 becomes x = 0 with width
    // 40.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Then the size is limited to the room left in the texture: with m_Width 64 and destX 32, that
    // width of 40 becomes 32. The first check keeps this room at 1 or more.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // Catches a rectangle lying wholly at negative source positions: x = -60 with width 50 leaves
    // -10. Returning here also skips the flip and the mip rebuild.
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(image, x, y, width, height, destX, destY);
    // Any bit of the low byte counts. The flip works on a clipped view, so rows outside the
    // rectangle just read stay in place.
    if (flags & 0xFFu)
        image.ClipImage(destX, destY, width, height).FlipImageY();
    // Comes after the flip so the smaller levels are made from the final pixels, and only when the
    // texture was created with mips or has more than one level.
    if ((flags & 0xFF00u) && ((m_CreationFlags & kTextureCreateMipMaps) || m_MipCount > 1))
        RebuildMipLevels();
}
