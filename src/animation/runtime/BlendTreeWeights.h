#pragma once
// Turning a state's blend tree and the controller's parameters into weighted clips: the
// node weights are multiplied down the tree from the root, and every leaf that ends with a
// positive weight is listed with its clip, its timing and the weight-blended duration of
// the tree. Pure computation over read-only constants; the scratch and the list are made
// once per state machine and reused.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "core/math/Vector2f.h"

namespace kinetor
{
namespace animation
{
struct BlendTreeParameterSource
{
    const ValueArrayConstant* m_Constant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeafEntry
{
    float m_Weight = 0;
    uint32_t m_ClipID = 0; // 0xFFFFFFFF ends the list
    float m_RateFactor = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    int32_t m_LeafIndex = 0; // ordinal among all leaves of the tree, weightless ones too
};

// The listed leaves: the first entry whose clip ID is 0xFFFFFFFF ends the list (every entry
// after it has that clip ID too); a full list has no end entry.
struct BlendTreeLeafList
{
    BlendTreeLeafEntry* m_Entries = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0;
};

// What a tree's node gives every evaluation, read from the tree once: for a leaf the entry it
// is listed with (its weight left to the evaluation) and its duration factor; nodes that are
// not leaves keep the end clip ID, and a Cartesian gradient node whose pair data and
// neighbour lists have the builder's shape is marked checked. A blend node keeps the value
// slots of the parameters it names in the constant they were found in.
struct BlendTreePreparedNode
{
    BlendTreeLeafEntry m_Entry;
    float m_Duration = 0;
    bool m_CheckedGradient = false;
    const ValueArrayConstant* m_SlotConstant = nullptr;
    uint32_t m_IDX = kNoIndex;
    uint32_t m_IDY = kNoIndex;
    uint32_t m_SlotX = kNoIndex;
    uint32_t m_SlotY = kNoIndex;
};

struct BlendTreeScratch
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    Vector2f* m_PairScratch = nullptr;
    uint32_t m_Capacity = 0;
    // The prepared nodes of the tree evaluated last (tree constants do not change once built);
    // another tree, or another node array, prepares them again.
    BlendTreePreparedNode* m_PreparedNodes = nullptr;
    const BlendTreeConstant* m_PreparedTree = nullptr;
    const void* m_PreparedNodeArray = nullptr;
    uint32_t m_PreparedCount = 0;
};

// The lengths in seconds of the controller's clips by clip ID; 0 for an entry without a
// clip (or whose clip has no muscle data).
struct BlendTreeClipLengths
{
    const float* m_Lengths = nullptr;
    uint32_t m_Count = 0;
};

void EvaluateBlendTreeWeights(const BlendTreeConstant& tree, const BlendTreeParameterSource& parameters, BlendTreeLeafList& leaves,
                              BlendTreeScratch& scratch, const BlendTreeClipLengths& clips);

// One weight per child of a node of kinds 0 to 3 into childWeights; other kinds write 0s.
void ComputeBlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* childWeights, float x, float y);
void ComputeLinearBlendWeights(const Blend1dDataConstant& data, float* weights, float x);
void ComputeDirectionalBlendWeights(const Blend2dDataConstant& data, float* weights, float x, float y);
void ComputePolarGradientWeights(const Blend2dDataConstant& data, float* weights, Vector2f* pairScratch, float x, float y);
void ComputeCartesianGradientWeights(const Blend2dDataConstant& data, float* weights, Vector2f* pairScratch, float x, float y);
float LinearBlendChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
float PolarGradientPairWeight(const Blend2dDataConstant& data, const Vector2f* pairScratch, uint32_t i, uint32_t j, float x, float y);

BlendTreeParameterSource* CreateBlendTreeParameterSource(memory::Allocator& allocator);
void DestroyBlendTreeParameterSource(BlendTreeParameterSource* source, memory::Allocator& allocator);
BlendTreeLeafList* CreateBlendTreeLeafList(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator);
BlendTreeScratch* CreateBlendTreeScratch(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator);

// Teardown of a tree built piece by piece through an allocator: every array, the data
// records and the nodes, then the node array and the tree.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
} // namespace animation
} // namespace kinetor
