/*
 * Lists the running game on a master server and fetches the lists of other hosts. Registration
 * goes through the network manager's peer, while queries use a separate peer that this class owns
 * and polls in Update. Neither call waits for a connection: RegisterHost and QueryHostList start
 * one, leave a pending flag and return, and HandleMessage runs them again from the stored strings
 * once the server accepts. After that, Update resends the row when its contents have changed.
 * Results reach scripts as events through SendEvent.
 */
#include "online/netmanager/masterserver/MasterServerInterface.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/logging/Log.h"
#include "netpeer/BitStream.h"
#include "netpeer/MessageIdentifiers.h"
#include "objects/transfer/ObjectTransfer.h"
#include "online/netmanager/NetworkManager.h"

using netpeer::DatabaseCell;
using netpeer::SystemAddress;

namespace
{
enum LogLevel
{
    kLogErrorLine = 0,
    kLogInfoLine = 1,
    kLogVerboseLine = 2,
};

// Only differences between times are used, and a steady clock keeps them right when the system
// time is set.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The eight host columns, in their order on the wire.
struct HostColumn
{
    const char* name;
    uint8_t type;
};
// RefreshHostData pairs these with its cells by index, and RegisterHost reads cells 2, 3 and 4 as
// players, limit and password, so a new order must be made in all three places.
const HostColumn kHostColumns[8] = {
    {"NAT", netpeer::kCellNumeric},
    {"Game name", netpeer::kCellString},
    {"Connected players", netpeer::kCellNumeric},
    {"Player limit", netpeer::kCellNumeric},
    {"Password protected", netpeer::kCellNumeric},
    {"IP address", netpeer::kCellBinary},
    {"Port", netpeer::kCellNumeric},
    {"Comment", netpeer::kCellString},
};
} // namespace

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_QueryPeer(std::make_unique<netpeer::NetPeer>())
    , m_QueryClient(std::make_unique<netpeer::LightweightDatabaseClient>())
    , m_RegistrationClient(std::make_unique<netpeer::LightweightDatabaseClient>())
{
    // Starts the 20-second idle time that Update measures before it shuts the query peer down.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    m_QueryPeer->Shutdown(0);
}

void MasterServerInterface::MainThreadCleanup()
{
    m_QueryClient->Detach();
    m_RegistrationClient->Detach();
    m_QueryPeer->Shutdown(0);
    Super::MainThreadCleanup();
}

void MasterServerInterface::RegisterClass()
{
    ObjectClassDescription description{"MasterServerInterface", "", kMasterServerInterfaceClassID, false, true, nullptr, nullptr, nullptr};
    RegisterObjectClass<MasterServerInterface>(description);
}

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(MasterServerInterface)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(MasterServerInterface)

MasterServerInterface* MasterServerInterface::Get()
{
    return dynamic_cast<MasterServerInterface*>(GetGameManagerByIndex(kMasterServerInterfaceIndex));
}

// A manager set on this object goes before the global one. The result can be null, and callers
// test it.
NetworkManager* MasterServerInterface::Network() const
{
    return m_NetworkManager != nullptr ? m_NetworkManager : NetworkManager::Get();
}

double MasterServerInterface::Now() const
{
    return m_Clock ? m_Clock() : SteadySeconds();
}

// Text past 1023 characters is cut. The finished line is handed to the manager as an argument of
// "%s", so a percent sign that came from the network is not taken as a format.
void MasterServerInterface::Log(int level, const char* format, ...) const
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const NetworkManager* network = Network();
    if (network == nullptr)
        level == kLogErrorLine ? ErrorString(text) : LogString(text);
    else if (level == kLogErrorLine)
        network->ErrorLog("%s", text);
    else if (level == kLogInfoLine)
        network->InfoLog("%s", text);
    else
        network->VerboseLog("%s", text);
}

// The handler gets a pointer to this call's own parameter, so it is valid only until Send returns.
void MasterServerInterface::SendEvent(const char* message, int32_t value)
{
    if (m_Messages != nullptr)
        m_Messages->Send(message, &value);
    else if (NetworkManager* network = Network())
        network->GetScriptMessages().Send(message, &value);
    else
        GameObjectNetworkScriptMessages().Send(message, &value);
}

// An ip of 0 means not yet resolved. Success is kept, so later calls skip the lookup; failure
// leaves ip at 0, which ConnectIfNeeded and ConnectForQuery test before connecting.
bool MasterServerInterface::ResolveAddress()
{
    if (m_MasterServerAddress.ip != 0)
        return true;
    SystemAddress resolved;
    if (m_DefaultHost.empty() || !SystemAddress::FromHost(m_DefaultHost.c_str(), m_MasterServerAddress.port, resolved))
    {
        Log(kLogErrorLine, "Cannot resolve master server address, you must be connected to the internet before using it or set "
                           "the address to something accessible to you.");
        return false;
    }
    m_MasterServerAddress = resolved;
    return true;
}

// True means a row can be sent now. After starting a connection it answers false, and the caller
// sends nothing: m_ConnectPending makes HandleMessage call RegisterHost when the server accepts.
bool MasterServerInterface::ConnectIfNeeded()
{
    NetworkManager* network = Network();
    if (network == nullptr)
        return false;
    ResolveAddress();
    netpeer::NetPeer& peer = network->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (m_MasterServerAddress.ip == 0 || !peer.Connect(host.c_str(), m_MasterServerAddress.port, "", 12, 500))
    {
        Log(kLogErrorLine, "Internal error while attempting to connect to master server");
        SendEvent("OnFailedToConnectToMasterServer", -5);
    }
    Log(kLogInfoLine, "Attempting to connect to master server at %s:%d", host.c_str(), m_MasterServerAddress.port);
    m_ConnectPending = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // A call within 2 seconds of the last registration is dropped without an event: after one at
    // 10.0, a call at 11.5 is ignored and one at 12.0 goes on. While a connection is pending the
    // call is dropped too, so the stored strings stay those of the first request.
    if (m_ConnectPending || Now() - m_LastRegistrationTime < 2.0)
        return;
    NetworkManager* network = Network();
    if (gameType.empty())
    {
        Log(kLogErrorLine, "Empty game type given during host registration, aborting");
        SendEvent("OnMasterServerEvent", kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        Log(kLogErrorLine, "Empty game name given during host registration, aborting");
        SendEvent("OnMasterServerEvent", kRegistrationFailedGameName);
        return;
    }
    if (network == nullptr || network->GetServerPort() == 0)
    {
        Log(kLogErrorLine, "It's not possible to register a host until it is running.");
        SendEvent("OnMasterServerEvent", kRegistrationFailedNoServer);
        return;
    }
    // Stored before connecting, because the repeated call after acceptance takes its arguments
    // from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClient->Attach(network->GetPeer());
    if (!ConnectIfNeeded())
        return;
    // The result is ignored, as a registration sends the row even when nothing changed. The call
    // is still needed to fill m_HostData, which is sent and indexed below.
    RefreshHostData();
    m_LastRegistrationTime = Now();
    SendRow(false);
    const bool nat = network->GetUseNAT();
    const int32_t players = static_cast<int32_t>(m_HostData[2].cell.number);
    const int32_t limit = static_cast<int32_t>(m_HostData[3].cell.number);
    const bool password = m_HostData[4].cell.number != 0.0;
    Log(kLogVerboseLine,
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
        nat ? "" : "non-", m_GameName.c_str(), players, limit, password ? "password protected" : "not password protected",
        m_Comment.c_str());
    m_Registered = true;
}

// Builds the row afresh and compares it with the one kept from before; true means m_HostData was
// replaced and is worth sending.
bool MasterServerInterface::RefreshHostData()
{
    NetworkManager* network = Network();
    const std::vector<std::string> addresses = GetLocalIPv4Addresses(kMaxAddresses, m_InterfaceCalls);
    if (addresses.empty())
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // One zeroed 16-byte slot per address, with at most 15 bytes copied, so a zero ends each one,
    // as ReadHostRow expects. Two addresses give 32 bytes, the second starting at 16.
    std::vector<uint8_t> block(addresses.size() * 16, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(block.data() + i * 16, addresses[i].data(), addresses[i].size() < 15 ? addresses[i].size() : 15);

    // As a bool this adds 1 or 0: unless the server is dedicated, the host itself counts as a
    // player. With 3 others and a maximum of 8 connections the row says 4 of 9.
    const bool counted = !m_DedicatedServer;
    const double players = network != nullptr ? static_cast<double>(network->GetPlayers().size()) + counted : counted;
    const double limit = network != nullptr ? static_cast<double>(network->GetMaxConnections()) + counted : counted;
    const double password = network != nullptr && network->GetPeer().HasIncomingPassword() ? 1.0 : 0.0;
    const double port = network != nullptr ? network->GetServerPort() : 0.0;
    const double nat = network != nullptr && network->GetUseNAT() ? 1.0 : 0.0;
    const DatabaseCell cells[8] = {
        DatabaseCell::Numeric(nat),      DatabaseCell::String(m_GameName), DatabaseCell::Numeric(players),
        DatabaseCell::Numeric(limit),    DatabaseCell::Numeric(password),  DatabaseCell::Binary(block.data(), block.size()),
        DatabaseCell::Numeric(port),     DatabaseCell::String(m_Comment)};

    // Without a local address the address cell never matches, so every refresh counts as a change.
    bool changed = addresses.empty() || m_HostData.size() != 8;
    // Testing changed first also keeps the index in range, since a kept row without 8 cells has
    // already set it.
    for (size_t i = 0; !changed && i < 8; ++i)
        changed = !(m_HostData[i].cell == cells[i]);
    if (!changed)
        return false;
    m_HostData.clear();
    for (size_t i = 0; i < 8; ++i)
        m_HostData.push_back({kHostColumns[i].name, cells[i]});
    return true;
}

bool MasterServerInterface::SendRow(bool withIdentifier)
{
    return m_RegistrationClient->UpdateRow(m_GameType, m_Version, 1, withIdentifier, static_cast<uint32_t>(m_HostIdentifier),
                                           m_HostData, m_MasterServerAddress);
}

void MasterServerInterface::SendHostUpdate()
{
    // The order matters: RefreshHostData replaces the row that later calls compare with. Run
    // without a connection, it would record a change that was never sent, and the next update
    // would find nothing new.
    if (!ConnectIfNeeded() || !RefreshHostData())
        return;
    m_LastRegistrationTime = Now();
    if (NetworkManager* network = Network())
        m_RegistrationClient->Attach(network->GetPeer());
    if (m_HostIdentifier == -1)
    {
        SendRow(false);
        Log(kLogInfoLine, "Sent new host update to master server");
    }
    else
    {
        SendRow(true);
        Log(kLogInfoLine, "Sent host update to master server with identifier %d", m_HostIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* network = Network();
    if (network != nullptr && network->GetPeer().IsConnected(m_MasterServerAddress))
    {
        m_RegistrationClient->Attach(network->GetPeer());
        // Must come before the clearing below, as the game type and identifier name the row to
        // remove.
        m_RegistrationClient->RemoveRow(m_GameType, static_cast<uint32_t>(m_HostIdentifier), m_MasterServerAddress);
        if (network->GetPeerRole() == kPeerServer)
            m_RegistrationClient->Detach();
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before the early returns, so even a query that isn't sent puts off the idle shutdown
    // in Update.
    m_LastQueryTime = Now();
    if (m_ConnectPending)
        return;
    if (gameType.empty())
    {
        Log(kLogErrorLine, "Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
        m_QueryClient->QueryTable(m_GameType, m_Version, m_MasterServerAddress);
    else
    {
        ConnectForQuery();
        m_QueryPending = true;
    }
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveAddress();
    // The peer may be inactive because Update closes it when idle, so it is started again on
    // demand.
    if (!m_QueryPeer->IsActive())
    {
        if (!m_QueryPeer->Startup(1, 0))
            SendEvent("OnFailedToConnectToMasterServer", -2);
        // Only outgoing connections: nobody but the master server may talk to this peer.
        m_QueryPeer->SetMaximumIncomingConnections(0);
    }
    m_QueryClient->Attach(*m_QueryPeer);
    const std::string host = m_MasterServerAddress.ToString(false);
    if (m_MasterServerAddress.ip != 0 && m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, "", 12, 500))
        return;
    if (m_QueryPeer->NumberOfConnections() < 1)
    {
        Log(kLogErrorLine, "Internal error while attempting to connect to master server.");
        SendEvent("OnFailedToConnectToMasterServer", -3);
    }
    else
        Log(kLogErrorLine, "Internal error while connecting to master server. Too many connected peers.");
}

void MasterServerInterface::Update()
{
    if (!m_QueryPeer)
        return;
    // A rate below 1 turns the refresh off. At 10, a row sent at 100.0 is looked at again once the
    // clock passes 110.0, provided the name has two characters or more.
    if (m_UpdateRate >= 1 && m_Registered && Now() - m_LastRegistrationTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_ConnectPending)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // The query connection is kept for 20 seconds after the last query, then closed; a registered
    // or connecting host keeps it open.
    if (!m_Registered && !m_ConnectPending && Now() - m_LastQueryTime > 20.0)
        m_QueryPeer->Shutdown(50);
    // Activity is tested on each pass because a handled message can shut the peer down, as
    // Redirect does.
    while (m_QueryPeer->IsActive())
    {
        std::unique_ptr<netpeer::Packet> packet = m_QueryPeer->Receive();
        if (!packet)
            break;
        // The query peer talks to the master server only.
        if (packet->systemAddress == m_MasterServerAddress)
            HandleMessage(*packet);
        else
            Log(kLogVerboseLine, "Ignored a message from %s, which is not the master server", packet->systemAddress.ToString().c_str());
    }
}

void MasterServerInterface::HandleMessage(const netpeer::Packet& packet)
{
    if (packet.data.empty())
        return;
    const std::string sender = packet.systemAddress.ToString();
    NetworkManager* network = Network();
    const bool server = network != nullptr && network->GetPeerRole() == kPeerServer;
    netpeer::BitStream in(packet.data.data(), packet.data.size());
    in.IgnoreBits(8);
    switch (packet.data[0])
    {
    case netpeer::ID_CONNECTION_REQUEST_ACCEPTED:
        Log(kLogInfoLine, "Connected to master server at %s", sender.c_str());
        if (m_ConnectPending)
        {
            // Cleared first, since RegisterHost returns at once while it is set.
            m_ConnectPending = false;
            // Copies, because RegisterHost takes references and assigns to these same members.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // Cleared before the call, which sets it again if the query peer turns out not to be
            // connected.
            m_QueryPending = false;
            const std::string type = m_GameType;
            QueryHostList(type);
        }
        break;
    case netpeer::ID_CONNECTION_ATTEMPT_FAILED:
        Log(kLogErrorLine, "Failed to connect to master server at %s", sender.c_str());
        SendEvent("OnFailedToConnectToMasterServer", netpeer::ID_CONNECTION_ATTEMPT_FAILED);
        m_ConnectPending = false;
        m_Registered = false;
        break;
    case netpeer::ID_ALREADY_CONNECTED:
        Log(kLogErrorLine, "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                           "disconnection.");
        SendEvent("OnFailedToConnectToMasterServer", netpeer::ID_ALREADY_CONNECTED);
        m_QueryPending = false;
        break;
    case netpeer::ID_DISCONNECTION_NOTIFICATION:
        Log(kLogInfoLine, "Disconnected from master server");
        SendEvent("OnDisconnectedFromMasterServer", netpeer::ID_DISCONNECTION_NOTIFICATION);
        m_QueryPending = false;
        break;
    case netpeer::ID_CONNECTION_LOST:
        if (server)
        {
            Log(kLogInfoLine, "Lost connection to master server, reconnecting and resending host info");
            // With the connection gone, SendHostUpdate starts a new one and sets m_ConnectPending
            // again; the row then goes out through RegisterHost on acceptance.
            m_ConnectPending = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            Log(kLogErrorLine, "Connection with master server lost");
            SendEvent("OnDisconnectedFromMasterServer", netpeer::ID_CONNECTION_LOST);
            m_QueryPending = false;
        }
        break;
    case netpeer::ID_CONNECTION_BANNED:
        Log(kLogErrorLine, "Temporarily banned from the master server");
        SendEvent("OnFailedToConnectToMasterServer", netpeer::ID_CONNECTION_BANNED);
        break;
    case netpeer::ID_DATABASE_QUERY_REPLY: ReadHostList(packet); break;
    case netpeer::ID_DATABASE_UNKNOWN_TABLE: Log(kLogErrorLine, "Unkown game type"); break;
    case netpeer::ID_DATABASE_INCORRECT_PASSWORD: Log(kLogErrorLine, "Incorrect master server password"); break;
    case ID_MASTER_SERVER_IDENTIFIER:
    {
        uint32_t identifier = 0;
        if (!in.ReadU32(identifier))
        {
            Log(kLogErrorLine, "Received malformed data in the host list from the master server");
            break;
        }
        Log(kLogInfoLine, "Received identifier %u from master server", identifier);
        SendEvent("OnMasterServerEvent", kRegistrationSucceeded);
        // Stored as signed to share the field with -1 for none; SendRow casts it back, so
        // identifiers above 2147483647 keep their bits.
        m_HostIdentifier = static_cast<int32_t>(identifier);
        break;
    }
    case ID_MASTER_SERVER_REDIRECT: Redirect(packet); break;
    case ID_MASTER_SERVER_MESSAGE:
    {
        int32_t length = 0;
        // Lengths below 1 must go here, because a negative one would become huge in the casts to
        // size_t that follow. A length of 100 then needs 800 unread bits.
        if (!in.ReadI32(length) || length < 1)
            break;
        // The text is exactly the bytes sent, and never more than the packet holds.
        if (static_cast<size_t>(length) * 8 > in.GetNumberOfUnreadBits())
        {
            Log(kLogErrorLine, "Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]);
            break;
        }
        std::string text(static_cast<size_t>(length), '\0');
        in.ReadRaw(text.data(), text.size());
        Log(kLogErrorLine, "Message from master server: %.*s", length, text.c_str());
        break;
    }
    default: Log(kLogErrorLine, "Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]); break;
    }
}

void MasterServerInterface::ReadHostList(const netpeer::Packet& packet)
{
    Log(kLogInfoLine, "Incoming host list query response from master server.");
    // Emptied before parsing, so a reply that can't be read leaves no old hosts, and it sends no
    // event either.
    m_HostList.clear();
    netpeer::BitStream in(packet.data.data(), packet.data.size());
    in.IgnoreBits(8);
    netpeer::DatabaseTable table;
    if (!table.Deserialize(in))
    {
        Log(kLogErrorLine, "Received malformed data in the host list from the master server");
        return;
    }
    for (const netpeer::DatabaseRow& row : table.rows)
    {
        HostData host;
        size_t addressBlock = 0;
        // Inside this switch, continue skips the row, while break only leaves the switch: a host
        // with a bad address block is still listed, with no addresses.
        switch (ReadHostRow(row, m_GameType, host, addressBlock))
        {
        case HostRowResult::kMalformed:
            Log(kLogErrorLine, "Received malformed data in the host list from the master server");
            continue;
        case HostRowResult::kBadAddressBlock:
            Log(kLogErrorLine, "Malformed data inside IP information packet. Size was %f", static_cast<double>(addressBlock));
            break;
        case HostRowResult::kRead: break;
        }
        m_HostList.push_back(std::move(host));
    }
    // Also sent for a list with no usable rows, so a waiting script learns that the query is over.
    SendEvent("OnMasterServerEvent", kHostListReceived);
}

void MasterServerInterface::Redirect(const netpeer::Packet& packet)
{
    netpeer::BitStream in(packet.data.data(), packet.data.size());
    in.IgnoreBits(8);
    SystemAddress master, facilitator;
    // Both addresses are read before anything changes, so a cut-off message leaves the present
    // server in use.
    if (!in.ReadAddress(master) || !in.ReadAddress(facilitator))
    {
        Log(kLogErrorLine, "Unknown message from master server (%s) %d", packet.systemAddress.ToString().c_str(), packet.data[0]);
        return;
    }
    NetworkManager* network = Network();
    if (network != nullptr)
    {
        network->ChangeFacilitator(facilitator);
        network->SetPreviousMasterServerAddress(m_MasterServerAddress);
    }
    // Kept because the member is overwritten next, and the old connection still has to be closed
    // by address.
    const SystemAddress previous = m_MasterServerAddress;
    m_MasterServerAddress = master;
    // QueryHostList and RegisterHost would do nothing while a connection to the old server counted
    // as pending.
    m_ConnectPending = false;
    m_Registered = false;
    if (network != nullptr && network->GetPeerRole() == kPeerServer)
    {
        network->GetPeer().CloseConnection(previous, true);
        Log(kLogInfoLine, "Redirecting master server host updates to %s", master.ToString().c_str());
        Log(kLogInfoLine, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        Log(kLogInfoLine, "Redirecting master server host list queries to %s", master.ToString().c_str());
        Log(kLogInfoLine, "Changing facilitator location to %s", facilitator.ToString().c_str());
        // Drops the connection to the old server, so the query below connects to the new address.
        m_QueryPeer->Shutdown(200);
        m_QueryClient->Detach();
        const std::string type = m_GameType;
        QueryHostList(type);
    }
}

void MasterServerInterface::OnNetworkDisconnect()
{
    // Comes first because the row can be removed only while the network manager's peer is still
    // connected to the master server.
    UnregisterHost();
    m_QueryPeer->Shutdown(200);
    m_QueryClient->Detach();
}

void MasterServerInterface::OnQuit()
{
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    // An ip of 0 makes the next ResolveAddress look up the default host again, which also undoes a
    // redirect.
    m_MasterServerAddress = SystemAddress{0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_ConnectPending = false;
    m_QueryPending = false;
    m_HostIdentifier = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}
