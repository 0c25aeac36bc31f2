// Decoding a 1024 x 1024 RGBA PNG into a texture (format 5, A, R, G, B, bottom row first)
// through DecodePngIntoTexture, against libpng's simplified reader (png_image_finish_read
// into A, R, G, B top row first) on the same bytes, in the same run. BM_DecodeVsSimplified's
// "ratio" is engine time over simplified-reader time: both spend nearly all of it inflating
// and unfiltering, so the ratio shows what the texture glue and the row order cost.
#include <png.h>

#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr int32_t kSide = 1024;

// A picture-like image: smooth gradients with a little noise, encoded by the engine's writer.
const std::vector<uint8_t>& PngBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        Image image(kSide, kSide, kTexFormatRGBA32);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = uint8_t(x / 4 + (noise >> 29));
                p[1] = uint8_t(y / 4 + (noise >> 30));
                p[2] = uint8_t((x + y) / 8);
                p[3] = uint8_t(255 - x / 8);
            }
        dynamic_array<uint8_t> png;
        EncodeImageToPNG(image, png);
        return std::vector<uint8_t>(png.begin(), png.end());
    }();
    return bytes;
}

struct EngineDecode
{
    EngineDecode()
        : texture(static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault)))
    {
    }
    ~EngineDecode() { DestroySingleObject(texture); }
    void Run()
    {
        const std::vector<uint8_t>& png = PngBytes();
        if (!DecodePngIntoTexture(*texture, png.data(), png.size(), kTexFormatARGB32))
            std::abort();
        benchmark::DoNotOptimize(texture->GetTextureData()->GetData());
    }
    Texture2D* texture;
};

struct SimplifiedDecode
{
    SimplifiedDecode() : pixels(size_t(kSide) * kSide * 4) {}
    void Run()
    {
        const std::vector<uint8_t>& png = PngBytes();
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
            std::abort();
        image.format = PNG_FORMAT_ARGB;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            std::abort();
        benchmark::DoNotOptimize(pixels.data());
    }
    std::vector<uint8_t> pixels;
};

void BM_DecodePngIntoTexture(benchmark::State& state)
{
    EngineDecode decode;
    for (auto _ : state)
        decode.Run();
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}

void BM_SimplifiedReader(benchmark::State& state)
{
    SimplifiedDecode decode;
    for (auto _ : state)
        decode.Run();
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}

void BM_DecodeVsSimplified(benchmark::State& state)
{
    EngineDecode engine;
    SimplifiedDecode baseline;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { engine.Run(); }, [&] { baseline.Run(); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_DecodePngIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplifiedReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeVsSimplified)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(&RegisterGraphicsClasses); }, &CleanupObjectModel)
