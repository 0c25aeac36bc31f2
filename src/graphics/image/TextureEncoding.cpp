// Texture2D::EncodeTo: the texture side of the image encoders.
#include "graphics/image/TextureEncoding.h"

#include "core/logging/Log.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/Texture2D.h"

namespace
{
const char* EncodingName(int32_t kind)
{
    switch (kind)
    {
        case kTextureEncodePNG: return "PNG";
        case kTextureEncodeJPG: return "JPG";
        case kTextureEncodeEXR: return "EXR";
        default: return "an unknown format";
    }
}
} // namespace

// Each failure is logged and returns false. A refusal before an encoder is called leaves output
// untouched. PNG ignores flags.
bool Texture2D::EncodeTo(dynamic_array<uint8_t>& output, int32_t kind, int32_t flags)
{
    // The format held by the pixel data wins; m_TextureFormat serves only when there is no
    // m_TexData. A format of -1 counts as ARGB32 in the checks below.
    int32_t format = m_TexData != nullptr ? m_TexData->GetFormat() : m_TextureFormat;
    if (format == -1)
        format = kTexFormatARGB32;
    // Tested before the image reference is requested, so a compressed texture gets its own message
    // instead of the general retrieval error.
    if (IsCompressedTextureFormat(format))
    {
        LogTextureMessage(kEncodeCompressedFormatMessage, kLogError, GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!GetWriteImageReference(image, 0, 0))
    {
        LogTextureMessage("Unable to retrieve image reference", kLogError, GetInstanceID());
        return false;
    }
    bool encoded = false;
    switch (kind)
    {
        case kTextureEncodePNG:
            encoded = EncodeImageToPNG(image, output);
            break;
        case kTextureEncodeJPG:
            encoded = EncodeImageToJPG(image, output, flags);
            break;
        case kTextureEncodeEXR:
            // Returns directly, so the log carries this specific message without the general one
            // at the end.
            if (!IsHDRTextureFormat(format))
            {
                LogTextureMessage(kEncodeEXRNeedsHDRMessage, kLogError, GetInstanceID());
                return false;
            }
            encoded = EncodeImageToEXR(image, output, flags);
            break;
        // An unknown kind runs no encoder; encoded stays false and the error below reports "an
        // unknown format".
        default:
            break;
    }
    if (encoded)
        return true;
    ErrorStringMsg("Failed to encode to %s", EncodingName(kind));
    return false;
}
