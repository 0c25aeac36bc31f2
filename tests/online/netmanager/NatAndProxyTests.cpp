// Hosts behind NAT: punch-through results through a stand-in facilitator, the relay proxy
// stand-in carrying a client to a server, and the connection tester's answers and time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online/netmanager/NetTestSupport.h"
#include "online/netmanager/nat/ConnectionTester.h"
#include "online/support/NetStandIns.h"
#include "support/LogCapture.h"

using netpeer::SystemAddress;
using namespace nettest;

namespace
{
template<class... StandIns>
bool PumpUntil(std::vector<NetSide*> sides, const std::function<bool()>& done, StandIns&... standIns)
{
    return StepUntil(sides, [&] {
        (standIns.Pump(), ...);
        return done();
    }, 2000);
}

// Builds a packet as if it had arrived from `from`, to be given straight to HandlePacket. That
// checks one handler without a connection and without waiting on the network.
netpeer::Packet PacketFrom(const SystemAddress& from, std::vector<uint8_t> data, uint64_t guid = 0)
{
    netpeer::Packet packet;
    packet.systemAddress = from;
    packet.guid = guid;
    packet.data = std::move(data);
    return packet;
}
} // namespace

TEST(ConnectionTester, NATTypesMapToStatusesAndUnknownTypesAreErrors)
{
    // One table: the tester's NAT type -> the status; anything past 4 is an error.
    const std::pair<uint8_t, int32_t> kMap[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}, {9, -2}, {255, -2}};
    for (const auto& [type, status] : kMap)
        EXPECT_EQ(ConnectionTester::StatusOfNATType(type), status) << int(type);

    // Over the wire: the stand-in answers 108 with the type; 254 answers the port test.
    struct Case
    {
        int32_t kind;
        uint8_t natType;
        int32_t status;
        const char* line;
    };
    // The port test's row shows that its status does not come from the NAT type: type 0 would map
    // to 2, yet 3 is expected.
    const Case kCases[] = {
        {ConnectionTester::kNATTest, 3, 5, "Starting NAT connection test."},
        {ConnectionTester::kNATTest, 9, -2, "Connection Tester returned invalid NAT type."},
        {ConnectionTester::kPortTest, 0, 3, "Connection Tester requesting test on external IP and port"},
    };
    for (const Case& c : kCases)
    {
        NetSide side;
        side.manager.SetDebugLevel(2);
        const uint16_t port = StartServer(side);
        standin::ConnectionTesterStandIn tester;
        tester.natType = c.natType;
        side.manager.SetConnectionTesterAddress(tester.Address());
        // Constructed before TestConnection, so that a line written while the test starts is
        // captured too.
        LogCapture log;
        // -1 means undecided. The wait below relies on it, since it ends at the first status that
        // is anything else.
        EXPECT_EQ(side.manager.TestConnection(c.kind), -1);
        ASSERT_TRUE(PumpUntil({&side}, [&] { return side.manager.GetConnectionTesterStatus() != -1; }, tester)) << c.status;
        EXPECT_EQ(side.manager.GetConnectionTesterStatus(), c.status);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        // A finished test clears the running flag and shuts down the tester's own peer, whether it
        // ended with a result or with the error -2.
        EXPECT_EQ(side.manager.GetConnectionTester()->GetRunning(), 0);
        EXPECT_FALSE(side.manager.GetConnectionTester()->GetPeer().IsActive());
        if (c.kind == ConnectionTester::kPortTest)
        {
            // The port put to the test must be the one the server really listens on. It was chosen
            // at start-up, which is why StartServer's result is kept.
            EXPECT_EQ(tester.testedPorts, std::vector<int32_t>{port});
        }
    }
}

TEST(ConnectionTester, ConnectionEventsEndOrRestartTheTest)
{
    struct Case
    {
        uint8_t id;
        const char* line;
        int32_t status;  // after the packet
        bool requestSent; // the test request went out again
    };
    // The rows fall into three groups: 14 and 16 send the request again and go on, 15 to 22 apart
    // from 16 end the test with -2, and the unknown 99 is logged while the test keeps running
    // undecided.
    const Case kCases[] = {
        {14, nullptr, -1, true},
        {16, "Already connected to connection tester, attempting to trigger new test.", -1, true},
        {15, "Failed to connect to connection tester at 127.0.0.1", -2, false},
        {18, "The connection tester is not accepting new connections, test finished.", -2, false},
        {19, "Disconnected from connection tester.", -2, false},
        {20, "Lost connection to connection tester.", -2, false},
        {22, "The connection tester has banned this connection.", -2, false},
        {99, "Received invalid message type 99 from connection tester at", -1, false},
    };
    NetSide side;
    side.manager.SetDebugLevel(1);
    standin::ConnectionTesterStandIn stand;
    stand.silent = true;
    for (const Case& c : kCases)
    {
        // Each row needs its own tester, because the rows that end with -2 leave the peer inactive
        // and the test stopped.
        ConnectionTester tester(stand.Address(), &side.manager);
        tester.Begin(ConnectionTester::kNATTest);
        // The capture begins after Begin, so a "Starting NAT connection test." line found later
        // was written by HandlePacket. That makes the line usable as the sign that the request was
        // sent again.
        LogCapture log;
        tester.HandlePacket(PacketFrom(stand.Address(), {c.id}));
        EXPECT_EQ(tester.GetStatus(), c.status) << int(c.id);
        // Status, running flag and peer must agree: -2 goes with a stopped test and an inactive
        // peer, -1 with a running test and an active one.
        EXPECT_EQ(tester.GetRunning(), c.status == -2 ? 0 : 1) << int(c.id);
        EXPECT_EQ(tester.GetPeer().IsActive(), c.status != -2) << int(c.id);
        if (c.line != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.line)) << int(c.id) << ": " << log.Text();
        }
        EXPECT_EQ(log.Contains("Starting NAT connection test."), c.requestSent) << int(c.id);
    }
}

TEST(ConnectionTester, NoAnswerForSixtySecondsEndsTheTest)
{
    NetSide side;
    standin::ConnectionTesterStandIn stand;
    stand.silent = true;
    ConnectionTester tester(stand.Address(), &side.manager);
    double now = 100.0;
    // The clock is replaced before Begin, so the start of the test is also taken from `now` and
    // the sixty seconds pass without real waiting.
    tester.SetClock([&] { return now; });
    ASSERT_EQ(tester.Begin(ConnectionTester::kNATTest), -1);
    for (int i = 0; i < 50; ++i)
    {
        stand.Pump();
        tester.Step();
    }
    // The clock goes from 100.0 to 160.0, exactly sixty seconds, and the test must still be
    // undecided. At 160.5 the limit has been passed and Step returns -2.
    now += 60.0;
    EXPECT_EQ(tester.Step(), -1);
    LogCapture log;
    now += 0.5;
    EXPECT_EQ(tester.Step(), -2);
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    EXPECT_EQ(tester.GetRunning(), 0);
}

TEST(NatPunchthrough, FacilitatorResultsReachScriptsOnlyForThisPeersAttempts)
{
    struct Case
    {
        standin::FacilitatorStandIn::Answer answer;
        const char* line;
        int32_t scriptCode; // 0: no script message
    };
    // A target that is missing, a target that is lost and a failure of an attempt this peer began
    // each reach the scripts with their own code. A failed attempt begun by the other side leaves
    // a log line and no message.
    const Case kCases[] = {
        {standin::FacilitatorStandIn::kTargetNotConnected, "NAT target 1234567 not connected to NAT facilitator 127.0.0.1", 69},
        {standin::FacilitatorStandIn::kTargetLost, "Connection to target 1234567 lost", 71},
        {standin::FacilitatorStandIn::kFailedInitiated, "Initiating NAT punchthrough attempt to target", 73},
        {standin::FacilitatorStandIn::kFailedReceiving, "Receiving NAT punchthrough attempt from target", 0},
    };
    for (const Case& c : kCases)
    {
        NetSide client;
        client.manager.SetDebugLevel(1);
        standin::FacilitatorStandIn facilitator;
        facilitator.answer = c.answer;
        client.manager.SetFacilitatorAddress(facilitator.Address());
        // The capture must exist before ConnectToNATTarget, because the "Doing NAT punch through"
        // line is checked as well and may be written by that call.
        LogCapture log;
        ASSERT_EQ(client.manager.ConnectToNATTarget(1234567, ""), 0);
        // Nothing here calls SetUseNAT: ConnectToNATTarget turns NAT on by itself. The results
        // depend on that, as they are dropped while NAT is not in use.
        EXPECT_TRUE(client.manager.GetUseNAT());
        // The wait is on the log line because the last row sends no script message to wait for.
        // The predicate runs between frames, so what the same frame sent is already recorded when
        // the checks below run.
        ASSERT_TRUE(PumpUntil({&client}, [&] { return log.Contains(c.line); }, facilitator)) << log.Text();
        EXPECT_EQ(facilitator.requestedTargets, std::vector<uint64_t>{1234567});
        EXPECT_TRUE(log.Contains("Doing NAT punch through to 1234567 using 127.0.0.1"));
        if (c.scriptCode != 0)
            EXPECT_EQ(client.messages.Count("OnFailedToConnect", c.scriptCode), 1u);
        else
            EXPECT_TRUE(client.messages.sent.empty());
    }
}

TEST(NatPunchthrough, ASuccessThisPeerStartedConnectsToTheTarget)
{
    // The acceptor is a separate side, so that its lack of connections can be checked without the
    // client's later connection getting in the way.
    NetSide server, client, acceptor;
    client.manager.SetDebugLevel(1);
    acceptor.manager.SetDebugLevel(1);
    const uint16_t port = StartServer(server);
    // The peer is started by hand, because no connect call comes first to do it and a success
    // result must be able to open a connection.
    ASSERT_TRUE(client.manager.GetPeer().Startup(1, 0, "127.0.0.1"));
    // The results below claim to come from a real listening server, so the connection that a
    // success starts can be completed.
    const SystemAddress serverAddress = server.manager.GetPeer().GetInternalID();

    LogCapture log;
    // Without NAT in use, results are dropped.
    netpeer::Packet stray = PacketFrom(serverAddress, {74, 1});
    client.manager.HandlePacket(stray);
    EXPECT_TRUE(log.Contains("Ignored NAT punch-through result 74 from 127.0.0.1"));
    EXPECT_EQ(client.manager.GetPeer().NumberOfConnections(), 0);
    client.manager.SetUseNAT(true);
    acceptor.manager.SetUseNAT(true);
    // Byte 1 zero: the other side started it; only a line.
    netpeer::Packet accepted = PacketFrom(serverAddress, {74, 0});
    acceptor.manager.HandlePacket(accepted);
    EXPECT_TRUE(log.Contains("Successfully accepted NAT punchthrough connection from 127.0.0.1"));
    EXPECT_EQ(acceptor.manager.GetPeer().NumberOfConnections(), 0);

    // The same bytes that were dropped above now lead to a connection; the only difference is
    // SetUseNAT(true).
    netpeer::Packet succeeded = PacketFrom(serverAddress, {74, 1});
    client.manager.HandlePacket(succeeded);
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(port)));
    // The role becomes client only once the hand-shake has gone through, so this shows more than
    // an opened connection: the server has also taken the player.
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return client.manager.GetPeerRole() == kPeerClient; }));
    EXPECT_EQ(server.manager.GetPlayers().size(), 1u);
}

TEST(NatPunchthrough, AnInternalNATTargetAnswersAPongOrTheWaitFails)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    // This call returns a bool, unlike ConnectToNATTarget, which returns 0 on success. At this
    // point it has only begun to wait; the connection follows when the target answers.
    ASSERT_TRUE(client.manager.ConnectToNATTargetInternally("127.0.0.1", port, ""));
    EXPECT_TRUE(client.manager.IsWaitingForNATTarget());
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return client.manager.GetPeerRole() == kPeerClient; }));
    EXPECT_FALSE(client.manager.IsWaitingForNATTarget());

    // Nobody answers the ping: after 5 seconds of the peer's clock, -5.
    NetSide lonely;
    uint64_t now = 1000;
    // Set before the connect call, so that the start of the wait is measured on the same clock:
    // 1000 at the start, 6001 after the jump below.
    lonely.manager.GetPeer().SetClock([&] { return now; });
    // This peer is started, which gives it a real port, but Receive is never called on it, so the
    // ping stays unanswered.
    netpeer::NetPeer silent;
    ASSERT_TRUE(silent.Startup(0, 0, "127.0.0.1"));
    ASSERT_TRUE(lonely.manager.ConnectToNATTargetInternally("127.0.0.1", silent.GetInternalID().port, ""));
    // One update with the clock unchanged must not end the wait. This separates a real time-out
    // from a wait that fails at its first update.
    lonely.manager.NetworkUpdate();
    EXPECT_TRUE(lonely.manager.IsWaitingForNATTarget());
    LogCapture log;
    now += 5001;
    lonely.manager.NetworkUpdate();
    EXPECT_FALSE(lonely.manager.IsWaitingForNATTarget());
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
    EXPECT_EQ(lonely.messages.Count("OnFailedToConnect", -5), 1u);
}

TEST(NatPunchthrough, AServerReconnectsToALostFacilitatorAndIgnoresThePreviousOne)
{
    NetSide server;
    server.manager.SetDebugLevel(1);
    standin::FacilitatorStandIn facilitator, next;
    // The facilitator's address and the use of NAT are set before the server starts, so that the
    // server connects to the facilitator without a further call.
    server.manager.SetFacilitatorAddress(facilitator.Address());
    server.manager.SetUseNAT(true);
    StartServer(server);
    LogCapture log;
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.Contains("Connected to facilitator at"); }, facilitator));

    // The facilitator drops this server: it connects again at once.
    facilitator.peer.CloseConnection(server.manager.GetPeer().GetInternalID(), true);
    // The line shows that the loss was noticed. The next wait then shows that the connection is
    // really there again and not merely announced.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.Contains("Connection lost to NAT facilitator, reconnecting."); }, facilitator));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.manager.GetPeer().IsConnected(facilitator.Address()); }, facilitator));

    // Moving to another facilitator: the old one's goodbye is ignored, the new one is reached.
    log.Clear();
    server.manager.ChangeFacilitator(next.Address());
    // Both facilitators are pumped, so the old one can still take part in the closing of its
    // connection while the new one accepts.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.manager.GetPeer().IsConnected(next.Address()); }, facilitator, next));
    // The goodbye is handed in directly, so it surely arrives after the move. Over the network it
    // might come earlier or not at all.
    netpeer::Packet goodbye = PacketFrom(facilitator.Address(), {19});
    server.manager.HandlePacket(goodbye);
    // This holds only because the log was cleared before the move: the reconnection above wrote
    // the very same text.
    EXPECT_FALSE(log.Contains("Connection lost to NAT facilitator"));
    EXPECT_FALSE(server.manager.GetPeer().IsConnected(facilitator.Address()));
}

TEST(RelayProxy, AProxyWithoutARelayPortFailsTheServerInitialisation)
{
    // Port 0 means that the proxy has no port to offer, and 40123 is the working counterpart.
    // Running both shows that the argument changes from -1 to -2 because of the port alone.
    for (uint16_t relayPort : {uint16_t(0), uint16_t(40123)})
    {
        NetSide server;
        server.manager.SetDebugLevel(2);
        standin::ProxyStandIn proxy;
        proxy.relayPort = relayPort;
        server.manager.SetUseProxy(true);
        server.manager.SetProxyAddress(proxy.Address());
        StartServer(server);
        // Creating the capture after StartServer loses nothing of interest, since the proxy does
        // not answer before it is pumped in the wait below.
        LogCapture log;
        // With a proxy in use, OnServerInitialized is held back until the proxy has replied, so
        // the first message to appear is the outcome in both cases.
        ASSERT_TRUE(PumpUntil({&server}, [&] { return !server.messages.sent.empty(); }, proxy));
        if (relayPort == 0)
        {
            EXPECT_EQ(server.messages.Count("OnServerInitialized", -1), 1u);
            EXPECT_TRUE(log.Contains("Failed to initialize relay service from proxy server. No available ports reported."));
        }
        else
        {
            EXPECT_EQ(server.messages.Count("OnServerInitialized", -2), 1u);
            EXPECT_EQ(server.manager.GetRelayPort(), relayPort);
        }
    }
}

TEST(RelayProxy, ARelayedClientReachesTheServerAndBothSeeEachOther)
{
    NetSide server, client;
    standin::ProxyStandIn proxy;
    for (NetSide* side : {&server, &client})
    {
        side->manager.SetUseProxy(true);
        side->manager.SetProxyAddress(proxy.Address());
        side->manager.SetDebugLevel(2);
    }
    server.manager.GetPeer().SetIncomingPassword("");
    const uint16_t port = StartServer(server);
    // The client must not connect before this point: the relay is ready only when the server has
    // had the proxy's reply.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.messages.Count("OnServerInitialized", -2) == 1; }, proxy));

    LogCapture log;
    // The client still names the server's own address. SetUseProxy makes the manager go to the
    // proxy and pass that address on.
    ASSERT_EQ(client.manager.ConnectToHost("127.0.0.1", port, "hunter2"), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.manager.GetPeerRole() == kPeerClient; }, proxy));

    // The server holds a proxied player at the client's address; the client holds the server.
    ASSERT_EQ(server.manager.GetPlayers().size(), 1u);
    const PlayerEntry& player = server.manager.GetPlayers()[0];
    EXPECT_TRUE(player.proxied);
    // The entry holds the client's address and not the proxy's, although the packets reach the
    // server from the proxy. This is how the server can tell relayed players apart.
    EXPECT_EQ(player.address, client.manager.GetPeer().GetInternalID());
    EXPECT_EQ(server.messages.Count("OnPlayerConnected", player.playerID), 1u);
    ASSERT_EQ(client.manager.GetPlayers().size(), 1u);
    // Each side's list holds the other under the ID by which the other knows itself, so the IDs
    // agree across the relay.
    EXPECT_EQ(client.manager.GetPlayers()[0].playerID, server.manager.GetPlayerID());
    EXPECT_EQ(client.manager.GetPlayerID(), player.playerID);
    // INT32_MIN is the recorder's mark for a message sent without an argument.
    EXPECT_EQ(client.messages.Count("OnConnectedToServer", INT32_MIN), 1u);
    // The proxy needs the server password to connect onward; it is never written to the log.
    EXPECT_EQ(proxy.passwordsSeen, std::vector<std::string>{"hunter2"});
    EXPECT_FALSE(log.Contains("hunter2"));
}

namespace
{
// The bytes anywhere in the packet, at any bit offset (bit streams do not align their raw data).
bool HoldsBytes(const std::vector<uint8_t>& data, const std::string& bytes)
{
    for (int shift = 0; shift < 8; ++shift)
    {
        // Each pass moves the whole packet left by `shift` bits, filling every byte from the top
        // of the next one. A 0x68 written three bits in arrives as 0x0D 0x00, and at shift 3 the
        // first byte becomes 0x68 again. The last byte is filled with zeros.
        std::vector<uint8_t> shifted(data.size());
        for (size_t i = 0; i < data.size(); ++i)
            shifted[i] = uint8_t((data[i] << shift) | (shift != 0 && i + 1 < data.size() ? data[i + 1] >> (8 - shift) : 0));
        if (std::search(shifted.begin(), shifted.end(), bytes.begin(), bytes.end()) != shifted.end())
            return true;
    }
    return false;
}

size_t CountMessages(const standin::StandIn& peer, uint8_t id)
{
    size_t n = 0;
    // The ID is the first byte. Empty packets are tested for first, since they have no byte to
    // read.
    for (const auto& data : peer.received)
        n += !data.empty() && data[0] == id;
    return n;
}
} // namespace

// A client that starts a punch-through and then connects through the proxy instead: the
// facilitator's connection is accepted too, but only the proxy is told the server password,
// once; neither the facilitator's packets nor the log ever hold it.
TEST(RelayProxy, TheServerPasswordGoesToTheProxyOnlyEvenWhenAFacilitatorConnects)
{
    const std::string password = "hunter2-secret";
    NetSide server, client;
    standin::ProxyStandIn proxy;
    standin::FacilitatorStandIn facilitator;
    for (NetSide* side : {&server, &client})
    {
        side->manager.SetUseProxy(true);
        side->manager.SetProxyAddress(proxy.Address());
        side->manager.SetDebugLevel(2);
    }
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.messages.Count("OnServerInitialized", -2) == 1; }, proxy));

    LogCapture log;
    // Started by hand with room for four connections, because the client is to hold two at once:
    // one to the facilitator and one to the proxy.
    ASSERT_TRUE(client.manager.GetPeer().Startup(4, 0, "127.0.0.1"));
    client.manager.SetFacilitatorAddress(facilitator.Address());
    // The order matters: the punch-through is already under way with the password when the
    // connection through the proxy begins, so two connections are pending while the manager knows
    // one password.
    ASSERT_EQ(client.manager.ConnectToNATTarget(1234567, password), 0);
    ASSERT_EQ(client.manager.ConnectToHost("127.0.0.1", port, password), 0);
    // Both conditions are needed. If the facilitator were not connected yet, finding no password
    // in its packets would prove nothing.
    ASSERT_TRUE(PumpUntil({&server, &client},
                          [&] {
                              return client.manager.GetPeerRole() == kPeerClient &&
                                     client.manager.GetPeer().IsConnected(facilitator.Address());
                          },
                          proxy, facilitator))
        << log.Text();
    StepFor({&server, &client}, 50);
    proxy.Pump();
    facilitator.Pump();

    for (const auto& data : facilitator.received)
        EXPECT_FALSE(HoldsBytes(data, password)) << "a packet of " << data.size() << " bytes, ID " << int(data.empty() ? -1 : data[0]);
    EXPECT_EQ(CountMessages(facilitator, 132), 0u);
    // Exactly one: none would mean that the proxy was never introduced to the client, and two that
    // the password went out twice.
    EXPECT_EQ(CountMessages(proxy, 132), 1u);
    EXPECT_EQ(proxy.passwordsSeen, std::vector<std::string>{password});
    EXPECT_FALSE(log.Contains(password));
}

// Without the proxy a client's hand-shake is the plain one (131) to the peer it reached; no 132
// goes anywhere, and the password it connected with is not logged.
TEST(RelayProxy, WithoutTheProxyNoProxyInitialisationIsSent)
{
    const std::string password = "hunter2-secret";
    NetSide client;
    client.manager.SetDebugLevel(2);
    standin::ProxyStandIn peer;
    // The peer demands the same password, so the connection cannot succeed unless the client
    // really presents it.
    peer.peer.SetIncomingPassword(password);
    LogCapture log;
    ASSERT_EQ(client.manager.ConnectToHost("127.0.0.1", peer.Address().port, password), 0);
    ASSERT_TRUE(PumpUntil({&client}, [&] { return peer.Received(131); }, peer)) << log.Text();
    // The plain hand-shake has arrived by now; the extra time would let a 132 sent after it show
    // up as well.
    StepFor({&client}, 50);
    peer.Pump();
    EXPECT_EQ(CountMessages(peer, 132), 0u);
    EXPECT_TRUE(peer.passwordsSeen.empty());
    for (const auto& data : peer.received)
        EXPECT_FALSE(HoldsBytes(data, password));
    EXPECT_FALSE(log.Contains(password));
}
