// A polygon collider's outline into Box2D polygons (DecomposePolygon: transform and weld,
// tessellate, merge into convex pieces, check each piece, make the shapes) against the GLU
// tessellation of the same outline alone (triangles, no merge), interleaved rounds: "ratio"
// is the decomposition's time over the bare tessellation's (the goal is at most 2). The
// outline is a 200-point star.
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "box2d/b2_shape.h"
#include "graphics/geometry/PolygonTessellator.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/PolygonDecomposition2D.h"

namespace
{
constexpr int kStarPoints = 200;

void BM_DecomposeOverTessellation(benchmark::State& state)
{
    Polygon2D star;
    star.paths.emplace_back();
    for (int k = 0; k < kStarPoints; ++k)
    {
        const float radius = k % 2 == 0 ? 5.0f : 3.0f;
        const float angle = 6.2831853f * float(k) / float(kStarPoints);
        star.paths[0].emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    size_t pieces = 0;
    int triangles = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                int32_t status = 0;
                DecomposePolygon(shapes, star, Matrix4x4f::identity, Vector2f(0.0f, 0.0f), status);
                pieces = shapes.size();
                for (b2Shape* shape : shapes)
                    DestroyTemporaryShape(shape);
                shapes.clear();
                benchmark::DoNotOptimize(pieces);
            },
            [&] {
                PolygonTessellator tessellator;
                tessellator.AddContour(star.paths[0].data(), star.paths[0].size());
                tessellator.Tessellate(TessellationWinding::kOdd, 3);
                triangles = tessellator.GetElementCount();
                benchmark::DoNotOptimize(triangles);
            });
    sides.Report(state);
    state.counters["pieces"] = double(pieces);
    state.counters["triangles"] = double(triangles);
}
} // namespace

BENCHMARK(BM_DecomposeOverTessellation);
TOLVA_BENCHMARK_MAIN()
