// Halving a 1024 x 1024 RGBA32 image: the blitter's bilinear scale (mode 2) against the
// image resampling library's default 8-bit resize of the same image, in the same run.
// BM_BilinearVsLibrary's "ratio" is blitter time over library time (at most 1: the bilinear
// path is at least as fast).
#include <random>
#include <vector>

#include <stb/stb_image_resize.h>

#include "BenchSupport.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"

namespace
{
constexpr int32_t kSide = 1024;

struct Images
{
    Images() : source(size_t(kSide) * kSide * 4), destination(size_t(kSide / 2) * (kSide / 2) * 4)
    {
        std::mt19937 random(11);
        for (uint8_t& byte : source)
            byte = uint8_t(random());
    }
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
};

void BlitHalf(Images& images)
{
    ImageReference destination(kSide / 2, kSide / 2, kSide * 2, kTexFormatRGBA32, images.destination.data());
    destination.BlitImage(ImageReference(kSide, kSide, kSide * 4, kTexFormatRGBA32, images.source.data()), kBlitBilinearScale);
    benchmark::DoNotOptimize(images.destination.data());
}

void LibraryHalf(Images& images)
{
    stbir_resize_uint8(images.source.data(), kSide, kSide, kSide * 4, images.destination.data(), kSide / 2, kSide / 2, kSide * 2, 4);
    benchmark::DoNotOptimize(images.destination.data());
}

void BM_BilinearHalving(benchmark::State& state)
{
    Images images;
    for (auto _ : state)
        BlitHalf(images);
}

void BM_LibraryHalving(benchmark::State& state)
{
    Images images;
    for (auto _ : state)
        LibraryHalf(images);
}

void BM_BilinearVsLibrary(benchmark::State& state)
{
    Images blit, library;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { BlitHalf(blit); }, [&] { LibraryHalf(library); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_BilinearHalving);
BENCHMARK(BM_LibraryHalving);
BENCHMARK(BM_BilinearVsLibrary);

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
