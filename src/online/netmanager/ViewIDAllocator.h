#pragma once
// Hands out network view IDs in batches: the server records which player owns each batch,
// a client the batches the server handed to it.
#include <cstdint>
#include <utility>
#include <vector>

#include "online/netmanager/NetworkViewID.h"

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
    // Scene views belong to the server; allocated ones to their batch's owner.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    // The next free ID of this peer's own batches, or -1 when none is left.
    int32_t AllocateViewID();
    // A batch whose IDs this peer hands out itself (the server's own batches).
    void AddFreeRange(int32_t batchIndex);
    int32_t GetFreeCount() const;
    // The last batch index whose IDs all fit the wire's longest view-ID form.
    int32_t GetLastBatchIndex() const;
    int32_t GetPendingRequests() const { return m_PendingRequests; }
    void SetPendingRequests(int32_t count) { m_PendingRequests = count; }
    int32_t GetServerPlayerID() const { return m_ServerPlayerID; }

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
