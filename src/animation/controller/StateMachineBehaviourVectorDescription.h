#pragma once
// Which state machine behaviours of a controller belong to which state: per (state, layer)
// key a range of the index array, whose entries index the controller's behaviour list.
// The ranges are stored sorted by key and looked up by binary search; a read does not sort
// them again.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "serialize/transfer/SerializeTraits.h"

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    // State identifiers compare unsigned, layers signed.
    bool operator<(const StateKey& other) const
    {
        if (m_StateID != other.m_StateID)
            return m_StateID < other.m_StateID;
        return m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const = default;
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateMachineBehaviourVectorDescription
{
    typedef std::pair<StateKey, StateRange> RangeEntry;
    std::vector<RangeEntry> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAsMap(transfer, m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        TransferAlignedArray(transfer, m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }

    // The range stored under exactly this key, or null.
    const StateRange* FindRange(uint32_t stateID, int32_t layerIndex) const;
    void Clear();
};
