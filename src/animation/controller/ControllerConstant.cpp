#include "animation/controller/ControllerConstant.h"

#include "serialize/transfer/TransferConversions.h"

namespace kinetor
{
namespace animation
{
void UpgradeStateLeafInfo(StateConstant& state, const LeafInfoConstant* leafInfo, uint32_t leafInfoCount, memory::Allocator* allocator)
{
    if (leafInfo == nullptr)
        leafInfoCount = 0;
    // Each leaf's clip ID becomes its index in the controller's clip list: every match
    // applies, compared with the ID as read, and the last one stands.
    const OffsetPtr<BlendTreeConstant>* trees = state.m_BlendTreeConstantArray.Get();
    for (uint32_t b = 0; trees != nullptr && b < state.m_BlendTreeConstantCount; ++b)
    {
        const BlendTreeConstant* tree = trees[b].Get();
        if (tree == nullptr || tree->m_NodeArray.IsNull())
            continue;
        for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray.Get()[n].Get();
            if (node == nullptr)
                continue;
            const uint32_t clipID = node->m_ClipID;
            for (uint32_t k = 0; k < leafInfoCount; ++k)
            {
                const uint32_t* ids = leafInfo[k].m_IDArray.Get();
                for (uint32_t l = 0; ids != nullptr && l < leafInfo[k].m_Count; ++l)
                    if (ids[l] == clipID)
                        node->m_ClipID = leafInfo[k].m_IndexOffset + l;
            }
        }
    }

    // Old data had one motion set per leaf-info table. The index array keeps its entries
    // when it already has that count; otherwise it gets storage of its own, tree i for
    // entry i where that tree exists.
    if (state.m_BlendTreeConstantIndexCount == leafInfoCount && (leafInfoCount == 0 || !state.m_BlendTreeConstantIndexArray.IsNull()))
        return;
    OffsetPtrArrayTransfer<int32_t> indices(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator,
                                            "m_BlendTreeConstantIndexArray", false);
    indices.resize(leafInfoCount);
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i < state.m_BlendTreeConstantCount ? int32_t(i) : -1;
}

void RegisterControllerConstantConversions()
{
    RegisterFieldNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

void RegisterStateConstantConversions() { RegisterFieldNameConversion("StateConstant", "m_ID", "m_PathID"); }
} // namespace animation
} // namespace kinetor
