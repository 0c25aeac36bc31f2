/*
 * Turns a blend tree and its parameter values into a list of weighted leaves and one blended
 * duration. EvaluateBlendTreeWeights walks the node array once from the root at index 0: a blend
 * node's kind fills the shared child weights, which are multiplied by the node's own weight and
 * stored for its children, while a leaf with a positive weight is appended to the list. That
 * single pass needs parents placed before their children. BlendTreeScratch holds the working
 * arrays and what was prepared from the last tree, so one scratch serves one evaluation at a time.
 */
#include "animation/runtime/BlendTreeWeights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetor
{
namespace animation
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

template<typename T>
uint32_t CountOf(const OffsetPtr<T>& data, uint32_t count)
{
    // A null array counts as empty whatever its stored count says, so loops bounded by this never
    // touch a null pointer.
    return data.IsNull() ? 0 : count;
}

// A parameter's float value; a parameter that cannot be found reads as 0.
float ParameterValue(const BlendTreeParameterSource& parameters, uint32_t id)
{
    if (id == kNoIndex || parameters.m_Values == nullptr)
        return 0.0f;
    const int32_t index = FindValueIndex(parameters.m_Constant, id);
    if (index < 0)
        return 0.0f;
    // Two lookups: the ID finds an entry of the constant, and that entry's m_Index, not its
    // position, selects the float.
    const uint32_t slot = parameters.m_Constant->m_ValueArray.Get()[index].m_Index;
    const ValueArray& values = *parameters.m_Values;
    if (values.m_FloatValues.IsNull() || slot >= values.m_FloatCount)
        return 0.0f;
    return values.m_FloatValues.Get()[slot];
}

inline bool AtOrigin(const Vector2f& p) { return p.x == 0.0f && p.y == 0.0f; }

// The gradient kinds read n x n pair entries and n neighbour lists (and n magnitudes for the
// polar form); data of another shape gets an even share instead of reads past its arrays.
bool HasGradientData(const Blend2dDataConstant& data, uint32_t n, bool needsMagnitudes)
{
    // Widened before multiplying: in 32 bits an n of 65536 would square to 0 and match empty pair
    // arrays.
    const uint64_t pairs = uint64_t(n) * n;
    return CountOf(data.m_ChildPairVectorArray, data.m_ChildPairVectorCount) == pairs &&
           CountOf(data.m_ChildPairAvgMagInvArray, data.m_ChildPairAvgMagInvCount) == pairs &&
           CountOf(data.m_ChildNeighborListArray, data.m_ChildNeighborListCount) == n &&
           (!needsMagnitudes || CountOf(data.m_ChildMagnitudeArray, data.m_ChildMagnitudeCount) == n);
}

void ShareEvenly(float* weights, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 1.0f / float(n);
}
inline float Length(const Vector2f& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The direct kind: one parameter per child, negative values count in the total only.
void ComputeDirectWeights(const BlendDirectDataConstant& data, const BlendTreeParameterSource& parameters, float* weights, uint32_t n)
{
    const uint32_t entries = std::min(n, CountOf(data.m_ChildBlendEventIDArray, data.m_ChildCount));
    float total = 0.0f;
    for (uint32_t j = 0; j < entries; ++j)
    {
        const float v = ParameterValue(parameters, data.m_ChildBlendEventIDArray.Get()[j]);
        weights[j] = std::max(v, 0.0f);
        total += v;
    }
    // This only scales down: values 3 and 1 total 4 and become 0.75 and 0.25, while 0.2 and 0.3
    // stay as they are and pass on half the node's weight.
    if (total > 1.0f && data.m_NormalizedBlendValues)
        for (uint32_t j = 0; j < entries; ++j)
            weights[j] /= total;
}
} // namespace

// One child's tent over ascending thresholds: it is 1 on its own threshold and falls to 0 at its
// neighbours. With thresholds 0, 1, 3 and x = 2, child 0 gets 0 because t[1] < x, child 1 gets (2
// - 3) / (1 - 3) = 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5. The first and last child stay at
// 1 beyond the ends.
float LinearBlendChildWeight(const float* t, uint32_t count, uint32_t i, float x)
{
    if (x >= t[i])
    {
        if (i + 1 == count)
            return 1.0f;
        if (t[i + 1] < x)
            return 0.0f;
        // Here x lies between the two thresholds, so if they are equal the division below would be
        // 0 / 0.
        if (t[i] == t[i + 1])
            return 1.0f;
        return (x - t[i + 1]) / (t[i] - t[i + 1]);
    }
    if (i == 0)
        return 1.0f;
    if (x < t[i - 1])
        return 0.0f;
    if (t[i] == t[i - 1])
        return 1.0f;
    return (x - t[i - 1]) / (t[i] - t[i - 1]);
}

void ComputeLinearBlendWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = CountOf(data.m_ChildThresholdArray, data.m_ChildCount);
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Holds x inside the threshold range, so an input beyond an end gives the same weights as the
    // end itself. With t[0] as the first argument, std::max also turns a NaN input into t[0].
    const float clamped = std::min(std::max(t[0], x), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = LinearBlendChildWeight(t, n, i, clamped);
}

void ComputeDirectionalBlendWeights(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = CountOf(data.m_ChildPositionArray, data.m_ChildCount);
    if (n == 0)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    std::fill(weights, weights + n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (AtOrigin(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, sideA = -1, sideB = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (AtOrigin(p[i]))
        {
            if (centre >= 0)
                return; // two children at the origin: all weights stay 0
            centre = int32_t(i);
            continue;
        }
        const float length = Length(p[i]);
        const float ux = p[i].x / length, uy = p[i].y / length;
        const float c = ux * x + uy * y;
        // s > 0 means the input lies counter-clockwise of this child. Each side keeps the child
        // with the largest projection c, the one nearest in angle; a child exactly on the input's
        // ray has s = 0 and falls to side B.
        const float s = ux * y - uy * x;
        if (s > 0)
        {
            if (c > bestA)
            {
                bestA = c;
                sideA = int32_t(i);
            }
        }
        else if (c > bestB)
        {
            bestB = c;
            sideB = int32_t(i);
        }
    }
    // h is the share left for the centre; it stays 1 unless there are children on both sides of
    // the input.
    float h = 1.0f;
    if (sideA >= 0 && sideB >= 0)
    {
        const Vector2f& a = p[sideA];
        const Vector2f& b = p[sideB];
        const float det = a.x * b.y - a.y * b.x;
        // v and w solve v * a + w * b = input by Cramer's rule.
        float v = (b.y * x - b.x * y) / det;
        float w = (a.x * y - a.y * x) / det;
        h = 1.0f - v - w;
        // The input lies beyond the line through a and b: input (1, 1) with children (1, 0) and
        // (0, 1) gives v = w = 1 and h = -1, rescaled to 0.5 each.
        if (h < 0.0f)
        {
            const float sum = v + w;
            v /= sum;
            w /= sum;
            h = 0.0f;
        }
        else if (h > 1.0f)
        {
            // v + w is negative here: the input points away from the pair, so the sides get
            // nothing.
            h = 1.0f;
            v = 0.0f;
            w = 0.0f;
        }
        weights[sideA] = v;
        weights[sideB] = w;
    }
    // Without a centre child its share is spread over every child, the sides included, so the
    // total stays 1.
    if (centre >= 0)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += h / float(n);
}

// Measures how far child i holds out against neighbour j: 1 minus the projection of the input's
// offset from i on the pair vector, in angle (x) and magnitude (y). The scratch must be filled for
// all children first, since j's angle can be read too. With both children off the origin, pair (1,
// 0) and an input 0.5 in angle from i, the result is 1 - 0.5 / 1 = 0.5.
float PolarGradientPairWeight(const Blend2dDataConstant& data, const Vector2f* scratch, uint32_t i, uint32_t j, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    const uint32_t k = j * n + i;
    const Vector2f& pair = data.m_ChildPairVectorArray.Get()[k];
    const float f = data.m_ChildPairAvgMagInvArray.Get()[k];
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const float thetaI = scratch[i].x, deltaI = scratch[i].y;
    float A, B;
    if (AtOrigin(positions[i]))
    {
        // A child at the origin has no angle. Its own theta was left at 0, so A * B vanishes and
        // the angle of j only enlarges the denominator.
        A = scratch[j].x;
        B = thetaI;
    }
    else if (AtOrigin(positions[j]))
    {
        A = thetaI;
        B = thetaI;
    }
    else if (pair.x == 0.0f || (x == 0.0f && y == 0.0f))
    {
        // Either the children share one angle, and only the magnitude decides, or the input is at
        // the origin without an angle, and the pair's own angle counts in full.
        A = pair.x;
        B = pair.x;
    }
    else
    {
        A = pair.x;
        B = thetaI;
    }
    const float b = pair.y;
    return 1.0f - (b * (deltaI * f) + A * B) / (b * b + A * A);
}

// Works in two passes, because a pair weight can read the scratch of both children. The first
// stores each child's signed angle to the input and its difference in magnitude; the second takes
// the smallest pair weight over the neighbours.
void ComputePolarGradientWeights(const Blend2dDataConstant& data, float* weights, Vector2f* scratch, float x, float y)
{
    const uint32_t n = CountOf(data.m_ChildPositionArray, data.m_ChildCount);
    if (n == 0)
        return;
    if (!HasGradientData(data, n, true))
        return ShareEvenly(weights, n);
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float r = std::sqrt(x * x + y * y);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float m = data.m_ChildMagnitudeArray.Get()[i];
        float theta = 0.0f;
        if (r != 0.0f && !AtOrigin(p[i]))
        {
            const float cosine = (p[i].x * x + p[i].y * y) / (r * Length(p[i]));
            // Rounding can push the cosine just past 1 or -1, where acos returns NaN. The cross
            // product below then restores the sign that acos loses.
            theta = std::acos(std::min(std::max(cosine, -1.0f), 1.0f));
            if (p[i].x * y - p[i].y * x < 0.0f)
                theta = -theta;
        }
        scratch[i] = Vector2f(theta, r - m);
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The starting weight falls with the angle: a child in the input's direction starts at 1,
        // one a quarter turn away at 0.5, one opposite at 0.
        float weight = 1.0f - std::fabs(scratch[i].x) / kPi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray.Get()[i];
        for (uint32_t k = 0; k < CountOf(list.m_NeighborArray, list.m_Count); ++k)
        {
            const uint32_t j = list.m_NeighborArray.Get()[k];
            if (j >= n)
                continue;
            const float pairWeight = PolarGradientPairWeight(data, scratch, i, j, x, y);
            // The negated comparison is also true for NaN, which a plain <= 0 would let through.
            // No later neighbour can raise a minimum of 0, so the loop stops.
            if (!(pairWeight > 0.0f))
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, pairWeight);
        }
        weights[i] = weight;
        sum += weight;
    }
    if (sum > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] *= 1.0f / sum;
    else
        ShareEvenly(weights, n);
}

namespace
{
// The stored neighbours of every child name another child of the node.
bool NeighbourListsValid(const Blend2dDataConstant& data, uint32_t n)
{
    const MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t* neighbours = lists[i].m_NeighborArray.Get();
        for (uint32_t k = 0; neighbours != nullptr && k < lists[i].m_Count; ++k)
            if (neighbours[k] == i || neighbours[k] >= n)
                return false;
    }
    return true;
}

// The gradient over n children whose pair data has the builder's shape; with checkedLists the
// neighbour lists are known to be valid, else entries naming the child itself or no child are
// passed over. The weights are left unscaled: the result is the factor that normalises them
// (1 after an even share), applied by the caller where it reads them anyway.
template<bool checkedLists>
float CartesianGradientWeights(const Blend2dDataConstant& data, uint32_t n, float* weights, float x, float y)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const Vector2f* pairs = data.m_ChildPairVectorArray.Get();
    const float* factors = data.m_ChildPairAvgMagInvArray.Get();
    float sum = 0.0f;
    const MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        float weight = 1.0f;
        const uint32_t* neighbours = lists[i].m_NeighborArray.Get();
        const uint32_t neighbourCount = neighbours != nullptr ? lists[i].m_Count : 0;
        // The input relative to this child, used only here: kept in registers.
        const Vector2f d(x - p[i].x, y - p[i].y);
        for (uint32_t k = 0; k < neighbourCount; ++k)
        {
            const uint32_t j = neighbours[k];
            // With the template argument true this test drops out of the inner loop; otherwise a j
            // of n or more would read past the n x n arrays.
            if (!checkedLists && (j == i || j >= n))
                continue;
            const uint32_t index = j * n + i;
            // This is 1 while the input stands on the child and falls as it moves along the pair
            // vector: d = (0.5, 0), pair (2, 0) and factor 0.25 give 1 - 1 * 0.25 = 0.75.
            const float pairWeight = 1.0f - (d.x * pairs[index].x + d.y * pairs[index].y) * factors[index];
            if (pairWeight < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, pairWeight);
        }
        weights[i] = weight;
        sum += weight;
    }
    // Pair data of another shape can leave every child at 0: share evenly, as the polar form does.
    if (sum > 0.0f)
        return 1.0f / sum;
    ShareEvenly(weights, n);
    return 1.0f;
}
} // namespace

void ComputeCartesianGradientWeights(const Blend2dDataConstant& data, float* weights, Vector2f* /*pairScratch*/, float x, float y)
{
    const uint32_t n = CountOf(data.m_ChildPositionArray, data.m_ChildCount);
    if (n == 0)
        return;
    if (!HasGradientData(data, n, false))
        return ShareEvenly(weights, n);
    // Nothing has checked the neighbour lists on this path, so entries are tested as they are
    // read. The returned factor has to be applied here for the weights to sum to 1.
    const float scale = CartesianGradientWeights<false>(data, n, weights, x, y);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] *= scale;
}

void ComputeBlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* childWeights, float x, float y)
{
    const uint32_t n = std::min(CountOf(node.m_ChildIndices, node.m_ChildCount), scratch.m_Capacity);
    // The kinds write one weight per entry of their own data: data with more entries than the
    // scratch holds (a corrupt tree) gives the children nothing rather than being written past.
    uint32_t entries = 0;
    if (node.m_BlendType == kLinear1D && !node.m_Blend1dData.IsNull())
        entries = CountOf(node.m_Blend1dData->m_ChildThresholdArray, node.m_Blend1dData->m_ChildCount);
    else if (node.m_BlendType != kLinear1D && !node.m_Blend2dData.IsNull())
        entries = CountOf(node.m_Blend2dData->m_ChildPositionArray, node.m_Blend2dData->m_ChildCount);
    if (entries > scratch.m_Capacity)
    {
        std::fill(childWeights, childWeights + n, 0.0f);
        return;
    }
    switch (node.m_BlendType)
    {
        case kLinear1D:
            if (!node.m_Blend1dData.IsNull())
                ComputeLinearBlendWeights(*node.m_Blend1dData, childWeights, x);
            break;
        case kDirectional2D:
            if (!node.m_Blend2dData.IsNull())
                ComputeDirectionalBlendWeights(*node.m_Blend2dData, childWeights, x, y);
            break;
        case kPolarGradient2D:
            if (!node.m_Blend2dData.IsNull())
                ComputePolarGradientWeights(*node.m_Blend2dData, childWeights, scratch.m_PairScratch, x, y);
            break;
        case kCartesianGradient2D:
            if (!node.m_Blend2dData.IsNull())
                ComputeCartesianGradientWeights(*node.m_Blend2dData, childWeights, scratch.m_PairScratch, x, y);
            break;
        // kDirect ends here too: its weights need the parameter source, which this function is not
        // given, so EvaluateBlendTreeWeights computes them itself.
        default:
            std::fill(childWeights, childWeights + n, 0.0f);
            break;
    }
}

namespace
{
// The value slot of a parameter, at its first entry in the constant; kNoIndex reads as 0.
uint32_t ParameterSlot(const ValueArrayConstant* constant, uint32_t id)
{
    const int32_t index = id != kNoIndex ? FindValueIndex(constant, id) : -1;
    // A missing parameter becomes kNoIndex, which fails the slot test in NodeParameterValues and
    // so reads as 0.
    return index >= 0 ? constant->m_ValueArray.Get()[index].m_Index : kNoIndex;
}

// Kept out of the evaluation's loop: it runs once per tree and constant.
__attribute__((noinline)) void FindParameterSlots(BlendTreePreparedNode& prepared, const BlendTreeNodeConstant& node, const ValueArrayConstant* constant)
{
    // The constant and both IDs are the key that NodeParameterValues compares, so they are stored
    // together with the slots they led to. The constant is compared by address: new contents at
    // the same address keep the old slots.
    prepared.m_SlotConstant = constant;
    prepared.m_IDX = node.m_BlendEventID;
    prepared.m_IDY = node.m_BlendEventYID;
    prepared.m_SlotX = ParameterSlot(constant, node.m_BlendEventID);
    prepared.m_SlotY = ParameterSlot(constant, node.m_BlendEventYID);
}

// A blend node's parameters (y is 0 for a node without one); the slots are found again when
// the node names other parameters or the values come with another constant.
inline void NodeParameterValues(BlendTreePreparedNode& prepared, const BlendTreeNodeConstant& node, const BlendTreeParameterSource& parameters,
                                float& x, float& y)
{
    if (prepared.m_SlotConstant != parameters.m_Constant || prepared.m_IDX != node.m_BlendEventID || prepared.m_IDY != node.m_BlendEventYID)
        FindParameterSlots(prepared, node, parameters.m_Constant);
    const ValueArray* values = parameters.m_Values;
    const float* floats = values != nullptr ? values->m_FloatValues.Get() : nullptr;
    const uint32_t floatCount = floats != nullptr ? values->m_FloatCount : 0;
    x = prepared.m_SlotX < floatCount ? floats[prepared.m_SlotX] : 0.0f;
    y = prepared.m_SlotY < floatCount ? floats[prepared.m_SlotY] : 0.0f;
}

// Reads what the tree gives every evaluation (the leaves' entries, the check of the gradient
// data) into the scratch's prepared nodes, once per tree.
BlendTreePreparedNode* PreparedNodes(const BlendTreeConstant& tree, BlendTreeScratch& scratch, uint32_t nodeCount)
{
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    BlendTreePreparedNode* prepared = scratch.m_PreparedNodes;
    // The cache key is two addresses and a count, not the contents: a tree edited in place keeps
    // its old prepared nodes.
    if (scratch.m_PreparedTree == &tree && scratch.m_PreparedNodeArray == nodes && scratch.m_PreparedCount == nodeCount)
        return prepared;
    int32_t leafOrdinal = 0;
    for (uint32_t index = 0; index < nodeCount; ++index)
    {
        BlendTreePreparedNode& out = prepared[index];
        out = BlendTreePreparedNode();
        // kNoIndex marks a blend node or a null one; the evaluation tells leaves apart by this
        // field alone.
        out.m_Entry.m_ClipID = kNoIndex;
        const BlendTreeNodeConstant* node = nodes[index].Get();
        if (node != nullptr && node->m_ClipID == kNoIndex && node->m_BlendType == kCartesianGradient2D && !node->m_Blend2dData.IsNull())
        {
            const Blend2dDataConstant& data = *node->m_Blend2dData;
            const uint32_t n = CountOf(data.m_ChildPositionArray, data.m_ChildCount);
            // One weight per child of the node, all of them in the scratch: the evaluation scales
            // exactly the weights the gradient wrote.
            out.m_CheckedGradient = n != 0 && n == CountOf(node->m_ChildIndices, node->m_ChildCount) && n <= scratch.m_Capacity &&
                                    HasGradientData(data, n, false) && NeighbourListsValid(data, n);
        }
        if (node == nullptr || node->m_ClipID == kNoIndex)
            continue;
        out.m_Entry.m_ClipID = node->m_ClipID;
        // A duration of 0.5 gives a rate of 2; a duration of 0 gives 1 instead of a division by 0.
        out.m_Entry.m_RateFactor = node->m_Duration != 0.0f ? 1.0f / node->m_Duration : 1.0f;
        out.m_Entry.m_Mirror = node->m_Mirror;
        out.m_Entry.m_CycleOffset = node->m_CycleOffset;
        // Leaves are numbered in node order whether or not they get weight, so a leaf keeps its
        // index from one evaluation to the next.
        out.m_Entry.m_LeafIndex = leafOrdinal++;
        out.m_Duration = node->m_Duration;
    }
    scratch.m_PreparedTree = &tree;
    scratch.m_PreparedNodeArray = nodes;
    scratch.m_PreparedCount = nodeCount;
    return prepared;
}
} // namespace

void EvaluateBlendTreeWeights(const BlendTreeConstant& tree, const BlendTreeParameterSource& parameters, BlendTreeLeafList& leaves,
                              BlendTreeScratch& scratch, const BlendTreeClipLengths& clips)
{
    // Every entry ends the list until it is written: none is left from an earlier evaluation.
    for (uint32_t e = 0; e < leaves.m_Capacity; ++e)
        leaves.m_Entries[e].m_ClipID = kNoIndex;
    const uint32_t nodeCount = std::min(CountOf(tree.m_NodeArray, tree.m_NodeCount), scratch.m_Capacity);
    if (nodeCount == 0)
    {
        leaves.m_Duration = 1.0f;
        return;
    }
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.m_NodeArray.Get();
    BlendTreePreparedNode* prepared = PreparedNodes(tree, scratch, nodeCount);
    float* nodeWeights = scratch.m_NodeWeights;
    float* childWeights = scratch.m_ChildWeights;
    BlendTreeLeafEntry* const entries = leaves.m_Entries;
    const uint32_t capacity = leaves.m_Capacity;
    const float* const lengths = clips.m_Lengths;
    const uint32_t clipCount = clips.m_Count;
    // Only the root is set here and the array is not cleared: a child placed before its parent
    // would be read with the weight of an earlier evaluation.
    nodeWeights[0] = 1.0f;
    uint32_t written = 0;
    float weightSum = 0.0f;
    float duration = 0.0f;
    for (uint32_t index = 0; index < nodeCount; ++index)
    {
        BlendTreePreparedNode& leaf = prepared[index];
        const float weight = nodeWeights[index];
        if (leaf.m_Entry.m_ClipID != kNoIndex)
        {
            if (weight > 0.0f && written < capacity)
            {
                // Clip lengths change with the clips: read at each evaluation.
                const uint32_t clipID = leaf.m_Entry.m_ClipID;
                // A clip without a known length counts as 0 long; its leaf is still listed and its
                // weight still counts.
                const float length = clipID < clipCount && lengths != nullptr ? lengths[clipID] : 0.0f;
                // Weighted sum of lengths: clips of 2 and 1 with weights 0.25 and 0.75 and
                // m_Duration 1 give 0.5 + 0.75 = 1.25. fabs keeps a negative m_Duration from
                // shortening it.
                duration += std::fabs(length * leaf.m_Duration) * weight;
                weightSum += weight;
                BlendTreeLeafEntry& entry = entries[written++];
                entry = leaf.m_Entry;
                entry.m_Weight = weight;
            }
            continue;
        }
        const BlendTreeNodeConstant* node = nodes[index].Get();
        if (node == nullptr)
            continue;
        const uint32_t n = std::min(CountOf(node->m_ChildIndices, node->m_ChildCount), scratch.m_Capacity);
        if (n == 0)
            continue;
        const uint32_t* children = node->m_ChildIndices.Get();
        // Multiplies the child weights on their way to the children (the checked gradient's
        // normalising factor); x * 1 is x, so the other kinds are unchanged.
        float childScale = 1.0f;
        // Missing parameters read as 0; kinds without a computation give their children 0.
        switch (node->m_BlendType)
        {
            case kLinear1D:
            {
                float x, y;
                NodeParameterValues(leaf, *node, parameters, x, y);
                ComputeBlendNodeChildWeights(*node, scratch, childWeights, x, 0.0f);
                break;
            }
            case kDirectional2D:
            case kPolarGradient2D:
            case kCartesianGradient2D:
            {
                float x, y;
                NodeParameterValues(leaf, *node, parameters, x, y);
                // Gradient data checked when the tree was prepared is not checked again.
                if (leaf.m_CheckedGradient)
                    childScale = CartesianGradientWeights<true>(*node->m_Blend2dData, node->m_Blend2dData->m_ChildCount, childWeights, x, y);
                else
                    ComputeBlendNodeChildWeights(*node, scratch, childWeights, x, y);
                break;
            }
            case kDirect:
                std::fill(childWeights, childWeights + n, 0.0f);
                if (!node->m_BlendDirectData.IsNull())
                    ComputeDirectWeights(*node->m_BlendDirectData, parameters, childWeights, n);
                break;
            default:
                std::fill(childWeights, childWeights + n, 0.0f);
                break;
        }
        for (uint32_t j = 0; j < n; ++j)
        {
            // The weight is assigned, not added, so a node is expected under one parent only.
            // Indices outside the evaluated nodes are passed over.
            const uint32_t child = children[j];
            if (child < nodeCount)
                nodeWeights[child] = childWeights[j] * childScale * weight;
        }
    }
    // Without a weighted leaf the duration falls back to 1. A sum below 1 is averaged out: weights
    // 0.25 and 0.25 on lengths 2 and 1 give 0.75 / 0.5 = 1.5. A sum above 1, which a direct node
    // without normalisation can give, stays undivided.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    leaves.m_Duration = duration;
}

BlendTreeParameterSource* CreateBlendTreeParameterSource(memory::Allocator& allocator)
{
    return NewBlobRecord<BlendTreeParameterSource>(&allocator);
}

void DestroyBlendTreeParameterSource(BlendTreeParameterSource* source, memory::Allocator& allocator)
{
    if (source != nullptr)
        allocator.Deallocate(source);
}

// A null result means the record itself could not be made. If only the entry array fails, the
// caller still gets a list, but m_Capacity is not raised, so that case shows in the capacity and
// not in the pointer.
BlendTreeLeafList* CreateBlendTreeLeafList(uint32_t capacity, memory::Allocator& allocator)
{
    BlendTreeLeafList* list = NewBlobRecord<BlendTreeLeafList>(&allocator);
    if (list == nullptr || capacity == 0)
        return list;
    void* entries = allocator.Allocate(sizeof(BlendTreeLeafEntry) * capacity, alignof(BlendTreeLeafEntry));
    if (entries == nullptr)
        return list;
    list->m_Entries = static_cast<BlendTreeLeafEntry*>(entries);
    for (uint32_t i = 0; i < capacity; ++i)
        new (list->m_Entries + i) BlendTreeLeafEntry();
    list->m_Capacity = capacity;
    return list;
}

void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator)
{
    if (list == nullptr)
        return;
    allocator.Deallocate(list->m_Entries);
    allocator.Deallocate(list);
}

// The four arrays share one m_Capacity, so they are taken all together or not at all; after a
// failure the scratch comes back without them.
BlendTreeScratch* CreateBlendTreeScratch(uint32_t capacity, memory::Allocator& allocator)
{
    BlendTreeScratch* scratch = NewBlobRecord<BlendTreeScratch>(&allocator);
    if (scratch == nullptr || capacity == 0)
        return scratch;
    float* nodeWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * capacity, alignof(float)));
    float* childWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * capacity, alignof(float)));
    Vector2f* pairs = static_cast<Vector2f*>(allocator.Allocate(sizeof(Vector2f) * capacity, alignof(Vector2f)));
    void* prepared = allocator.Allocate(sizeof(BlendTreePreparedNode) * capacity, alignof(BlendTreePreparedNode));
    if (nodeWeights == nullptr || childWeights == nullptr || pairs == nullptr || prepared == nullptr)
    {
        allocator.Deallocate(nodeWeights);
        allocator.Deallocate(childWeights);
        allocator.Deallocate(pairs);
        allocator.Deallocate(prepared);
        return scratch;
    }
    // The pair scratch is left uncleared, since ComputePolarGradientWeights fills the entries it
    // uses before its second pass reads them.
    std::memset(nodeWeights, 0, sizeof(float) * capacity);
    std::memset(childWeights, 0, sizeof(float) * capacity);
    scratch->m_NodeWeights = nodeWeights;
    scratch->m_ChildWeights = childWeights;
    scratch->m_PairScratch = pairs;
    scratch->m_PreparedNodes = static_cast<BlendTreePreparedNode*>(prepared);
    for (uint32_t i = 0; i < capacity; ++i)
        new (scratch->m_PreparedNodes + i) BlendTreePreparedNode();
    scratch->m_Capacity = capacity;
    return scratch;
}

void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    allocator.Deallocate(scratch->m_NodeWeights);
    allocator.Deallocate(scratch->m_ChildWeights);
    allocator.Deallocate(scratch->m_PairScratch);
    allocator.Deallocate(scratch->m_PreparedNodes);
    allocator.Deallocate(scratch);
}

// Frees a node whose arrays and data records are each an allocation of their own from this
// allocator; a node laid out inside a larger block must not come here. Inner arrays go before the
// record that holds their pointers.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    auto release = [&allocator](auto& pointer) {
        if (!pointer.IsNull())
            allocator.Deallocate(pointer.Get());
    };
    release(node->m_ChildIndices);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        release(data->m_ChildThresholdArray);
        allocator.Deallocate(data);
    }
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        release(data->m_ChildBlendEventIDArray);
        allocator.Deallocate(data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        release(data->m_ChildPositionArray);
        release(data->m_ChildMagnitudeArray);
        release(data->m_ChildPairVectorArray);
        release(data->m_ChildPairAvgMagInvArray);
        // The lists live inside the array released next, so their own arrays have to go first.
        for (uint32_t i = 0; i < CountOf(data->m_ChildNeighborListArray, data->m_ChildNeighborListCount); ++i)
            release(data->m_ChildNeighborListArray.Get()[i].m_NeighborArray);
        release(data->m_ChildNeighborListArray);
        allocator.Deallocate(data);
    }
    allocator.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    // Nodes are reached through the array, so it is freed after them. A null node needs no test
    // here, as the callee returns at once.
    for (uint32_t i = 0; i < CountOf(tree->m_NodeArray, tree->m_NodeCount); ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray.Get()[i].Get(), allocator);
    if (!tree->m_NodeArray.IsNull())
        allocator.Deallocate(tree->m_NodeArray.Get());
    allocator.Deallocate(tree);
}
} // namespace animation
} // namespace kinetor
