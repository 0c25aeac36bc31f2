#include "online/netmanager/ViewIDAllocator.h"

#include <algorithm>

void ViewIDAllocator::Reset(int32_t batchSize, int32_t minimumFree, int32_t serverPlayerID, int32_t ownPlayerID)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_PendingRequests = 0;
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
}

int32_t ViewIDAllocator::AllocateBatch(int32_t playerID)
{
    m_BatchOwners.push_back(playerID);
    return static_cast<int32_t>(m_BatchOwners.size() - 1);
}

void ViewIDAllocator::AddOwnBatch(int32_t batchIndex)
{
    m_OwnBatches.push_back(batchIndex);
    m_FreeRanges.emplace_back(static_cast<int32_t>(static_cast<int64_t>(batchIndex) * m_BatchSize), m_BatchSize);
}

int32_t ViewIDAllocator::FindOwner(uint32_t viewID) const
{
    const int64_t batch = m_BatchSize > 0 ? static_cast<int64_t>(viewID) / m_BatchSize : 0;
    if (m_OwnBatches.empty())
        return batch < static_cast<int64_t>(m_BatchOwners.size()) ? m_BatchOwners[static_cast<size_t>(batch)] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayerID
                                                                                            : m_ServerPlayerID;
}
