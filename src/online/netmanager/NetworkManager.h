#pragma once
// The legacy multiplayer layer's manager: one peer of the reliable-UDP transport, a small
// client/server protocol on top of it, the player list, the per-frame receive loop with
// the dispatch of every incoming message, the connection hand-shake and disconnection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netpeer/BitStream.h"
#include "netpeer/NetPeer.h"
#include "online/netmanager/ViewIDAllocator.h"

// The script messages the layer sends to every active game object. The engine installs the
// implementation; the null one drops them.
class NetworkScriptMessages
{
public:
    virtual ~NetworkScriptMessages() = default;
    // `argument` is null for messages without a parameter.
    virtual void Send(const char* message, const int32_t* argument) = 0;
};

class NullNetworkScriptMessages : public NetworkScriptMessages
{
public:
    void Send(const char*, const int32_t*) override {}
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

enum PeerRole : int32_t
{
    kPeerNone = 0,
    kPeerServer = 1,
    kPeerClient = 2,
};

class NetworkManager
{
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

    NetworkManager();
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    void SetScriptMessages(NetworkScriptMessages* messages);

    // Starts serving on `port` (0: any) for up to `connections` clients, bound to bindHost.
    // The script-facing entry that starts a server calls this. False (logged) on failure.
    bool InitializeServer(int connections, uint16_t port, const char* bindHost = "0.0.0.0");
    // 0 started, -2 proxy unreachable, -3 could not start.
    int ConnectToHost(const char* host, uint16_t port, const std::string& password);
    void Disconnect(uint32_t blockMs, bool resetSecurity);
    // Per-frame hook.
    void NetworkUpdate();

    void HandleMessage(uint8_t messageID);
    void AcceptClient(const netpeer::SystemAddress& relayedClient);
    void ReceiveInitialization();
    void RemovePlayer(const netpeer::SystemAddress& address);
    void LoseServer(int32_t reason);

    int32_t FindPlayerID(const netpeer::SystemAddress& address) const;
    PlayerEntry* FindPlayer(const netpeer::SystemAddress& address);
    bool IsSendingEnabled(const netpeer::SystemAddress& address, int group);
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
    netpeer::NetPeer& GetPeer() { return *m_Peer; }

private:
    void SendScriptMessage(const char* message, const int32_t* argument);
    void SendScriptMessage(const char* message, int32_t argument) { SendScriptMessage(message, &argument); }
    void ClientConnectionAccepted(const netpeer::SystemAddress& sender);
    void HandleDisconnection(uint8_t messageID, const netpeer::SystemAddress& sender);
    void FailedToConnect(int32_t error) { SendScriptMessage("OnFailedToConnect", error); }
    bool SendStream(const netpeer::SystemAddress& to);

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
    bool m_UseProxy = false;
    NullNetworkScriptMessages m_NullMessages;
    NetworkScriptMessages* m_Messages = &m_NullMessages;
    std::function<void(uint8_t)> m_PacketObserver;
};
