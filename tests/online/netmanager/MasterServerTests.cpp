// The master server interface against a stand-in master server on loopback: registration,
// updates, host-list queries, the rows it reads and the master server's own messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "online/netmanager/NetTestSupport.h"
#include "online/netmanager/masterserver/MasterServerInterface.h"
#include "online/support/NetStandIns.h"
#include "support/LogCapture.h"

using netpeer::DatabaseCell;
using netpeer::SystemAddress;
using namespace nettest;

namespace
{
// One interface, "eth9", up, with 10.0.0.5; and the loop-back one, which is never listed.
struct FakeInterfaces
{
    sockaddr_in loopAddress{}, ethAddress{};
    ifaddrs loop{}, eth{};
    FakeInterfaces()
    {
        loopAddress.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &loopAddress.sin_addr);
        ethAddress.sin_family = AF_INET;
        inet_pton(AF_INET, "10.0.0.5", &ethAddress.sin_addr);
        loop.ifa_name = const_cast<char*>("lo");
        loop.ifa_flags = IFF_UP;
        loop.ifa_addr = reinterpret_cast<sockaddr*>(&loopAddress);
        loop.ifa_next = &eth;
        eth.ifa_name = const_cast<char*>("eth9");
        eth.ifa_flags = IFF_UP;
        eth.ifa_addr = reinterpret_cast<sockaddr*>(&ethAddress);
    }
    InterfaceListCalls Calls()
    {
        InterfaceListCalls calls;
        calls.get = [this](ifaddrs** list) {
            *list = &loop;
            return 0;
        };
        calls.release = [](ifaddrs*) {};
        return calls;
    }
};

struct MasterWorld
{
    standin::MasterServerStandIn master;
    NetSide host;
    FakeInterfaces interfaces;
    double now = 1000.0;
    MasterServerInterface& msi = Make(host, master, interfaces, now);

    static MasterServerInterface& Make(NetSide& side, standin::MasterServerStandIn& master, FakeInterfaces& interfaces, double& now)
    {
        auto* msi = static_cast<MasterServerInterface*>(Object::Produce(
            TypeOf<MasterServerInterface>(), TypeOf<MasterServerInterface>(), 0, kMemTest, kCreateObjectDefault));
        msi->Reset();
        msi->SetNetworkManager(&side.manager);
        msi->SetScriptMessages(&side.messages);
        msi->SetMasterServerAddress(master.Address());
        msi->SetInterfaceCalls(interfaces.Calls());
        msi->SetClock([&now] { return now; });
        side.manager.SetMasterServer(msi);
        side.manager.SetDebugLevel(2);
        return *msi;
    }
    ~MasterWorld()
    {
        host.manager.SetMasterServer(nullptr);
        DestroySingleObject(&msi);
    }
    bool Pump(const std::function<bool()>& done, std::vector<NetSide*> others = {})
    {
        others.push_back(&host);
        return StepUntil(others, [&] {
            master.Pump();
            msi.Update();
            return done();
        }, 2000);
    }
    // Runs a server and registers it; true once the identifier arrived.
    bool RegisterRunningServer(const std::string& name = "Castle siege")
    {
        StartServer(host);
        msi.RegisterHost("tolva-test", name, "friendly");
        return Pump([&] { return msi.GetHostIdentifier() != -1; });
    }
    const standin::MasterServerStandIn::Row& Row() { return master.tables["tolva-test"].at(0); }
};

netpeer::Packet FromMaster(const MasterWorld& world, const netpeer::BitStream& message)
{
    netpeer::Packet packet;
    packet.systemAddress = world.master.Address();
    packet.data.assign(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    return packet;
}

// A host row with every cell of a good one; `edit` changes it.
netpeer::DatabaseRow GoodRow(const std::function<void(std::vector<DatabaseCell>&)>& edit = nullptr)
{
    netpeer::DatabaseRow row;
    row.rowID = 7;
    row.cells.resize(13);
    row.cells[0] = DatabaseCell::Numeric(7);
    char addresses[32] = "192.168.1.20";
    std::strcpy(addresses + 16, "10.1.1.1");
    row.cells[kHostCellNAT] = DatabaseCell::Numeric(1);
    row.cells[kHostCellGameName] = DatabaseCell::String("Arena");
    row.cells[kHostCellPlayers] = DatabaseCell::Numeric(3);
    row.cells[kHostCellLimit] = DatabaseCell::Numeric(8);
    row.cells[kHostCellPassword] = DatabaseCell::Numeric(1);
    row.cells[kHostCellIP] = DatabaseCell::Binary(addresses, sizeof addresses);
    row.cells[kHostCellPort] = DatabaseCell::Numeric(25000);
    row.cells[kHostCellGUID] = DatabaseCell::String("99");
    row.cells[kHostCellComment] = DatabaseCell::String("come in");
    if (edit)
        edit(row.cells);
    return row;
}
} // namespace

TEST(MasterServer, RegistrationSendsTheHostRowAndStoresTheIdentifier)
{
    MasterWorld world;
    const uint16_t port = [&] {
        LogCapture log;
        EXPECT_TRUE(world.RegisterRunningServer());
        EXPECT_TRUE(log.Contains("Attempting to connect to master server at 127.0.0.1:"));
        EXPECT_TRUE(log.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n"
                                 " \"Castle siege\", 1, 5, not password protected, \"friendly\""))
            << log.Text();
        EXPECT_TRUE(log.Contains("Received identifier 1 from master server"));
        return world.host.manager.GetServerPort();
    }();
    EXPECT_EQ(world.host.messages.Count("OnMasterServerEvent", MasterServerInterface::kRegistrationSucceeded), 1u);
    EXPECT_TRUE(world.msi.IsRegistered());
    EXPECT_FALSE(world.msi.IsConnectPending());

    // The eight cells, by column name: four players of a server that counts itself.
    const auto& cells = world.Row().cells;
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells.at("NAT"), DatabaseCell::Numeric(0));
    EXPECT_EQ(cells.at("Game name"), DatabaseCell::String("Castle siege"));
    EXPECT_EQ(cells.at("Connected players"), DatabaseCell::Numeric(1));
    EXPECT_EQ(cells.at("Player limit"), DatabaseCell::Numeric(5));
    EXPECT_EQ(cells.at("Password protected"), DatabaseCell::Numeric(0));
    char slot[16] = "10.0.0.5";
    EXPECT_EQ(cells.at("IP address"), DatabaseCell::Binary(slot, sizeof slot));
    EXPECT_EQ(cells.at("Port"), DatabaseCell::Numeric(port));
    EXPECT_EQ(cells.at("Comment"), DatabaseCell::String("friendly"));

    // A second registration within 2 seconds does nothing.
    const size_t updates = world.master.updates.size();
    world.now += 1.5;
    world.msi.RegisterHost("tolva-test", "Renamed", "x");
    world.Pump([] { return false; });
    EXPECT_EQ(world.master.updates.size(), updates);

    // With nothing changed an update sends nothing and keeps the last time; a new player
    // changes a cell, and the update carries the identifier.
    const double last = world.msi.GetLastRegistrationTime();
    world.now += 30.0;
    world.msi.SendHostUpdate();
    world.Pump([] { return false; });
    EXPECT_EQ(world.master.updates.size(), updates);
    EXPECT_EQ(world.msi.GetLastRegistrationTime(), last);
    NetSide client;
    ASSERT_TRUE(Join(world.host, client, port));
    LogCapture log;
    world.msi.Update(); // more than the update rate passed: the automatic update runs
    ASSERT_TRUE(world.Pump([&] { return world.master.updates.size() == updates + 1; }, {&client}));
    EXPECT_TRUE(log.Contains("Sent host update to master server with identifier 1"));
    EXPECT_EQ(world.msi.GetLastRegistrationTime(), world.now);
    EXPECT_EQ(world.Row().cells.at("Connected players"), DatabaseCell::Numeric(2));
    EXPECT_EQ(world.master.tables["tolva-test"].size(), 1u);

    // Disconnecting the server removes the row.
    world.host.manager.Disconnect(100, true);
    EXPECT_EQ(world.msi.GetHostIdentifier(), -1);
    EXPECT_FALSE(world.msi.IsRegistered());
}

TEST(MasterServer, RefusedRegistrationsContactNobody)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        int32_t event;
        const char* line;
    };
    const Case kCases[] = {
        {"", "Game", true, 0, "Empty game type given during host registration, aborting"},
        {"type", "", true, 1, "Empty game name given during host registration, aborting"},
        {"type", "Game", false, 2, "It's not possible to register a host until it is running."},
    };
    for (const Case& c : kCases)
    {
        MasterWorld world;
        if (c.running)
            StartServer(world.host);
        LogCapture log;
        world.msi.RegisterHost(c.type, c.name, "");
        world.Pump([] { return false; });
        EXPECT_EQ(world.host.messages.Count("OnMasterServerEvent", c.event), 1u) << c.line;
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_FALSE(world.msi.IsConnectPending());
        EXPECT_EQ(world.master.peer.NumberOfConnections(), 0);
        EXPECT_TRUE(world.master.received.empty());
    }
}

TEST(MasterServer, AOneCharacterGameNameNeverUpdatesAutomatically)
{
    MasterWorld world;
    ASSERT_TRUE(world.RegisterRunningServer("Q"));
    const size_t updates = world.master.updates.size();
    EXPECT_EQ(updates, 1u);
    world.now += 100.0;
    world.Pump([] { return false; });
    EXPECT_EQ(world.master.updates.size(), updates);
}

TEST(MasterServer, AHostListQueryReadsTheRegisteredGames)
{
    MasterWorld world;
    ASSERT_TRUE(world.RegisterRunningServer());

    // A peer that only lists games, with a master server interface of its own.
    MasterWorld lister;
    lister.msi.SetMasterServerAddress(world.master.Address());
    LogCapture log;
    lister.msi.QueryHostList("tolva-test");
    EXPECT_TRUE(lister.msi.IsQueryPending());
    ASSERT_TRUE(lister.Pump(
        [&] {
            world.master.Pump();
            return lister.host.messages.Count("OnMasterServerEvent", 4) == 1;
        },
        {&world.host}));
    EXPECT_TRUE(log.Contains("Incoming host list query response from master server."));
    ASSERT_EQ(lister.msi.GetHostList().size(), 1u);
    const HostData& host = lister.msi.GetHostList()[0];
    EXPECT_EQ(host.gameType, "tolva-test");
    EXPECT_EQ(host.gameName, "Castle siege");
    EXPECT_EQ(host.comment, "friendly");
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 5);
    EXPECT_FALSE(host.passwordProtected);
    EXPECT_EQ(host.useNAT, 0);
    EXPECT_EQ(host.IP, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(host.port, world.host.manager.GetServerPort());
    EXPECT_EQ(host.guid, "");

    // The query peer goes down after 20 idle seconds of an unregistered peer.
    lister.now += 21.0;
    lister.msi.Update();
    EXPECT_FALSE(lister.msi.GetQueryPeer().IsActive());
}

TEST(MasterServer, HostRowsAreCheckedCellByCell)
{
    struct Case
    {
        const char* what;
        std::function<void(std::vector<DatabaseCell>&)> edit;
        bool listed;
        const char* line;
        size_t addresses;
    };
    const Case kCases[] = {
        {"good", nullptr, true, nullptr, 2},
        {"20-byte IP cell", [](auto& c) { c[kHostCellIP] = DatabaseCell::Binary("0123456789abcdefghij", 20); }, true,
         "Malformed data inside IP information packet. Size was 20.000000", 0},
        {"port 0", [](auto& c) { c[kHostCellPort] = DatabaseCell::Numeric(0); }, false,
         "Received malformed data in the host list from the master server", 0},
        {"empty IP cell", [](auto& c) { c[kHostCellIP] = DatabaseCell::Binary("", 0); }, false,
         "Received malformed data in the host list from the master server", 0},
        {"missing comment", [](auto& c) { c[kHostCellComment] = DatabaseCell{}; }, false,
         "Received malformed data in the host list from the master server", 0},
        {"name of the wrong kind", [](auto& c) { c[kHostCellGameName] = DatabaseCell::Numeric(5); }, false,
         "Received malformed data in the host list from the master server", 0},
        {"players out of range", [](auto& c) { c[kHostCellPlayers] = DatabaseCell::Numeric(1e12); }, false,
         "Received malformed data in the host list from the master server", 0},
        {"short row", [](auto& c) { c.resize(11); }, false, "Received malformed data in the host list from the master server", 0},
        {"no GUID", [](auto& c) { c[kHostCellGUID] = DatabaseCell{}; }, true, nullptr, 2},
    };
    for (const Case& c : kCases)
    {
        MasterWorld world;
        netpeer::DatabaseTable table = standin::MasterServerStandIn::HostTable();
        netpeer::DatabaseRow row = GoodRow(c.edit);
        row.cells.resize(table.columns.size());
        // A short row is sent with its last cells absent.
        if (std::string(c.what) == "short row")
            for (size_t i = 11; i < row.cells.size(); ++i)
                row.cells[i] = DatabaseCell{};
        table.rows.push_back(row);
        table.rows.push_back(GoodRow());
        netpeer::BitStream reply;
        reply.WriteU8(netpeer::ID_DATABASE_QUERY_REPLY);
        table.Serialize(reply);
        LogCapture log;
        world.msi.HandleMessage(FromMaster(world, reply));
        ASSERT_EQ(world.msi.GetHostList().size(), c.listed ? 2u : 1u) << c.what;
        if (c.line != nullptr)
            EXPECT_TRUE(log.Contains(c.line)) << c.what << ": " << log.Text();
        else
            EXPECT_FALSE(log.Contains("alformed")) << c.what;
        EXPECT_EQ(world.host.messages.Count("OnMasterServerEvent", 4), 1u);
        if (c.listed)
        {
            const HostData& host = world.msi.GetHostList()[0];
            EXPECT_EQ(host.IP.size(), c.addresses) << c.what;
            EXPECT_EQ(host.gameName, "Arena");
            EXPECT_EQ(host.port, 25000);
            EXPECT_TRUE(host.passwordProtected);
            EXPECT_EQ(host.guid, std::string(c.what) == "no GUID" ? "" : "99");
        }
    }
    // The second, good row of every case reads its two addresses.
    MasterWorld world;
    netpeer::DatabaseTable table = standin::MasterServerStandIn::HostTable();
    table.rows.push_back(GoodRow());
    netpeer::BitStream reply;
    reply.WriteU8(netpeer::ID_DATABASE_QUERY_REPLY);
    table.Serialize(reply);
    world.msi.HandleMessage(FromMaster(world, reply));
    ASSERT_EQ(world.msi.GetHostList().size(), 1u);
    EXPECT_EQ(world.msi.GetHostList()[0].IP, (std::vector<std::string>{"192.168.1.20", "10.1.1.1"}));
}

TEST(MasterServer, TheMasterServersOwnMessages)
{
    MasterWorld world;
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* line; // null: nothing logged
    };
    const Case kCases[] = {
        {{202, 0, 0, 0, 0}, nullptr},
        {{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', '!', '!'}, "Message from master server: hello"},
        {{202, 0, 0, 0, 9, 'h', 'i'}, "Unknown message from master server"},
        {{202, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {{79}, "Unkown game type"},
        {{80}, "Incorrect master server password"},
        {{22}, "Temporarily banned from the master server"},
        {{150}, "Unknown message from master server (127.0.0.1"},
    };
    for (const Case& c : kCases)
    {
        netpeer::BitStream message(c.bytes.data(), c.bytes.size());
        LogCapture log;
        world.msi.HandleMessage(FromMaster(world, message));
        if (c.line == nullptr)
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        else
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
    }
    LogCapture log;
    netpeer::BitStream hello(kCases[1].bytes.data(), kCases[1].bytes.size());
    world.msi.HandleMessage(FromMaster(world, hello));
    EXPECT_FALSE(log.Contains("hello!"));
    EXPECT_EQ(world.host.messages.Count("OnFailedToConnectToMasterServer", 22), 1u);
}

TEST(MasterServer, ALostMasterServerConnectionReconnectsTheServer)
{
    MasterWorld world;
    ASSERT_TRUE(world.RegisterRunningServer());
    const SystemAddress serverAddress = world.host.manager.GetPeer().GetInternalID();
    // Both ends drop the connection silently, as a lost link does.
    world.master.peer.CloseConnection(serverAddress, false);
    world.host.manager.GetPeer().CloseConnection(world.master.Address(), false);
    world.now += 5.0;
    LogCapture log;
    netpeer::BitStream lost;
    lost.WriteU8(netpeer::ID_CONNECTION_LOST);
    world.msi.HandleMessage(FromMaster(world, lost));
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    EXPECT_TRUE(world.msi.IsConnectPending());
    EXPECT_FALSE(world.msi.IsRegistered());
    const size_t updates = world.master.updates.size();
    ASSERT_TRUE(world.Pump([&] { return world.master.updates.size() > updates; }));
    EXPECT_TRUE(world.msi.IsRegistered());
    EXPECT_TRUE(world.host.manager.GetPeer().IsConnected(world.master.Address()));
}

TEST(MasterServer, ARedirectMovesQueriesToTheNewMasterServer)
{
    MasterWorld world;
    ASSERT_TRUE(world.RegisterRunningServer());
    MasterWorld lister;
    standin::MasterServerStandIn other;
    lister.msi.SetMasterServerAddress(world.master.Address());
    lister.msi.QueryHostList("tolva-test");
    ASSERT_TRUE(lister.Pump(
        [&] {
            world.master.Pump();
            return lister.msi.GetHostList().size() == 1;
        },
        {&world.host}));

    netpeer::BitStream redirect;
    redirect.WriteU8(MasterServerInterface::ID_MASTER_SERVER_REDIRECT);
    redirect.WriteAddress(other.Address());
    redirect.WriteAddress(SystemAddress{0x7F000001, 50005});
    LogCapture log;
    lister.msi.HandleMessage(FromMaster(world, redirect));
    EXPECT_TRUE(log.Contains("Redirecting master server host list queries to " + other.Address().ToString()));
    EXPECT_EQ(lister.msi.GetMasterServerAddress(), other.Address());
    EXPECT_EQ(lister.host.manager.GetFacilitatorAddress(), (SystemAddress{0x7F000001, 50005}));
    // The new master server knows no games of this type.
    ASSERT_TRUE(lister.Pump(
        [&] {
            other.Pump();
            return lister.host.messages.Count("OnMasterServerEvent", 4) == 2;
        },
        {&world.host}));
    EXPECT_TRUE(other.Received(netpeer::ID_DATABASE_QUERY_REQUEST));
    EXPECT_TRUE(lister.msi.GetHostList().empty());

    // A registered server moves its host updates: it leaves the old master server and
    // registers its row with the new one.
    world.now += 5.0;
    world.msi.HandleMessage(FromMaster(world, redirect));
    EXPECT_TRUE(log.Contains("Redirecting master server host updates to " + other.Address().ToString()));
    EXPECT_TRUE(log.Contains("Changing facilitator location to"));
    EXPECT_EQ(world.msi.GetMasterServerAddress(), other.Address());
    ASSERT_TRUE(world.Pump([&] {
        other.Pump();
        return other.tables["tolva-test"].size() == 1;
    }));
    EXPECT_FALSE(world.host.manager.GetPeer().IsConnected(world.master.Address()));
    EXPECT_EQ(other.tables["tolva-test"].at(0).cells.at("Game name"), DatabaseCell::String("Castle siege"));
}

// Quitting the application forgets the registration, the list and the settings, and shuts
// the query peer down.
TEST(MasterServer, QuittingResetsTheInterface)
{
    MasterWorld world;
    ASSERT_TRUE(world.RegisterRunningServer());
    world.msi.QueryHostList("tolva-test");
    ASSERT_TRUE(world.Pump([&] { return world.msi.GetHostList().size() == 1; }));
    world.msi.SetUpdateRate(3);
    world.msi.SetDedicatedServer(true);
    world.msi.NetworkOnApplicationQuit();
    EXPECT_TRUE(world.msi.GetHostList().empty());
    EXPECT_EQ(world.msi.GetMasterServerAddress(), (SystemAddress{0, 23466}));
    EXPECT_EQ(world.msi.GetHostIdentifier(), -1);
    EXPECT_FALSE(world.msi.IsRegistered());
    EXPECT_FALSE(world.msi.IsConnectPending());
    EXPECT_FALSE(world.msi.IsQueryPending());
    EXPECT_EQ(world.msi.GetUpdateRate(), 10);
    EXPECT_FALSE(world.msi.GetDedicatedServer());
    EXPECT_FALSE(world.msi.GetQueryPeer().IsActive());
}

TEST(MasterServer, UnreadableInterfaceListsReportNoAddress)
{
    InterfaceListCalls failing;
    failing.get = [](ifaddrs**) {
        errno = EACCES;
        return -1;
    };
    failing.release = [](ifaddrs*) { ADD_FAILURE() << "nothing to release"; };
    LogCapture log;
    EXPECT_TRUE(GetLocalIPv4Addresses(10, failing).empty());
    EXPECT_TRUE(log.Contains("Error getting interface addresses"));

    // With no address the address cell never matches: every refresh is a change.
    MasterWorld world;
    world.msi.SetInterfaceCalls(failing);
    StartServer(world.host);
    EXPECT_TRUE(world.msi.RefreshHostData());
    EXPECT_TRUE(world.msi.RefreshHostData());
    EXPECT_TRUE(log.Contains("Could not retrieve internal IP address. Host registration failed."));
    world.msi.SetInterfaceCalls(world.interfaces.Calls());
    EXPECT_TRUE(world.msi.RefreshHostData());
    EXPECT_FALSE(world.msi.RefreshHostData());
}

// A peer that only queries: the master server's leaving and refusals end its query with their
// script events; an empty game type queries nobody.
TEST(MasterServer, AQueryingPeerHearsTheMasterServerLeave)
{
    struct Case
    {
        uint8_t id;
        const char* event;
        int32_t argument;
        const char* line;
    };
    const Case kCases[] = {
        {netpeer::ID_DISCONNECTION_NOTIFICATION, "OnDisconnectedFromMasterServer", 19, "Disconnected from master server"},
        {netpeer::ID_CONNECTION_LOST, "OnDisconnectedFromMasterServer", 20, "Connection with master server lost"},
        {netpeer::ID_ALREADY_CONNECTED, "OnFailedToConnectToMasterServer", 16,
         "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection."},
    };
    for (const Case& c : kCases)
    {
        MasterWorld world;
        world.msi.QueryHostList("tolva-test");
        ASSERT_TRUE(world.msi.IsQueryPending());
        LogCapture log;
        netpeer::BitStream message;
        message.WriteU8(c.id);
        world.msi.HandleMessage(FromMaster(world, message));
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        EXPECT_EQ(world.host.messages.Count(c.event, c.argument), 1u) << c.line;
        EXPECT_FALSE(world.msi.IsQueryPending()) << c.line;
    }

    MasterWorld world;
    LogCapture log;
    world.msi.QueryHostList("");
    world.Pump([] { return false; });
    EXPECT_TRUE(log.Contains("Empty game type given in QueryHostList(), aborting query."));
    EXPECT_FALSE(world.msi.IsQueryPending());
    EXPECT_EQ(world.master.peer.NumberOfConnections(), 0);
}
