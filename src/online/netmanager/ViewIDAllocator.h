#pragma once
// Hands out network view IDs in batches: the server records which player owns each batch,
// a client the batches the server handed to it.
#include <cstdint>
#include <utility>
#include <vector>

class ViewIDAllocator
{
public:
    void Reset(int32_t batchSize, int32_t minimumFree, int32_t serverPlayerID, int32_t ownPlayerID);
    // Server: a new batch for the player; the index is its position in the owner list.
    int32_t AllocateBatch(int32_t playerID);
    // Client: a batch the server handed to this peer.
    void AddOwnBatch(int32_t batchIndex);
    // The player owning an allocated view ID, or -1 when no batch holds it.
    int32_t FindOwner(uint32_t viewID) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumFree() const { return m_MinimumFree; }
    const std::vector<int32_t>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<int32_t> m_OwnBatches;
    std::vector<std::pair<int32_t, int32_t>> m_FreeRanges;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumFree = 100;
    int32_t m_PendingRequests = 0;
    int32_t m_OwnPlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};
