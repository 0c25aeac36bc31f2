/*
 * Finds a state's behaviour range by binary search, which relies on the ranges being sorted by
 * key.
 */
#include "animation/controller/StateMachineBehaviourVectorDescription.h"

#include <algorithm>

const StateRange* StateMachineBehaviourVectorDescription::FindRange(uint32_t stateID, int32_t layerIndex) const
{
    const StateKey key{stateID, layerIndex};
    auto it = std::lower_bound(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(), key,
                               [](const RangeEntry& entry, const StateKey& k) { return entry.first < k; });
    // The search stops at the first key not below the wanted one: with (5, 0) and (7, 0) stored,
    // (5, 1) lands on (7, 0) and must be refused.
    if (it == m_StateMachineBehaviourRanges.end() || !(it->first == key))
        return nullptr;
    return &it->second;
}

void StateMachineBehaviourVectorDescription::Clear()
{
    // The ranges keep their storage; the indices give theirs back.
    m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourIndices.clear_dealloc();
}
