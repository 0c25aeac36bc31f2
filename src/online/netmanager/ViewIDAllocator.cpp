/*
 * Cuts the range of allocated view IDs into equal batches, so an ID's batch is its value divided
 * by the batch size and ownership needs no entry per ID. Free ranges feed AllocateViewID; the
 * owner list and the own-batch list answer FindOwner. Reset must set the batch size before batches
 * are added, since their ranges are worked out at that moment.
 */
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
    AddFreeRange(batchIndex);
}

void ViewIDAllocator::AddFreeRange(int32_t batchIndex)
{
    if (batchIndex < 0 || batchIndex > GetLastBatchIndex())
        return;
    // Batch 3 with 50 IDs per batch covers 150 to 199. The product is formed in 64 bits and fits
    // the pair's 32 after the range check above.
    m_FreeRanges.emplace_back(static_cast<int32_t>(static_cast<int64_t>(batchIndex) * m_BatchSize), m_BatchSize);
}

int32_t ViewIDAllocator::GetLastBatchIndex() const
{
    constexpr int64_t kLargestViewID = 536870911;
    // With size 50 this is 536870912 / 50 - 1 = 10737417, whose last ID, 536870899, still fits 29
    // bits.
    return m_BatchSize > 0 ? static_cast<int32_t>((kLargestViewID + 1) / m_BatchSize - 1) : 0;
}

int32_t ViewIDAllocator::AllocateViewID()
{
    for (;;)
    {
        while (!m_FreeRanges.empty() && m_FreeRanges.front().second <= 0)
            m_FreeRanges.erase(m_FreeRanges.begin());
        if (m_FreeRanges.empty())
            return -1;
        std::pair<int32_t, int32_t>& range = m_FreeRanges.front();
        // Batch 0 gives one ID less than its size, because its first is passed over below.
        const int32_t id = range.first++;
        --range.second;
        // Allocated ID 0 would be the all-zero ID that stands for no view at all (an
        // instantiation's buffered call, "any view" in a removal request): never handed out.
        if (id != 0)
            return id;
    }
}

int32_t ViewIDAllocator::GetFreeCount() const
{
    int64_t free = 0;
    for (const auto& range : m_FreeRanges)
        free += range.second;
    return free > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(free);
}

int32_t ViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    return viewID.kind == NetworkViewID::kScene ? m_ServerPlayerID : FindOwner(viewID.id);
}

int32_t ViewIDAllocator::FindOwner(uint32_t viewID) const
{
    const int64_t batch = m_BatchSize > 0 ? static_cast<int64_t>(viewID) / m_BatchSize : 0;
    // An own batch switches the lookup: other IDs then count as the server's, and m_BatchOwners is
    // not consulted. A peer that keeps the owner list therefore adds its batches by AddFreeRange
    // alone.
    if (m_OwnBatches.empty())
        return batch < static_cast<int64_t>(m_BatchOwners.size()) ? m_BatchOwners[static_cast<size_t>(batch)] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayerID
                                                                                            : m_ServerPlayerID;
}
