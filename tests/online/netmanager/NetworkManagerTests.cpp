// The network manager over loopback: a server and clients in one process, each with its own
// manager, stepped frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/unload/UnloadUnusedAssets.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/type/NoReferencesAttribute.h"
#include "online/netmanager/NetTestSupport.h"
#include "support/LogCapture.h"

using netpeer::SystemAddress;

using namespace nettest;

TEST(NetworkManager, ClientJoinsAndReceivesItsPlayerIDAndTwoBatches)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));

    // The server itself is player 0, as the client's own list shows below, so the first client
    // gets 1.
    EXPECT_EQ(client.manager.GetPlayerID(), 1);
    EXPECT_EQ(client.messages.Count("OnConnectedToServer", INT32_MIN), 1u);
    EXPECT_EQ(server.messages.Count("OnPlayerConnected", 1), 1u);
    ASSERT_EQ(server.manager.GetPlayers().size(), 1u);
    const PlayerEntry& joined = server.manager.GetPlayers()[0];
    EXPECT_EQ(joined.playerID, 1);
    EXPECT_EQ(joined.address, client.manager.GetPeer().GetInternalID());
    EXPECT_FALSE(joined.proxied);
    // All 32 bits are set, so a new player starts with every group open for sending.
    EXPECT_EQ(joined.sendGroups, 0xFFFFFFFFu);
    ASSERT_EQ(client.manager.GetPlayers().size(), 1u);
    EXPECT_EQ(client.manager.GetPlayers()[0].playerID, 0);

    // The defaults: two batches of 50; batch 0 is the server's own.
    const ViewIDAllocator& allocator = client.manager.GetViewIDAllocator();
    // An ID belongs to batch ID / 50. The client's batches 1 and 2 cover 50 to 149: 60 falls into
    // batch 1 and 149 into batch 2, both of player 1. 20 is in the server's batch 0, and 150 would
    // be in batch 3, which nobody owns yet, hence -1.
    EXPECT_EQ(allocator.GetBatchSize(), 50);
    EXPECT_EQ(allocator.GetOwnBatches(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(allocator.FindOwner(60), 1);
    EXPECT_EQ(allocator.FindOwner(20), 0);
    EXPECT_EQ(server.manager.GetViewIDAllocator().FindOwner(149), 1);
    EXPECT_EQ(server.manager.GetViewIDAllocator().FindOwner(150), -1);

    // A second client takes the next player ID and scope index.
    NetSide second;
    ASSERT_TRUE(Join(server, second, port));
    EXPECT_EQ(second.manager.GetPlayerID(), 2);
    // Batches are handed out one after the other, so the second client gets the two that follow
    // the first client's.
    EXPECT_EQ(second.manager.GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(server.manager.GetPlayers().size(), 2u);
    EXPECT_EQ(server.manager.GetPlayers()[1].scopeIndex, 1);
}

TEST(NetworkManager, DisconnectionsReachBothSidesOnce)
{
    NetSide server, client, other;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    ASSERT_TRUE(Join(server, other, port));

    // An orderly disconnect while connected: 19 once, sent while the players are still there.
    size_t playersWhenSent = 99;
    client.messages.onSend = [&](const std::string& m) {
        if (m == "OnDisconnectedFromServer")
            playersWhenSent = client.manager.GetPlayers().size();
    };
    // The message is sent within this call, so the client is checked without a single further
    // frame.
    client.manager.Disconnect(0, true);
    EXPECT_EQ(client.messages.Count("OnDisconnectedFromServer", 19), 1u);
    EXPECT_EQ(playersWhenSent, 1u);
    EXPECT_EQ(client.manager.GetPeerRole(), kPeerNone);
    EXPECT_TRUE(StepUntil({&server}, [&] { return server.manager.GetPlayers().size() == 1; }));
    EXPECT_EQ(server.messages.Count("OnPlayerDisconnected", 1), 1u);
    // Removing the first player moves the second to index 0, but it keeps its ID 2. IDs, not
    // indices, name a player.
    EXPECT_EQ(server.manager.GetPlayers()[0].playerID, 2);
    // Disconnecting again while not connected sends nothing.
    client.manager.Disconnect(0, true);
    EXPECT_EQ(client.messages.Count("OnDisconnectedFromServer", 19), 1u);

    // The server shutting down: its client loses the server with 19.
    server.manager.Disconnect(0, true);
    // Only the client is stepped: the server's goodbye is already on its way when its Disconnect
    // returns.
    EXPECT_TRUE(StepUntil({&other}, [&] { return other.manager.GetPeerRole() == kPeerNone; }));
    EXPECT_EQ(other.messages.Count("OnDisconnectedFromServer", 19), 1u);
    EXPECT_TRUE(other.manager.GetPlayers().empty());
}

TEST(NetworkManager, WrongPasswordFailsWithInvalidPassword)
{
    NetSide server;
    const uint16_t port = StartServer(server);
    // The password is set on the peer after the server has started, and before anybody tries to
    // join.
    server.manager.GetPeer().SetIncomingPassword("sesame");
    // The refusal names the proxy when it comes from the proxy's address.
    const struct
    {
        bool fromProxyAddress;
        const char* line;
    } cases[] = {
        {false, "The remote system is using a password and has refused our connection because we did not set the correct password."},
        {true, "The proxy server is using a password and has refused our connection because we did not set it correctly."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        NetSide client;
        // Only the proxy's address is set, not its use, so the client still connects directly. The
        // sender's address alone decides which of the two lines is logged.
        if (c.fromProxyAddress)
            client.manager.SetProxyAddress(server.manager.GetPeer().GetInternalID());
        ASSERT_EQ(client.manager.ConnectToHost("127.0.0.1", port, "open"), 0);
        // The failure is the first message the client gets, so waiting for any message is enough;
        // the next line then checks that it was the right one.
        ASSERT_TRUE(StepUntil({&server, &client}, [&] { return !client.messages.sent.empty(); }));
        EXPECT_EQ(client.messages.Count("OnFailedToConnect", 23), 1u);
        EXPECT_TRUE(log.Contains(c.line)) << c.fromProxyAddress;
        // "sesame" is the server's password, which the client never knew. It must not show up when
        // the attempt with "open" is refused.
        EXPECT_FALSE(log.Contains("sesame"));
        EXPECT_TRUE(server.manager.GetPlayers().empty());
    }

    // The counterpart with the right password shows that the refusals came from the password and
    // that the server still takes players after them.
    NetSide right;
    EXPECT_TRUE(Join(server, right, port, "sesame"));
}

TEST(NetworkManager, ReceiveLoopDispatchesAndCanBeStopped)
{
    LogCapture log;
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    netpeer::NetPeer& peer = client.manager.GetPeer();
    const SystemAddress to = server.manager.GetPeer().GetInternalID();
    const std::string from = client.manager.GetPeer().GetInternalID().ToString();

    // A timestamp prefix too short to hold the real ID is message 27 itself.
    const uint8_t shortStamp[] = {27, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(peer.Send(shortStamp, sizeof shortStamp, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(StepUntil({&server}, [&] { return log.Contains("Unhandled message 27 from " + from); }));
    // With a real ID behind the stamp, that ID is dispatched.
    const uint8_t stamped[] = {27, 0, 0, 0, 0, 0, 0, 0, 1, 210};
    ASSERT_TRUE(peer.Send(stamped, sizeof stamped, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(StepUntil({&server}, [&] { return log.Contains("Unhandled message 210 from " + from); }));

    // A handler that stops the queue leaves the rest for a later frame.
    std::vector<uint8_t> handled;
    // The observer stops the queue while the manager is in the middle of its receive loop, so the
    // loop has to look at the flag again after each packet and not only at the start of a frame.
    server.manager.SetPacketObserver([&](uint8_t id) {
        handled.push_back(id);
        if (id == 200)
            server.manager.SetMessageQueueRunning(false);
    });
    // All three are sent reliable and ordered on one channel, so 200 surely comes first and the
    // other two are behind it when the queue stops.
    for (uint8_t id : {200, 201, 202})
        ASSERT_TRUE(peer.Send(&id, 1, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(StepUntil({&server}, [&] { return !handled.empty(); }));
    // Five frames with the queue stopped must handle nothing, yet must not lose the waiting
    // packets either.
    for (int i = 0; i < 5; ++i)
        server.manager.NetworkUpdate();
    EXPECT_EQ(handled, (std::vector<uint8_t>{200}));
    server.manager.SetMessageQueueRunning(true);
    // One update is enough for both packets, and they come in the order in which they were sent.
    server.manager.NetworkUpdate();
    EXPECT_EQ(handled, (std::vector<uint8_t>{200, 201, 202}));
}

TEST(NetworkManager, RepeatedOrMalformedInitialisationsChangeNothing)
{
    LogCapture log;
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    const SystemAddress serverAddress = server.manager.GetPeer().GetInternalID();

    // A second initialisation with a batch count no packet could hold.
    netpeer::BitStream huge;
    huge.WriteU8(129);
    for (int32_t v : {1, 0, 7, 50})
        huge.WriteI32(v);
    // The packet ends right after this count, 21 bytes in all, while the count announces over four
    // billion batches. The reader must compare it with the data left before it reserves or reads
    // anything.
    huge.WriteU32(0xFFFFFFFFu);
    ASSERT_TRUE(server.manager.GetPeer().Send(huge.GetData(), huge.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY,
                                              netpeer::RELIABLE_ORDERED, 0, client.manager.GetPeer().GetInternalID(), false));
    // A client initialisation without its version.
    const uint8_t bare = 131;
    ASSERT_TRUE(client.manager.GetPeer().Send(&bare, 1, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, serverAddress, false));
    EXPECT_TRUE(StepUntil({&server, &client}, [&] { return log.Contains("Unhandled message 131 from"); }));
    // The line above tells only that the server has seen its malformed message. The client's has
    // no line to wait for, so both sides run twenty more frames, with a predicate that never
    // holds.
    StepUntil({&server, &client}, [] { return false; }, 20);

    EXPECT_EQ(client.manager.GetPlayerID(), 1);
    EXPECT_EQ(client.manager.GetPlayers().size(), 1u);
    // Still the two batches from joining: the second initialisation has neither added to them nor
    // replaced them.
    EXPECT_EQ(client.manager.GetViewIDAllocator().GetOwnBatches().size(), 2u);
    EXPECT_EQ(server.manager.GetPlayers().size(), 1u);
}

TEST(NetworkManager, DebugLevelGatesTheThreeKindsOfLines)
{
    // The levels add up: 0 lets errors through, 1 adds info and 2 adds verbose lines, while -1
    // silences even the errors.
    struct Case
    {
        int32_t level;
        bool error, info, verbose;
    } cases[] = {{-1, false, false, false}, {0, true, false, false}, {1, true, true, false}, {2, true, true, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        NetSide side;
        NetworkManager& manager = side.manager;
        manager.SetDebugLevel(c.level);
        manager.ErrorLog("error line %d", 1);
        manager.InfoLog("info line %d", 2);
        manager.VerboseLog("verbose line %d", 3);
        EXPECT_EQ(log.Contains("error line 1"), c.error) << c.level;
        EXPECT_EQ(log.Contains("info line 2"), c.info) << c.level;
        EXPECT_EQ(log.Contains("verbose line 3"), c.verbose) << c.level;
    }
}

TEST(NetworkManager, AServerBehindTheRelayProxyTakesProxiedClients)
{
    NetSide server;
    // A bare peer plays the proxy, so the test sees the exact bytes and writes its replies by
    // hand.
    netpeer::NetPeer proxy;
    ASSERT_TRUE(proxy.Startup(4, 0, "127.0.0.1"));
    proxy.SetMaximumIncomingConnections(4);
    server.manager.SetUseProxy(true);
    server.manager.SetProxyAddress(proxy.GetInternalID());
    StartServer(server);
    const SystemAddress serverAddress = server.manager.GetOwnAddress();

    // The server introduces itself to the proxy, which answers with a relay port.
    std::vector<std::vector<uint8_t>> atProxy;
    // Called from within the predicates, since StepUntil steps only the server. It empties the
    // proxy's queue on each call.
    auto pump = [&] {
        while (auto packet = proxy.Receive())
            atProxy.push_back(packet->data);
    };
    ASSERT_TRUE(StepUntil({&server}, [&] {
        pump();
        return !atProxy.empty() && atProxy.back()[0] == NetworkManager::ID_PROXY_INIT_SERVER;
    }));
    // After the ID come a four-byte 1 and the port with its high byte first: 0x1B58 is 27 * 256 +
    // 88 = 7000.
    const uint8_t reply[] = {NetworkManager::ID_PROXY_INIT_SERVER, 0, 0, 0, 1, 0x1B, 0x58};
    ASSERT_TRUE(proxy.Send(reply, sizeof reply, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(StepUntil({&server}, [&] { return server.messages.Count("OnServerInitialized", -2) == 1; }));
    EXPECT_EQ(server.manager.GetRelayPort(), 7000);

    // A client's initialisation relayed by the proxy: a proxied player at the client's address,
    // answered through the proxy behind the relay header.
    const SystemAddress client{0x0A000002, 5000};
    netpeer::BitStream relayed;
    // The header is the relay ID and the client's address. What follows is the message just as the
    // client would have sent it directly, beginning with its own ID.
    relayed.WriteU8(NetworkManager::ID_PROXY_SERVER_MESSAGE);
    relayed.WriteAddress(client);
    relayed.WriteU8(NetworkManager::ID_REQUEST_INITIALIZATION);
    relayed.WriteI32(1);
    relayed.WriteI32(1);
    ASSERT_TRUE(proxy.Send(relayed.GetData(), relayed.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                           0, serverAddress, false));
    // Cleared so that index 0 below is the server's answer and not its introduction from before.
    // The proxy's queue is read again only in the wait that follows, so the answer cannot be lost.
    atProxy.clear();
    ASSERT_TRUE(StepUntil({&server}, [&] {
        pump();
        return !atProxy.empty();
    }));
    ASSERT_EQ(server.manager.GetPlayers().size(), 1u);
    const PlayerEntry& player = server.manager.GetPlayers()[0];
    EXPECT_TRUE(player.proxied);
    EXPECT_EQ(player.address, client);
    const std::vector<uint8_t>& answer = atProxy[0];
    ASSERT_GE(answer.size(), 8u);
    // Addresses go over the wire with the bits of the IP inverted: 0A 00 00 02 becomes F5 FF FF
    // FD. The port is written as it is, 0x1388 for 5000. The eighth byte is the ID of the answer
    // meant for the client.
    EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 8),
              (std::vector<uint8_t>{NetworkManager::ID_PROXY_MESSAGE, 0xF5, 0xFF, 0xFF, 0xFD, 0x13, 0x88,
                                    NetworkManager::ID_REQUEST_INITIALIZATION_REPLY}));
    EXPECT_EQ(server.messages.Count("OnPlayerConnected", player.playerID), 1u);

    // Relayed traffic from anybody but the proxy is refused.
    LogCapture log;
    netpeer::Packet forged;
    forged.systemAddress = SystemAddress{0x0A000003, 1};
    // The very bytes that were accepted above, so only the sender's address can be the reason for
    // the refusal.
    forged.data.assign(relayed.GetData(), relayed.GetData() + relayed.GetNumberOfBytesUsed());
    server.manager.HandlePacket(forged);
    EXPECT_TRUE(log.Contains("which is not the proxy server"));
    EXPECT_EQ(server.manager.GetPlayers().size(), 1u);
}

TEST(NetworkManager, TheQuitHookDisconnectsOnlyWhileTheQuitStands)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    // 10 differs from the default of 100, so a reset by the quit hook becomes visible.
    client.manager.SetMinimumAllocatableViewIDs(10);

    // A script cancelled the quit: nothing changes.
    client.manager.OnQuit(false);
    EXPECT_EQ(client.manager.GetPeerRole(), kPeerClient);
    EXPECT_EQ(client.manager.GetMinimumAllocatableViewIDs(), 10);
    EXPECT_EQ(client.messages.Count("OnDisconnectedFromServer", 19), 0u);

    client.manager.OnQuit(true);
    EXPECT_EQ(client.manager.GetPeerRole(), kPeerNone);
    EXPECT_EQ(client.manager.GetMinimumAllocatableViewIDs(), 100);
    EXPECT_EQ(client.messages.Count("OnDisconnectedFromServer", 19), 1u);
    EXPECT_FALSE(client.manager.GetPeer().IsActive());
    // The server is told of the departure by the client's goodbye; it does not have to wait for a
    // time-out.
    EXPECT_TRUE(StepUntil({&server}, [&] { return server.manager.GetPlayers().empty(); }));
}

TEST(NetworkManager, SettingsTravelThroughTheStreamBackEnds)
{
    NetSide source, copy;
    source.manager.SetDebugLevel(2);
    source.manager.SetSendRate(30.0f);
    TestObject first("First"), second("Second");
    // The larger GUID is entered first, so entries written in ascending order do not merely follow
    // the order of insertion.
    source.manager.SetAssetToPrefab(GUID(2, 0, 0, 0), second.id);
    source.manager.SetAssetToPrefab(GUID(1, 9, 9, 9), first.id);
    // A GUID already mapped keeps its first prefab.
    source.manager.SetAssetToPrefab(GUID(1, 9, 9, 9), second.id);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(source.manager, bytes, 0));
    // Two 4-byte values, the count, then each GUID and reference in ascending GUID order.
    ASSERT_GE(bytes.size(), 12u + 2 * 16u);
    // Both managers live in one process, so the references read back must lead to the same two
    // objects, which the lookups by instance ID below confirm.
    ASSERT_TRUE(ReadObjectFromMemory(copy.manager, bytes, 0));
    copy.manager.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_EQ(copy.manager.GetDebugLevel(), 2);
    EXPECT_EQ(copy.manager.GetSendRate(), 30.0f);
    EXPECT_EQ(copy.manager.GetAssetOfPrefab(first.id), GUID(1, 9, 9, 9));
    EXPECT_EQ(copy.manager.GetAssetOfPrefab(second.id), GUID(2, 0, 0, 0));

    copy.manager.Reset();
    EXPECT_EQ(copy.manager.GetDebugLevel(), 0);
    EXPECT_EQ(copy.manager.GetSendRate(), 15.0f);
    // Reset also empties the map: a prefab without an entry gives the default GUID.
    EXPECT_EQ(copy.manager.GetAssetOfPrefab(first.id), GUID());
}

TEST(NetworkManager, ScriptMessagesAreRegisteredWithTheirParameterTypes)
{
    const std::pair<const char*, const char*> expected[] = {
        {"OnFailedToConnectToMasterServer", "NetworkConnectionError"},
        {"OnDisconnectedFromMasterServer", "NetworkDisconnection"},
        {"OnMasterServerEvent", "MasterServerEvent"},
        {"OnServerInitialized", "NetworkPlayer"},
        {"OnPlayerConnected", "NetworkPlayer"},
        {"OnConnectedToServer", nullptr},
        {"OnPlayerDisconnected", "NetworkPlayer"},
        {"OnDisconnectedFromServer", "NetworkDisconnection"},
        {"OnFailedToConnect", "NetworkConnectionError"},
    };
    for (const auto& [name, parameter] : expected)
    {
        const MessageIdentifier* found = nullptr;
        for (const MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
            if (std::string(message->messageName) == name)
                found = message;
        ASSERT_NE(found, nullptr) << name;
        EXPECT_TRUE(found->options & MessageIdentifier::kSendToScripts) << name;
        // A message without a parameter has no type to compare, so the remaining checks are
        // skipped for it.
        if (parameter == nullptr)
        {
            EXPECT_EQ(found->parameterType, nullptr) << name;
            continue;
        }
        EXPECT_STREQ(found->scriptParameterName, parameter);
        // Scripts see the named type, while on the native side each of these parameters is a plain
        // int, the same one that the recorder's Send receives.
        EXPECT_EQ(found->parameterType, TypeOf<int>()) << name;
    }
    // The engine's route is the default: a failed connection reaches it without a crash.
    NetworkManager& manager = NewNetworkManager();
    netpeer::Packet failed;
    failed.data = {netpeer::ID_CONNECTION_ATTEMPT_FAILED};
    manager.HandlePacket(failed);
    DestroySingleObject(&manager);
}

TEST(NetworkManager, AClientThatHearsNothingFromItsServerLosesItWith20)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    size_t playersWhenSent = 99;
    client.messages.onSend = [&](const std::string& m) {
        if (m == "OnDisconnectedFromServer")
            playersWhenSent = client.manager.GetPlayers().size();
    };
    // The server goes silent: the client's clock runs past the time-out.
    uint64_t now = client.manager.GetPeer().GetTime();
    client.manager.GetPeer().SetClock([&now] { return now; });
    now += netpeer::NetPeer::kTimeoutMs + 1;
    // The server is left out, so it handles and sends nothing that could count as a sign of life.
    ASSERT_TRUE(StepUntil({&client}, [&] { return client.manager.GetPeerRole() == kPeerNone; }));
    // A lost connection gives 20, where an orderly goodbye gives 19.
    EXPECT_EQ(client.messages.Count("OnDisconnectedFromServer", 20), 1u);
    EXPECT_EQ(playersWhenSent, 1u);
    EXPECT_TRUE(client.manager.GetPlayers().empty());
    // The clock reads `now`, which goes out of scope before the client does, so it must be removed
    // before the client is torn down.
    client.manager.GetPeer().SetClock(nullptr);
}

TEST(NetworkManager, AClientBehindTheRelayProxyIntroducesItselfToTheProxy)
{
    NetSide client;
    netpeer::NetPeer proxy;
    ASSERT_TRUE(proxy.Startup(4, 0, "127.0.0.1"));
    proxy.SetMaximumIncomingConnections(4);
    client.manager.SetUseProxy(true);
    client.manager.SetProxyAddress(proxy.GetInternalID());
    ASSERT_EQ(client.manager.ConnectToHost("10.0.0.1", 80, "pw"), 0);
    std::vector<uint8_t> introduction;
    ASSERT_TRUE(StepUntil({&client}, [&] {
        // Packets with another ID are read and passed over, so the wait ends with the introduction
        // itself.
        while (auto packet = proxy.Receive())
            if (!packet->data.empty() && packet->data[0] == NetworkManager::ID_PROXY_INIT_CLIENT)
                introduction = packet->data;
        return !introduction.empty();
    }));
    // Proxy version, the server's address, the password, no NAT, the protocol version.
    netpeer::BitStream in(introduction.data(), introduction.size());
    in.IgnoreBits(8);
    int32_t proxyVersion = 0, version = 0;
    SystemAddress server;
    // Both flags start with the opposite of what is expected, so a value that was never read
    // cannot pass the checks.
    bool hasPassword = false, nat = true;
    uint64_t length = 0;
    // Sized before the read, as ReadRaw fills the two bytes in place.
    std::string password(2, '\0');
    // The fields must be read in the order in which they were written, since the stream has no
    // markers. && keeps that order and stops at the first read that fails.
    ASSERT_TRUE(in.ReadI32(proxyVersion) && in.ReadAddress(server) && in.ReadBit(hasPassword) && in.ReadU64(length) &&
                in.ReadRaw(password.data(), 2) && in.ReadBit(nat) && in.ReadI32(version));
    EXPECT_EQ(proxyVersion, 1);
    EXPECT_EQ(server, (SystemAddress{0x0A000001, 80}));
    EXPECT_TRUE(hasPassword);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(password, "pw");
    EXPECT_FALSE(nat);
    EXPECT_EQ(version, 1);

    // Without a proxy address there is nothing to connect through.
    NetSide lost;
    lost.manager.SetUseProxy(true);
    LogCapture log;
    // The error is returned by the call itself, before any frame is run.
    EXPECT_EQ(lost.manager.ConnectToHost("10.0.0.1", 80, ""), -2);
    EXPECT_TRUE(log.Contains("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."));
}

// The hand-shake's and the disconnections' lines at debug level 2, and a full server's refusal.
TEST(NetworkManager, TheHandShakeAndDisconnectionsLogTheirLines)
{
    LogCapture log;
    NetSide server, client, refused;
    server.manager.SetDebugLevel(2);
    client.manager.SetDebugLevel(2);
    refused.manager.SetDebugLevel(2);
    // Room for a single connection, so that the next one is refused while the client holds it.
    const uint16_t port = StartServer(server, 1);
    ASSERT_TRUE(Join(server, client, port));
    const std::string clientAddress = client.manager.GetPeer().GetInternalID().ToString();
    // The capture is shared by all sides, so these lines come from the server and the client
    // together. Each must occur exactly once, which also rules out a hand-shake that is run twice.
    const std::string joined[] = {
        "Running as client. No player ID set yet.",
        "New connection established (" + clientAddress + ")",
        "Allocated 2 batches of size 50 for player 1",
        "Sent initalization to player 1",
        "Network protocol version " + std::to_string(NetworkManager::kProtocolVersion) + " connected",
        "Set player ID to 1",
    };
    for (const std::string& line : joined)
        EXPECT_EQ(log.Count(line), 1u) << line << "\n" << log.Text();

    // The one connection is taken.
    ASSERT_EQ(refused.manager.ConnectToHost("127.0.0.1", port, ""), 0);
    ASSERT_TRUE(StepUntil({&server, &client, &refused}, [&] { return !refused.messages.sent.empty(); }));
    EXPECT_EQ(refused.messages.Count("OnFailedToConnect", 18), 1u);
    EXPECT_TRUE(log.Contains("The system we attempted to connect to is not accepting new connections."));

    struct Leave
    {
        NetSide& leaving;
        NetSide& staying;
        std::string line;
    };
    NetSide second;
    second.manager.SetDebugLevel(2);
    // The order of the rows matters: the client leaves first and so frees the server's only
    // connection for the second client, which then sees the server go.
    const Leave leaves[] = {
        {client, server, "A client has disconnected from this server. Player ID 1, IP " + clientAddress},
        {server, second, "The server has disconnected from the client. Most likely the server has shut down."},
    };
    for (const Leave& leave : leaves)
    {
        if (&leave.staying == &second)
        {
            ASSERT_TRUE(Join(server, second, port));
        }
        // Cleared after the join, so the line found below belongs to this departure.
        log.Clear();
        leave.leaving.manager.Disconnect(0, true);
        // Only the staying side is stepped, as the leaving one has sent its goodbye by the time
        // Disconnect returns.
        EXPECT_TRUE(StepUntil({&leave.staying}, [&] { return log.Contains(leave.line); })) << leave.line << "\n" << log.Text();
    }
}

// The prefabs network instantiation makes are held only by the manager's asset map: the
// unused-asset collection follows the map, so a mapped prefab stays loaded and an unmapped
// one goes.
TEST(NetworkManager, TheUnusedAssetCollectionKeepsTheMappedPrefabs)
{
    NetSide side;
    // The collection has to reach the asset map through the manager, so this side's manager is put
    // in the place where the engine looks for it.
    SetGameManagerByIndex(kNetworkManagerIndex, &side.manager);
    TestObject mapped("Mapped"), unmapped("Unmapped");
    for (TestObject* prefab : {&mapped, &unmapped})
    {
        prefab->go->SetIsPersistent(true);
        prefab->transform().SetIsPersistent(true);
    }
    // The IDs are taken before the collection, because transformID() goes through the object's
    // pointer, which no longer leads anywhere for a prefab that has been unloaded.
    const int32_t mappedTransform = mapped.transformID();
    const int32_t unmappedTransform = unmapped.transformID();
    side.manager.SetAssetToPrefab(GUID(3, 1, 4, 1), mapped.id);
    EXPECT_FALSE(HasNoReferencesAttribute(TypeOf<NetworkManager>()));

    UnloadUnusedAssets(false);
    EXPECT_NE(nullptr, PPtrToObject(mapped.id));
    // The map names only the game object, so the Transform has to be kept by following the
    // references onward from there.
    EXPECT_NE(nullptr, PPtrToObject(mappedTransform));
    EXPECT_EQ(nullptr, PPtrToObject(unmapped.id));
    EXPECT_EQ(nullptr, PPtrToObject(unmappedTransform));

    // The slot is emptied before the side destroys its manager, so no pointer to a destroyed
    // manager stays behind for later tests.
    SetGameManagerByIndex(kNetworkManagerIndex, nullptr);
    // Only the mapped prefab is set back. The other one is gone, so its pointer must not be used,
    // and its holder finds nothing to destroy under that ID.
    mapped.go->SetIsPersistent(false);
    mapped.transform().SetIsPersistent(false);
}
