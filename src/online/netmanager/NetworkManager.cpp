#include "online/netmanager/NetworkManager.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

#include "core/logging/Log.h"

using netpeer::SystemAddress;

namespace
{
std::string GuidText(uint64_t guid)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(guid));
    return text;
}
} // namespace

NetworkManager::NetworkManager()
    : m_Peer(std::make_unique<netpeer::NetPeer>())
{
    Disconnect(0, true);
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::SetScriptMessages(NetworkScriptMessages* messages)
{
    m_Messages = messages != nullptr ? messages : &m_NullMessages;
}

void NetworkManager::SendScriptMessage(const char* message, const int32_t* argument)
{
    m_Messages->Send(message, argument);
}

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

bool NetworkManager::InitializeServer(int connections, uint16_t port, const char* bindHost)
{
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
    m_PeerRole = kPeerServer;
    m_PlayerID = 0;
    m_ServerAddress = m_Peer->GetInternalID();
    m_SendingEnabled = 0xFFFFFFFFu;
    m_ViewIDAllocator.Reset(m_ViewIDAllocator.GetBatchSize(), m_MinimumAllocatableViewIDs, 0, 0);
    // The server's own first batch.
    m_ViewIDAllocator.AllocateBatch(0);
    return true;
}

int NetworkManager::ConnectToHost(const char* host, uint16_t port, const std::string& password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0))
    {
        ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    if (!m_Peer->Connect(host, port, password, 12, 500))
    {
        ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    InfoLog("Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::Disconnect(uint32_t blockMs, bool resetSecurity)
{
    m_Peer->Shutdown(blockMs);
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
    m_LastSendTime = -1.0;
    m_UsedScopes.clear();
}

void NetworkManager::NetworkUpdate()
{
    std::unique_ptr<netpeer::Packet> packet;
    if (m_MessageQueueRunning)
        packet = m_Peer->Receive();
    while (packet)
    {
        uint8_t id = packet->data.empty() ? 0 : packet->data[0];
        if (id == netpeer::ID_TIMESTAMP)
            id = packet->data.size() >= 10 ? packet->data[9] : static_cast<uint8_t>(netpeer::ID_TIMESTAMP);
        m_Packet = packet.get();
        if (m_PacketObserver)
            m_PacketObserver(id);
        HandleMessage(id);
        m_Packet = nullptr;
        packet.reset();
        if (m_MessageQueueRunning)
            packet = m_Peer->Receive();
    }
    std::this_thread::yield();
}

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
    case netpeer::ID_NEW_INCOMING_CONNECTION:
        if (m_PeerRole == kPeerServer)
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
        if (m_UseProxy && sender == m_ProxyAddress)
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
        break;
    case ID_REQUEST_INITIALIZATION_REPLY:
        ReceiveInitialization();
        break;
    case ID_REQUEST_INITIALIZATION:
        AcceptClient(SystemAddress{});
        break;
    default:
        ErrorLog("Unhandled message %d from %s", messageID, senderText.c_str());
        break;
    }
}

void NetworkManager::ClientConnectionAccepted(const SystemAddress& sender)
{
    m_Stream.Reset();
    m_Stream.WriteU8(ID_REQUEST_INITIALIZATION);
    m_Stream.WriteI32(kProtocolVersion);
    m_ServerAddress = sender;
    if (!SendStream(sender))
        ErrorLog("Failed to send client init to server.");
    InfoLog("Connected to %s", sender.ToString().c_str());
}

bool NetworkManager::SendStream(const SystemAddress& to)
{
    return m_Peer->Send(m_Stream.GetData(), m_Stream.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                        0, to, false);
}

void NetworkManager::AcceptClient(const SystemAddress& relayedClient)
{
    // Only a server takes clients, and only from peers the transport has connected.
    if (m_PeerRole != kPeerServer || m_Packet == nullptr)
    {
        VerboseLog("Ignored a client initialisation: not a server");
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    int32_t version = 0;
    if (!in.ReadI32(version))
    {
        ErrorLog("Unhandled message %d from %s", ID_REQUEST_INITIALIZATION, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    VerboseLog("Network protocol version %d connected", version);
    m_Stream.Reset();

    PlayerEntry player;
    player.playerID = ++m_HighestPlayerID;
    player.scopeIndex = AllocateScopeIndex();
    player.guidText = GuidText(m_Packet->guid);
    if (relayedClient.IsAssigned())
    {
        player.address = relayedClient;
        player.proxied = true;
        InfoLog("Registering new proxied client %s", relayedClient.ToString().c_str());
        m_Stream.WriteU8(ID_PROXY_MESSAGE);
        m_Stream.WriteAddress(relayedClient);
    }
    else
        player.address = m_Packet->systemAddress;
    m_Players.push_back(player);

    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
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
    SendScriptMessage("OnPlayerConnected", player.playerID);
}

void NetworkManager::ReceiveInitialization()
{
    if (m_Packet == nullptr)
        return;
    // Only the server this client connected to may initialise it, and only once.
    if (m_PeerRole != kPeerNone || !(m_Packet->systemAddress == m_ServerAddress))
    {
        VerboseLog("Ignored an initialisation from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    netpeer::BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBits(8);
    int32_t version = 0, serverID = 0, ownID = 0;
    uint32_t batchSize = 0, batchCount = 0;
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
    m_ViewIDAllocator.Reset(static_cast<int32_t>(batchSize), m_MinimumAllocatableViewIDs, serverID, ownID);
    for (int32_t index : batches)
        m_ViewIDAllocator.AddOwnBatch(index);

    PlayerEntry server;
    server.playerID = serverID;
    server.scopeIndex = 0;
    server.address = m_Packet->systemAddress;
    server.guidText = GuidText(m_Packet->guid);
    m_Players.push_back(server);
    m_PeerRole = kPeerClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendScriptMessage("OnConnectedToServer", nullptr);
    InfoLog("Set player ID to %d", m_PlayerID);
}

void NetworkManager::HandleDisconnection(uint8_t messageID, const SystemAddress& sender)
{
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
        m_Players[i].disconnected = true;
        const int32_t playerID = m_Players[i].playerID;
        const int32_t scope = m_Players[i].scopeIndex;
        SendScriptMessage("OnPlayerDisconnected", playerID);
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
    SendScriptMessage("OnDisconnectedFromServer", reason);
    m_PeerRole = kPeerNone;
    m_Players.clear();
}

int32_t NetworkManager::FindPlayerID(const SystemAddress& address) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

PlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (PlayerEntry& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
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

int32_t NetworkManager::AllocateScopeIndex()
{
    for (size_t i = 0; i < m_UsedScopes.size(); ++i)
        if (!m_UsedScopes[i])
        {
            m_UsedScopes[i] = true;
            return static_cast<int32_t>(i);
        }
    m_UsedScopes.push_back(true);
    return static_cast<int32_t>(m_UsedScopes.size() - 1);
}
