/*
 * Decodes PNG or JPEG bytes into a texture. LoadImageIntoTexture calls DecodeImageIntoTexture,
 * which picks the decoder by the first byte and stores a small placeholder picture when decoding
 * fails. DecodeIntoTexture reads the header, has PrepareDecodeDestination fit the texture to it,
 * then decodes into that memory. The PNG and JPEG entry points use the same steps without a
 * placeholder.
 */
#include "graphics/image/ImageDecoding.h"

#include <cstdio>
#include <cstring>

#include "core/strings/String.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/JpegDecoder.h"
#include "graphics/image/PngDecoder.h"
#include "graphics/textures/Texture2D.h"

namespace
{
// Each letter stands for the three bytes of one pixel, so a line of the table reads as a row of
// the picture.
#define W 255, 255, 255
#define R 255, 0, 0
// Bottom row first.
constexpr uint8_t kPlaceholderPixels[kImagePlaceholderSize * kImagePlaceholderSize * 3] = {
    W, W, W, R, R, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, //
};
#undef W
#undef R

// Decodes with one decoder class; on failure `cause` says what went wrong.
template<class Decoder>
bool DecodeIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int32_t format, const char* kind, core::string& cause)
{
    Decoder decoder;
    // The decoder keeps a pointer to this record and reads through it again in Decode, so it must
    // live as long as the decoder is used.
    MemorySource source{data, size};
    decoder.Open(&MemorySourceRead, &source);
    char text[512];
    if (decoder.HasFailed())
    {
        snprintf(text, sizeof(text), "the %s header could not be read (%s)", kind,
                 decoder.GetLibraryMessage().empty() ? "no message" : decoder.GetLibraryMessage().c_str());
        cause = text;
        return false;
    }
    ImageReference destination;
    // The size is checked before it is narrowed: a side of 2147483648 would turn negative as
    // int32_t.
    if (decoder.GetWidth() > uint32_t(INT32_MAX) || decoder.GetHeight() > uint32_t(INT32_MAX) ||
        !PrepareDecodeDestination(texture, format, int32_t(decoder.GetWidth()), int32_t(decoder.GetHeight()), destination))
    {
        snprintf(text, sizeof(text), "the texture could not be made %u x %u for the %s image", decoder.GetWidth(), decoder.GetHeight(),
                 kind);
        cause = text;
        return false;
    }
    // The storage may already have been replaced by now, so a failure here does not bring back the
    // texture's earlier contents.
    decoder.Decode(destination.GetImageData(), destination.GetRowBytes(), kImageDecodeFlipVertically, destination.GetFormat());
    if (decoder.HasFailed())
    {
        snprintf(text, sizeof(text), "the %s image data could not be decoded (%s)", kind,
                 decoder.GetLibraryMessage().empty() ? "no message" : decoder.GetLibraryMessage().c_str());
        cause = text;
        return false;
    }
    return true;
}

bool StorePlaceholder(Texture2D& texture)
{
    if (!texture.InitStorage(kImagePlaceholderSize, kImagePlaceholderSize, kTexFormatRGB24, 0, 1, -1, 0))
        return false;
    texture.UnshareData();
    SharedTextureData* block = texture.GetTextureData();
    // A missing or smaller block fails the call instead of being overrun.
    if (block == nullptr || block->GetDataSize() < sizeof(kPlaceholderPixels))
        return false;
    std::memcpy(block->GetData(), kPlaceholderPixels, sizeof(kPlaceholderPixels));
    return true;
}
} // namespace

const uint8_t* GetImagePlaceholderPixels() { return kPlaceholderPixels; }

// Reuses the storage only if format and size match in both the block and the texture; otherwise it
// is created anew, with mipmaps if the texture had them or was created for them.
bool PrepareDecodeDestination(Texture2D& texture, int32_t format, int32_t width, int32_t height, ImageReference& destination)
{
    const bool mips = (texture.GetCreationFlags() & kTextureCreateMipMaps) != 0 || texture.HasMipMap();
    const SharedTextureData* block = texture.GetTextureData();
    const bool keep = block != nullptr && block->GetDataSize() != 0 && block->GetFormat() == format && block->GetWidth() == width &&
                      block->GetHeight() == height && texture.GetDataWidth() == width && texture.GetDataHeight() == height;
    if (!keep && !texture.InitStorage(width, height, format, (mips ? kTextureCreateMipMaps : 0) | kTextureCreateUnfilled, 1, -1, 0))
        return false;
    return texture.GetWriteImageReference(destination, 0, 0);
}

// The cause is dropped: callers learn of a failure only from the result, and nothing is logged
// here.
bool DecodePngIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int32_t format)
{
    core::string cause;
    return DecodeIntoTexture<PngDecoder>(texture, data, size, format, "PNG", cause);
}

bool DecodeJpegIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int32_t format)
{
    core::string cause;
    return DecodeIntoTexture<JpegDecoder>(texture, data, size, format, "JPEG", cause);
}

bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool /*compress*/, bool markNonReadable,
                            bool* placeholderStored)
{
    // Cleared first, so the early return below also leaves it set.
    if (placeholderStored != nullptr)
        *placeholderStored = false;
    texture.UnshareData();
    core::string cause;
    bool loaded = false;
    // Must come before the tests that read data[0].
    if (data == nullptr || size == 0)
    {
        cause = "there is no image data";
    }
    else if (data[0] == 0xFF)
    {
        // A JPEG that fails is not tried as anything else.
        loaded = DecodeIntoTexture<JpegDecoder>(texture, data, size, kTexFormatRGB24, "JPEG", cause);
    }
    else if (data[0] == 0x89)
    {
        loaded = DecodeIntoTexture<PngDecoder>(texture, data, size, kTexFormatARGB32, "PNG", cause);
    }
    else
    {
        char text[96];
        snprintf(text, sizeof(text), "the image data is neither PNG nor JPEG (first byte 0x%02X)", data[0]);
        cause = text;
    }

    if (!loaded)
    {
        // Without even a placeholder the function stops here, and the texture is not made
        // non-readable.
        if (!StorePlaceholder(texture))
            return false;
        if (placeholderStored != nullptr)
            *placeholderStored = true;
        // The cause has at most 511 characters and the words around it 60, so the whole message
        // fits.
        char text[640];
        snprintf(text, sizeof(text), "LoadImage: %s; the texture holds the placeholder image instead", cause.c_str());
        LogTextureMessage(text, kLogWarning, texture.GetInstanceID());
    }
    // Applies to the placeholder too, and comes after the pixels have been written.
    if (markNonReadable)
        texture.MakeNoLongerReadable();
    return loaded;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    bool placeholder = false;
    const bool loaded = DecodeImageIntoTexture(texture, data, size, compress, markNonReadable, &placeholder);
    // Updates for the placeholder as well, though the result is still false then; with neither
    // stored there is nothing new to show.
    if (loaded || placeholder)
        texture.UpdateImage();
    return loaded;
}
