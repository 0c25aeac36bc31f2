#pragma once
// NetworkView (class 1193): a component that ties one observed component of its game object
// to a network-wide view ID, whose owner sends that component's state to the others. It is
// stored with "m_StateSynchronization", "m_Observed" (PPtr<Component>) and "m_ViewID". While
// enabled and active it registers with the project's network manager unless it is already
// registered with one (tests and networked instantiation register views with their own
// manager); it leaves its manager when disabled or destroyed. The observed component is kept
// by instance ID, so it may be destroyed under the view.
#include <cstdint>
#include <vector>

#include "netpeer/BitStream.h"
#include "netpeer/SystemAddress.h"
#include "objects/behaviour/Behaviour.h"
#include "online/netmanager/NetworkViewID.h"
#include "online/netmanager/StatePacker.h"

class NetworkManager;

inline constexpr int32_t kNetworkViewClassID = 1193;

class NetworkView : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
public:
    enum StateSynchronization : int32_t
    {
        kSyncOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(MemLabelId label, ObjectCreationMode mode);
    ~NetworkView() override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Object* GetObserved() const;
    int32_t GetObservedInstanceID() const { return m_Observed; }
    void SetObserved(int32_t instanceID) { m_Observed = instanceID; }

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Works out the owner from the manager's view-ID batches and stores the ID.
    void SetViewID(const NetworkViewID& viewID);
    const netpeer::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const netpeer::SystemAddress& address) { m_OwnerAddress = address; }

    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group >= 0 && group < 32 ? group : 0; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves the view between the manager's sent and not-sent lists.
    void SetStateSynchronization(int32_t mode);

    // Serialises the observed component into `stream` as message 127 or 128; true when a
    // field went out. `reference`/`newState` are null for plain packing.
    bool Pack(netpeer::BitStream& stream, const std::vector<uint8_t>* reference, std::vector<uint8_t>* newState,
              uint8_t messageID);
    void Unpack(netpeer::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Scope and initial-state bits per player scope index.
    void SetInScope(int32_t scopeIndex, bool inScope);
    bool IsInScope(int32_t scopeIndex);
    void SetInitialStateSent(int32_t scopeIndex, bool sent);
    bool IsInitialStateSent(int32_t scopeIndex) const;
    // A scope index given to a player: a reused one starts without initial state.
    void ScopeIndexAllocated(int32_t scopeIndex, bool reused);
    void ClearNetworkState();

    // Mode 1: the values last sent, and the values last received. A server both receives a
    // client's view and passes it on, so the two are kept apart.
    std::vector<uint8_t>& GetLastState() { return m_LastState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }

    // Set by NetworkManager::RegisterView / UnregisterView.
    NetworkManager* GetManager() const { return m_Manager; }

private:
    friend class NetworkManager;
    // Packs or unpacks the observed component by its type; false when there is none or its
    // type is not supported (logged).
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info);

    NetworkManager* m_Manager = nullptr;
    int32_t m_Observed = 0;
    NetworkViewID m_ViewID;
    netpeer::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastState;
    std::vector<uint8_t> m_LastReceivedState;
    bool m_InitialStateReceived = false;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_InScope;
};
