// The tight mesh of a 256 × 256 sprite (a ring with a notch: read the pixels, trace,
// simplify, triangulate, fill the mesh) against GetPixels32 of the same texture alone, which
// the generation does once as its first step. "ratio" is the mesh's time over the read's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/math/Color.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/sprites/SpriteGeneration.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
constexpr int32_t kSize = 256;

// The caller owns the returned texture and must destroy it, as the benchmark does with
// DestroySingleObject.
Texture2D* MakeRingTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemDefault, kCreateObjectDefault));
    texture->Reset();
    texture->InitStorage(kSize, kSize, kTexFormatRGBA32, 0, 1, -1, 0);
    std::vector<ColorRGBA32> pixels(size_t(kSize) * kSize, ColorRGBA32(0, 0, 0, 0));
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const float dx = float(x) - 128.0f, dy = float(y) - 128.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The notch cuts the ring's right side fully open, which leaves a C shape with one
            // continuous outline and no enclosed hole. At (213, 128) dx is 85 and dy is 0, so the
            // pixel stays transparent; its mirror at (43, 128) has dx -85 and is opaque.
            const bool notch = dx > 0 && std::fabs(dy) < 12.0f;
            if (r < 110.0f && r > 60.0f && !notch)
                pixels[size_t(y) * kSize + size_t(x)] = ColorRGBA32(255, 255, 255, 255);
        }
    texture->SetPixels32(0, pixels.data(), int32_t(pixels.size()));
    return texture;
}

void BM_TightSpriteMesh(benchmark::State& state)
{
    // The library may call a benchmark function more than once while it settles on an iteration
    // count, so the object model is set up only the first time.
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
        });
    Texture2D* texture = MakeRingTexture();
    SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
    // Allocated ahead of the loop, so the timed read pays for no allocation.
    std::vector<ColorRGBA32> buffer(size_t(kSize) * kSize);
    double meshSeconds = 0, readSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        Rectf tight;
        Vector4f uvTransform;
        GenerateSpriteOutline(texture->GetInstanceID(), Rectf(0, 0, kSize, kSize), Vector2f(0, 0), 0, true, 0, false, 100.0f, -1.0f,
                              nullptr, mesh, &tight, &uvTransform);
        // Forces pending writes out to memory before the clock is read, so the compiler cannot
        // drop or defer the work being timed.
        benchmark::ClobberMemory();
        // One reading ends the mesh's interval and starts the read's, so the two intervals meet
        // without a gap in each iteration.
        auto middle = std::chrono::steady_clock::now();
        texture->GetPixels32(0, buffer.data(), int32_t(buffer.size()));
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        meshSeconds += std::chrono::duration<double>(middle - start).count();
        readSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["vertices"] = double(mesh->GetVertexData().GetVertexCount());
    state.counters["mesh_us"] = meshSeconds * 1e6 / double(state.iterations());
    state.counters["read_us"] = readSeconds * 1e6 / double(state.iterations());
    // This divides the totals instead of averaging a ratio per iteration, so a single noisy
    // iteration weighs only as much as its time.
    state.counters["ratio"] = meshSeconds / readSeconds;
    mesh->Release();
    DestroySingleObject(texture);
}
BENCHMARK(BM_TightSpriteMesh)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
