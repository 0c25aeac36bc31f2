#pragma once
// The legacy multiplayer layer's manager: one peer of the reliable-UDP transport, a small
// client/server protocol on top of it, the player list, the per-frame receive loop with
// the dispatch of every incoming message, the connection hand-shake and disconnection.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/handles/Identifiers.h"
#include "core/threads/Thread.h"
#include "netpeer/NatPlugins.h"
#include "netpeer/BitStream.h"
#include "netpeer/NetPeer.h"
#include "objects/managers/GameManager.h"
#include "online/netmanager/NetworkScriptCalls.h"
#include "online/netmanager/NetworkView.h"
#include "online/netmanager/ViewIDAllocator.h"

namespace Tolva
{
class Component;
}
class ConnectionTester;
class MasterServerInterface;
class PingTime;

// The script messages the layer sends ("OnPlayerConnected", "OnFailedToConnect", ...).
class NetworkScriptMessages
{
public:
    virtual ~NetworkScriptMessages() = default;
    // `argument` is null for messages without a parameter.
    virtual void Send(const char* message, const int32_t* argument) = 0;
};

// The engine's route: the message goes to every active game object.
class GameObjectNetworkScriptMessages : public NetworkScriptMessages
{
public:
    void Send(const char* message, const int32_t* argument) override;
};

struct PlayerEntry
{
    int32_t playerID = -1;
    int32_t scopeIndex = 0;
    netpeer::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool proxied = false;
    std::string guidText;
};

// Asset GUIDs ordered as four unsigned words, the first most significant.
struct GUIDWordOrder
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

// A call the server replays to every player that joins later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;
    int32_t group = 0;
    netpeer::BitStream data;
};

enum PeerRole : int32_t
{
    kPeerNone = 0,
    kPeerServer = 1,
    kPeerClient = 2,
};

inline constexpr int32_t kNetworkManagerClassID = 149;

// The manager's class with the network view component it keeps in step.
void RegisterNetworkManagerClasses();

// A project-wide manager (game-manager entry 13): the player loop calls NetworkUpdate every
// frame while the world plays and the quit hook after "OnApplicationQuit". Its settings are
// "m_DebugLevel", "m_Sendrate" and "m_AssetToPrefab" (asset GUID -> prefab).
class NetworkManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
public:
    static constexpr int32_t kProtocolVersion = 1;
    enum OwnMessage : uint8_t
    {
        ID_STATE_UPDATE = 127,
        ID_STATE_INITIAL = 128,
        ID_REQUEST_INITIALIZATION_REPLY = 129, // server -> new client
        ID_REMOVE_RPCS = 130,
        ID_REQUEST_INITIALIZATION = 131, // client -> server
        ID_PROXY_INIT_CLIENT = 132,
        ID_PROXY_CLIENT_MESSAGE = 133,
        ID_PROXY_MESSAGE = 134,
        ID_PROXY_SERVER_MESSAGE = 135,
        ID_PROXY_INIT_SERVER = 136,
    };

    // RPC modes: 0 server only, 1 others, 2 all; bit 2 asks the server to buffer the call.
    enum RPCMode : int32_t
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCOthersBuffered = 5,
        kRPCAllBuffered = 6,
    };
    // A server relays modes 1, 2, 5 and 6 to the other clients.
    static bool IsRelayedMode(int32_t mode) { return ((mode - 1) & 2) == 0; }
    static bool IsBufferedMode(int32_t mode) { return (mode & 4) != 0; }
    // The longest text an RPC string parameter may carry.
    static constexpr size_t kMaxRPCText = 4096;
    // The most argument and name bytes the server buffers for late joiners.
    static constexpr size_t kMaxRPCBufferBytes = 16u << 20;

    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;
    // Before destruction: the peer goes down and every view is let go.
    void MainThreadCleanup() override;
    // Debug level 0, send rate 15, no prefabs.
    void Reset() override;
    // Rebuilds the prefab-to-asset map.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void NetworkOnApplicationQuit() override { OnQuit(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The manager of the loaded project settings, or null.
    static NetworkManager* Get();

    void SetScriptMessages(NetworkScriptMessages* messages);
    NetworkScriptMessages& GetScriptMessages() { return *m_Messages; }
    // Calls of this manager only (tests); null goes back to the installed ones.
    void SetScriptCalls(NetworkScriptCalls* calls);
    NetworkScriptCalls& GetScriptCalls() { return m_ScriptCalls != nullptr ? *m_ScriptCalls : GetInstalledNetworkScriptCalls(); }

    // Starts serving on `port` (0: any) for up to `connections` clients, bound to bindHost.
    // The script-facing entry that starts a server calls this. False (logged) on failure.
    bool InitializeServer(int connections, uint16_t port, const char* bindHost = "0.0.0.0");
    // 0 started, -2 proxy unreachable, -3 could not start.
    int ConnectToHost(const char* host, uint16_t port, const std::string& password);
    void Disconnect(uint32_t blockMs, bool resetSecurity);
    // Per-frame hook.
    void NetworkUpdate() override;

    // Dispatches one received packet (the receive loop's step; tools and tests feed packets here).
    void HandlePacket(netpeer::Packet& packet);
    void HandleMessage(uint8_t messageID);
    void AcceptClient(const netpeer::SystemAddress& relayedClient);
    void ReceiveInitialization();
    void RemovePlayer(const netpeer::SystemAddress& address);
    void LoseServer(int32_t reason);
    // Application-quit hook: does nothing when a script cancelled the quit (the input
    // manager's quit flags both cleared).
    void OnQuit();
    void OnQuit(bool quitStillRequested);

    // NAT punch-through. A server with NAT in use keeps a connection to the facilitator; a
    // client reaches a server behind NAT by its GUID through the facilitator. 0 when the
    // connection to the facilitator started, -3 when it could not.
    int ConnectToNATTarget(uint64_t targetGuid, const std::string& password);
    void SetUseNAT(bool use);
    bool GetUseNAT() const { return m_UseNAT; }
    const netpeer::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const netpeer::SystemAddress& address) { m_FacilitatorAddress = address; }
    // Moves to another facilitator (a master server redirect).
    void ChangeFacilitator(const netpeer::SystemAddress& address);
    // Tries a NAT target on the local network: the first pong of it ends the wait and this
    // peer connects to it; without one within 5 seconds the attempt fails (-5).
    bool ConnectToNATTargetInternally(const char* host, uint16_t port, const std::string& password);
    bool IsWaitingForNATTarget() const { return m_WaitingForNATTarget; }
    void SetPreviousMasterServerAddress(const netpeer::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    // The master server manager packets from its address go to (default: the project's).
    void SetMasterServer(MasterServerInterface* masterServer) { m_MasterServer = masterServer; }
    MasterServerInterface* GetMasterServer() const;

    // The connection tester: a test of `kind` (1 NAT type, otherwise the server port) starts
    // when none runs; answers the last status (-1 while undetermined, -2 on error).
    int32_t TestConnection(int32_t kind);
    int32_t GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    const netpeer::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    void SetConnectionTesterAddress(const netpeer::SystemAddress& address) { m_ConnectionTesterAddress = address; }

    // Queues a ping; the manager holds a reference until the worker takes it. One ping runs at
    // a time, started by NetworkUpdate.
    void QueuePing(PingTime& ping);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingRunning() const { return m_PingThread.IsRunning(); }

    // Network views. A view is in the sent list while its synchronisation is not off.
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    void UpdateViewList(NetworkView& view);
    bool IsRegistered(const NetworkView* view) const;
    NetworkView* FindView(const NetworkViewID& viewID);
    int32_t FindOwner(const NetworkViewID& viewID) const { return m_ViewIDAllocator.FindOwner(viewID); }
    // A new allocated view ID from this peer's batches (a client asks the server for another
    // batch when few are left); an all-zero ID when none is free.
    NetworkViewID AllocateViewID();
    void SendState(NetworkView& view, const netpeer::SystemAddress& address, bool broadcast);
    // Message 127 or 128 in the scratch stream, read position at its ID.
    void ReceiveState(const netpeer::SystemAddress& sender);

    // Remote procedure calls.
    // A script RPC name: calls arrive carrying the view ID and mode before their arguments.
    void RegisterScriptRPC(const std::string& name);
    // Calls a script RPC on the view's scripts across the network.
    bool CallRPC(const std::string& name, NetworkView& view, int32_t mode, const netpeer::BitStream& arguments);
    void RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& viewID, int32_t group, const uint64_t* timestamp,
                  const netpeer::SystemAddress& sender, const netpeer::BitStream& arguments);
    void SendToOthers(const std::string& name, const netpeer::BitStream& arguments, netpeer::PacketPriority priority,
                      const netpeer::SystemAddress& sender, const uint64_t* timestamp, int32_t group);
    void AddToRPCBuffer(const std::string& name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                        const netpeer::BitStream& arguments);
    void SendBufferedRPCs(const PlayerEntry& player);
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // A networked instantiation started on this peer: `original` (a prefab game object, or a
    // component of one) is cloned here with a new view ID for each of its network views, and
    // the call goes to the server (a client) or to the other players and the buffer for late
    // joiners (the server). The clone, or null (logged).
    Object* NetworkInstantiate(Object& original, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    // Destroys the game object of a view here and on the other peers.
    void NetworkDestroy(const NetworkViewID& viewID);
    // The object "__RPCNetworkInstantiate" made, or null.
    Object* Instantiate(netpeer::BitStream& arguments, const netpeer::SystemAddress& sender, uint64_t timestampMs);
    bool InvokeRPCOnScript(Tolva::Component& component, const char* method, netpeer::BitStream& arguments,
                           const netpeer::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestampMs);
    // The prefab networked instantiation makes for an asset GUID.
    void SetAssetToPrefab(const GUID& asset, int32_t prefabInstanceID);
    // The asset GUID of a prefab (all zero when it has none).
    GUID GetAssetOfPrefab(int32_t prefabInstanceID) const;

    int32_t FindPlayerID(const netpeer::SystemAddress& address) const;
    PlayerEntry* FindPlayer(const netpeer::SystemAddress& address);
    bool IsSendingEnabled(const netpeer::SystemAddress& address, int group);
    // Sets a player's send (state and relayed calls go to it) or receive (its messages are
    // taken) bit of a group.
    void SetGroupEnabled(int32_t playerID, int32_t group, bool sending, bool enabled);
    int32_t AllocateScopeIndex();

    // Debug-level gates: errors while the level is 0 or more, information from 1, verbose
    // lines from 2.
    void ErrorLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void InfoLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void VerboseLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // While false, incoming packets stay queued in the peer.
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    // Called with each packet's ID before it is handled (for tests and tools).
    void SetPacketObserver(std::function<void(uint8_t)> observer) { m_PacketObserver = std::move(observer); }

    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    PeerRole GetPeerRole() const { return m_PeerRole; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerEntry>& GetPlayers() const { return m_Players; }
    const netpeer::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    const ViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    ViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    netpeer::SystemAddress GetOwnAddress() const { return m_Peer->GetInternalID(); }
    size_t GetScopeIndexCount() const { return m_UsedScopes.size(); }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    const netpeer::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const netpeer::SystemAddress& address) { m_ProxyAddress = address; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    int32_t GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int32_t count) { m_MinimumAllocatableViewIDs = count; }
    uint32_t GetSendingGroups() const { return m_SendingEnabled; }
    void SetSendingGroups(uint32_t mask) { m_SendingEnabled = mask; }
    netpeer::NetPeer& GetPeer() { return *m_Peer; }
    const netpeer::NetPeer& GetPeer() const { return *m_Peer; }
    // The port of this peer's own address; 0 while it is inactive.
    uint16_t GetServerPort() const { return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }

private:
    void SendScriptMessage(const char* message, const int32_t* argument);
    void SendScriptMessage(const char* message, int32_t argument) { SendScriptMessage(message, &argument); }
    void ClientConnectionAccepted(const netpeer::SystemAddress& sender);
    void HandleDisconnection(uint8_t messageID, const netpeer::SystemAddress& sender);
    void FailedToConnect(int32_t error) { SendScriptMessage("OnFailedToConnect", error); }
    bool SendStream(const netpeer::SystemAddress& to);
    // Sends a message to a player: directly, or inside message 134 through the proxy.
    bool SendToPlayer(const PlayerEntry& player, const netpeer::BitStream& message, netpeer::PacketPriority priority,
                      netpeer::PacketReliability reliability);
    bool SendRPCToPlayer(const PlayerEntry& player, const std::string& name, const netpeer::BitStream& arguments,
                         netpeer::PacketPriority priority, const uint64_t* timestamp);
    void SendStatePass();
    void ReleaseNetworking();
    // Works out every view's owner again once this peer's role and player ID are known.
    void RefreshViewOwners();
    void HandleRPCMessage(const uint8_t* data, size_t size, const netpeer::SystemAddress& caller);
    void HandleRemoveRPCs();
    void HandleProxyMessage();
    void HandleProxyInitReply();
    // The connected player an RPC or request came from, or null (logged).
    PlayerEntry* CheckRPCSender(const netpeer::RPCParameters& call);
    void ReceiveScriptRPC(const netpeer::RPCParameters& call);
    void ReceiveInstantiate(const netpeer::RPCParameters& call);
    void ReceiveDestroy(const netpeer::RPCParameters& call);
    void ReceiveViewIDBatchRequest(const netpeer::RPCParameters& call);
    void ReceiveViewIDBatch(const netpeer::RPCParameters& call);
    void InvokeRPCOnView(const std::string& name, const NetworkViewID& viewID, netpeer::BitStream& arguments,
                         const netpeer::SystemAddress& sender, uint64_t timestampMs);
    void ListViewsOf(GameObject& root, std::vector<NetworkView*>& out);
    double Seconds() const { return static_cast<double>(m_Peer->GetTime()) / 1000.0; }
    void HandleNATResult(uint8_t messageID, const netpeer::SystemAddress& sender);
    void StopPings();
    void DetachPunchthrough();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    PeerRole m_PeerRole = kPeerNone;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<netpeer::NetPeer> m_Peer;
    netpeer::Packet* m_Packet = nullptr;
    netpeer::BitStream m_Stream;
    netpeer::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<PlayerEntry> m_Players;
    int32_t m_DebugLevel = 0;
    ViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingEnabled = 0;
    std::vector<bool> m_UsedScopes;
    int32_t m_MaxConnections = 0;
    netpeer::SystemAddress m_ProxyAddress{0, 10746};
    std::string m_ProxyPassword;
    bool m_UseProxy = false;
    std::vector<BufferedRPC> m_RPCBuffer;
    size_t m_RPCBufferBytes = 0;
    // Views whose state is sent, views whose state is not sent, and all views.
    std::vector<NetworkView*> m_Sources;
    std::vector<NetworkView*> m_NonSyncViews;
    std::vector<NetworkView*> m_AllViews;
    std::map<GUID, int32_t, GUIDWordOrder> m_AssetToPrefab;
    std::map<int32_t, GUID> m_PrefabToAsset;
    uint16_t m_RelayPort = 0;
    NetworkScriptCalls* m_ScriptCalls = nullptr;
    GameObjectNetworkScriptMessages m_GameObjectMessages;
    NetworkScriptMessages* m_Messages = &m_GameObjectMessages;
    std::function<void(uint8_t)> m_PacketObserver;

    bool m_UseNAT = false;
    netpeer::NatPunchthroughClient m_Punchthrough;
    uint64_t m_NATTarget = 0;
    netpeer::SystemAddress m_FacilitatorAddress{0, 50005};
    netpeer::SystemAddress m_PreviousFacilitatorAddress;
    netpeer::SystemAddress m_PreviousMasterServerAddress;
    bool m_WaitingForNATTarget = false;
    double m_NATWaitStart = 0.0;
    MasterServerInterface* m_MasterServer = nullptr;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int32_t m_ConnectionTesterStatus = -1;
    netpeer::SystemAddress m_ConnectionTesterAddress{0, 10737};
    Thread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
};
