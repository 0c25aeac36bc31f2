/*
 * Chooses a CPU decoder for a compressed texture image and checks the buffers before running it.
 * IsCompressedFormatUnsupported and WarnTextureDecompression let a caller test a format and
 * announce the work, but DecompressTextureImage depends on neither and decides from the two
 * formats alone whether it has a decoder. PVRTC, ASTC and BC6H go to one function each, whose
 * result is passed back, while the ETC family runs through a function pointer from SelectETCEntry
 * and may need a padded copy of the source.
 */
#include "graphics/decoders/TextureDecompression.h"

#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/decoders/ASTCDecoder.h"
#include "graphics/decoders/BC6HDecoder.h"
#include "graphics/decoders/ETCDecoder.h"
#include "graphics/decoders/PVRTCDecoder.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"

namespace
{
bool Between(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

// The signature shared by the decoders of ETCDecoder.h. They return nothing, so a failure cannot
// be reported and the arguments have to be checked beforehand.
typedef void (*ETCEntry)(void*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);

// The ETC family's entry for a source format and a requested output; null writes nothing.
ETCEntry SelectETCEntry(int32_t sourceFormat, int32_t destinationFormat)
{
    switch (sourceFormat)
    {
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            return destinationFormat == kTexFormatRGB565 ? DecodeETCToRGB565
                   : destinationFormat == kTexFormatRGBA32 ? DecodeETCToRGBA32
                                                            : nullptr;
        case kTexFormatETC2_RGBA1:
            return destinationFormat == kTexFormatRGBA4444 ? DecodeETC2PunchthroughToRGBA4444
                   : destinationFormat == kTexFormatRGBA32 ? DecodeETC2PunchthroughToRGBA32
                                                            : nullptr;
        case kTexFormatETC2_RGBA8:
            return destinationFormat == kTexFormatRGBA4444 ? DecodeETC2RGBAToRGBA4444
                   : destinationFormat == kTexFormatRGBA32 ? DecodeETC2RGBAToRGBA32
                                                            : nullptr;
        // The requested output is not consulted for EAC: the pixels are RGBA32 whatever
        // destinationFormat says, so the destination needs 4 bytes per pixel.
        case kTexFormatEAC_R:
            return DecodeEACRToRGBA32;
        case kTexFormatEAC_RG:
            return DecodeEACRGToRGBA32;
        default:
            return nullptr;
    }
}

bool IsETCFamily(int32_t format)
{
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
           format == kTexFormatETC2_RGBA8 || format == kTexFormatEAC_R || format == kTexFormatEAC_RG;
}

// This range test and the ASTC one rely on each family's format constants being consecutive.
bool IsPVRTC(int32_t format) { return Between(format, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4); }
bool IsASTC(int32_t format) { return Between(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12); }
} // namespace

bool IsCompressedFormatUnsupported(int32_t format)
{
    // Uncompressed formats are never reported as unsupported, and the table below is indexed only
    // by values that passed this test.
    if (!IsCompressedTextureFormat(format))
        return false;
    return !GetGraphicsCaps().textureFormatSupported[format];
}

void WarnTextureDecompression(int32_t format)
{
    // The family only shapes the message: DXT, for example, has a name here although
    // DecompressTextureImage has no branch for it. A format outside the ranges is printed by its
    // number.
    const char* family = nullptr;
    if (Between(format, 10, 12))
        family = "DXT";
    else if (Between(format, 30, 33))
        family = "PVRTC";
    else if (format == 34 || format == 64)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (Between(format, 41, 44))
        family = "EAC";
    else if (Between(format, 45, 47) || format == 65)
        family = "ETC2";
    else if (Between(format, 48, 59))
        family = "ASTC";
    else if (format == 24 || format == 25)
        family = "BC6H/BC7";
    else if (format == 26 || format == 27)
        family = "BC4/BC5";
    else if (format == 28 || format == 29)
        family = "Crunch";
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

bool DecompressTextureImage(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                            const uint8_t* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight,
                            uint8_t* destination)
{
    // BC6H is decoded only where its range survives: into half floats.
    const bool bc6hToHalf = sourceFormat == kTexFormatBC6H && destinationFormat == kTexFormatRGBAHalf;
    // BC6H with a destination other than RGBAHalf is turned away here as well.
    if (!IsETCFamily(sourceFormat) && !IsPVRTC(sourceFormat) && !IsASTC(sourceFormat) && !bc6hToHalf)
        return false;
    // Buffers come with the texture's data: check them before any decoder touches them.
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationWidth < width ||
        destinationHeight < height || sourceSize < CalculateImageSize(width, height, sourceFormat))
        return false;
    if (IsPVRTC(sourceFormat))
    {
        // Relies on the 2-bit PVRTC constants coming before the 4-bit ones.
        const bool twoBit = sourceFormat <= kTexFormatPVRTC_RGBA2;
        // Can still fail after the checks above: a 12-pixel-wide image at 4 bits per pixel gives 3
        // blocks across, which is not a power of two.
        return DecodePVRTC(destination, destinationWidth, source, sourceSize, width, height, twoBit);
    }
    if (bc6hToHalf)
        return DecodeBC6H(destination, destinationWidth, source, sourceSize, width, height);
    if (IsASTC(sourceFormat))
        return DecodeASTC(destination, destinationWidth, source, sourceSize, width, height, GetCompressedBlockEdge(sourceFormat));
    ETCEntry entry = SelectETCEntry(sourceFormat, destinationFormat);
    // Reports success with the destination untouched, so true alone does not prove that pixels
    // were written.
    if (entry == nullptr)
        return true;
    // The walkers read whole blocks, but the stored size of an image whose sides are not
    // multiples of 4 counts bits per pixel (a 6 x 6 image holds 18 bytes of its 4 blocks):
    // such data is decoded from a copy padded with zero blocks.
    const uint64_t blockBytes = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * GetCompressedBlockBytes(sourceFormat);
    if (sourceSize < blockBytes)
    {
        // For that 6 x 6 image with 8-byte blocks, blockBytes is 2 * 2 * 8 = 32, so 18 bytes are
        // copied and 14 stay zero. The copy fits because sourceSize is the smaller of the two
        // here, and padded lives until the decoder has returned.
        std::vector<uint8_t> padded(size_t(blockBytes), 0);
        std::memcpy(padded.data(), source, sourceSize);
        entry(destination, padded.data(), width, height, destinationWidth, destinationHeight);
    }
    else
        entry(destination, source, width, height, destinationWidth, destinationHeight);
    return true;
}
