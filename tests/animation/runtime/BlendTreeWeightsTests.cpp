/*
 * Checks how a blend tree is evaluated into a list of weighted clip leaves with a combined
 * duration. A helper class holds the parameters, the tree records and one leaf list and scratch
 * that its evaluations reuse; a case builds a tree, sets the parameters, evaluates and compares
 * the weights summed by clip. Parameters have to be set before an evaluation, which replaces the
 * listing of the one before. Further tests cover parameter lookup by ID, a scratch moved between
 * trees, blend data larger than the scratch, and the return of memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/BlendTreeWeights.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
// Parameters 1 (x) and 2 (y) and 3, 4 (direct), a tree under construction, and the
// evaluation records.
class Trees
{
public:
    Trees()
    {
        // An entry holds a parameter's ID, its type and its slot in the float array. IDs start at
        // 1 and slots at 0, so ID 3 reads slot 2, which Set fills from d0.
        Fill(m_Blob, m_Parameters.m_ValueArray, m_Parameters.m_Count,
             {ValueConstant{1, kFloatType, 0}, ValueConstant{2, kFloatType, 1}, ValueConstant{3, kFloatType, 2},
              ValueConstant{4, kFloatType, 3}});
        Array(m_Blob, m_Values.m_FloatValues, m_Values.m_FloatCount, 4);
        // The source points at these members, so values written by Set are seen by the next
        // evaluation with no further wiring. For the same reason a copy of this object would still
        // read the original's values.
        m_Source.m_Constant = &m_Parameters;
        m_Source.m_Values = &m_Values;
        // Room for 16 nodes is enough for the trees evaluated with this pair, the largest of which
        // has 7 nodes. The test with oversized blend data brings its own scratch.
        m_List = CreateBlendTreeLeafList(16, m_Blob);
        m_Scratch = CreateBlendTreeScratch(16, m_Blob);
    }

    // Arguments left out are written as 0, so a call replaces all four values and leaves nothing
    // from the call before.
    void Set(float x, float y = 0, float d0 = 0, float d1 = 0)
    {
        float* v = m_Values.m_FloatValues.Get();
        v[0] = x;
        v[1] = y;
        v[2] = d0;
        v[3] = d1;
    }

    // Allocates the array of node references alone. The nodes themselves are added through Element
    // or Leaf, and node 0 serves as the root.
    BlendTreeConstant* Tree(uint32_t nodes)
    {
        BlendTreeConstant* tree = Record<BlendTreeConstant>(m_Blob);
        Array(m_Blob, tree->m_NodeArray, tree->m_NodeCount, nodes);
        return tree;
    }
    // Reads parameters 1 and 2 unless the caller changes the IDs on the node it gets back.
    BlendTreeNodeConstant* Blend(BlendTreeConstant& tree, uint32_t index, uint32_t type, std::initializer_list<uint32_t> children)
    {
        BlendTreeNodeConstant* node = Element(m_Blob, tree.m_NodeArray, index);
        node->m_BlendType = type;
        node->m_BlendEventID = 1;
        node->m_BlendEventYID = 2;
        Fill(m_Blob, node->m_ChildIndices, node->m_ChildCount, children);
        return node;
    }
    // A root of the kind over n leaves (clips 0 .. n-1, duration 1).
    BlendTreeConstant* Flat(uint32_t type, uint32_t n)
    {
        // One node more than there are leaves: the root is node 0, and leaf i is node i + 1 and
        // plays clip i. With n = 3 the children are nodes 1, 2 and 3 with clips 0, 1 and 2.
        BlendTreeConstant* tree = Tree(n + 1);
        std::vector<uint32_t> children;
        BlendTreeNodeConstant* root = Element(m_Blob, tree->m_NodeArray, 0);
        root->m_BlendType = type;
        root->m_BlendEventID = 1;
        root->m_BlendEventYID = 2;
        uint32_t* indices = Array(m_Blob, root->m_ChildIndices, root->m_ChildCount, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            indices[i] = i + 1;
            Leaf(m_Blob, *tree, i + 1, i);
        }
        return tree;
    }
    // Needs a root that already exists. The number of thresholds is taken from the list and not
    // checked against the children, which a later test uses to make the two disagree.
    void Thresholds(BlendTreeConstant& tree, std::initializer_list<float> t)
    {
        BlendTreeNodeConstant* root = tree.m_NodeArray.Get()[0].Get();
        root->m_Blend1dData.Set(Record<Blend1dDataConstant>(m_Blob));
        Fill(m_Blob, root->m_Blend1dData->m_ChildThresholdArray, root->m_Blend1dData->m_ChildCount, t);
    }
    // The returned record lets the caller add gradient data to the same positions or damage single
    // entries afterwards.
    Blend2dDataConstant& Positions(BlendTreeConstant& tree, std::initializer_list<Vector2f> p)
    {
        BlendTreeNodeConstant* root = tree.m_NodeArray.Get()[0].Get();
        root->m_Blend2dData.Set(Record<Blend2dDataConstant>(m_Blob));
        Fill(m_Blob, root->m_Blend2dData->m_ChildPositionArray, root->m_Blend2dData->m_ChildCount, p);
        return *root->m_Blend2dData;
    }
    // Gradient data as an asset builder makes it: pair (i, j) holds the step from i to j and
    // the inverse of its squared length; every child has every other as neighbour.
    void GradientData(Blend2dDataConstant& data, bool polar)
    {
        const uint32_t n = data.m_ChildCount;
        const Vector2f* p = data.m_ChildPositionArray.Get();
        // Pairs form an n by n table, with the step from i to j at j * n + i. For n = 3, the step
        // from child 1 to child 2 is at index 7.
        Vector2f* pairs = Array(m_Blob, data.m_ChildPairVectorArray, data.m_ChildPairVectorCount, n * n);
        float* factors = Array(m_Blob, data.m_ChildPairAvgMagInvArray, data.m_ChildPairAvgMagInvCount, n * n);
        float* magnitudes = Array(m_Blob, data.m_ChildMagnitudeArray, data.m_ChildMagnitudeCount, n);
        MotionNeighborList* lists = Array(m_Blob, data.m_ChildNeighborListArray, data.m_ChildNeighborListCount, n);
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        for (uint32_t i = 0; i < n; ++i)
        {
            // n - 1 entries, since a child is not its own neighbour; k advances only when j
            // differs from i, so the list has no gap.
            uint32_t* neighbours = Array(m_Blob, lists[i].m_NeighborArray, lists[i].m_Count, n - 1);
            for (uint32_t j = 0, k = 0; j < n; ++j)
            {
                if (j != i)
                    neighbours[k++] = j;
                const Vector2f step(p[j].x - p[i].x, p[j].y - p[i].y);
                const float lengthSquared = step.x * step.x + step.y * step.y;
                if (polar)
                {
                    // Cross and dot product give the signed angle from i to j: from (1, 0) to (0,
                    // 1) they are 1 and 0, a quarter turn. A child at the origin makes both 0, for
                    // which atan2 returns 0.
                    const float angle = std::atan2(p[i].x * p[j].y - p[i].y * p[j].x, p[i].x * p[j].x + p[i].y * p[j].y);
                    // In polar form a pair holds the angle and the difference in distance from the
                    // origin, in place of the x and y of the step.
                    pairs[j * n + i] = Vector2f(angle, magnitudes[j] - magnitudes[i]);
                    factors[j * n + i] = 1.0f;
                }
                else
                {
                    pairs[j * n + i] = step;
                    // A child paired with itself has length 0, as do two children at one position.
                    // The factor is 0 there, which avoids a division by zero.
                    factors[j * n + i] = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
                }
            }
        }
    }

    // The weights of the listed leaves by clip ID (0 for clips not listed).
    std::vector<float> Evaluate(const BlendTreeConstant& tree, uint32_t clipCount)
    {
        // The lengths cover clip IDs 0 to 7, matching the array of eight; the clips of the trees
        // built here stay below that.
        EvaluateBlendTreeWeights(tree, m_Source, *m_List, *m_Scratch, BlendTreeClipLengths{m_Lengths, 8});
        std::vector<float> weights(clipCount, 0.0f);
        // A listing ends at the first entry without a clip, or at the capacity when it is full.
        // Weights are added up because several leaves may play one clip, and a clip ID outside the
        // requested count is passed over.
        for (uint32_t e = 0; e < m_List->m_Capacity && m_List->m_Entries[e].m_ClipID != kNoIndex; ++e)
            if (m_List->m_Entries[e].m_ClipID < clipCount)
                weights[m_List->m_Entries[e].m_ClipID] += m_List->m_Entries[e].m_Weight;
        return weights;
    }
    // Counts up to the same end mark as Evaluate, so an entry left behind it by a longer listing
    // would not be counted.
    uint32_t Listed() const
    {
        uint32_t e = 0;
        while (e < m_List->m_Capacity && m_List->m_Entries[e].m_ClipID != kNoIndex)
            ++e;
        return e;
    }

    // Provides the memory for the arrays, nodes, list and scratch; this class gives none of those
    // blocks back one by one. Being declared first, it is destroyed after the other members.
    memory::ChainedAllocator m_Blob{4096, kMemAnimation};
    ValueArrayConstant m_Parameters;
    ValueArray m_Values;
    BlendTreeParameterSource m_Source;
    BlendTreeLeafList* m_List;
    BlendTreeScratch* m_Scratch;
    float m_Lengths[8] = {2, 2, 2, 2, 2, 2, 2, 2};
};

::testing::AssertionResult Weights(const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // The condition asks for a difference within the tolerance and negates it, so NaN fails the
    // comparison. A plain test for a difference above the tolerance would let NaN through.
    for (size_t i = 0; i < actual.size(); ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-5f))
        {
            ::testing::AssertionResult r = ::testing::AssertionFailure();
            for (size_t k = 0; k < actual.size(); ++k)
                r << actual[k] << " ";
            return r << "vs expected weight " << expected[i] << " at " << i;
        }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(BlendTreeWeights, CasesOfEachKind)
{
    const struct
    {
        const char* name;
        std::function<void(Trees&)> run;
    } cases[] = {
        {"no nodes: an empty list and duration 1",
         [](Trees& t) {
             // A default constant has no node at all, not even a root, so there is nothing to
             // weigh and the duration falls back to 1.
             BlendTreeConstant empty;
             t.Evaluate(empty, 0);
             EXPECT_EQ(t.Listed(), 0u);
             EXPECT_EQ(t.m_List->m_Duration, 1.0f);
         }},
        {"a single leaf",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Tree(1);
             // The leaf's own duration scales the clip's length, and its sign gives the direction.
             // With a clip of length 4 the total is 1.5 * 4 = 6, while the rate factor keeps the
             // minus sign.
             Leaf(t.m_Blob, *tree, 0, 3)->m_Duration = -1.5f;
             t.m_Lengths[3] = 4;
             t.Evaluate(*tree, 4);
             ASSERT_EQ(t.Listed(), 1u);
             const BlendTreeLeafEntry& e = t.m_List->m_Entries[0];
             EXPECT_EQ(e.m_Weight, 1.0f);
             EXPECT_EQ(e.m_ClipID, 3u);
             EXPECT_EQ(e.m_LeafIndex, 0);
             EXPECT_FLOAT_EQ(e.m_RateFactor, 1.0f / -1.5f);
             EXPECT_FLOAT_EQ(t.m_List->m_Duration, 6.0f);
         }},
        {"Linear1D below, above, between and at two equal thresholds",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Flat(kLinear1D, 4);
             // Children 1 and 2 share threshold 1, so the segment between them has no width.
             // Values outside 0 to 3 give the whole weight to the first or the last child.
             t.Thresholds(*tree, {0, 1, 1, 3});
             t.Set(-5);
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {1, 0, 0, 0}));
             t.Set(9);
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {0, 0, 0, 1}));
             t.Set(2);
             // Halfway between the thresholds 1 and 3: (2 - 1) / (3 - 1) = 0.5. The lower end of
             // this segment is child 2, the later of the two equal ones.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {0, 0, 0.5f, 0.5f}));
             t.Set(0.25f);
             // In the first segment the upper child gets the distance from its lower threshold,
             // 0.25, and the lower child the remaining 0.75.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {0.75f, 0.25f, 0, 0}));
             t.Set(1);
             // At exactly 1, child 1 ends the segment from 0 and child 2 begins the one to 3, so
             // both get full weight.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {0, 1, 1, 0})) << "equal thresholds: sum 2, not normalised";
             // Fewer leaves than the evaluation before: the list ends after the new ones.
             t.Set(-5);
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {1, 0, 0, 0}));
             // The previous evaluation listed two leaves. One entry now shows that the second was
             // not left in the list.
             EXPECT_EQ(t.Listed(), 1u);
         }},
        {"Directional2D: one child, the origin without a centre child, all on one side, and h < 0",
         [](Trees& t) {
             BlendTreeConstant* one = t.Flat(kDirectional2D, 1);
             t.Positions(*one, {Vector2f(1, 0)});
             t.Set(-3, 7);
             // A sole child takes everything, however far the parameters are from its position.
             EXPECT_TRUE(Weights(t.Evaluate(*one, 1), {1}));

             BlendTreeConstant* ring = t.Flat(kDirectional2D, 4);
             t.Positions(*ring, {Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1)});
             t.Set(0, 0);
             // At the origin no direction can be preferred and no child stands at the centre, so
             // the four share equally.
             EXPECT_TRUE(Weights(t.Evaluate(*ring, 4), {0.25f, 0.25f, 0.25f, 0.25f}));
             // Outside the triangle of (1, 0), (0, 1) and the origin: the winners share 1.
             t.Set(2, 2);
             // (2, 2) is 2 * (1, 0) + 2 * (0, 1). The factors add up to 4, and dividing by that
             // gives 0.5 each.
             EXPECT_TRUE(Weights(t.Evaluate(*ring, 4), {0.5f, 0.5f, 0, 0}));
             // Inside it: the rest is shared evenly without a centre child.
             t.Set(0.5f, 0);
             // Child 0 gets 0.5 for lying halfway along its axis. The other 0.5 would go to a
             // centre child; here it is split into four parts of 0.125, one of which comes back to
             // child 0.
             EXPECT_TRUE(Weights(t.Evaluate(*ring, 4), {0.5f + 0.125f, 0.125f, 0.125f, 0.125f}));

             BlendTreeConstant* side = t.Flat(kDirectional2D, 3);
             // Both outer children lie at positive x and y and the sample at negative x and y, so
             // no triangle of the centre and these two contains it.
             t.Positions(*side, {Vector2f(0, 0), Vector2f(1, 1), Vector2f(1, 2)});
             t.Set(-1, -0.5f);
             EXPECT_TRUE(Weights(t.Evaluate(*side, 3), {1, 0, 0})) << "all on one side: the centre child takes it";
         }},
        {"PolarGradient2D at the origin, and an all-zero result",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Flat(kPolarGradient2D, 3);
             Blend2dDataConstant& data = t.Positions(*tree, {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)});
             t.GradientData(data, true);
             t.Set(0, 0);
             const std::vector<float> atOrigin = t.Evaluate(*tree, 3);
             // The origin has no angle, which a polar weighting has to survive: the weights must
             // still be finite and add up to 1.
             EXPECT_NEAR(atOrigin[0] + atOrigin[1] + atOrigin[2], 1.0f, 1e-5f);
             EXPECT_GT(atOrigin[0], atOrigin[1]) << "the centre child is nearest";

             // Pair factors that push every pair weight below 0: an even share.
             float* factors = data.m_ChildPairAvgMagInvArray.Get();
             Vector2f* pairs = data.m_ChildPairVectorArray.Get();
             // Nine entries for three children. With identical pairs no child is favoured, and
             // when all weights reach 0 the division by their sum has to be avoided.
             for (uint32_t k = 0; k < 9; ++k)
             {
                 pairs[k] = Vector2f(0, 1);
                 factors[k] = 100;
             }
             t.Set(2, 2);
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 3), {1.0f / 3, 1.0f / 3, 1.0f / 3}));
         }},
        {"Direct: (2, -1) normalised stays (2, 0); (2, 2) becomes (0.5, 0.5)",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Flat(kDirect, 2);
             BlendTreeNodeConstant* root = tree->m_NodeArray.Get()[0].Get();
             root->m_BlendDirectData.Set(Record<BlendDirectDataConstant>(t.m_Blob));
             root->m_BlendDirectData->m_NormalizedBlendValues = true;
             // Child 0 takes its weight from parameter 3 and child 1 from parameter 4, the last
             // two arguments of Set.
             Fill(t.m_Blob, root->m_BlendDirectData->m_ChildBlendEventIDArray, root->m_BlendDirectData->m_ChildCount, {3u, 4u});
             t.Set(0, 0, 2, -1);
             // The raw sum is 2 - 1 = 1, so dividing by it changes nothing and the negative weight
             // then becomes 0. Dropping the -1 before summing would give (1, 0) instead.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 2), {2, 0}));
             t.Set(0, 0, 2, 2);
             // Here the sum is 4, and 2 / 4 = 0.5 for both.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 2), {0.5f, 0.5f}));
         }},
        {"a zero-weight leaf advances later leaf indices; sums 0.5 and 1.5",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Flat(kLinear1D, 3);
             t.Thresholds(*tree, {0, 1, 2});
             t.Set(1.5f);
             t.Evaluate(*tree, 3);
             ASSERT_EQ(t.Listed(), 2u);
             // At 1.5 the first child has weight 0 and is not listed, yet it keeps its place in
             // the count: the two entries carry leaf indices 1 and 2, not 0 and 1. Code that pairs
             // leaves with other data by this index depends on that.
             EXPECT_EQ(t.m_List->m_Entries[0].m_LeafIndex, 1);
             EXPECT_EQ(t.m_List->m_Entries[1].m_LeafIndex, 2);
             EXPECT_FLOAT_EQ(t.m_List->m_Duration, 2.0f);

             BlendTreeConstant* direct = t.Flat(kDirect, 2);
             BlendTreeNodeConstant* root = direct->m_NodeArray.Get()[0].Get();
             root->m_BlendDirectData.Set(Record<BlendDirectDataConstant>(t.m_Blob));
             Fill(t.m_Blob, root->m_BlendDirectData->m_ChildBlendEventIDArray, root->m_BlendDirectData->m_ChildCount, {3u, 4u});
             t.m_Lengths[0] = 2;
             t.m_Lengths[1] = 4;
             t.Set(0, 0, 0.25f, 0.25f);
             t.Evaluate(*direct, 2);
             // 0.25 * 2 + 0.25 * 4 = 1.5, divided by the weight sum of 0.5, makes 3. The division
             // gives the average length, whatever share of the full weight is present.
             EXPECT_FLOAT_EQ(t.m_List->m_Duration, (0.25f * 2 + 0.25f * 4) / 0.5f) << "a sum of 0.5 doubles the duration";
             t.Set(0, 0, 0.75f, 0.75f);
             t.Evaluate(*direct, 2);
             // Above a sum of 1 the division is not made: 1.5 + 3 = 4.5 stays as it is.
             EXPECT_FLOAT_EQ(t.m_List->m_Duration, 0.75f * 2 + 0.75f * 4) << "a sum of 1.5 leaves it";
             t.Set(0, 0, 0, 0);
             t.Evaluate(*direct, 2);
             // With all weights at 0 no leaf is listed, and the duration is the same 1 as for a
             // tree without nodes.
             EXPECT_EQ(t.Listed(), 0u);
             EXPECT_EQ(t.m_List->m_Duration, 1.0f);
         }},
        {"a missing parameter reads as 0, not as the previous node's weights",
         [](Trees& t) {
             // Root over two 1D nodes; the second names a parameter that does not exist.
             BlendTreeConstant* tree = t.Tree(7);
             BlendTreeNodeConstant* root = t.Blend(*tree, 0, kLinear1D, {1, 2});
             root->m_Blend1dData.Set(Record<Blend1dDataConstant>(t.m_Blob));
             Fill(t.m_Blob, root->m_Blend1dData->m_ChildThresholdArray, root->m_Blend1dData->m_ChildCount, {0.0f, 1.0f});
             for (uint32_t n = 1; n <= 2; ++n)
             {
                 // Node 1 gets leaves 3 and 4 with clips 0 and 1, node 2 gets leaves 5 and 6 with
                 // clips 2 and 3.
                 BlendTreeNodeConstant* node = t.Blend(*tree, n, kLinear1D, {2 * n + 1, 2 * n + 2});
                 node->m_Blend1dData.Set(Record<Blend1dDataConstant>(t.m_Blob));
                 Fill(t.m_Blob, node->m_Blend1dData->m_ChildThresholdArray, node->m_Blend1dData->m_ChildCount, {0.0f, 1.0f});
                 node->m_BlendEventID = n == 1 ? 1 : 99;
                 Leaf(t.m_Blob, *tree, 2 * n + 1, 2 * n - 2);
                 Leaf(t.m_Blob, *tree, 2 * n + 2, 2 * n - 1);
             }
             t.Set(0.75f);
             // The root splits 0.75 into 0.25 for node 1 and 0.75 for node 2. Node 2 reads 0, so
             // its first leaf, clip 2, takes the whole 0.75. Had it kept the 0.75 read by node 1,
             // clips 2 and 3 would get 0.1875 and 0.5625.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 4), {0.25f * 0.25f, 0.25f * 0.75f, 0.75f, 0}));
         }},
        {"an unknown kind gives its children 0",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Tree(5);
             BlendTreeNodeConstant* root = t.Blend(*tree, 0, kLinear1D, {1, 2});
             root->m_Blend1dData.Set(Record<Blend1dDataConstant>(t.m_Blob));
             Fill(t.m_Blob, root->m_Blend1dData->m_ChildThresholdArray, root->m_Blend1dData->m_ChildCount, {0.0f, 1.0f});
             Leaf(t.m_Blob, *tree, 1, 0);
             // 9 is not a kind the evaluation knows. The node's half of the weight is dropped and
             // not handed to its sibling, so the total stays at 0.5.
             t.Blend(*tree, 2, 9, {3, 4});
             Leaf(t.m_Blob, *tree, 3, 1);
             Leaf(t.m_Blob, *tree, 4, 2);
             t.Set(0.5f);
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 3), {0.5f, 0, 0}));
         }},
        {"CartesianGradient2D: the nearest child leads; a zero sum shares evenly",
         [](Trees& t) {
             BlendTreeConstant* tree = t.Flat(kCartesianGradient2D, 3);
             Blend2dDataConstant& data = t.Positions(*tree, {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, 1)});
             t.GradientData(data, false);
             t.Set(1, 0);
             // The sample stands exactly on child 1, which leaves nothing for the others.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 3), {0, 1, 0}));
             t.Set(0, 0);
             const std::vector<float> middle = t.Evaluate(*tree, 3);
             // Children 0 and 1 mirror each other about the sample, so their weights must agree
             // whatever child 2 receives.
             EXPECT_NEAR(middle[0], middle[1], 1e-6f);
             EXPECT_NEAR(middle[0] + middle[1] + middle[2], 1.0f, 1e-5f);
             // Factors of another shape that drive every child to 0: an even share, not NaN.
             for (uint32_t k = 0; k < 9; ++k)
                 data.m_ChildPairAvgMagInvArray.Get()[k] = 100;
             t.Set(5, 5);
             // With every weight driven to 0 the sum cannot be divided by, and each of the three
             // children gets a third.
             EXPECT_TRUE(Weights(t.Evaluate(*tree, 3), {1.0f / 3, 1.0f / 3, 1.0f / 3}));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new object for each case, so neither parameters and clip lengths nor the reused
        // scratch carry over to the next.
        Trees trees;
        c.run(trees);
    }
}

TEST(BlendTreeWeights, TwoDimensionalNodesReadEachParameterFromItsOwnEntry)
{
    // The weights with the node's parameters named as given, against the same node reading
    // parameters 1 and 2 set to the expected values.
    struct Case
    {
        const char* name;
        uint32_t idX, idY;
        float x, y;           // parameters 1 and 2
        float readX, readY;   // what the node must read
    };
    // The last two numbers follow from the first four by hand. In the swapped case x is looked up
    // as parameter 2, which holds -0.5, and y as parameter 1, which holds 0.25, so the node must
    // read (-0.5, 0.25).
    const Case cases[] = {
        {"x and y swapped", 2, 1, 0.25f, -0.5f, -0.5f, 0.25f},
        {"one parameter for both", 1, 1, 0.75f, -0.5f, 0.75f, 0.75f},
        {"a missing y reads as 0", 1, 99, -0.5f, 0.6f, -0.5f, 0.0f},
        {"no y reads as 0", 1, kNoIndex, 0.5f, 0.6f, 0.5f, 0.0f},
        {"a missing x reads as 0", 99, 2, 0.4f, 0.3f, 0.0f, 0.3f},
    };
    for (uint32_t type : {uint32_t(kDirectional2D), uint32_t(kPolarGradient2D), uint32_t(kCartesianGradient2D)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << type);
            Trees t;
            BlendTreeConstant* tree = t.Flat(type, 3);
            Blend2dDataConstant& data = t.Positions(*tree, {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, 1)});
            // Directional blending gets by with the positions alone; the two gradient kinds also
            // need the pair tables, in polar or in plain form.
            if (type != kDirectional2D)
                t.GradientData(data, type == kPolarGradient2D);
            // The reference run uses the IDs 1 and 2 that Flat assigns, with the expected readings
            // as their values. The same tree is then given the IDs of the case, so a difference in
            // the weights can come from the lookup alone.
            t.Set(c.readX, c.readY);
            const std::vector<float> expected = t.Evaluate(*tree, 3);
            BlendTreeNodeConstant* root = tree->m_NodeArray.Get()[0].Get();
            root->m_BlendEventID = c.idX;
            root->m_BlendEventYID = c.idY;
            t.Set(c.x, c.y);
            EXPECT_TRUE(Weights(t.Evaluate(*tree, 3), expected));
        }
}

TEST(BlendTreeWeights, AScratchReusedWithAnotherTreeOrParameterConstantListsWhatAFreshScratchLists)
{
    // A scratch keeps what it read from the tree it evaluated (the leaves' entries, the check of
    // the gradient data, the parameters' value slots): used with another tree or another
    // parameter constant it must list exactly what a fresh scratch lists.
    Trees t;
    BlendTreeConstant* a = t.Flat(kCartesianGradient2D, 3);
    t.GradientData(t.Positions(*a, {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, 1)}), false);
    // Another tree: four leaves with their own clips and timing, one neighbour entry naming no child.
    BlendTreeConstant* b = t.Flat(kCartesianGradient2D, 4);
    Blend2dDataConstant& data = t.Positions(*b, {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)});
    t.GradientData(data, false);
    // Index 99 lies outside the four children. The evaluation has to cope with it in the same way
    // whether the scratch is new or has served another tree.
    data.m_ChildNeighborListArray.Get()[2].m_NeighborArray.Get()[0] = 99;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Clips run in reverse order and durations from 0.5 to 2, so an entry kept from the first
        // tree would show up in the clip, the rate, the mirror flag or the offset.
        BlendTreeNodeConstant* leaf = b->m_NodeArray.Get()[i + 1].Get();
        leaf->m_ClipID = 3 - i;
        leaf->m_Duration = 0.5f * float(i + 1);
        leaf->m_Mirror = i % 2 == 1;
        leaf->m_CycleOffset = 0.125f * float(i);
    }
    // One clip of a different length makes the total duration depend on which clip has which
    // weight.
    t.m_Lengths[1] = 3;
    // The same parameter IDs in other value slots.
    ValueArrayConstant swapped;
    // The slots are exchanged: with 0.6 and -0.2 in the array, ID 1 now reads -0.2 and ID 2 reads
    // 0.6.
    Fill(t.m_Blob, swapped.m_ValueArray, swapped.m_Count, {ValueConstant{1, kFloatType, 1}, ValueConstant{2, kFloatType, 0}});

    struct Listing
    {
        std::vector<BlendTreeLeafEntry> entries;
        float duration = 0;
    };
    // Scratch and list are arguments, so one routine serves both the reused and the fresh pair.
    // The source is reached by reference, which lets the loop below change its constant between
    // calls.
    auto list = [&](const BlendTreeConstant& tree, BlendTreeScratch& scratch, BlendTreeLeafList& leaves) {
        EvaluateBlendTreeWeights(tree, t.m_Source, leaves, scratch, BlendTreeClipLengths{t.m_Lengths, 8});
        Listing out;
        for (uint32_t e = 0; e < leaves.m_Capacity && leaves.m_Entries[e].m_ClipID != kNoIndex; ++e)
            out.entries.push_back(leaves.m_Entries[e]);
        out.duration = leaves.m_Duration;
        return out;
    };
    // From one step to the next either the tree or the parameter constant changes, not both.
    // Anything kept from the other tree is thus exposed separately from value slots kept from the
    // other constant.
    const struct
    {
        const char* name;
        const BlendTreeConstant* tree;
        const ValueArrayConstant* constant;
    } steps[] = {
        {"first tree", a, &t.m_Parameters},         {"second tree", b, &t.m_Parameters}, {"second tree, other slots", b, &swapped},
        {"first tree, other slots", a, &swapped}, {"first tree again", a, &t.m_Parameters},
    };
    t.Set(0.6f, -0.2f);
    std::vector<Listing> listed;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        t.m_Source.m_Constant = step.constant;
        // This scratch goes through all the steps without being reset, which is what the
        // comparison with a new one tests.
        const Listing reused = list(*step.tree, *t.m_Scratch, *t.m_List);
        // Entries past the listed ones end the list too, also after a longer earlier listing.
        for (uint32_t e = uint32_t(reused.entries.size()); e < t.m_List->m_Capacity; ++e)
            EXPECT_EQ(kNoIndex, t.m_List->m_Entries[e].m_ClipID) << e;
        BlendTreeScratch* scratch = CreateBlendTreeScratch(16, t.m_Blob);
        BlendTreeLeafList* leaves = CreateBlendTreeLeafList(16, t.m_Blob);
        const Listing fresh = list(*step.tree, *scratch, *leaves);
        // The loop indexes both listings by the same e, so their sizes must agree before it
        // starts.
        ASSERT_EQ(reused.entries.size(), fresh.entries.size());
        // An empty pair of listings would match without proving anything, and the checks after the
        // loop read entry 0.
        ASSERT_FALSE(fresh.entries.empty());
        for (size_t e = 0; e < fresh.entries.size(); ++e)
        {
            // Exact equality is intended: the same arithmetic on the same input must give the same
            // bits, and a tolerance could hide a stale value.
            EXPECT_EQ(reused.entries[e].m_Weight, fresh.entries[e].m_Weight) << e;
            EXPECT_EQ(reused.entries[e].m_ClipID, fresh.entries[e].m_ClipID) << e;
            EXPECT_EQ(reused.entries[e].m_RateFactor, fresh.entries[e].m_RateFactor) << e;
            EXPECT_EQ(reused.entries[e].m_Mirror, fresh.entries[e].m_Mirror) << e;
            EXPECT_EQ(reused.entries[e].m_CycleOffset, fresh.entries[e].m_CycleOffset) << e;
            EXPECT_EQ(reused.entries[e].m_LeafIndex, fresh.entries[e].m_LeafIndex) << e;
        }
        EXPECT_EQ(reused.duration, fresh.duration);
        // Stored in the order of the steps: 0 and 3 are the first tree with normal and exchanged
        // slots, 1 and 2 the second tree with the same two constants.
        listed.push_back(fresh);
    }
    // The steps differ where they should: other slots give other weights, the trees other clips.
    EXPECT_NE(listed[0].entries[0].m_Weight, listed[3].entries[0].m_Weight);
    EXPECT_NE(listed[1].entries[0].m_Weight, listed[2].entries[0].m_Weight);
    EXPECT_NE(listed[0].entries[0].m_ClipID, listed[1].entries[0].m_ClipID);
}

TEST(BlendTreeWeights, BlendDataWithMoreEntriesThanTheScratchHoldsGivesTheChildrenNothing)
{
    // A corrupt tree: two children, blend data of twelve. The scratch is sized by the tree's
    // node count and comes from the engine heap, so a write past it is seen by the sanitizer.
    memory::KinetorAllocator heap(kMemAnimation);
    for (uint32_t type : {kLinear1D, kCartesianGradient2D})
    {
        Trees t;
        // The root has two children, but the data attached below describes twelve. For the
        // gradient kind its tables are consistent among themselves and disagree with the node
        // alone.
        BlendTreeConstant* tree = t.Flat(type, 2);
        if (type == kLinear1D)
            t.Thresholds(*tree, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        else
            t.GradientData(t.Positions(*tree, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                               {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}),
                           false);
        // Three nodes give a scratch for three entries, well short of the twelve in the data.
        BlendTreeScratch* scratch = CreateBlendTreeScratch(tree->m_NodeCount, heap);
        ASSERT_NE(scratch, nullptr);
        // Evaluate works with the member scratch, so the small one takes its place for the call.
        // It is exchanged back afterwards so that the heap receives its own block and not the one
        // that belongs to the blob.
        std::swap(t.m_Scratch, scratch);
        t.Set(0.5f);
        // Data that does not fit yields weight 0 for both children, and not a blend from the part
        // that would fit.
        EXPECT_TRUE(Weights(t.Evaluate(*tree, 2), {0, 0})) << "type " << type;
        std::swap(t.m_Scratch, scratch);
        DestroyBlendTreeScratch(scratch, heap);
    }
}

TEST(BlendTreeWeights, RecordsAreCreatedAndEveryPieceOfABuiltTreeIsReturned)
{
    BaseAllocator* label = GetMemoryManager().GetAllocatorForLabel(kMemAnimation);
    // The allocator below draws on this label, so its size before and after tells whether anything
    // is still held.
    const size_t before = label->GetAllocatedMemorySize();
    memory::KinetorAllocator a(kMemAnimation);

    BlendTreeLeafList* list = CreateBlendTreeLeafList(3, a);
    ASSERT_EQ(list->m_Capacity, 3u);
    EXPECT_EQ(list->m_Entries[2].m_RateFactor, 1.0f);
    // A new list starts at 0, in contrast to the 1 that an evaluation without leaves writes.
    EXPECT_EQ(list->m_Duration, 0.0f);
    BlendTreeLeafList* none = CreateBlendTreeLeafList(0, a);
    // A count of 0 still yields a record, just without an array behind it, and that record has to
    // be destroyed like the others.
    EXPECT_EQ(none->m_Entries, nullptr);
    BlendTreeScratch* scratch = CreateBlendTreeScratch(5, a);
    EXPECT_EQ(scratch->m_ChildWeights[4], 0.0f);
    BlendTreeScratch* empty = CreateBlendTreeScratch(0, a);
    EXPECT_EQ(empty->m_NodeWeights, nullptr);
    BlendTreeParameterSource* source = CreateBlendTreeParameterSource(a);
    EXPECT_EQ(source->m_Values, nullptr);

    // A tree of every data kind built piece by piece.
    BlendTreeConstant* tree = Record<BlendTreeConstant>(a);
    Array(a, tree->m_NodeArray, tree->m_NodeCount, 4);
    // Node 0 carries thresholds, node 1 positions with a neighbour list, node 2 parameter IDs, and
    // node 3 is a plain leaf. Between them the destroy call meets every form of data used here.
    BlendTreeNodeConstant* linear = Element(a, tree->m_NodeArray, 0);
    Fill(a, linear->m_ChildIndices, linear->m_ChildCount, {1u, 2u, 3u});
    linear->m_Blend1dData.Set(Record<Blend1dDataConstant>(a));
    Fill(a, linear->m_Blend1dData->m_ChildThresholdArray, linear->m_Blend1dData->m_ChildCount, {0.0f, 1.0f, 2.0f});
    BlendTreeNodeConstant* plane = Element(a, tree->m_NodeArray, 1);
    plane->m_Blend2dData.Set(Record<Blend2dDataConstant>(a));
    Fill(a, plane->m_Blend2dData->m_ChildPositionArray, plane->m_Blend2dData->m_ChildCount, {Vector2f(1, 0)});
    // The deepest nesting in the tree: the node's data holds an array of lists, and each list has
    // an array of its own that must be returned before the list is.
    MotionNeighborList* lists = Array(a, plane->m_Blend2dData->m_ChildNeighborListArray, plane->m_Blend2dData->m_ChildNeighborListCount, 1);
    Fill(a, lists[0].m_NeighborArray, lists[0].m_Count, {0u});
    BlendTreeNodeConstant* direct = Element(a, tree->m_NodeArray, 2);
    direct->m_BlendDirectData.Set(Record<BlendDirectDataConstant>(a));
    Fill(a, direct->m_BlendDirectData->m_ChildBlendEventIDArray, direct->m_BlendDirectData->m_ChildCount, {7u});
    Element(a, tree->m_NodeArray, 3)->m_ClipID = 0;
    // Shows that the label counts these blocks at all; otherwise the equality at the end would
    // hold even if nothing were returned.
    EXPECT_GT(label->GetAllocatedMemorySize(), before);

    // One call has to return the nodes, their child lists and all the data records behind them,
    // since no piece of the tree is destroyed by hand.
    DestroyBlendTreeConstant(tree, a);
    DestroyBlendTreeLeafList(list, a);
    DestroyBlendTreeLeafList(none, a);
    DestroyBlendTreeScratch(scratch, a);
    DestroyBlendTreeScratch(empty, a);
    DestroyBlendTreeParameterSource(source, a);
    // Null is accepted by these five destroy functions, so a caller can pass on a record that was
    // not created.
    DestroyBlendTreeConstant(nullptr, a);
    DestroyBlendTreeNodeConstant(nullptr, a);
    DestroyBlendTreeLeafList(nullptr, a);
    DestroyBlendTreeScratch(nullptr, a);
    DestroyBlendTreeParameterSource(nullptr, a);
    EXPECT_EQ(label->GetAllocatedMemorySize(), before) << "the data records are returned too";
}
