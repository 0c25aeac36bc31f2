// The rounded polygon collision (b2CollideInflatedPolygons) against Box2D's plain polygon
// collision (b2CollidePolygons) on the same 10,000 pairs of boxes, in interleaved rounds:
// "ratio" is the rounded collision's time over the plain one's (the goal is at most 1.5).
// The pairs are placed near each other at random angles, so most touch or nearly touch, as
// the pairs a contact evaluates do; every manifold goes to DoNotOptimize.
#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "box2d/b2_capsule_contacts.h"
#include "box2d/box2d.h"

namespace
{
struct BoxPair
{
    b2PolygonShape a;
    b2PolygonShape b;
    b2Transform xfA;
    b2Transform xfB;
};

std::vector<BoxPair> MakePairs(int count)
{
    std::vector<BoxPair> pairs(count);
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (BoxPair& pair : pairs)
    {
        pair.a.SetAsBox(0.5f + next(), 0.5f + next());
        pair.b.SetAsBox(0.5f + next(), 0.5f + next());
        pair.xfA.Set(b2Vec2(0.0f, 0.0f), next() * 2.0f * b2_pi);
        pair.xfB.Set(b2Vec2(4.0f * next() - 2.0f, 4.0f * next() - 2.0f), next() * 2.0f * b2_pi);
    }
    return pairs;
}

template<void (*Collide)(b2Manifold*, const b2PolygonShape*, const b2Transform&, const b2PolygonShape*, const b2Transform&)>
void CollideAll(const std::vector<BoxPair>& pairs)
{
    for (const BoxPair& pair : pairs)
    {
        b2Manifold manifold;
        Collide(&manifold, &pair.a, pair.xfA, &pair.b, pair.xfB);
        benchmark::DoNotOptimize(manifold);
    }
}

void BM_InflatedOverPlainPolygonCollision(benchmark::State& state)
{
    const std::vector<BoxPair> pairs = MakePairs(10000);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { CollideAll<&b2CollideInflatedPolygons>(pairs); }, [&] { CollideAll<&b2CollidePolygons>(pairs); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_InflatedOverPlainPolygonCollision);
TOLVA_BENCHMARK_MAIN()
