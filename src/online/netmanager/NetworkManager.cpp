/*
 * Runs the game's networking: one peer acting as server, client or neither, its players, and the
 * network views whose state and script calls travel between them. NetworkUpdate() drives it by
 * taking packets, routing them by message ID to a handler, then sending view state. A server hands
 * out player IDs and view ID batches in AcceptClient(), relays and buffers RPCs, and replays that
 * buffer to newcomers; a client gets its role in ReceiveInitialization(). Traffic to a client
 * behind a proxy is wrapped with its address. Handlers share m_Packet, which is set during
 * dispatch, and m_Stream, a scratch buffer.
 */
#include "online/netmanager/NetworkManager.h"

#include "online/netmanager/masterserver/MasterServerInterface.h"
#include "online/netmanager/nat/ConnectionTester.h"
#include "online/netmanager/nat/PingTime.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/logging/Log.h"
#include "objects/base/Object.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "objects/clone/CloneObject.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transform/Transform.h"
#include "player/input/InputManager.h"

using netpeer::SystemAddress;

namespace
{
std::string GuidText(uint64_t guid)
{
    // The largest 64-bit value has 20 decimal digits, so 24 characters hold it with its
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(guid));
    return text;
}
} // namespace

namespace
{
// The reserved names share the "__RPC" prefix. RegisterScriptRPC() refuses script names that start
// with it, and ReceiveScriptRPC() refuses calls that do, so a new reserved name should keep the
// prefix.
constexpr const char* kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
constexpr const char* kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
constexpr const char* kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
constexpr const char* kRPCNetworkDestroy = "__RPCNetworkDestroy";

// The argument bits of a call as a stream of their own.
netpeer::BitStream ArgumentStream(const netpeer::RPCParameters& call)
{
    // The bit count is rounded up to size the buffer and then set exactly: 13 bits take 2 bytes,
    // and without the second call the 3 padding bits would count as data.
    netpeer::BitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
    stream.SetNumberOfBitsUsed(call.numberOfBitsOfData);
    return stream;
}

// The script messages of the layer; each carries one 32-bit integer of the managed type named.
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", MessageIdentifier::kSendToScripts,
                                                    TypeOf<int>(), "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", MessageIdentifier::kSendToScripts,
                                                   TypeOf<int>(), "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kSendToScripts, TypeOf<int>(), "MasterServerEvent");
MessageIdentifier kOnServerInitialized("OnServerInitialized", MessageIdentifier::kSendToScripts, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", MessageIdentifier::kSendToScripts, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kSendToScripts, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kSendToScripts, TypeOf<int>(),
                                            "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", MessageIdentifier::kSendToScripts, TypeOf<int>(), "NetworkConnectionError");

// The range test comes before the shift because shifting a 32-bit value by a negative count or by
// 32 and more is undefined. Such a group counts as disabled. With a mask of binary 101, groups 0
// and 2 pass and group 1 does not.
bool GroupBit(uint32_t mask, int32_t group)
{
    return group >= 0 && group < 32 && ((mask >> group) & 1u) != 0;
}
} // namespace

NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Peer(std::make_unique<netpeer::NetPeer>())
{
    // The handlers capture this, which holds because the manager owns the peer. They are in place
    // before the peer is started, so an early packet already finds its handler.
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkInstantiate, [this](const netpeer::RPCParameters& c) { ReceiveInstantiate(c); });
    m_Peer->RegisterAsRemoteProcedureCall(kRPCReceiveViewIDBatch, [this](const netpeer::RPCParameters& c) { ReceiveViewIDBatch(c); });
    m_Peer->RegisterAsRemoteProcedureCall(kRPCRequestViewIDBatch,
                                          [this](const netpeer::RPCParameters& c) { ReceiveViewIDBatchRequest(c); });
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkDestroy, [this](const netpeer::RPCParameters& c) { ReceiveDestroy(c); });
    // Any other name is a script RPC: the receiving script decides whether it takes it.
    m_Peer->SetFallbackRPCHandler([this](const netpeer::RPCParameters& c) { ReceiveScriptRPC(c); });
    // Reuses the teardown to give the session fields their idle values, so a new manager and a
    // disconnected one start from the same state.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    ReleaseNetworking();
}

void NetworkManager::MainThreadCleanup()
{
    ReleaseNetworking();
    Super::MainThreadCleanup();
}

// Runs from MainThreadCleanup() and again from the destructor, so it must tolerate a second pass:
// by then the ping queue and the view lists are empty. Views are not owned here; their back
// pointers are cleared so that a view that lives longer does not call into a dead manager.
void NetworkManager::ReleaseNetworking()
{
    StopPings();
    m_ConnectionTester.reset();
    m_Punchthrough.Detach();
    m_Peer->Shutdown(0);
    for (NetworkView* view : m_AllViews)
        view->m_Manager = nullptr;
    m_Sources.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
}

// Callers name a message by text, which is matched against the table below; an unknown name is
// dropped without a log. A new message therefore needs both an identifier above and an entry here.
// A null argument leaves the data empty, as for "OnConnectedToServer", which declares no integer.
void GameObjectNetworkScriptMessages::Send(const char* message, const int32_t* argument)
{
    static const MessageIdentifier* const kMessages[] = {
        &kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent,
        &kOnServerInitialized,             &kOnPlayerConnected,              &kOnConnectedToServer,
        &kOnPlayerDisconnected,            &kOnDisconnectedFromServer,       &kOnFailedToConnect};
    for (const MessageIdentifier* identifier : kMessages)
        if (std::strcmp(identifier->messageName, message) == 0)
        {
            MessageData data;
            if (argument != nullptr)
                data.SetInt(TypeOf<int>(), *argument);
            SendMessageToEveryActiveGameObject(*identifier, data);
            return;
        }
}

void NetworkManager::RegisterClass()
{
    // Not a class without references: its asset-to-prefab map holds the prefabs that network
    // instantiation makes, and the unused-asset collection must follow it to keep them loaded.
    ObjectClassDescription description{"NetworkManager", "", kNetworkManagerClassID, false, true, nullptr, nullptr, nullptr};
    RegisterObjectClass<NetworkManager>(description);
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    // State passes per second: SendStatePass() turns 15 into a gap of about 67 ms.
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

void NetworkManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only the asset-to-prefab map is serialised, so the reverse map is rebuilt from it. If two
    // GUIDs name the same prefab, the one visited last wins.
    m_PrefabToAsset.clear();
    for (const auto& [asset, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab] = asset;
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map goes out in ascending GUID order; reading keeps the first of equal GUIDs.
    std::vector<std::pair<GUID, ObjectReferenceField<GameObject>>> entries;
    for (const auto& [asset, prefab] : m_AssetToPrefab)
    {
        // The instance IDs travel inside reference fields, so that a transfer which follows or
        // remaps object references treats them as such and not as plain integers.
        entries.emplace_back(asset, ObjectReferenceField<GameObject>{});
        entries.back().second.SetInstanceID(prefab);
    }
    // A remapping pass is concerned with references alone, so the plain numbers are left out. The
    // map takes part in it, and is rebuilt below from the rewritten IDs.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_DebugLevel, "m_DebugLevel");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
    }
    TransferAsMap(transfer, entries, "m_AssetToPrefab");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
    {
        m_AssetToPrefab.clear();
        for (const auto& [asset, prefab] : entries)
            m_AssetToPrefab.emplace(asset, prefab.GetInstanceID());
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(NetworkManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(NetworkManager)

void RegisterNetworkManagerClasses()
{
    NetworkManager::RegisterClass();
    NetworkView::RegisterClass();
}

// Gives null when the manager slot is empty or holds an object of another class, so callers must
// test the result.
NetworkManager* NetworkManager::Get()
{
    GameManager* manager = GetGameManagerByIndex(kNetworkManagerIndex);
    return manager != nullptr && manager->Is<NetworkManager>() ? static_cast<NetworkManager*>(manager) : nullptr;
}

void NetworkManager::SetScriptCalls(NetworkScriptCalls* calls)
{
    m_ScriptCalls = calls;
}

void NetworkManager::SetScriptMessages(NetworkScriptMessages* messages)
{
    // Null puts the game object sender back instead of leaving no sender, which lets
    // SendScriptMessage() use m_Messages without a test.
    m_Messages = messages != nullptr ? messages : &m_GameObjectMessages;
}

void NetworkManager::SendScriptMessage(const char* message, const int32_t* argument)
{
    m_Messages->Send(message, argument);
}

// The log levels add up: level 0 shows errors, 1 adds InfoLog() and 2 adds VerboseLog(), while a
// negative level silences the three of them. Reset() chooses 0.
void NetworkManager::ErrorLog(const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    LogMessageFormatVA(kLogError, __LINE__, format, args);
    va_end(args);
}

void NetworkManager::InfoLog(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    LogMessageFormatVA(kLogMessage, __LINE__, format, args);
    va_end(args);
}

void NetworkManager::VerboseLog(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    LogMessageFormatVA(kLogMessage, __LINE__, format, args);
    va_end(args);
}

// Starts the transport, asks for the links to the proxy and the facilitator when they are in use,
// then takes the server role. Failing to reach either helper is logged but does not stop the
// server, and the result is still true. Their acceptance arrives later, through
// ClientConnectionAccepted(), when the role is already set.
bool NetworkManager::InitializeServer(int connections, uint16_t port, const char* bindHost)
{
    // A server can start only from the idle role. The limit must also fit the 16-bit value the
    // peer takes: a request for 70000 would be cut to 4464 by the cast below.
    if (m_PeerRole != kPeerNone || connections < 0 || connections > 0xFFFF)
    {
        ErrorLog("Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    if (!m_Peer->Startup(static_cast<uint16_t>(connections), port, bindHost))
    {
        ErrorLog("Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(connections));
    m_MaxConnections = connections;
    if (m_UseProxy)
    {
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        // An ip of 0 stands for an address that has not been resolved, so no connection is tried
        // with it.
        if (m_ProxyAddress.ip == 0 || !m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword, 12, 500))
            ErrorLog("Failed to connect to proxy server at %s", m_ProxyAddress.ToString().c_str());
    }
    if (m_UseNAT)
    {
        // A server behind NAT stays reachable through the facilitator.
        m_Punchthrough.Attach(*m_Peer);
        const std::string facilitator = m_FacilitatorAddress.ToString(false);
        if (m_FacilitatorAddress.ip == 0 || !m_Peer->Connect(facilitator.c_str(), m_FacilitatorAddress.port, "", 12, 500))
            ErrorLog("Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
    }
    m_PeerRole = kPeerServer;
    // The server is player 0. Disconnect() leaves m_HighestPlayerID at 0, so the first client to
    // join after it becomes player 1.
    m_PlayerID = 0;
    m_ServerAddress = m_Peer->GetInternalID();
    // One bit for each of the 32 groups, so a new server may send in all of them; Disconnect()
    // clears the mask again.
    m_SendingEnabled = 0xFFFFFFFFu;
    m_ViewIDAllocator.Reset(m_ViewIDAllocator.GetBatchSize(), m_MinimumAllocatableViewIDs, 0, 0);
    // The server's own first batch.
    m_ViewIDAllocator.AddFreeRange(m_ViewIDAllocator.AllocateBatch(0));
    // Comes after the allocator has its first batch, since views registered while idle took their
    // IDs before the batches were set up.
    RefreshViewOwners();
    return true;
}

// Only begins the connection: 0 means that the request went out, not that the server accepted it.
// The handshake goes on in ClientConnectionAccepted(), and the role stays kPeerNone until
// ReceiveInitialization(). A proxy problem gives -2, other failures -3.
int NetworkManager::ConnectToHost(const char* host, uint16_t port, const std::string& password)
{
    // A peer that already runs, for example after the ping of ConnectToNATTargetInternally(), is
    // used as it is. A new one is started for a single connection, which is what a client needs.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0))
    {
        ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    // An ordinary connection gives up NAT use, so a punch-through result that still arrives is
    // ignored by HandleNATResult().
    if (m_UseNAT)
        DetachPunchthrough();
    if (m_UseProxy)
    {
        SystemAddress server;
        if (m_ProxyAddress.ip == 0)
        {
            ErrorLog("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
            return -2;
        }
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        if (!SystemAddress::FromHost(host, port, server) ||
            !m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword, 12, 500))
        {
            ErrorLog("Failed to connect to proxy server at %s", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        InfoLog("Sent connect request to proxy at %s", m_ProxyAddress.ToString().c_str());
        // The transport link goes to the proxy, while m_ServerAddress holds the real server so
        // that ClientConnectionAccepted() can name it to the proxy. Without a proxy the address is
        // set only once the server has accepted.
        m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host, port, password, 12, 500))
    {
        ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    InfoLog("Running as client. No player ID set yet.");
    return 0;
}

// Ends the session in either role and is harmless when there is none. Views stay registered and
// only lose their network state. Settings such as the proxy and the facilitator are kept; OnQuit()
// is what resets those.
void NetworkManager::Disconnect(uint32_t blockMs, bool resetSecurity)
{
    if (MasterServerInterface* masterServer = GetMasterServer())
        masterServer->OnNetworkDisconnect();
    m_Peer->Shutdown(blockMs);
    // The role is read before it is cleared below, so scripts hear of the end only if there was a
    // session. The message goes out while the player list still stands.
    if (m_PeerRole == kPeerServer || m_PeerRole == kPeerClient)
        SendScriptMessage("OnDisconnectedFromServer", netpeer::ID_DISCONNECTION_NOTIFICATION);
    if (resetSecurity)
        m_Peer->SetIncomingPassword("");
    m_Players.clear();
    m_PeerRole = kPeerNone;
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_ServerAddress = SystemAddress{};
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // With -1 the first state pass is due at once at the default rate, since even a clock at 0 is
    // past -1 + 1/15.
    m_LastSendTime = -1.0;
    m_WaitingForNATTarget = false;
    m_UsedScopes.clear();
    m_RPCBuffer.clear();
    m_RPCBufferBytes = 0;
    for (NetworkView* view : m_AllViews)
        view->ClearNetworkState();
}

// One step of the network: timeouts and helper work first, then the waiting packets, then the
// outgoing state, which so reflects what has just arrived.
void NetworkManager::NetworkUpdate()
{
    // The ping sent by ConnectToNATTargetInternally() has 5 seconds to be answered. The ID_PONG
    // case clears the flag when an answer comes in time.
    if (m_WaitingForNATTarget && Seconds() - m_NATWaitStart > 5.0)
    {
        m_WaitingForNATTarget = false;
        ErrorLog("Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(-5);
    }
    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->Step();
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        // One ping runs at a time, and the finished worker is joined before the next starts. The
        // entry leaves the queue only if the thread did start, so after a failed start its
        // reference stays with the queue and the next update tries again.
        m_PingThread.WaitForExit(false);
        // The queue's reference goes to the worker, which releases it when it ends.
        PingTime* ping = m_PingQueue.front();
        if (m_PingThread.Run(&PingTime::PingWorker, ping))
            m_PingQueue.pop_front();
    }
    MasterServerInterface* masterServer = GetMasterServer();
    std::unique_ptr<netpeer::Packet> packet;
    if (m_MessageQueueRunning)
        packet = m_Peer->Receive();
    while (packet)
    {
        // Master server traffic comes through the same peer and is told apart by its address; it
        // goes to its own handler and not through HandlePacket().
        if (masterServer != nullptr && packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->HandleMessage(*packet);
        else
            HandlePacket(*packet);
        // The packet is dropped before the flag is read again, because a handler may have stopped
        // the queue. Without this the same packet would stay in hand and be handled forever.
        // Packets not yet taken wait in the peer for a later update.
        packet.reset();
        if (m_MessageQueueRunning)
            packet = m_Peer->Receive();
    }
    if (m_Peer->IsActive())
        SendStatePass();
    std::this_thread::yield();
}

void NetworkManager::HandlePacket(netpeer::Packet& packet)
{
    if (packet.data.empty())
        return;
    uint8_t id = packet.data[0];
    // A timestamped packet has its real ID behind the marker byte and an 8-byte time, at index 9,
    // so it needs at least 10 bytes. A shorter one keeps the timestamp ID and ends as an unhandled
    // message.
    if (id == netpeer::ID_TIMESTAMP)
        id = packet.data.size() >= 10 ? packet.data[9] : static_cast<uint8_t>(netpeer::ID_TIMESTAMP);
    // The previous packet is put back at the end, so a dispatch nested inside a handler does not
    // leave the outer one with a pointer to a packet that is gone.
    netpeer::Packet* outer = m_Packet;
    m_Packet = &packet;
    if (m_PacketObserver)
        m_PacketObserver(id);
    HandleMessage(id);
    m_Packet = outer;
}

void NetworkManager::SendStatePass()
{
    // The peer's clock stands for the real time since start-up.
    const double now = static_cast<double>(m_Peer->GetTime()) / 1000.0;
    // At 15 passes per second and a last send at 10.0 s, nothing goes out until the clock passes
    // about 10.067 s. The rate is tested before the division, so a rate of 0 turns state sending
    // off.
    if (m_Players.empty() || m_Sendrate <= 0.0f || !(now > m_LastSendTime + 1.0 / m_Sendrate))
        return;
    const SystemAddress own = GetOwnAddress();
    // A view's serialiser may run script code that removes views: walk a copy.
    const std::vector<NetworkView*> views = m_Sources;
    for (NetworkView* view : views)
    {
        // The copied pointer may belong to a view destroyed earlier in this pass. IsRegistered()
        // compares addresses without following them, so it has to come before the call to
        // GetGroup().
        if (!IsRegistered(view) || !GroupBit(m_SendingEnabled, view->GetGroup()))
            continue;
        // A client sends the views it owns, and only to the server. The server sends on behalf of
        // everyone and passes the owner's address as the one to leave out, since the owner is
        // where that state came from.
        if (m_PeerRole == kPeerClient)
        {
            if (view->GetOwnerAddress() == own)
                SendState(*view, m_ServerAddress, false);
        }
        else if (m_PeerRole == kPeerServer)
            SendState(*view, view->GetOwnerAddress(), true);
    }
    m_LastSendTime = now;
}

// Routes the current packet by its ID. The sender is copied out first, because handlers run script
// code and may change the manager's state under way.
void NetworkManager::HandleMessage(uint8_t messageID)
{
    if (m_Packet == nullptr)
        return;
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageID)
    {
    case netpeer::ID_INTERNAL:
        break;
    case netpeer::ID_RPC:
        HandleRPCMessage(m_Packet->data.data(), m_Packet->data.size(), sender);
        break;
    case netpeer::ID_CONNECTION_REQUEST_ACCEPTED:
        ClientConnectionAccepted(sender);
        break;
    case netpeer::ID_CONNECTION_ATTEMPT_FAILED:
        ErrorLog("The connection request to %s failed. Are you sure the server can be connected to?", senderText.c_str());
        FailedToConnect(netpeer::ID_CONNECTION_ATTEMPT_FAILED);
        break;
    case netpeer::ID_ALREADY_CONNECTED:
        ErrorLog("Failed to connect to %s because this system is already connected. This can occur when the network "
                 "connection is disconnected too quickly for the remote system to receive the disconnect notification, "
                 "for example when using Network.Disconnect(0).",
                 senderText.c_str());
        FailedToConnect(netpeer::ID_ALREADY_CONNECTED);
        break;
    // A connection alone does not make a player: the entry is created when the
    // ID_REQUEST_INITIALIZATION message reaches AcceptClient(). A peer that is not a server closes
    // the link at once.
    case netpeer::ID_NEW_INCOMING_CONNECTION:
        if (m_ConnectionTesterAddress.IsAssigned() && sender == m_ConnectionTesterAddress)
        {
            // The tester reached this server's port from outside.
            m_ConnectionTesterStatus = 2;
            if (m_ConnectionTester)
                m_ConnectionTester->Finish(2);
        }
        else if (m_PeerRole == kPeerServer)
            InfoLog("New connection established (%s)", senderText.c_str());
        else
        {
            m_Peer->CloseConnection(sender, true);
            ErrorLog("New incoming connection but not a server.");
        }
        break;
    case netpeer::ID_NO_FREE_INCOMING_CONNECTIONS:
        ErrorLog("The system we attempted to connect to is not accepting new connections.");
        FailedToConnect(netpeer::ID_NO_FREE_INCOMING_CONNECTIONS);
        break;
    case netpeer::ID_DISCONNECTION_NOTIFICATION:
    case netpeer::ID_CONNECTION_LOST:
        HandleDisconnection(messageID, sender);
        break;
    case netpeer::ID_RSA_PUBLIC_KEY_MISMATCH:
        ErrorLog("We preset an RSA public key which does not match what the system we connected to is using.");
        FailedToConnect(netpeer::ID_RSA_PUBLIC_KEY_MISMATCH);
        break;
    case netpeer::ID_CONNECTION_BANNED:
        ErrorLog("We are banned from the system we attempted to connect to.");
        FailedToConnect(netpeer::ID_CONNECTION_BANNED);
        break;
    case netpeer::ID_INVALID_PASSWORD:
        if (sender == m_ProxyAddress)
            ErrorLog("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            ErrorLog("The remote system is using a password and has refused our connection because we did not set the correct password.");
        FailedToConnect(netpeer::ID_INVALID_PASSWORD);
        break;
    case netpeer::ID_MODIFIED_PACKET:
        ErrorLog("A packet has been tampered with in transit.");
        break;
    case netpeer::ID_PONG:
        LogStringMsg("Received pong from %s", senderText.c_str());
        // A pong counts only while ConnectToNATTargetInternally() is waiting, and the first host
        // to answer is the one connected to. The flag is cleared before connecting, so a later
        // pong does not begin a second connection.
        if (m_WaitingForNATTarget)
        {
            m_WaitingForNATTarget = false;
            const std::string host = sender.ToString(false);
            ConnectToHost(host.c_str(), sender.port, m_ServerPassword);
        }
        break;
    case netpeer::ID_NAT_TARGET_NOT_CONNECTED:
    case netpeer::ID_NAT_CONNECTION_TO_TARGET_LOST:
    case netpeer::ID_NAT_PUNCHTHROUGH_FAILED:
    case netpeer::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        HandleNATResult(messageID, sender);
        break;
    case ID_STATE_UPDATE:
    case ID_STATE_INITIAL:
        // ReceiveState() reads m_Stream and not the packet, because a relayed update is only the
        // inner part of one; HandleProxyMessage() fills the stream from there.
        m_Stream = netpeer::BitStream(m_Packet->data.data(), m_Packet->data.size());
        ReceiveState(sender);
        break;
    case ID_REQUEST_INITIALIZATION_REPLY:
        ReceiveInitialization();
        break;
    case ID_REMOVE_RPCS:
        HandleRemoveRPCs();
        break;
    case ID_PROXY_SERVER_MESSAGE:
        HandleProxyMessage();
        break;
    case ID_PROXY_INIT_SERVER:
        HandleProxyInitReply();
        break;
    // An unassigned address marks a client that is connected directly; the relayed path passes the
    // client's own address.
    case ID_REQUEST_INITIALIZATION:
        AcceptClient(SystemAddress{});
        break;
    default:
        ErrorLog("Unhandled message %d from %s", messageID, senderText.c_str());
        break;
    }
}

// The peer that has just accepted can be the facilitator, the proxy or the game server, and its
// address tells which. The helpers are sorted out first, so what is left at the end is a client
// that begins its handshake.
void NetworkManager::ClientConnectionAccepted(const SystemAddress& sender)
{
    if (sender == m_FacilitatorAddress)
    {
        // For a client the facilitator is only a step on the way: it asks for the punch-through
        // and returns without a handshake. The target connection follows when HandleNATResult()
        // hears of success.
        if (m_UseNAT && m_PeerRole != kPeerServer)
        {
            InfoLog("Connected to facilitator at %s", sender.ToString().c_str());
            InfoLog("Doing NAT punch through to %s using %s", GuidText(m_NATTarget).c_str(), sender.ToString().c_str());
            m_Punchthrough.Attach(*m_Peer);
            if (!m_Punchthrough.OpenNAT(m_NATTarget, sender))
                ErrorLog("Failed to send NAT punch through request to facilitator at %s", sender.ToString().c_str());
            return;
        }
        if (m_PeerRole == kPeerServer)
        {
            InfoLog("Connected to facilitator at %s", sender.ToString().c_str());
            return;
        }
    }
    if (m_PeerRole == kPeerServer && sender == m_ProxyAddress)
    {
        if (!m_UseProxy)
        {
            ErrorLog("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // A server registers with its proxy here. The answer, with the relay port, comes back to
        // HandleProxyInitReply().
        m_Stream.Reset();
        m_Stream.WriteU8(ID_PROXY_INIT_SERVER);
        m_Stream.WriteI32(kProtocolVersion);
        if (!SendStream(sender))
            ErrorLog("Failed to send server init to proxy server.");
        else
            InfoLog("Sending init req. to proxy server at %s", sender.ToString().c_str());
        return;
    }
    m_Stream.Reset();
    SystemAddress to = sender;
    if (m_UseProxy)
    {
        // The proxy connects onward to the server for us, so it alone is given the server's
        // address and password (it is never logged). Any other peer accepted meanwhile (a
        // facilitator still connected, say) gets nothing.
        if (sender != m_ProxyAddress)
        {
            VerboseLog("Connected to %s while working through the proxy; no initialisation sent", sender.ToString().c_str());
            return;
        }
        to = m_ProxyAddress;
        m_Stream.WriteU8(ID_PROXY_INIT_CLIENT);
        m_Stream.WriteI32(kProtocolVersion);
        m_Stream.WriteAddress(m_ServerAddress);
        // One bit tells whether a password follows; if so, its length comes as 64 bits before the
        // raw characters. The fields after it start wherever that ends, so the order of writing is
        // part of the protocol.
        m_Stream.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_Stream.WriteU64(m_ServerPassword.size());
            m_Stream.WriteRaw(m_ServerPassword.data(), m_ServerPassword.size());
        }
        m_Stream.WriteBit(m_UseNAT);
        m_Stream.WriteI32(kProtocolVersion);
        InfoLog("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        m_Stream.WriteU8(ID_REQUEST_INITIALIZATION);
        m_Stream.WriteI32(kProtocolVersion);
        // The address that accepted becomes the server's, and ReceiveInitialization() takes the
        // reply from no other.
        m_ServerAddress = sender;
    }
    if (!SendStream(to))
        ErrorLog("Failed to send client init to server.");
    InfoLog("Connected to %s", sender.ToString().c_str());
}

// Sends what m_Stream holds, reliably and in order. The stream is shared by several handlers, so
// nothing that reuses it may run between filling it and this call.
bool NetworkManager::SendStream(const SystemAddress& to)
{
    return m_Peer->Send(m_Stream.GetData(), m_Stream.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                        0, to, false);
}

// Makes a connected peer a player: it gets a player ID, a scope index and its view ID batches in
// one reply, then the buffered RPCs. ReceiveInitialization() reads that reply on the other side,
// so a change to the fields or their order must be made in both.
void NetworkManager::AcceptClient(const SystemAddress& relayedClient)
{
    // Only a server takes clients, and only from peers the transport has connected.
    if (m_PeerRole != kPeerServer || m_Packet == nullptr)
    {
        VerboseLog("Ignored a client initialisation: not a server");
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    // Relayed: 135, the client's address, 131 and the proxy's version come first.
    in.IgnoreBits(relayedClient.IsAssigned() ? (1 + 6 + 1 + 4) * 8 : 8);
    int32_t version = 0;
    if (!in.ReadI32(version))
    {
        ErrorLog("Unhandled message %d from %s", ID_REQUEST_INITIALIZATION, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    VerboseLog("Network protocol version %d connected", version);
    m_Stream.Reset();

    PlayerEntry player;
    // Player IDs only grow during a session, so an ID of a player who left is not given to
    // another. Scope indices, by contrast, are used again once freed.
    player.playerID = ++m_HighestPlayerID;
    player.scopeIndex = AllocateScopeIndex();
    player.guidText = GuidText(m_Packet->guid);
    if (relayedClient.IsAssigned())
    {
        player.address = relayedClient;
        player.proxied = true;
        InfoLog("Registering new proxied client %s", relayedClient.ToString().c_str());
        // The reply to a relayed client starts with 7 bytes for the proxy, a message ID and the
        // client's address, and the ordinary message follows them. It is still sent to the
        // packet's sender, which is the proxy in that case.
        m_Stream.WriteU8(ID_PROXY_MESSAGE);
        m_Stream.WriteAddress(relayedClient);
    }
    else
        player.address = m_Packet->systemAddress;
    m_Players.push_back(player);

    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up so that the batches cover the minimum: with a minimum of 100 and batches of 50 it
    // is 99 / 50 + 1 = 2, and with a minimum of 101 it is 3. A batch size of 0 would divide by
    // zero, so one batch is taken instead.
    const int32_t batches = batchSize != 0 ? (m_MinimumAllocatableViewIDs - 1) / batchSize + 1 : 1;
    m_Stream.WriteU8(ID_REQUEST_INITIALIZATION_REPLY);
    m_Stream.WriteI32(kProtocolVersion);
    m_Stream.WriteI32(m_PlayerID);
    m_Stream.WriteI32(player.playerID);
    m_Stream.WriteU32(static_cast<uint32_t>(batchSize));
    m_Stream.WriteU32(static_cast<uint32_t>(batches));
    for (int32_t i = 0; i < batches; ++i)
        m_Stream.WriteU32(static_cast<uint32_t>(m_ViewIDAllocator.AllocateBatch(player.playerID)));
    VerboseLog("Allocated %d batches of size %d for player %d", batches, batchSize, player.playerID);

    if (SendStream(m_Packet->systemAddress))
        InfoLog("Sent initalization to player %d", player.playerID);
    else
        ErrorLog("Failed to send initialization message to new client");
    // Goes after the reply on the same ordered channel, so the client knows its own ID and batches
    // before the first replayed call arrives. Scripts hear of the player last.
    SendBufferedRPCs(player);
    SendScriptMessage("OnPlayerConnected", player.playerID);
}

// Turns a connected peer into a client, from the message that AcceptClient() writes. The message
// is read and checked as a whole before the session fields change, so a malformed one leaves the
// peer idle.
void NetworkManager::ReceiveInitialization()
{
    if (m_Packet == nullptr)
        return;
    // Only the server this client connected to may initialise it, and only once.
    if (m_PeerRole != kPeerNone || !(m_Packet->systemAddress == (m_UseProxy ? m_ProxyAddress : m_ServerAddress)))
    {
        VerboseLog("Ignored an initialisation from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    int32_t version = 0, serverID = 0, ownID = 0;
    uint32_t batchSize = 0, batchCount = 0;
    // The batch size is unsigned in the message but kept as int32_t, so a value above 0x7FFFFFFF
    // is refused instead of turning negative. The batch indices below get the same test.
    bool ok = in.ReadI32(version) && in.ReadI32(serverID) && in.ReadI32(ownID) && in.ReadU32(batchSize) &&
              in.ReadU32(batchCount) && batchSize <= 0x7FFFFFFFu;
    // Each batch index takes 32 bits: a count the rest of the packet cannot hold is refused
    // before anything is allocated.
    ok = ok && batchCount <= in.GetNumberOfUnreadBits() / 32;
    std::vector<int32_t> batches;
    for (uint32_t i = 0; ok && i < batchCount; ++i)
    {
        uint32_t index = 0;
        ok = in.ReadU32(index) && index <= 0x7FFFFFFFu;
        batches.push_back(static_cast<int32_t>(index));
    }
    if (!ok)
    {
        ErrorLog("Unhandled message %d from %s", ID_REQUEST_INITIALIZATION_REPLY, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = ownID;
    // The allocator starts over before the batches are added, and RefreshViewOwners() runs once
    // both are done.
    m_ViewIDAllocator.Reset(static_cast<int32_t>(batchSize), m_MinimumAllocatableViewIDs, serverID, ownID);
    for (int32_t index : batches)
        m_ViewIDAllocator.AddOwnBatch(index);

    PlayerEntry server;
    server.playerID = serverID;
    server.scopeIndex = 0;
    server.address = m_Packet->systemAddress;
    server.guidText = GuidText(m_Packet->guid);
    // A client's list has one entry, the server, so sending state and looking up a sender work
    // alike in both roles. Behind a proxy the entry carries the proxy's address, since packets
    // come from there.
    m_Players.push_back(server);
    m_PeerRole = kPeerClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    // From here on the proxy speaks for the server: RPCs are sent to this address, and
    // ReceiveViewIDBatch() compares the sender with it.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    RefreshViewOwners();
    SendScriptMessage("OnConnectedToServer", nullptr);
    InfoLog("Set player ID to %d", m_PlayerID);
}

// Sorts a lost link by its address before the player list is touched: helpers first, then the
// facilitator and the proxy, and at last a player or the server. Otherwise the loss of a helper
// would be taken for that of a player or of the server.
void NetworkManager::HandleDisconnection(uint8_t messageID, const SystemAddress& sender)
{
    // A server that changed its master server or facilitator may still get the end notice of the
    // old link. That one is expected, as is the tester's, and needs no action.
    if ((m_PeerRole == kPeerServer && m_PreviousMasterServerAddress.IsAssigned() && sender == m_PreviousMasterServerAddress) ||
        (m_PeerRole == kPeerServer && m_PreviousFacilitatorAddress.IsAssigned() && sender == m_PreviousFacilitatorAddress) ||
        (m_ConnectionTesterAddress.IsAssigned() && sender == m_ConnectionTesterAddress))
        return;
    if (m_FacilitatorAddress.IsAssigned() && sender == m_FacilitatorAddress)
    {
        // Only a server connects again, since new clients find it through the facilitator. A
        // client needs the facilitator just for the punch-through.
        if (m_PeerRole == kPeerServer)
        {
            const std::string host = sender.ToString(false);
            if (m_Peer->Connect(host.c_str(), sender.port, "", 12, 500))
                LogString("Connection lost to NAT facilitator, reconnecting.");
            else
                ErrorLog("Failed to reconnect to NAT facilitator at %s", sender.ToString().c_str());
        }
        return;
    }
    if (m_UseProxy && sender == m_ProxyAddress)
    {
        VerboseLog("Lost connection to proxy server at %s", sender.ToString().c_str());
        if (m_PeerRole == kPeerClient)
            SendScriptMessage("OnDisconnectedFromServer", messageID);
        return;
    }
    if (m_PeerRole == kPeerServer)
    {
        InfoLog("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(sender), sender.ToString().c_str());
        RemovePlayer(sender);
    }
    else if (m_PeerRole == kPeerClient)
    {
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        LoseServer(messageID);
    }
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (!(m_Players[i].address == address))
            continue;
        // The mark is set before the scripts run: the entry can still be looked up, but
        // CheckRPCSender() refuses calls from it and SendToOthers() skips it.
        m_Players[i].disconnected = true;
        const int32_t playerID = m_Players[i].playerID;
        const int32_t scope = m_Players[i].scopeIndex;
        SendScriptMessage("OnPlayerDisconnected", playerID);
        // Frees the index for the next client. The range is tested after the message because a
        // receiver may have called Disconnect(), which empties this list.
        if (scope >= 0 && static_cast<size_t>(scope) < m_UsedScopes.size())
            m_UsedScopes[static_cast<size_t>(scope)] = false;
        // A receiver may have changed the list: find the entry again.
        for (size_t k = 0; k < m_Players.size(); ++k)
            if (m_Players[k].playerID == playerID && m_Players[k].address == address)
            {
                m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        return;
    }
    ErrorLog("A client which was not in the connected player list disconnected. ???");
}

void NetworkManager::LoseServer(int32_t reason)
{
    // The message goes first, while the client role and the player list are still there for the
    // scripts to see.
    SendScriptMessage("OnDisconnectedFromServer", reason);
    m_PeerRole = kPeerNone;
    m_Players.clear();
}

// Gives -1 for an unknown address, which is also the value m_PlayerID has while idle.
int32_t NetworkManager::FindPlayerID(const SystemAddress& address) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

// The pointer leads into m_Players and is lost when the vector grows or shrinks. A caller that
// runs script code must copy what it needs first, as ReceiveScriptRPC() does.
PlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (PlayerEntry& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

void NetworkManager::SetGroupEnabled(int32_t playerID, int32_t group, bool sending, bool enabled)
{
    if (group < 0 || group >= 32)
        return;
    for (PlayerEntry& player : m_Players)
        if (player.playerID == playerID)
        {
            // Group 3 is the bit with value 8: enabling sets that bit and disabling clears it, and
            // the other groups stay as they are.
            uint32_t& mask = sending ? player.sendGroups : player.receiveGroups;
            mask = enabled ? mask | (1u << group) : mask & ~(1u << group);
        }
}

bool NetworkManager::IsSendingEnabled(const SystemAddress& address, int group)
{
    PlayerEntry* player = FindPlayer(address);
    if (player == nullptr)
    {
        InfoLog("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
        return false;
    }
    return group >= 0 && group < 32 && (player->sendGroups >> group) & 1u;
}

// Gives the lowest free index, or a new one at the end. With 0, 1 and 2 handed out and 1 freed,
// the next player gets 1, and the views are told that it was used before, so that what they keep
// for the index need not carry over to the new player.
int32_t NetworkManager::AllocateScopeIndex()
{
    int32_t index = -1;
    for (size_t i = 0; i < m_UsedScopes.size() && index < 0; ++i)
        if (!m_UsedScopes[i])
            index = static_cast<int32_t>(i);
    const bool reused = index >= 0;
    if (reused)
        m_UsedScopes[static_cast<size_t>(index)] = true;
    else
    {
        m_UsedScopes.push_back(true);
        index = static_cast<int32_t>(m_UsedScopes.size() - 1);
    }
    for (NetworkView* view : m_AllViews)
        view->ScopeIndexAllocated(index, reused);
    return index;
}

// ---------------------------------------------------------------------------------------
// Network views and state synchronisation.

void NetworkManager::RegisterView(NetworkView& view)
{
    if (view.m_Manager == this)
        return;
    // A view belongs to one manager at a time. It leaves the old one first, which would otherwise
    // keep a raw pointer to a view that no longer reports to it.
    if (view.m_Manager != nullptr)
        view.m_Manager->UnregisterView(view);
    view.m_Manager = this;
    // A registered view is in m_AllViews and in one of the two other lists, chosen by whether it
    // synchronises state. SendStatePass() walks m_Sources alone.
    m_AllViews.push_back(&view);
    (view.GetStateSynchronization() != NetworkView::kSyncOff ? m_Sources : m_NonSyncViews).push_back(&view);
    view.SetViewID(view.GetViewID());
}

// Runs each view's own ID through SetViewID() again once the role and the batches are known,
// because who owns an ID depends on whom its batch was given to.
void NetworkManager::RefreshViewOwners()
{
    for (NetworkView* view : m_AllViews)
        view->SetViewID(view->GetViewID());
}

void NetworkManager::UnregisterView(NetworkView& view)
{
    if (view.m_Manager != this)
        return;
    // The lists hold raw pointers, so a view has to leave here before it dies. It is erased from
    // the three of them without asking which one it was in.
    for (std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncViews, &m_AllViews})
        std::erase(*list, &view);
    view.m_Manager = nullptr;
}

// Called when a view's synchronisation mode may have changed. Erasing from both lists first means
// that the old mode need not be known and the view cannot end up listed twice.
void NetworkManager::UpdateViewList(NetworkView& view)
{
    if (view.m_Manager != this)
        return;
    std::erase(m_Sources, &view);
    std::erase(m_NonSyncViews, &view);
    (view.GetStateSynchronization() != NetworkView::kSyncOff ? m_Sources : m_NonSyncViews).push_back(&view);
}

// Compares the address only and does not follow it, so it may be asked about a view that is
// already destroyed.
bool NetworkManager::IsRegistered(const NetworkView* view) const
{
    return std::find(m_AllViews.begin(), m_AllViews.end(), view) != m_AllViews.end();
}

// Searches the synchronising views first, so if two views share an ID, one of those is found
// before the others. A miss is logged here, even when the caller then adds a message of its own.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    ErrorLog("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

// Takes the next free ID from this peer's stock and refills it: the server at once, a client by
// asking the server. A zero ID means failure, and callers have to test for it.
NetworkViewID NetworkManager::AllocateViewID()
{
    if (m_PeerRole == kPeerServer)
    {
        // The server hands itself a new batch whenever its own run low.
        while (m_ViewIDAllocator.GetFreeCount() < m_MinimumAllocatableViewIDs)
        {
            const int32_t batch = static_cast<int32_t>(m_ViewIDAllocator.GetBatchOwners().size());
            // Batches are numbered in the order they are handed out, so the count of owners is the
            // next index. Stopping after the last index, or at a batch size of 0, which would add
            // no IDs, keeps the loop from running forever.
            if (batch > m_ViewIDAllocator.GetLastBatchIndex() || m_ViewIDAllocator.GetBatchSize() <= 0)
                break;
            m_ViewIDAllocator.AddFreeRange(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
        }
    }
    const int32_t id = m_ViewIDAllocator.AllocateViewID();
    // A client asks while it still has IDs left, so that allocation can go on until the answer
    // comes. The pending count allows one request at a time; without it a burst of allocations
    // would send one request each.
    if (m_PeerRole == kPeerClient && m_ViewIDAllocator.GetFreeCount() < m_MinimumAllocatableViewIDs &&
        m_ViewIDAllocator.GetPendingRequests() == 0)
    {
        if (m_Peer->RPC(kRPCRequestViewIDBatch, nullptr, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, m_ServerAddress,
                        false, nullptr))
            m_ViewIDAllocator.SetPendingRequests(m_ViewIDAllocator.GetPendingRequests() + 1);
        else
            ErrorLog("Failed to request a new view ID batch from the server");
    }
    if (id < 0)
    {
        ErrorLog("Failed to allocate view ID, no free view IDs are left");
        return NetworkViewID{};
    }
    return NetworkViewID{0, static_cast<uint32_t>(id), NetworkViewID::kAllocated};
}

// A direct player gets the message as it is. For a proxied one it goes to the proxy behind an ID
// and the player's address, copied by its exact number of bits, so that the receiver finds the
// same message inside.
bool NetworkManager::SendToPlayer(const PlayerEntry& player, const netpeer::BitStream& message, netpeer::PacketPriority priority,
                                  netpeer::PacketReliability reliability)
{
    if (!player.proxied)
        return m_Peer->Send(message.GetData(), message.GetNumberOfBytesUsed(), priority, reliability, 0, player.address, false);
    netpeer::BitStream relayed;
    relayed.WriteU8(ID_PROXY_MESSAGE);
    relayed.WriteAddress(player.address);
    relayed.WriteBitsFrom(message.GetData(), message.GetNumberOfBitsUsed());
    return m_Peer->Send(relayed.GetData(), relayed.GetNumberOfBytesUsed(), priority, reliability, 0, m_ProxyAddress, false);
}

// Sorts the players into those that already have the view's initial state and those that do not,
// then packs the view once for each of the two groups and sends the same bytes to the whole group.
void NetworkManager::SendState(NetworkView& view, const SystemAddress& address, bool broadcast)
{
    std::vector<PlayerEntry> updates, initials;
    // Packing can run script code that changes the player list, so the recipients are worked out
    // from a copy and kept by value.
    const std::vector<PlayerEntry> players = m_Players;
    for (const PlayerEntry& player : players)
    {
        // A client's only player entry is the server, so it is the recipient. On the server the
        // group must be open for the player, and the address is the one to leave out when
        // broadcasting, or else the only one to reach.
        bool recipient = m_PeerRole == kPeerClient;
        if (m_PeerRole == kPeerServer)
            recipient = GroupBit(player.sendGroups, view.GetGroup()) &&
                        (broadcast ? !(player.address == address) : player.address == address);
        // Scope and the initial-state flag are kept in the view by scope index and not by player
        // ID, because the indices stay small and are reused.
        if (!recipient || !view.IsInScope(player.scopeIndex))
            continue;
        if (view.IsInitialStateSent(player.scopeIndex))
            updates.push_back(player);
        else
        {
            initials.push_back(player);
            view.SetInitialStateSent(player.scopeIndex, true);
        }
    }
    const bool delta = view.GetStateSynchronization() == NetworkView::kReliableDeltaCompressed;
    const std::string viewText = view.GetViewID().ToString();
    netpeer::BitStream message;
    if (!updates.empty())
    {
        std::vector<uint8_t> collected;
        // Delta mode packs against the state sent last. A copy is used, since the serialiser's
        // script code may change the view's own.
        const std::vector<uint8_t> reference = view.GetLastState();
        const bool changed = view.Pack(message, delta ? &reference : nullptr, delta ? &collected : nullptr, ID_STATE_UPDATE);
        // The serialiser may have removed or destroyed the view, and after that it must not be
        // touched, not even to store the new reference state.
        if (!IsRegistered(&view))
            return;
        if (changed)
        {
            for (const PlayerEntry& player : updates)
            {
                // A delta builds on the one before, so none may be lost or overtaken. A full state
                // is replaced by the next one, so a lost packet is not worth sending again.
                const bool sent = SendToPlayer(player, message, netpeer::HIGH_PRIORITY,
                                               delta ? netpeer::RELIABLE_ORDERED : netpeer::UNRELIABLE_SEQUENCED);
                if (player.proxied)
                {
                    if (!sent)
                        ErrorLog("Failed to send relayed state update");
                    VerboseLog("Sending state update relay message through proxy, destination is %s", player.address.ToString().c_str());
                }
                else if (!sent)
                    ErrorLog("Failed to send state update");
            }
            VerboseLog("Sending generic state update, broadcast %s, view ID '%s'", broadcast ? "on" : "off", viewText.c_str());
            // What was packed now becomes the reference for the next delta. When nothing changed,
            // nothing is sent and the old reference stays.
            if (delta)
                view.GetLastState() = std::move(collected);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> collected;
        // A newcomer has no earlier state to compare with, so the reference it is packed against
        // is empty.
        const std::vector<uint8_t> empty;
        view.Pack(message, delta ? &empty : nullptr, delta ? &collected : nullptr, ID_STATE_INITIAL);
        if (!IsRegistered(&view))
            return;
        for (const PlayerEntry& player : initials)
        {
            // Reliable in both modes: the view already counts this player as having its initial
            // state, so a lost packet would not be made up for by a later pass.
            const bool sent = SendToPlayer(player, message, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED);
            if (player.proxied)
            {
                if (!sent)
                    ErrorLog("Failed to send relayed initial update");
                VerboseLog("Sending initial state relay message through proxy, destination is %s", player.address.ToString().c_str());
            }
            else if (!sent)
                ErrorLog("Failed to send initial update");
        }
        VerboseLog("Sending generic initial state update, broadcast %s, view ID '%s'", broadcast ? "on" : "off", viewText.c_str());
        if (delta)
            view.GetLastState() = std::move(collected);
    }
}

// Lets a state message change a view only after a series of checks: its layout, a known view, a
// known sender whose group is open, and the sender's right to that view. Unpack() then reads on
// from where the header ended.
void NetworkManager::ReceiveState(const SystemAddress& sender)
{
    netpeer::BitStream& in = m_Stream;
    uint8_t id = 0;
    double timestamp = -1.0;
    bool ok = in.ReadU8(id);
    if (ok && id == netpeer::ID_TIMESTAMP)
    {
        uint64_t time = 0;
        ok = in.ReadU64(time) && in.ReadU8(id);
        // The wire carries milliseconds and scripts get seconds. A message without a timestamp
        // keeps -1.
        timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkMessageInfo info;
    ok = ok && (id == ID_STATE_UPDATE || id == ID_STATE_INITIAL) && info.viewID.Read(in);
    if (!ok)
    {
        ErrorLog("Received a malformed state update from %s", sender.ToString().c_str());
        return;
    }
    info.timestamp = timestamp;
    info.sender = FindPlayerID(sender);
    NetworkView* view = FindView(info.viewID);
    if (view == nullptr)
    {
        ErrorLog("Received state update for view id' %s' but the NetworkView doesn't exist", info.viewID.ToString().c_str());
        return;
    }
    PlayerEntry* player = FindPlayer(sender);
    if (player == nullptr || !GroupBit(player->receiveGroups, view->GetGroup()))
    {
        InfoLog("Received state update for view '%s' and ignored it because the channel %d is disabled.",
                info.viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerRole == kPeerClient)
    {
        // On a client, a view with an owner address is its own, and its state must not be
        // overwritten from outside.
        if (view->GetOwnerAddress().ip != 0)
        {
            ErrorLog("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(sender == expected))
        {
            ErrorLog("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                     sender.ToString().c_str());
            return;
        }
    }
    else if (m_PeerRole == kPeerServer && FindOwner(info.viewID) != player->playerID)
    {
        // Only the owner of a view (the server for scene views) may change its state.
        ErrorLog("State update for view '%s' from player %d, which does not own it. Packet was ignored.",
                 info.viewID.ToString().c_str(), player->playerID);
        return;
    }
    else if (m_PeerRole == kPeerNone)
        return;
    view->Unpack(in, info, id);
}

// ---------------------------------------------------------------------------------------
// Remote procedure calls.

void NetworkManager::HandleRPCMessage(const uint8_t* data, size_t size, const SystemAddress& caller)
{
    // The peer unpacks the call and invokes the handler bound to its name, or the fallback, so
    // control comes back into this class through the lambdas set in the constructor. The caller is
    // passed on its own because a relayed call names the client and not the proxy.
    const std::string error = m_Peer->HandleRPCPacket(data, size, caller, m_Packet != nullptr ? m_Packet->guid : 0);
    if (!error.empty())
        ErrorLog("%s", error.c_str());
}

PlayerEntry* NetworkManager::CheckRPCSender(const netpeer::RPCParameters& call)
{
    PlayerEntry* player = FindPlayer(call.sender);
    // The flag covers the time when RemovePlayer() is telling scripts of a departure and the entry
    // is still in the list.
    if (player == nullptr || player->disconnected)
    {
        ErrorLog("Ignored RPC '%s' from %s, which is not a connected player", call.functionName, call.sender.ToString().c_str());
        return nullptr;
    }
    return player;
}

void NetworkManager::RegisterScriptRPC(const std::string& name)
{
    // A search that may begin only at position 0 is a prefix test: "__RPCFoo" is refused, while
    // "My__RPC" is fine. The limit of 255 characters is the one CallRPC() applies to names.
    if (name.empty() || name.size() > 255 || name.rfind("__RPC", 0) == 0)
    {
        ErrorLog("Invalid RPC function name '%s'", name.c_str());
        return;
    }
    m_Peer->RegisterAsRemoteProcedureCall(name, [this](const netpeer::RPCParameters& c) { ReceiveScriptRPC(c); });
}

// Sends a script call through the server. The server itself sends to the others and buffers at
// once, while a client sends to the server alone, which relays it in RelayRPC(). The result tells
// whether a client's send succeeded; for a server it is true once the checks have passed.
bool NetworkManager::CallRPC(const std::string& name, NetworkView& view, int32_t mode, const netpeer::BitStream& arguments)
{
    if (m_PeerRole == kPeerNone)
    {
        ErrorLog("Can't send RPC function since no connection was started.");
        return false;
    }
    if (mode < 0 || mode > 255 || name.empty() || name.size() > 255)
    {
        ErrorLog("Invalid RPC call '%s' in mode %d", name.c_str(), mode);
        return false;
    }
    const NetworkViewID viewID = view.GetViewID();
    const int32_t group = view.GetGroup();
    netpeer::BitStream payload;
    // View ID, mode, then the arguments: ReceiveScriptRPC() reads them in this order. The buffer
    // stores the same bits, so a replayed call looks to a newcomer like a fresh one.
    viewID.Write(payload);
    payload.WriteU8(static_cast<uint8_t>(mode));
    payload.WriteBitsFrom(arguments.GetData(), arguments.GetNumberOfBitsUsed());
    const uint64_t now = m_Peer->GetTime();
    const SystemAddress own = GetOwnAddress();
    bool sent = true;
    if (m_PeerRole == kPeerServer)
    {
        if (IsRelayedMode(mode))
            SendToOthers(name, payload, netpeer::HIGH_PRIORITY, own, &now, group);
        if (IsBufferedMode(mode))
            AddToRPCBuffer(name, m_PlayerID, viewID, group, payload);
    }
    else
    {
        sent = m_Peer->RPC(name, &payload, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, m_ServerAddress, false, &now);
        if (!sent)
            ErrorLog("Couldn't send RPC function '%s'", name.c_str());
    }
    // The caller runs the call itself when it is among its targets.
    const bool local = mode == kRPCAll || mode == kRPCAllBuffered || (mode == kRPCServer && m_PeerRole == kPeerServer);
    if (local)
    {
        // Reads a copy past the view ID and the mode, since InvokeRPCOnView() expects the read
        // position at the first argument.
        netpeer::BitStream in = payload;
        NetworkViewID skipped;
        uint8_t skippedMode = 0;
        skipped.Read(in);
        in.ReadU8(skippedMode);
        InvokeRPCOnView(name, viewID, in, own, now);
    }
    return sent;
}

void NetworkManager::ReceiveScriptRPC(const netpeer::RPCParameters& call)
{
    // This is also the fallback for unregistered names, so a name with the reserved prefix can
    // arrive here when no handler is bound to it. It is refused and not looked for in scripts.
    if (std::string_view(call.functionName).starts_with("__RPC"))
    {
        ErrorLog("Unknown RPC function '%s'", call.functionName);
        return;
    }
    PlayerEntry* player = CheckRPCSender(call);
    if (player == nullptr)
        return;
    // Copied before any script runs: player points into m_Players, which a script may change, and
    // the values are needed again for relaying.
    const std::string name = call.functionName;
    const SystemAddress sender = call.sender;
    const uint32_t receiveGroups = player->receiveGroups;
    netpeer::BitStream arguments = ArgumentStream(call);
    NetworkViewID viewID;
    uint8_t mode = 0;
    if (!viewID.Read(arguments) || !arguments.ReadU8(mode))
    {
        ErrorLog("Received a malformed RPC '%s' from %s", name.c_str(), sender.ToString().c_str());
        return;
    }
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        ErrorLog("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name.c_str(), viewID.ToString().c_str());
        return;
    }
    const int32_t group = view->GetGroup();
    // The receive mask is this peer's choice for that player. On a server a call dropped here is
    // not relayed either.
    if (!GroupBit(receiveGroups, group))
    {
        InfoLog("RPC '%s' was ignored since the group %d of its network view is disabled.", name.c_str(), group);
        return;
    }
    const uint64_t* timestamp = call.hasTimestamp ? &call.remoteTimestamp : nullptr;
    InvokeRPCOnView(name, viewID, arguments, sender, call.hasTimestamp ? call.remoteTimestamp : 0);
    if (m_PeerRole == kPeerServer)
    {
        // Goes back to the start so that the view ID and the mode are passed on with the
        // arguments. The view itself is not used again, since the scripts that just ran may have
        // destroyed it.
        arguments.SetReadOffset(0);
        RelayRPC(name, mode, viewID, group, timestamp, sender, arguments);
    }
}

void NetworkManager::InvokeRPCOnView(const std::string& name, const NetworkViewID& viewID, netpeer::BitStream& arguments,
                                     const SystemAddress& sender, uint64_t timestampMs)
{
    NetworkView* view = FindView(viewID);
    GameObject* go = view != nullptr ? view->GetGameObjectPtr() : nullptr;
    if (go == nullptr)
        return;
    // Script methods may destroy components: collect the IDs first and look each up again.
    std::vector<int32_t> scripts;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Tolva::Component& component = go->GetComponentAtIndex(i);
        if (GetScriptCalls().IsScript(component) && GetScriptCalls().HasMethod(component, name.c_str()))
            scripts.push_back(component.GetInstanceID());
    }
    if (scripts.empty())
    {
        ErrorLog("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name.c_str(),
                 go->GetName());
        return;
    }
    // Each script reads the arguments by its own parameter list, so the position goes back to the
    // first argument before every call.
    const size_t start = arguments.GetReadOffset();
    for (int32_t id : scripts)
    {
        Tolva::Component* component = dynamic_instanceID_cast<Tolva::Component>(id);
        if (component == nullptr)
            continue;
        arguments.SetReadOffset(start);
        InvokeRPCOnScript(*component, name.c_str(), arguments, sender, viewID, timestampMs);
    }
}

void NetworkManager::RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                              const uint64_t* timestamp, const SystemAddress& sender, const netpeer::BitStream& arguments)
{
    VerboseLog("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str());
    if (m_PeerRole != kPeerServer)
        return;
    if (IsRelayedMode(mode))
        SendToOthers(name, arguments, netpeer::HIGH_PRIORITY, sender, timestamp, group);
    // The buffer names the original caller, not the server that relays, so that RemoveRPCs() can
    // pick out one player's calls.
    if (IsBufferedMode(mode))
        AddToRPCBuffer(name, sender == GetOwnAddress() ? m_PlayerID : FindPlayerID(sender), viewID, group, arguments);
}

bool NetworkManager::SendRPCToPlayer(const PlayerEntry& player, const std::string& name, const netpeer::BitStream& arguments,
                                     netpeer::PacketPriority priority, const uint64_t* timestamp)
{
    if (!player.proxied)
        return m_Peer->RPC(name, &arguments, priority, netpeer::RELIABLE_ORDERED, 0, player.address, false, timestamp);
    // The same wrapping as in SendToPlayer(), but handed to the peer as a header that goes in
    // front of the RPC.
    netpeer::BitStream header;
    header.WriteU8(ID_PROXY_MESSAGE);
    header.WriteAddress(player.address);
    return m_Peer->RPC(name, &arguments, priority, netpeer::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, &header);
}

// Reaches the connected players whose send mask has the group, apart from the sender. A sender
// that is among its own targets has already run the call itself, so an echo would run it twice.
void NetworkManager::SendToOthers(const std::string& name, const netpeer::BitStream& arguments, netpeer::PacketPriority priority,
                                  const SystemAddress& sender, const uint64_t* timestamp, int32_t group)
{
    const std::vector<PlayerEntry> players = m_Players;
    for (const PlayerEntry& player : players)
    {
        if (player.address == sender || player.disconnected || !GroupBit(player.sendGroups, group))
            continue;
        if (!SendRPCToPlayer(player, name, arguments, priority, timestamp))
            ErrorLog(player.proxied ? "Couldn't send RPC function '%s' through proxy" : "Couldn't send RPC function '%s'", name.c_str());
    }
}

void NetworkManager::AddToRPCBuffer(const std::string& name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                                    const netpeer::BitStream& arguments)
{
    // Clients fill the buffer with their buffered calls: a bound keeps one from growing the
    // server without limit.
    const size_t bytes = arguments.GetNumberOfBytesUsed() + name.size();
    if (m_RPCBufferBytes + bytes > kMaxRPCBufferBytes)
    {
        ErrorLog("The RPC buffer is full, RPC '%s' of player %d was not buffered", name.c_str(), playerID);
        return;
    }
    // The count covers the name and the argument bytes of an entry, and RemoveRPCs() subtracts the
    // same sum. The two must stay in step, or the limit would drift away from what the buffer
    // really holds.
    m_RPCBufferBytes += bytes;
    BufferedRPC& entry = m_RPCBuffer.emplace_back();
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    entry.data.WriteBitsFrom(arguments.GetData(), arguments.GetNumberOfBitsUsed());
    InfoLog("Added RPC '%s' to buffer.", name.c_str());
}

// Replays the calls in the order they were added, so an object's instantiation comes before later
// calls on its views. They carry the present time, not that of the original call.
void NetworkManager::SendBufferedRPCs(const PlayerEntry& player)
{
    const uint64_t now = m_Peer->GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
        if (!SendRPCToPlayer(player, entry.name, entry.data, netpeer::HIGH_PRIORITY, &now))
            ErrorLog(player.proxied ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
}

// A client only passes the request to the server, where the buffer is. A zero view ID stands for
// any view and a player ID of -1 for any player, but the group must be in the mask: player 3, a
// zero view and mask 2 remove player 3's calls in group 1.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerRole == kPeerClient)
    {
        netpeer::BitStream message;
        message.WriteU8(ID_REMOVE_RPCS);
        message.WriteI32(playerID);
        viewID.Write(message);
        message.WriteU32(groupMask);
        if (m_Peer->Send(message.GetData(), message.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                         m_ServerAddress, false))
            InfoLog("Sent remove RPCs player command to server");
        else
            ErrorLog("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    std::erase_if(m_RPCBuffer, [&](const BufferedRPC& entry) {
        const bool match = GroupBit(groupMask, entry.group) && (viewID.IsZero() || entry.viewID == viewID) &&
                           (playerID == -1 || entry.playerID == playerID);
        if (match)
        {
            m_RPCBufferBytes -= entry.data.GetNumberOfBytesUsed() + entry.name.size();
            InfoLog("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                    entry.viewID.ToString().c_str(), entry.playerID, entry.group);
            ++removed;
        }
        return match;
    });
    InfoLog("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs()
{
    // Only a server keeps a buffer, and only its connected players may trim it.
    if (m_PeerRole != kPeerServer || FindPlayer(m_Packet->systemAddress) == nullptr)
    {
        ErrorLog("Ignored a remove RPCs request from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    // The fields come in the order in which RemoveRPCs() writes them on the client.
    if (!in.ReadI32(playerID) || !viewID.Read(in) || !in.ReadU32(mask))
    {
        ErrorLog("Received a malformed remove RPCs request from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(playerID, viewID, mask);
}

// The message does not describe its argument types: the method's declared parameters decide how
// the bits are read, so both ends must declare them alike. If one value cannot be read, the method
// is not called at all.
bool NetworkManager::InvokeRPCOnScript(Tolva::Component& component, const char* method, netpeer::BitStream& arguments,
                                       const SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestampMs)
{
    std::vector<RPCParameterKind> kinds;
    bool ok = GetScriptCalls().GetParameterKinds(component, method, kinds);
    std::vector<RPCArgument> values(kinds.size());
    StatePacker packer(arguments, true);
    for (size_t i = 0; ok && i < kinds.size(); ++i)
    {
        RPCArgument& value = values[i];
        value.kind = kinds[i];
        // Stays 0 for single values. For an array it is the size of one element, and the block
        // after the switch then reads a 32-bit count and the raw elements.
        size_t elementSize = 0;
        switch (kinds[i])
        {
        case RPCParameterKind::kBool: packer.Serialize(value.boolValue); break;
        case RPCParameterKind::kInt:
        case RPCParameterKind::kNetworkPlayer: packer.Serialize(value.intValue); break;
        case RPCParameterKind::kFloat: packer.Serialize(value.floats[0], 0.0f); break;
        case RPCParameterKind::kString:
            // Unreadable text is a null string; the call goes on.
            if (!arguments.ReadText(value.text, kMaxRPCText))
                value.textIsNull = true;
            break;
        case RPCParameterKind::kViewID: packer.Serialize(value.viewID); break;
        case RPCParameterKind::kVector3:
        case RPCParameterKind::kQuaternion:
            for (int k = 0; k < (kinds[i] == RPCParameterKind::kVector3 ? 3 : 4); ++k)
                packer.Serialize(value.floats[k], 0.0f);
            break;
        // Takes no bits from the stream: it is filled in from the call itself, so a method may
        // declare it without the sender supplying anything.
        case RPCParameterKind::kMessageInfo:
            value.info.timestamp = static_cast<double>(timestampMs) / 1000.0;
            value.info.sender = FindPlayerID(sender);
            value.info.viewID = viewID;
            break;
        case RPCParameterKind::kBoolArray:
        case RPCParameterKind::kByteArray: elementSize = 1; break;
        case RPCParameterKind::kIntArray:
        case RPCParameterKind::kFloatArray:
        case RPCParameterKind::kNetworkPlayerArray: elementSize = 4; break;
        case RPCParameterKind::kViewIDArray:
        case RPCParameterKind::kVector3Array: elementSize = 12; break;
        case RPCParameterKind::kQuaternionArray: elementSize = 16; break;
        case RPCParameterKind::kUnsupported: ok = false; break;
        }
        if (elementSize != 0)
        {
            // The count is checked against the bytes left before anything is allocated.
            int32_t count = -1;
            // The product is taken in 64 bits, so a large count cannot wrap around and slip under
            // the limit. Five elements of 12 bytes need 60 bytes left.
            ok = arguments.ReadI32(count) && count >= 0 &&
                 static_cast<uint64_t>(count) * elementSize <= arguments.GetNumberOfUnreadBits() / 8;
            if (ok)
            {
                value.count = count;
                value.elements.resize(static_cast<size_t>(count) * elementSize);
                ok = arguments.ReadRaw(value.elements.data(), value.elements.size());
            }
        }
        // The packer's state is checked after every parameter, so the loop ends at the first value
        // that could not be read.
        ok = ok && packer.IsOk();
    }
    if (!ok)
    {
        ErrorLog("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                 method, GetScriptCalls().GetScriptClassName(component).c_str());
        return false;
    }
    return GetScriptCalls().Invoke(component, method, values);
}

// ---------------------------------------------------------------------------------------
// The reserved RPCs.

void NetworkManager::SetAssetToPrefab(const GUID& asset, int32_t prefabInstanceID)
{
    // The first prefab registered for a GUID stays. The reverse entry is written only if the
    // forward one was, so a refused registration leaves both maps as they were.
    if (m_AssetToPrefab.emplace(asset, prefabInstanceID).second)
        m_PrefabToAsset[prefabInstanceID] = asset;
}

GUID NetworkManager::GetAssetOfPrefab(int32_t prefabInstanceID) const
{
    auto found = m_PrefabToAsset.find(prefabInstanceID);
    // An unknown prefab gives a default GUID, which NetworkInstantiate() recognises with
    // IsValid().
    return found != m_PrefabToAsset.end() ? found->second : GUID();
}

// Lists an object's own views before those of its children, depth first. The order matters between
// machines: NetworkInstantiate() allocates IDs in this order on the prefab, and Instantiate()
// gives them out in the same order on the clone.
void NetworkManager::ListViewsOf(GameObject& root, std::vector<NetworkView*>& out)
{
    for (int i = 0; i < root.GetComponentCount(); ++i)
        if (Tolva::Component& component = root.GetComponentAtIndex(i); component.Is<NetworkView>())
            out.push_back(static_cast<NetworkView*>(&component));
    Transform* transform = root.QueryTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            ListViewsOf(*child, out);
}

void NetworkManager::ReceiveInstantiate(const netpeer::RPCParameters& call)
{
    PlayerEntry* player = CheckRPCSender(call);
    if (player == nullptr)
        return;
    // Only the group is read here, to test the receive mask before anything is created. The
    // position then goes back to 0, because Instantiate() reads the call from its start.
    netpeer::BitStream arguments = ArgumentStream(call);
    int32_t group = 0;
    if (!arguments.ReadI32(group))
    {
        ErrorLog("Received a malformed Network.Instantiate from %s", call.sender.ToString().c_str());
        return;
    }
    if (!GroupBit(player->receiveGroups, group))
    {
        InfoLog("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Taken as copies before Instantiate() runs script code, so that relaying does not depend on
    // what those scripts leave behind.
    const std::string name = call.functionName;
    const SystemAddress sender = call.sender;
    const uint64_t timestamp = call.remoteTimestamp;
    const bool stamped = call.hasTimestamp;
    arguments.SetReadOffset(0);
    Instantiate(arguments, sender, timestamp);
    arguments.SetReadOffset(0);
    // Relayed as a buffered call for everyone, so that clients joining later build the object too.
    // Its view ID is empty, because the call is not made on an existing view.
    RelayRPC(name, kRPCAllBuffered, NetworkViewID{}, group, stamped ? &timestamp : nullptr, sender, arguments);
}

// Builds the object from the bits of a call, for the peer that made the call as well as for those
// that receive it, so that they read the same data. Gives null if the call is malformed, the
// prefab is unknown or scripts destroy the clone while it wakes.
Object* NetworkManager::Instantiate(netpeer::BitStream& arguments, const SystemAddress& sender, uint64_t timestampMs)
{
    StatePacker packer(arguments, true);
    int32_t group = 0;
    GUID asset;
    uint8_t componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t count = 0;
    // The order is the one in which NetworkInstantiate() writes; the view IDs follow the count.
    packer.Serialize(group);
    for (uint32_t& word : asset.data)
        packer.Serialize(word);
    packer.Serialize(componentIndex);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    // Every view ID takes at least 16 bits: a count the rest cannot hold is refused first.
    if (!packer.IsOk() || count < 0 || static_cast<size_t>(count) > arguments.GetNumberOfUnreadBits() / 16)
    {
        ErrorLog("Received a malformed Network.Instantiate from %s", sender.ToString().c_str());
        return nullptr;
    }
    std::vector<NetworkViewID> viewIDs(static_cast<size_t>(count));
    for (NetworkViewID& id : viewIDs)
        packer.Serialize(id);
    if (!packer.IsOk())
    {
        ErrorLog("Received a malformed Network.Instantiate from %s", sender.ToString().c_str());
        return nullptr;
    }
    // Only prefabs in the map can be made: the call names an asset by GUID, since instance IDs
    // mean nothing on another machine.
    auto found = m_AssetToPrefab.find(asset);
    if (found == m_AssetToPrefab.end())
    {
        ErrorLog("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = dynamic_instanceID_cast<GameObject>(found->second);
    if (prefab == nullptr)
    {
        ErrorLog("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // 255 stands for the whole prefab. Any other value picks the component that was passed in, so
    // the caller gets back the matching component of the clone and not its game object.
    if (componentIndex != 255)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            ErrorLog("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(componentIndex);
    }
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectAt(*source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    // Waking the clone runs scripts that may destroy it, so its ID is kept and the pointer is
    // looked up again after that.
    const int32_t cloneID = clone->GetInstanceID();
    GameObject* cloneGO = clone->Is<GameObject>() ? static_cast<GameObject*>(clone)
                                                  : static_cast<Tolva::Component*>(clone)->GetGameObjectPtr();
    if (cloneGO != nullptr)
    {
        std::vector<NetworkView*> views;
        ListViewsOf(*cloneGO, views);
        // The clone's views belong to this manager before they wake (and would otherwise
        // join the project's).
        for (NetworkView* view : views)
            RegisterView(*view);
        // When the numbers differ, as many IDs are given out as both sides have. The mismatch is
        // logged and the object is still made.
        const size_t assigned = std::min(views.size(), viewIDs.size());
        for (size_t i = 0; i < assigned; ++i)
            views[i]->SetViewID(viewIDs[i]);
        if (views.size() != viewIDs.size())
            ErrorLog("Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Comes after registration and the view IDs, so that scripts waking here already find the
    // views under their network IDs.
    AwakeAndActivateClonedObjects(clone, table);
    clone = PPtrToObject(cloneID);
    if (clone == nullptr)
        return nullptr;
    cloneGO = clone->Is<GameObject>() ? static_cast<GameObject*>(clone) : static_cast<Tolva::Component*>(clone)->GetGameObjectPtr();
    if (cloneGO == nullptr)
        return clone;

    // "OnNetworkInstantiate" on every script of the hierarchy; collected first, since the
    // calls may destroy objects.
    std::vector<int32_t> order;
    // The front of the vector is the top of a stack. Children go in from last to first, so they
    // come out in order, each with its own subtree: a root with children A and B, where A has a
    // child C, gives root, A, C, B.
    std::vector<GameObject*> stack{cloneGO};
    while (!stack.empty())
    {
        GameObject* go = stack.front();
        stack.erase(stack.begin());
        order.push_back(go->GetInstanceID());
        if (Transform* t = go->QueryTransform())
            for (int i = t->GetChildrenCount() - 1; i >= 0; --i)
                if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                    stack.insert(stack.begin(), child);
    }
    for (int32_t goID : order)
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(goID);
        if (go == nullptr)
            continue;
        std::vector<int32_t> components;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (GetScriptCalls().IsScript(go->GetComponentAtIndex(i)))
                components.push_back(go->GetComponentAtIndex(i).GetInstanceID());
        for (int32_t componentID : components)
        {
            // Both are looked up again for each script, since the one before may have destroyed
            // the component or the whole object.
            Tolva::Component* component = dynamic_instanceID_cast<Tolva::Component>(componentID);
            go = dynamic_instanceID_cast<GameObject>(goID);
            if (component == nullptr || go == nullptr)
                continue;
            if (!GetScriptCalls().HasScriptInstance(*component))
                ErrorLog("Network instantiated object, %s, has a missing script component attached", go->GetName());
            else if (GetScriptCalls().HasMethod(*component, "OnNetworkInstantiate"))
            {
                // There is nothing to read, but message info takes no bits, so a method that
                // declares it still gets the sender and the time.
                netpeer::BitStream empty;
                InvokeRPCOnScript(*component, "OnNetworkInstantiate", empty, sender, NetworkViewID{}, timestampMs);
            }
        }
    }
    return PPtrToObject(cloneID);
}

// Writes one call, sends it out and then runs it here through Instantiate(), so that the local
// object is built from the same bits as the remote ones. A component may be passed in place of the
// prefab itself.
Object* NetworkManager::NetworkInstantiate(Object& original, const Vector3f& position, const Quaternionf& rotation, int32_t group)
{
    if (m_PeerRole == kPeerNone)
    {
        ErrorLog("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    if (group < 0 || group >= 32)
    {
        ErrorLog("Network.Instantiate group %d is out of range (0 to 31)", group);
        return nullptr;
    }
    GameObject* prefab = original.Is<GameObject>() ? static_cast<GameObject*>(&original)
                         : original.Is<Tolva::Component>() ? static_cast<Tolva::Component&>(original).GetGameObjectPtr()
                                                           : nullptr;
    const GUID asset = prefab != nullptr ? GetAssetOfPrefab(prefab->GetInstanceID()) : GUID();
    if (prefab == nullptr || !asset.IsValid())
    {
        ErrorLog("Network.Instantiate failed because the object is not a prefab known to the network manager");
        return nullptr;
    }
    // The value for the whole prefab; the loop stays below it so that a component index cannot be
    // mistaken for it.
    uint8_t componentIndex = 255;
    if (&original != prefab)
        for (int i = 0; i < prefab->GetComponentCount() && i < 255; ++i)
            if (&prefab->GetComponentAtIndex(i) == &original)
                componentIndex = static_cast<uint8_t>(i);
    std::vector<NetworkView*> prefabViews;
    ListViewsOf(*prefab, prefabViews);
    std::vector<NetworkViewID> viewIDs;
    for (size_t i = 0; i < prefabViews.size(); ++i)
    {
        // The IDs are taken before anything is sent, so running out of them leaves no half-made
        // object on another peer.
        const NetworkViewID id = AllocateViewID();
        if (id.IsZero())
        {
            ErrorLog("Network.Instantiate failed because no view ID is free");
            return nullptr;
        }
        viewIDs.push_back(id);
    }

    netpeer::BitStream call;
    {
        StatePacker packer(call, false);
        // The packer takes references, because the same calls read and write, so the constant
        // inputs are copied into variables first.
        GUID words = asset;
        uint8_t index = componentIndex;
        Vector3f at = position;
        Quaternionf turn = rotation;
        int32_t count = static_cast<int32_t>(viewIDs.size());
        packer.Serialize(group);
        for (uint32_t& word : words.data)
            packer.Serialize(word);
        packer.Serialize(index);
        packer.Serialize(at, 0.0f);
        packer.Serialize(turn, 0.0f);
        packer.Serialize(count);
        for (NetworkViewID& id : viewIDs)
            packer.Serialize(id);
    }
    const uint64_t now = m_Peer->GetTime();
    const SystemAddress own = GetOwnAddress();
    if (m_PeerRole == kPeerServer)
    {
        SendToOthers(kRPCNetworkInstantiate, call, netpeer::HIGH_PRIORITY, own, &now, group);
        // The server stores its own call for clients that join later. A client's call is stored
        // when the server receives and relays it.
        AddToRPCBuffer(kRPCNetworkInstantiate, m_PlayerID, NetworkViewID{}, group, call);
    }
    else if (!m_Peer->RPC(kRPCNetworkInstantiate, &call, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, m_ServerAddress, false,
                          &now))
        ErrorLog("Couldn't send RPC function '%s'", kRPCNetworkInstantiate);
    // Back to the start, since the call just written is now read.
    call.SetReadOffset(0);
    return Instantiate(call, own, now);
}

void NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        ErrorLog("Couldn't destroy object because the associated network view was not found");
        return;
    }
    // The group and the object are taken from the view before it goes. Without a connection
    // nothing is sent, and only the local object is destroyed.
    const int32_t group = view->GetGroup();
    GameObject* go = view->GetGameObjectPtr();
    netpeer::BitStream call;
    viewID.Write(call);
    if (m_PeerRole == kPeerServer)
        SendToOthers(kRPCNetworkDestroy, call, netpeer::HIGH_PRIORITY, GetOwnAddress(), nullptr, group);
    else if (m_PeerRole == kPeerClient &&
             !m_Peer->RPC(kRPCNetworkDestroy, &call, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, m_ServerAddress, false, nullptr))
        ErrorLog("Couldn't send RPC function '%s'", kRPCNetworkDestroy);
    if (go != nullptr)
        GetScriptCalls().DestroyObject(go->GetInstanceID(), -1.0f);
}

void NetworkManager::ReceiveDestroy(const netpeer::RPCParameters& call)
{
    if (CheckRPCSender(call) == nullptr)
        return;
    netpeer::BitStream arguments = ArgumentStream(call);
    const SystemAddress sender = call.sender;
    NetworkViewID viewID;
    if (!viewID.Read(arguments))
    {
        ErrorLog("Received a malformed Network.Destroy from %s", sender.ToString().c_str());
        return;
    }
    VerboseLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    // A view unknown to this server is logged, yet the call is still passed on, under group 0,
    // because other clients may have the object.
    int32_t group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            GetScriptCalls().DestroyObject(go->GetInstanceID(), -1.0f);
    }
    else
        ErrorLog("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                 viewID.ToString().c_str());
    arguments.SetReadOffset(0);
    if (m_PeerRole == kPeerServer)
        SendToOthers(kRPCNetworkDestroy, arguments, netpeer::HIGH_PRIORITY, sender, nullptr, group);
}

// Answers a client that runs low on view IDs; the other half is in AllocateViewID(). The batch is
// recorded under the player's ID, and the reply goes through SendRPCToPlayer(), so proxied clients
// are served too.
void NetworkManager::ReceiveViewIDBatchRequest(const netpeer::RPCParameters& call)
{
    const int32_t playerID = FindPlayerID(call.sender);
    if (m_PeerRole != kPeerServer || playerID < 0)
    {
        ErrorLog("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const PlayerEntry* player = FindPlayer(call.sender);
    // The number of batches handed out is the next index, so beyond the last index there is none
    // left to give.
    if (static_cast<int32_t>(m_ViewIDAllocator.GetBatchOwners().size()) > m_ViewIDAllocator.GetLastBatchIndex())
    {
        ErrorLog("Failed to send RPC batch to client!");
        return;
    }
    const int32_t batch = m_ViewIDAllocator.AllocateBatch(playerID);
    netpeer::BitStream arguments;
    arguments.WriteU32(static_cast<uint32_t>(batch));
    if (SendRPCToPlayer(*player, kRPCReceiveViewIDBatch, arguments, netpeer::HIGH_PRIORITY, nullptr))
        VerboseLog("Sent batch %d of size %d to %d", batch, m_ViewIDAllocator.GetBatchSize(), playerID);
    else
        ErrorLog("Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(const netpeer::RPCParameters& call)
{
    netpeer::BitStream arguments = ArgumentStream(call);
    uint32_t batch = 0;
    // Only the server may hand out IDs, and behind a proxy its address here is the proxy's. The
    // index is compared as unsigned, so a huge value is refused before the cast could turn it
    // negative.
    if (m_PeerRole != kPeerClient || !(call.sender == m_ServerAddress) || !arguments.ReadU32(batch) ||
        batch > static_cast<uint32_t>(m_ViewIDAllocator.GetLastBatchIndex()))
    {
        ErrorLog("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddOwnBatch(static_cast<int32_t>(batch));
    // Stops at 0: a batch that was not asked for would otherwise take the count to -1, and
    // AllocateViewID(), which asks again only at exactly 0, would send no more requests.
    m_ViewIDAllocator.SetPendingRequests(std::max(0, m_ViewIDAllocator.GetPendingRequests() - 1));
}

// ---------------------------------------------------------------------------------------
// The relay proxy and the quit hook.

void NetworkManager::HandleProxyMessage()
{
    // Unwraps a message the proxy passes on from one of its clients. Byte 0 is the relay ID, bytes
    // 1 to 6 are the client's address, and the client's own message starts at byte 7 and is
    // handled as if that client had sent it.
    const SystemAddress proxy = m_Packet->systemAddress;
    // Relayed traffic is taken only from the proxy this server uses.
    if (m_PeerRole != kPeerServer || !m_UseProxy || !(proxy == m_ProxyAddress))
    {
        ErrorLog("Ignored a relayed message from %s, which is not the proxy server", proxy.ToString().c_str());
        return;
    }
    const std::vector<uint8_t>& data = m_Packet->data;
    netpeer::BitStream in(data.data(), data.size());
    in.IgnoreBits(8);
    SystemAddress first;
    if (!in.ReadAddress(first) || data.size() < 8)
    {
        ErrorLog("Unhandled relayed message %d from %s", 0, proxy.ToString().c_str());
        return;
    }
    uint8_t inner = data[7];
    // The inner marker and its 8-byte time push the real ID from index 7 to index 16.
    if (inner == netpeer::ID_TIMESTAMP)
        inner = data.size() > 16 ? data[16] : static_cast<uint8_t>(netpeer::ID_TIMESTAMP);
    switch (inner)
    {
    case netpeer::ID_RPC:
    {
        const std::string error = m_Peer->HandleRPCPacket(data.data() + 7, data.size() - 7, first, m_Packet->guid);
        if (!error.empty())
            ErrorLog("Error receiving proxy RPC: %s", error.c_str());
        break;
    }
    // The link to the proxy stays up when one of its clients leaves, so HandleDisconnection()
    // hears nothing of it and the player has to be removed here.
    case netpeer::ID_DISCONNECTION_NOTIFICATION:
        InfoLog("A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(first), first.ToString().c_str());
        RemovePlayer(first);
        break;
    case ID_STATE_UPDATE:
    case ID_STATE_INITIAL:
        VerboseLog("State update from client %s, through proxy", first.ToString().c_str());
        m_Stream = netpeer::BitStream(data.data() + 7, data.size() - 7);
        ReceiveState(first);
        break;
    case ID_REQUEST_INITIALIZATION:
    {
        int32_t proxyVersion = 0;
        // The proxy's version stands at byte 8, ahead of the client's part. AcceptClient() goes
        // back to the whole packet and skips these first 12 bytes itself.
        netpeer::BitStream version(data.data() + 8, data.size() - 8);
        if (!version.ReadI32(proxyVersion))
        {
            ErrorLog("Unhandled relayed message %d from %s", inner, first.ToString().c_str());
            break;
        }
        VerboseLog("Proxy version %d", proxyVersion);
        if (FindPlayer(first) != nullptr)
        {
            ErrorLog("Ignored a repeated relayed initialisation from %s", first.ToString().c_str());
            break;
        }
        AcceptClient(first);
        break;
    }
    default:
        ErrorLog("Unhandled relayed message %d from %s", inner, first.ToString().c_str());
        break;
    }
}

void NetworkManager::HandleProxyInitReply()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (m_PeerRole != kPeerServer || !m_UseProxy || !(sender == m_ProxyAddress))
    {
        ErrorLog("Unhandled message %d from %s", ID_PROXY_INIT_SERVER, sender.ToString().c_str());
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!in.ReadI32(version) || !in.ReadU16(port))
    {
        ErrorLog("Unhandled message %d from %s", ID_PROXY_INIT_SERVER, sender.ToString().c_str());
        return;
    }
    VerboseLog("Proxy version %d", version);
    // Port 0 means that the proxy had none to give. Scripts get the outcome through
    // "OnServerInitialized" in place of a player ID: -2 for success and -1 for failure.
    if (port != 0)
    {
        m_RelayPort = port;
        VerboseLog("Successfully initialized relay service from proxy server. Using port %u.", static_cast<unsigned>(port));
        SendScriptMessage("OnServerInitialized", -2);
    }
    else
    {
        VerboseLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptMessage("OnServerInitialized", -1);
    }
}

void NetworkManager::OnQuit()
{
    const InputManager* input = GetInputManager();
    // Asks whether the quit still stands, since the flags may have been cleared in the meantime.
    // Without an input manager it is taken to stand.
    OnQuit(input == nullptr || input->GetShouldQuit() || input->GetShouldQuitAndExit());
}

void NetworkManager::OnQuit(bool quitStillRequested)
{
    if (!quitStillRequested)
        return;
    // The wait of up to 100 ms gives the disconnect notices a chance to leave before the program
    // does. The lines below reset settings that Disconnect() keeps on purpose between sessions.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    if (m_UseNAT)
        DetachPunchthrough();
    m_FacilitatorAddress = SystemAddress{0, 50005};
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_ConnectionTesterAddress = SystemAddress{0, 10737};
    m_MaxConnections = 0;
    m_PingThread.WaitForExit(true);
    m_ProxyAddress = SystemAddress{0, 10746};
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_RelayPort = 0;
}

// An interface set on this manager takes precedence over the global one. The result can be null,
// and the callers here test for it.
MasterServerInterface* NetworkManager::GetMasterServer() const
{
    return m_MasterServer != nullptr ? m_MasterServer : MasterServerInterface::Get();
}

void NetworkManager::DetachPunchthrough()
{
    m_Punchthrough.Detach();
    m_UseNAT = false;
}

// Turning NAT use on only sets the flag; the punch-through is attached when a server starts or a
// client names a target. Turning it off detaches at once.
void NetworkManager::SetUseNAT(bool use)
{
    if (!use)
        DetachPunchthrough();
    m_UseNAT = use;
}

// Connects to the facilitator and not yet to the target. ClientConnectionAccepted() then asks for
// the punch-through, and HandleNATResult() connects to the target with the password kept here. The
// NAT fields change only after the request went out, so a failure leaves them alone.
int NetworkManager::ConnectToNATTarget(uint64_t targetGuid, const std::string& password)
{
    const std::string facilitator = m_FacilitatorAddress.ToString(false);
    if ((!m_Peer->IsActive() && !m_Peer->Startup(1, 0)) || m_FacilitatorAddress.ip == 0 ||
        !m_Peer->Connect(facilitator.c_str(), m_FacilitatorAddress.port, "", 12, 500))
    {
        ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    m_UseNAT = true;
    m_NATTarget = targetGuid;
    m_ServerPassword = password;
    m_Punchthrough.Attach(*m_Peer);
    InfoLog("Running as client. No player ID set yet.");
    return 0;
}

// Tries a target that may be reachable without punch-through by pinging it. The pong makes
// HandleMessage() connect with the stored password, and NetworkUpdate() gives up after 5 seconds.
// If the ping cannot be sent, no state changes.
bool NetworkManager::ConnectToNATTargetInternally(const char* host, uint16_t port, const std::string& password)
{
    if ((!m_Peer->IsActive() && !m_Peer->Startup(1, 0)) || !m_Peer->Ping(host, port))
        return false;
    m_ServerPassword = password;
    m_WaitingForNATTarget = true;
    m_NATWaitStart = Seconds();
    return true;
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Asked before the old link is closed, because the answer decides whether the new facilitator
    // is connected to right away.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Kept so that HandleDisconnection() can ignore the old link's end on a server and not take it
    // for a lost player.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string host = address.ToString(false);
    if (!m_Peer->Connect(host.c_str(), address.port, "", 12, 500))
        ErrorLog("Internal problem connecting to new facilitator address");
}

void NetworkManager::HandleNATResult(uint8_t messageID, const SystemAddress& sender)
{
    // Punch-through results matter only to a peer that uses NAT; others could be steered to
    // connect anywhere by them.
    if (!m_UseNAT)
    {
        ErrorLog("Ignored NAT punch-through result %d from %s: NAT is not in use", messageID, sender.ToString().c_str());
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    switch (messageID)
    {
    case netpeer::ID_NAT_TARGET_NOT_CONNECTED:
    case netpeer::ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        uint64_t target = 0;
        if (!in.ReadU64(target))
        {
            ErrorLog("Unhandled message %d from %s", messageID, sender.ToString().c_str());
            return;
        }
        if (messageID == netpeer::ID_NAT_TARGET_NOT_CONNECTED)
            ErrorLog("NAT target %s not connected to NAT facilitator %s", GuidText(target).c_str(), sender.ToString().c_str());
        else
            ErrorLog("Connection to target %s lost", GuidText(target).c_str());
        FailedToConnect(messageID);
        return;
    }
    case netpeer::ID_NAT_PUNCHTHROUGH_FAILED:
    {
        bool initiated = false;
        in.ReadBit(initiated); // a missing flag counts as 0
        // Only the side that began the attempt tells its scripts. For the other side a failed
        // attempt is just a client that did not get through.
        if (initiated)
        {
            ErrorLog("Initiating NAT punchthrough attempt to target %s failed", GuidText(m_Packet->guid).c_str());
            FailedToConnect(messageID);
        }
        else
            ErrorLog("Receiving NAT punchthrough attempt from target %s failed", GuidText(m_Packet->guid).c_str());
        return;
    }
    default:
        // A nonzero second byte marks the side that asked for the punch-through, and that side now
        // connects. The other side only logs and waits for the incoming connection.
        if (m_Packet->data.size() >= 2 && m_Packet->data[1] != 0)
        {
            InfoLog("Successfully performed NAT punchthrough to %s", sender.ToString().c_str());
            m_ServerAddress = sender;
            const std::string host = sender.ToString(false);
            if (!m_Peer->Connect(host.c_str(), sender.port, m_ServerPassword, 12, 500))
                ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                         "connections.");
        }
        else
            InfoLog("Successfully accepted NAT punchthrough connection from %s", sender.ToString().c_str());
        return;
    }
}

// Meant to be called repeatedly: while a test runs it gives the latest status, which
// NetworkUpdate() refreshes through Step(). A tester is used again for the next test unless the
// tester address has changed.
int32_t NetworkManager::TestConnection(int32_t kind)
{
    if (m_ConnectionTester && m_ConnectionTester->GetRunning() > 0)
        return m_ConnectionTesterStatus;
    if (!m_ConnectionTester || !(m_ConnectionTester->GetAddress() == m_ConnectionTesterAddress))
        m_ConnectionTester = std::make_unique<ConnectionTester>(m_ConnectionTesterAddress, this);
    m_ConnectionTesterStatus = m_ConnectionTester->Begin(kind);
    return m_ConnectionTesterStatus;
}

void NetworkManager::QueuePing(PingTime& ping)
{
    // The queue holds a reference of its own, so the ping stays alive even if the caller lets go.
    // The worker or StopPings() gives it back.
    ping.Retain();
    m_PingQueue.push_back(&ping);
}

void NetworkManager::StopPings()
{
    // The worker is waited for first. The reference of a ping it has taken over is its own to
    // release, so only those still queued are released below.
    m_PingThread.WaitForExit(true);
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}
