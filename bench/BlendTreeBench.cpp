// The weights of a 9-child CartesianGradient2D blend tree: EvaluateBlendTreeWeights (the tree
// walk, the parameter lookup and the gradient over each child's stored neighbour list),
// against computing the same gradient with a direct loop over all child pairs, without
// neighbour lists, as a plain implementation would. The "ratio" counter is the tree
// evaluation's time over the direct loop's (goal: at most 1).
#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "animation/runtime/BlendTreeWeights.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;
// Tied to the 3 x 3 layout: positions come from i % 3 and i / 3, the pair tables hold 9 * 9 = 81
// entries, and the benchmark's clip lengths are written out as nine values.
constexpr uint32_t kChildren = 9;

// Constructs the n elements in place, so plain numbers start at zero, then records pointer and
// count together. Nothing here frees or destroys them: the allocator must outlive every record
// filled this way.
template<typename T>
T* Array(memory::Allocator& a, OffsetPtr<T>& data, uint32_t& count, uint32_t n)
{
    T* elements = static_cast<T*>(a.Allocate(sizeof(T) * n, alignof(T)));
    for (uint32_t i = 0; i < n; ++i)
        new (elements + i) T();
    data.Set(elements);
    count = n;
    return elements;
}

// A 3 x 3 grid of children; each child's neighbours are the children whose pair band can
// bound it: on a grid its four grid neighbours (the run checks that both sides agree).
struct Grid
{
    explicit Grid(memory::Allocator& a)
    {
        // The integer division comes before the conversion to float. Child 5 lands at (2 - 1, 1 -
        // 1) = (1, 0), and child 4 at the origin.
        for (uint32_t i = 0; i < kChildren; ++i)
            positions.push_back(Vector2f(float(i % 3) - 1.0f, float(i / 3) - 1.0f));
        tree = NewBlobRecord<BlendTreeConstant>(&a);
        // One node more than there are children: the root takes slot 0 and child i takes slot i +
        // 1.
        OffsetPtr<BlendTreeNodeConstant>* nodes = Array(a, tree->m_NodeArray, tree->m_NodeCount, kChildren + 1);
        BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(&a);
        nodes[0].Set(root);
        root->m_BlendType = kCartesianGradient2D;
        // These two ids must match those of the benchmark's parameter entries, or the tree would
        // not find its x and y.
        root->m_BlendEventID = 1;
        root->m_BlendEventYID = 2;
        uint32_t* children = Array(a, root->m_ChildIndices, root->m_ChildCount, kChildren);
        Blend2dDataConstant* data = NewBlobRecord<Blend2dDataConstant>(&a);
        root->m_Blend2dData.Set(data);
        Vector2f* p = Array(a, data->m_ChildPositionArray, data->m_ChildCount, kChildren);
        Vector2f* pairs = Array(a, data->m_ChildPairVectorArray, data->m_ChildPairVectorCount, kChildren * kChildren);
        float* factors = Array(a, data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount, kChildren * kChildren);
        MotionNeighborList* lists = Array(a, data->m_ChildNeighborListArray, data->m_ChildNeighborListCount, kChildren);
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            children[i] = i + 1;
            p[i] = positions[i];
            BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(&a);
            leaf->m_ClipID = i;
            leaf->m_Duration = 1;
            nodes[i + 1].Set(leaf);
            std::vector<uint32_t> near;
            for (uint32_t j = 0; j < kChildren; ++j)
            {
                const Vector2f step(positions[j].x - positions[i].x, positions[j].y - positions[i].y);
                const float lengthSquared = step.x * step.x + step.y * step.y;
                // Row j, column i holds the step from child i to child j; DirectWeights indexes
                // the same way. From child 4 to child 5 the step (1, 0) is at 5 * 9 + 4 = 49.
                pairs[j * kChildren + i] = step;
                // A child paired with itself has length zero, so its factor is set to 0 instead of
                // dividing by it. A diagonal step gives 1/2, a step of two columns 1/4.
                factors[j * kChildren + i] = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
                // Leaving out farther children loses nothing: a diagonal's bound is the average of
                // the bounds of its two straight steps, so it is never below the smaller one.
                // Corners get two neighbours, edges three, the centre four.
                if (j != i && lengthSquared <= 1.0f)
                    near.push_back(j);
            }
            uint32_t* neighbours = Array(a, lists[i].m_NeighborArray, lists[i].m_Count, uint32_t(near.size()));
            std::copy(near.begin(), near.end(), neighbours);
        }
        flatPairs.assign(pairs, pairs + kChildren * kChildren);
        flatFactors.assign(factors, factors + kChildren * kChildren);
    }

    // Every child against every other child.
    void DirectWeights(float x, float y, float* weights) const
    {
        float sum = 0;
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            const float dx = x - positions[i].x, dy = y - positions[i].y;
            float weight = 1;
            for (uint32_t j = 0; j < kChildren; ++j)
            {
                if (j == i)
                    continue;
                const uint32_t k = j * kChildren + i;
                // Falls from 1 at child i to 0 at child j. For the point (0.25, 0), child 4
                // against child 5 gives 1 - 0.25 = 0.75, and child 5 against child 4 gives 0.25;
                // the other children end at 0.
                const float w = 1 - (dx * flatPairs[k].x + dy * flatPairs[k].y) * flatFactors[k];
                if (w < 0)
                {
                    weight = 0;
                    break;
                }
                weight = std::min(weight, w);
            }
            weights[i] = weight;
            sum += weight;
        }
        // The sum cannot be zero: the child nearest to the point keeps at least 0.5 against every
        // other child, even when the point lies outside the grid.
        for (uint32_t i = 0; i < kChildren; ++i)
            weights[i] *= 1 / sum;
    }

    std::vector<Vector2f> positions, flatPairs;
    std::vector<float> flatFactors;
    // Points into the allocator's memory and is not owned, unlike the vectors above, which hold
    // their own copies for the direct loop.
    BlendTreeConstant* tree = nullptr;
};

void BM_CartesianTreeVsAllPairs(benchmark::State& state)
{
    memory::ChainedAllocator blob(1 << 16, kMemAnimation);
    Grid grid(blob);
    ValueArrayConstant parameters;
    ValueConstant* entries = Array(blob, parameters.m_ValueArray, parameters.m_Count, 2);
    entries[0] = ValueConstant{1, kFloatType, 0};
    entries[1] = ValueConstant{2, kFloatType, 1};
    ValueArray values;
    // The evaluation reads its parameters from this storage, so writing xy[0] and xy[1] is all it
    // takes to move to the next input.
    float* xy = Array(blob, values.m_FloatValues, values.m_FloatCount, 2);
    BlendTreeParameterSource source;
    source.m_Constant = &parameters;
    source.m_Values = &values;
    BlendTreeLeafList* list = CreateBlendTreeLeafList(kChildren + 1, blob);
    BlendTreeScratch* scratch = CreateBlendTreeScratch(kChildren + 1, blob);
    const float lengths[kChildren] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const BlendTreeClipLengths clips{lengths, kChildren};
    constexpr int kInputs = 256;
    std::vector<Vector2f> inputs;
    // The factor 1.2 takes some inputs past the grid's edge at 1; the first one is (0, 1.2).
    for (int i = 0; i < kInputs; ++i)
        inputs.push_back(Vector2f(std::sin(float(i) * 0.37f) * 1.2f, std::cos(float(i) * 0.23f) * 1.2f));
    float direct[kChildren];
    float checksum = 0;

    bench::SideBySide sides;
    for (auto _ : state)
    {
        // The tree evaluation must stay the first argument, since the ratio divides the first
        // side's time by the second's.
        sides.Round(
            [&] {
                for (const Vector2f& q : inputs)
                {
                    xy[0] = q.x;
                    xy[1] = q.y;
                    EvaluateBlendTreeWeights(*grid.tree, source, *list, *scratch, clips);
                    checksum += list->m_Entries[0].m_Weight;
                }
            },
            [&] {
                for (const Vector2f& q : inputs)
                {
                    grid.DirectWeights(q.x, q.y, direct);
                    checksum += direct[0];
                }
            });
    }
    benchmark::DoNotOptimize(checksum);
    sides.Report(state);
    // Both compute the same weights.
    float worst = 0;
    // A separate pass after the report, so the comparison adds nothing to either side's time.
    for (const Vector2f& q : inputs)
    {
        xy[0] = q.x;
        xy[1] = q.y;
        EvaluateBlendTreeWeights(*grid.tree, source, *list, *scratch, clips);
        grid.DirectWeights(q.x, q.y, direct);
        // Starts at zero so that a child missing from the leaf list counts as weight 0. Leaf i has
        // clip id i, which lets the list's order differ from the children's.
        float listed[kChildren] = {};
        // The capacity test comes first, so a full list without an end mark is not read past its
        // last entry.
        for (uint32_t e = 0; e < list->m_Capacity && list->m_Entries[e].m_ClipID != kNoIndex; ++e)
            listed[list->m_Entries[e].m_ClipID] = list->m_Entries[e].m_Weight;
        for (uint32_t i = 0; i < kChildren; ++i)
            worst = std::max(worst, std::fabs(listed[i] - direct[i]));
    }
    state.counters["max_difference"] = worst;
    // One item is one input run through both sides, so the item rate describes the pair, not the
    // tree evaluation alone.
    state.SetItemsProcessed(state.iterations() * kInputs);
}
} // namespace

BENCHMARK(BM_CartesianTreeVsAllPairs);

TOLVA_BENCHMARK_MAIN()
