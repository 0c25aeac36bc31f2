// Preparing a render node queue for 10,000 visible renderers of a kind that fills its nodes in
// jobs (here inline, without a job system), against copying 10,000 node-sized records in a
// plain loop, in the same run. "ratio" is queue time over copy time; the goal is at most 3.
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"

namespace
{
constexpr int kRenderers = 10000;
constexpr int32_t kBenchRendererType = 6;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kBenchRendererType) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int32_t) const override { return 0; }
};

// The kind's job step: every renderer makes its node in the job.
void AddBenchNodes(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible, int32_t count, void*)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const SceneNode& sceneNode = sourceNodes[visible[i]];
        RenderNodeQueueEntry entry{sceneNode.renderer, 0.0f, job.next, &job.scratch};
        RenderNode& node = job.nodes[job.next++];
        BaseRenderer::FillRenderNode(*sceneNode.renderer, entry, node, 0.0f);
        node.materialCount = 0;
        node.materials = nullptr;
        node.customData = nullptr;
        node.drawCallback = nullptr;
        node.cleanupCallback = nullptr;
    }
}
void AddBenchNodesOnMainThread(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    RenderNodeQueue::AddRenderNodesOnMainThread(queue, run);
}

void BM_PrepareQueueVsCopy(benchmark::State& state)
{
    RegisterRenderNodeCallbacks(kBenchRendererType, &AddBenchNodesOnMainThread, &AddBenchNodes, nullptr, nullptr);
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<int32_t> visible;
    RendererScene& scene = GetRendererScene();
    for (int i = 0; i < kRenderers; ++i)
    {
        renderers.push_back(std::make_unique<BenchRenderer>());
        renderers.back()->SetSceneHandle(scene.AddRenderer(renderers.back().get()));
        visible.push_back(i);
    }
    RenderNodeSourceLists lists;
    lists.nodes[0] = scene.GetSceneNodes();
    lists.visible[0] = visible.data();
    lists.visibleCount[0] = kRenderers;

    std::vector<RenderNode> source(kRenderers);
    std::vector<RenderNode> copy(kRenderers);
    RenderNodeQueue queue(kMemTempJobAlloc);
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] { queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0)); },
            [&] {
                for (int i = 0; i < kRenderers; ++i)
                    copy[i] = source[i];
                benchmark::ClobberMemory();
            },
            [&] { queue.Clear(); }, [] {});
        benchmark::DoNotOptimize(queue.GetNodes());
    }
    if (queue.GetNodeCount() != kRenderers)
        state.SkipWithError("the queue lost nodes");
    sides.Report(state);
    queue.Clear();
    UnregisterRenderNodeCallbacks(kBenchRendererType);
    DestroyRendererScene();
}
} // namespace

BENCHMARK(BM_PrepareQueueVsCopy)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN()
