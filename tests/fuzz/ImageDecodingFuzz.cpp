// Fuzz target: PNG and JPEG bytes. Each decoder reads the header and decodes into a buffer of
// exactly the image's size in every layout it writes (so an overrun is caught by the address
// sanitizer); then the bytes are loaded into a texture as a script's LoadImage does. Images
// above 1024 x 1024 are only probed, to keep memory bounded.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/image/JpegDecoder.h"
#include "graphics/image/PngDecoder.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "objects/base/ObjectModel.h"

namespace
{
int SilentHook(int, const char*, va_list) { return 0; }

constexpr uint32_t kLargestSide = 1024;

// True when the header read and the image is small enough to decode.
template<class Decoder>
bool DecodeEveryLayout(const std::vector<uint8_t>& bytes, std::initializer_list<int32_t> formats)
{
    bool small = false;
    for (int32_t format : formats)
    {
        Decoder decoder;
        MemorySource source{bytes.data(), bytes.size()};
        decoder.Open(&MemorySourceRead, &source);
        if (decoder.HasFailed() || decoder.GetWidth() > kLargestSide || decoder.GetHeight() > kLargestSide)
            return false;
        small = true;
        const int32_t bytesPerPixel = format == kTexFormatRGB24 || format == kTexFormatBGR24 ? 3 : 4;
        const int32_t rowBytes = int32_t(decoder.GetWidth()) * bytesPerPixel;
        std::vector<uint8_t> pixels(size_t(rowBytes) * decoder.GetHeight());
        decoder.Decode(pixels.data(), rowBytes, format == kTexFormatRGBA32 ? 0u : uint32_t(kImageDecodeFlipVertically), format);
    }
    return small;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    InitializeObjectModel(&RegisterGraphicsClasses);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetConsoleOutputHook(SilentHook);
    // A copy of exactly the input's size, so reads past it are caught.
    const std::vector<uint8_t> bytes(data, data + size);
    bool small = true;
    if (size > 0 && bytes[0] == 0x89)
        small = DecodeEveryLayout<PngDecoder>(bytes, {kTexFormatBGRA32, kTexFormatARGB32, kTexFormatRGBA32});
    else if (size > 0 && bytes[0] == 0xFF)
        small = DecodeEveryLayout<JpegDecoder>(bytes, {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGR24,
                                                       kTexFormatBGRA32});
    if (small)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault));
        // The last byte picks the texture's starting state: empty, or 4 x 4 with mip levels.
        if (size > 0 && (bytes[size - 1] & 1))
            texture->InitStorage(4, 4, kTexFormatARGB32, kTextureCreateMipMaps, 1, -1, 0);
        LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, size > 0 && (bytes[size - 1] & 2));
        DestroySingleObject(texture);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
