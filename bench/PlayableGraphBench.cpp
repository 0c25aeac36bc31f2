// Preparing the playable graphs of one update phase against the least the work needs: a
// plain recursive walk that advances the same local times over an equivalent tree of
// structs. 200 graphs of 16 playables (a root, three mixers of four clips each), prepared on
// the main thread. The "ratio" counter of BM_PreparePhaseVsPlainWalk is the phase's time over
// the walk's (goal: at most 2).
#include <new>
#include <vector>

#include "BenchSupport.h"
#include "animation/playables/PlayableGraphManager.h"
#include "core/memory/MemoryManager.h"

namespace
{
// Builds 200 playing graphs in the manager and a matching forest of PlainNode trees, then times
// one prepare phase against one walk of the forest in each round. Every graph and tree has 1 + 3 +
// 3 × 4 = 16 nodes. Both sides get a delta of a sixtieth of a second, and the graphs are destroyed
// through the manager's command queue at the end.
constexpr int kGraphs = 200;
constexpr int kMixers = 3;
constexpr int kClipsPerMixer = 4;

class BenchOutput : public PlayableOutput
{
public:
    explicit BenchOutput(PlayableGraph* graph) : PlayableOutput(0, graph) {}
    int32_t GetAcceptedPlayableType() const override { return kAnimationPlayableType; }
    void GetPhaseCallbacks(dynamic_array<PhaseCallback>&) const override {}
    void OnSourceChanged() override {}
};

// Constructs the object in 16-byte aligned storage from the director's memory label. The raw
// pointer is then handed to a graph through AddPlayable or AddOutput.
template<class T, class... Args>
T* NewBenchObject(Args&&... args)
{
    return new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16)) T(std::forward<Args>(args)...);
}

void BuildGraphs(PlayableGraphManager& manager)
{
    for (int g = 0; g < kGraphs; ++g)
    {
        PlayableGraph* graph = manager.CreatePlayableGraph();
        Playable* root = NewBenchObject<Playable>(nullptr, kAnimationPlayableType);
        graph->AddPlayable(root);
        for (int m = 0; m < kMixers; ++m)
        {
            Playable* mixer = NewBenchObject<Playable>(nullptr, kAnimationPlayableType);
            graph->AddPlayable(mixer);
            // The source comes first and the node it feeds second, so mixers feed the root and,
            // below, clips feed their mixer. Each playable is added to the graph before it is
            // connected.
            ConnectPlayables(mixer, root, 0, -1);
            for (int c = 0; c < kClipsPerMixer; ++c)
            {
                Playable* clip = NewBenchObject<Playable>(nullptr, kAnimationPlayableType);
                graph->AddPlayable(clip);
                ConnectPlayables(clip, mixer, 0, -1);
            }
        }
        BenchOutput* output = NewBenchObject<BenchOutput>(graph);
        graph->AddOutput(output);
        output->SetSourcePlayable(root);
        graph->SetTimeSource(kGraphTimeGameTime);
        // Keeps the preparation on the calling thread, since the plain walk is single-threaded
        // too.
        graph->DisableJobPreparation();
        graph->Play();
    }
    manager.ProcessPlayableGraphCommands();
}

// The baseline's tree: each node advances its time by delta × its effective speed.
struct PlainNode
{
    double time = 0.0;
    double speed = 1.0;
    std::vector<PlainNode*> inputs;
    std::vector<float> weights;
};

void PlainWalk(PlainNode& node, double delta, double parentSpeed)
{
    // Speeds multiply on the way down: under a parent at 2, a node at 0.5 advances at 1, and its
    // inputs receive that 1 as their parent speed. A leaf has no inputs, which ends the recursion.
    const double speed = parentSpeed * node.speed;
    node.time += delta * speed;
    for (size_t i = 0; i < node.inputs.size(); ++i)
        PlainWalk(*node.inputs[i], delta, speed);
}

void BM_PreparePhaseVsPlainWalk(benchmark::State& state)
{
    PlayableGraphManager& manager = *GetPlayableGraphManager();
    BuildGraphs(manager);
    manager.GetFrameTime().deltaTime = 1.0f / 60.0f;

    // Sized once for 200 × 16 = 3200 nodes and not grown afterwards, because roots and inputs hold
    // pointers into it. Nodes lie in walk order: a root at 0, its first mixer at 1, that mixer's
    // clips at 2 to 5, the next mixer at 6.
    std::vector<PlainNode> nodes(size_t(kGraphs) * (1 + kMixers + kMixers * kClipsPerMixer));
    std::vector<PlainNode*> roots;
    size_t next = 0;
    for (int g = 0; g < kGraphs; ++g)
    {
        PlainNode& root = nodes[next++];
        roots.push_back(&root);
        for (int m = 0; m < kMixers; ++m)
        {
            PlainNode& mixer = nodes[next++];
            root.inputs.push_back(&mixer);
            root.weights.push_back(1.0f);
            for (int c = 0; c < kClipsPerMixer; ++c)
            {
                mixer.inputs.push_back(&nodes[next++]);
                mixer.weights.push_back(1.0f);
            }
        }
    }

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                manager.SampleFrameTime();
                manager.PreparePhase(2);
            },
            [&] {
                for (PlainNode* root : roots)
                    PlainWalk(*root, 1.0 / 60.0, 1.0);
                // Nothing reads the times afterwards, so this keeps the compiler from dropping the
                // walk.
                benchmark::DoNotOptimize(nodes.data());
            });
    }
    sides.Report(state);
    state.SetItemsProcessed(state.iterations() * kGraphs);
    for (const IntrusiveListNode<PlayableGraph>* n = manager.GetPlayingGraphs().begin(); n != manager.GetPlayingGraphs().end();)
    {
        // The successor is read before the graph is queued for destruction, so the loop doesn't
        // rely on this node's link afterwards.
        const IntrusiveListNode<PlayableGraph>* following = n->next;
        manager.QueueDestroyPlayableGraph(n->owner->Handle());
        n = following;
    }
    // Carries out the queued destructions. The library may call this function several times while
    // it settles the iteration count, and graphs left playing would add to the next call's phase.
    manager.ProcessPlayableGraphCommands();
}
} // namespace

BENCHMARK(BM_PreparePhaseVsPlainWalk);

TOLVA_BENCHMARK_MAIN()
