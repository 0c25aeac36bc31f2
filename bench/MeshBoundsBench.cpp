// Mesh::RecalculateBounds of 1,000,000 vertices against a plain min/max loop over the same
// floats, in the same run. "ratio" is mesh time over loop time (the mesh also walks its
// submesh indices and tells its users, so it should stay close to 1).
#include <algorithm>
#include <random>

#include "BenchSupport.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr uint32_t kVertices = 1000000;

// The vertex count and channels are set before the iterator is made, because they determine the
// storage it walks. Position is the only channel requested, and PlainMinMax relies on that when it
// reads the positions as one packed array.
Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetVertexCountAndChannels(kVertices, kShaderChannelMaskVertex);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    StrideIterator<Vector3f> it =
        VertexData::MakeStrideIterator<Vector3f>(mesh->GetSharedMeshData().GetVertexData(), kShaderChannelVertex, 0);
    for (uint32_t i = 0; i < kVertices; ++i, ++it)
        *it = Vector3f(value(random), value(random), value(random));
    return mesh;
}

// Starts from the first position, so count must be at least 1. The box is returned as centre and
// half size: x values from -2 to 6 give centre 2 and extent 4.
AABB PlainMinMax(const Vector3f* positions, uint32_t count)
{
    Vector3f min = positions[0];
    Vector3f max = positions[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        min.x = std::min(min.x, positions[i].x);
        min.y = std::min(min.y, positions[i].y);
        min.z = std::min(min.z, positions[i].z);
        max.x = std::max(max.x, positions[i].x);
        max.y = std::max(max.y, positions[i].y);
        max.z = std::max(max.z, positions[i].z);
    }
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

void BM_RecalculateBoundsVsMinMax(benchmark::State& state)
{
    Mesh* mesh = MakeMesh();
    // Fetched once for all rounds, so nothing in the loop may resize or reallocate the mesh's
    // vertex data.
    const Vector3f* positions =
        reinterpret_cast<const Vector3f*>(mesh->GetVertexData().GetChannelDataPtr(kShaderChannelVertex));
    AABB plain;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round([&] { mesh->RecalculateBounds(); }, [&] { plain = PlainMinMax(positions, kVertices); });
        benchmark::DoNotOptimize(plain);
    }
    // Guards against timing two different results. The comparison is exact, without a tolerance,
    // so it relies on the mesh reaching its extent with the same rounding as the plain loop. It
    // looks at x alone, and at the last round's boxes.
    if (mesh->GetLocalAABB().extent.x != plain.extent.x)
        state.SkipWithError("the mesh and the loop disagree");
    sides.Report(state);
    DestroySingleObject(mesh);
}
} // namespace

BENCHMARK(BM_RecalculateBoundsVsMinMax)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(&RegisterGraphicsClasses); }, &CleanupObjectModel)
