// LocalPoseToGlobal over a 60-node skeleton (one xform product per node, parents first)
// against the same walk over the engine's Matrix4x4f with its affine product, on the same
// hierarchy and the same transforms. The "ratio" counter is the pose kernel's time over the
// matrix walk's (goal: at most 1).
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/math/Matrix4x4f.h"

namespace
{
using namespace kinetor;
using namespace kinetor::math;
using namespace kinetor::skeleton;
constexpr uint32_t kNodes = 60;

void BM_LocalPoseToGlobalVsMatrices(benchmark::State& state)
{
    memory::ChainedAllocator blob(1 << 16, kMemAnimation);
    Skeleton* sk = blob.Construct<Skeleton>(16);
    sk->m_NodeCount = kNodes;
    SkeletonNode* nodes = static_cast<SkeletonNode*>(blob.Allocate(sizeof(SkeletonNode) * kNodes, 16));
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        // Chains of a humanoid's depth: a spine with limbs branching off it.
        nodes[i].m_ParentId = i == 0 ? -1 : int32_t(i % 5 == 1 ? (i / 10) * 5 : i - 1);
        nodes[i].m_AxesId = -1;
    }
    sk->m_Node.Set(nodes);
    SkeletonPose* local = CreatePose(*sk, blob);
    SkeletonPose* global = CreatePose(*sk, blob);
    std::vector<Matrix4x4f> localMatrices(kNodes), globalMatrices(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        const float f = float(i);
        xform& x = local->m_X.Get()[i];
        x.t = float4{0.1f * std::sin(f), 0.2f, 0.05f * std::cos(f), 0};
        x.q = QuatNormalize(float4{0.1f * std::sin(f * 0.7f), 0.2f * std::cos(f * 0.3f), 0.05f, 1});
        // Uniform scales: the two products then agree exactly (no shear to lose).
        const float k = 1.0f + 0.01f * std::sin(f);
        x.s = float4{k, k, k, 1};
        localMatrices[i].SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    }
    const std::vector<int32_t> parents = [&] {
        std::vector<int32_t> p(kNodes);
        for (uint32_t i = 0; i < kNodes; ++i)
            p[i] = nodes[i].m_ParentId;
        return p;
    }();
    constexpr int kPasses = 64;
    float checksum = 0;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                {
                    LocalPoseToGlobal(*sk, *local, *global);
                    benchmark::ClobberMemory();
                }
                checksum += global->m_X.Get()[kNodes - 1].t.y;
            },
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                {
                    globalMatrices[0] = localMatrices[0];
                    for (uint32_t i = 1; i < kNodes; ++i)
                        MultiplyMatrices3x4(globalMatrices[size_t(parents[i])], localMatrices[i], globalMatrices[i]);
                    benchmark::ClobberMemory();
                }
                checksum += globalMatrices[kNodes - 1].Get(1, 3);
            });
    }
    benchmark::DoNotOptimize(checksum);
    sides.Report(state);
    // Both walks place the last node at the same point.
    const float4 t = global->m_X.Get()[kNodes - 1].t;
    const Matrix4x4f& m = globalMatrices[kNodes - 1];
    state.counters["max_difference"] =
        std::fmax(std::fabs(t.x - m.Get(0, 3)), std::fmax(std::fabs(t.y - m.Get(1, 3)), std::fabs(t.z - m.Get(2, 3))));
    state.SetItemsProcessed(state.iterations() * kPasses * kNodes);
}
} // namespace

BENCHMARK(BM_LocalPoseToGlobalVsMatrices);

TOLVA_BENCHMARK_MAIN()
