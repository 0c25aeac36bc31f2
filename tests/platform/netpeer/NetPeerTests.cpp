// Two or more peers on 127.0.0.1 in one process, stepped by hand on a shared test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "netpeer/NetPeer.h"
#include "support/LogCapture.h"

using namespace netpeer;

namespace
{
struct PeerLink
{
    uint64_t clock = 1000;
    std::vector<std::unique_ptr<NetPeer>> peers;
    std::vector<std::vector<Packet>> received;

    NetPeer& Add(uint16_t maxIncoming)
    {
        peers.push_back(std::make_unique<NetPeer>());
        received.emplace_back();
        NetPeer& peer = *peers.back();
        peer.SetClock([this] { return clock; });
        EXPECT_TRUE(peer.Startup(maxIncoming, 0, "127.0.0.1"));
        return peer;
    }

    // One frame: every peer drains its queue; the clock moves stepMs.
    void Step(uint64_t stepMs = 10)
    {
        for (size_t i = 0; i < peers.size(); ++i)
            while (auto packet = peers[i]->Receive())
                received[i].push_back(std::move(*packet));
        clock += stepMs;
    }

    std::vector<uint8_t> Ids(size_t peer) const
    {
        std::vector<uint8_t> ids;
        for (const Packet& p : received[peer])
            ids.push_back(p.data.empty() ? 0 : p.data[0]);
        return ids;
    }

    bool Has(size_t peer, uint8_t id) const
    {
        auto ids = Ids(peer);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    bool StepUntil(size_t peer, uint8_t id, int frames = 200)
    {
        for (int i = 0; i < frames && !Has(peer, id); ++i)
            Step();
        return Has(peer, id);
    }
};
} // namespace

TEST(NetPeer, ConnectsOverLoopbackAndCarriesEveryReliability)
{
    PeerLink link;
    NetPeer& server = link.Add(4);
    NetPeer& client = link.Add(0);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, ""));
    ASSERT_TRUE(link.StepUntil(1, ID_CONNECTION_REQUEST_ACCEPTED));
    ASSERT_TRUE(link.StepUntil(0, ID_NEW_INCOMING_CONNECTION));
    EXPECT_EQ(link.received[0][0].systemAddress, client.GetInternalID());
    EXPECT_EQ(link.received[0][0].guid, client.GetGuid());
    EXPECT_EQ(link.received[1][0].guid, server.GetGuid());
    EXPECT_TRUE(server.IsConnected(client.GetInternalID()));
    EXPECT_FALSE(client.Connect("127.0.0.1", server.GetInternalID().port, "")) << "already connected";

    link.received[0].clear();
    for (int r = UNRELIABLE; r <= RELIABLE_SEQUENCED; ++r)
    {
        const uint8_t message[3] = {200, static_cast<uint8_t>(r), 42};
        EXPECT_TRUE(client.Send(message, 3, HIGH_PRIORITY, static_cast<PacketReliability>(r), 5, server.GetInternalID(), false));
    }
    link.Step();
    link.Step();
    ASSERT_EQ(link.received[0].size(), 5u);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(link.received[0][static_cast<size_t>(r)].data, (std::vector<uint8_t>{200, static_cast<uint8_t>(r), 42}));

    // Sends nobody receives, and malformed arguments, are refused.
    const uint8_t one = 200;
    EXPECT_FALSE(client.Send(&one, 1, HIGH_PRIORITY, RELIABLE, 0, SystemAddress{0x7F000001, 1}, false));
    EXPECT_FALSE(client.Send(&one, 1, HIGH_PRIORITY, RELIABLE, 32, server.GetInternalID(), false));
    EXPECT_FALSE(client.Send(&one, 0, HIGH_PRIORITY, RELIABLE, 0, server.GetInternalID(), false));
    std::vector<uint8_t> big(NetPeer::kMaxSendSize + 1, 200);
    EXPECT_FALSE(client.Send(big.data(), big.size(), HIGH_PRIORITY, RELIABLE, 0, server.GetInternalID(), false));
}

TEST(NetPeer, MessagesLongerThanADatagramAreSplitAndJoined)
{
    int counter = 0;
    PeerLink link;
    NetPeer& server = link.Add(1);
    NetPeer& client = link.Add(0);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, ""));
    ASSERT_TRUE(link.StepUntil(1, ID_CONNECTION_REQUEST_ACCEPTED));
    link.Step();
    auto dropSeventh = [&counter](const uint8_t*, size_t size, const SystemAddress&) {
        EXPECT_LE(size, 1472u);
        return ++counter % 7 != 0;
    };
    server.SetDatagramFilter(dropSeventh);
    client.SetDatagramFilter(dropSeventh);
    link.received[0].clear();

    // Ordered long messages between short ones keep their order; an unreliable long one is
    // raised to reliable and arrives too.
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < 6; ++i)
    {
        std::vector<uint8_t> message(i % 2 ? 3 : NetPeer::kMaxMessageSize * (i + 1) + 17);
        for (size_t k = 0; k < message.size(); ++k)
            message[k] = static_cast<uint8_t>(k * 31 + i);
        message[0] = 160;
        ASSERT_TRUE(client.Send(message.data(), message.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 1, server.GetInternalID(), false));
        sent.push_back(message);
    }
    std::vector<uint8_t> loose(5000, 161);
    ASSERT_TRUE(client.Send(loose.data(), loose.size(), HIGH_PRIORITY, UNRELIABLE, 0, server.GetInternalID(), false));
    for (int frame = 0; frame < 2000 && link.received[0].size() < 7; ++frame)
        link.Step();
    ASSERT_EQ(link.received[0].size(), 7u);
    std::vector<std::vector<uint8_t>> ordered;
    for (const Packet& p : link.received[0])
        if (p.data[0] == 160)
            ordered.push_back(p.data);
        else
            EXPECT_EQ(p.data, loose);
    EXPECT_EQ(ordered, sent);

    // A fragment that claims too many parts is refused with its datagram.
    const uint8_t forged[] = {1, 0x82, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0, 1, 7};
    EXPECT_FALSE(server.ProcessDatagram(forged, sizeof forged, client.GetInternalID()));
}

TEST(NetPeer, ReliableOrderedSurvivesALinkThatDropsEverySeventhDatagram)
{
    int counter = 0; // outlives the peers, whose shutdown still goes through the filter
    PeerLink link;
    NetPeer& server = link.Add(1);
    NetPeer& client = link.Add(0);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, ""));
    ASSERT_TRUE(link.StepUntil(1, ID_CONNECTION_REQUEST_ACCEPTED));
    link.Step();
    auto dropSeventh = [&counter](const uint8_t*, size_t, const SystemAddress&) { return ++counter % 7 != 0; };
    server.SetDatagramFilter(dropSeventh);
    client.SetDatagramFilter(dropSeventh);
    link.received[0].clear();

    for (uint32_t i = 0; i < 1000; ++i)
    {
        uint8_t message[5] = {150, static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8),
                              static_cast<uint8_t>(i)};
        ASSERT_TRUE(client.Send(message, sizeof message, HIGH_PRIORITY, RELIABLE_ORDERED, 2, server.GetInternalID(), false));
        if (i % 50 == 49)
            link.Step();
    }
    for (int frame = 0; frame < 2000 && link.received[0].size() < 1000; ++frame)
        link.Step();
    ASSERT_EQ(link.received[0].size(), 1000u);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        const auto& d = link.received[0][i].data;
        ASSERT_EQ(d.size(), 5u);
        EXPECT_EQ(static_cast<uint32_t>(d[1]) << 24 | d[2] << 16 | d[3] << 8 | d[4], i);
    }
    // Nothing arrives twice once the resends settle.
    for (int frame = 0; frame < 50; ++frame)
        link.Step();
    EXPECT_EQ(link.received[0].size(), 1000u);
}

TEST(NetPeer, PasswordIsProvedWithoutEverBeingSent)
{
    const std::string password = "correct horse battery";
    struct Case
    {
        std::string given;
        uint8_t expected;
    } cases[] = {{password, ID_CONNECTION_REQUEST_ACCEPTED}, {"wrong", ID_INVALID_PASSWORD}, {"", ID_INVALID_PASSWORD}};
    for (const Case& c : cases)
    {
        std::vector<std::vector<uint8_t>> captured; // outlives the peers and their goodbyes
        PeerLink link;
        NetPeer& server = link.Add(2);
        NetPeer& client = link.Add(0);
        server.SetIncomingPassword(password);
        auto capture = [&captured](const uint8_t* d, size_t n, const SystemAddress&) {
            captured.emplace_back(d, d + n);
            return true;
        };
        server.SetDatagramFilter(capture);
        client.SetDatagramFilter(capture);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, c.given));
        bool done = false;
        for (int i = 0; i < 100 && !done; ++i)
        {
            link.Step();
            done = link.Has(1, ID_CONNECTION_REQUEST_ACCEPTED) || link.Has(1, ID_INVALID_PASSWORD);
        }
        ASSERT_TRUE(done) << c.given;
        EXPECT_TRUE(link.Has(1, c.expected)) << c.given;
        EXPECT_EQ(server.NumberOfConnections(), c.expected == ID_CONNECTION_REQUEST_ACCEPTED ? 1 : 0);
        for (const auto& datagram : captured)
            for (const std::string& secret : {password, c.given})
            {
                if (secret.empty())
                    continue;
                EXPECT_EQ(std::search(datagram.begin(), datagram.end(), secret.begin(), secret.end()), datagram.end());
            }
    }
}

TEST(NetPeer, ConnectionEndsAreReported)
{
    // No free connections.
    {
        PeerLink link;
        NetPeer& server = link.Add(0);
        NetPeer& client = link.Add(0);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, ""));
        EXPECT_TRUE(link.StepUntil(1, ID_NO_FREE_INCOMING_CONNECTIONS));
    }
    // Nobody answers: the attempts run out.
    {
        PeerLink link;
        NetPeer& client = link.Add(0);
        NetPeer silent;
        ASSERT_TRUE(silent.Startup(0, 0, "127.0.0.1"));
        silent.SetDatagramFilter([](const uint8_t*, size_t, const SystemAddress&) { return false; });
        ASSERT_TRUE(client.Connect("127.0.0.1", silent.GetInternalID().port, "", 3, 500));
        for (int i = 0; i < 10; ++i)
        {
            link.Step(500);
            silent.Update();
        }
        EXPECT_EQ(link.Ids(0), (std::vector<uint8_t>{ID_CONNECTION_ATTEMPT_FAILED}));
    }
    // An orderly close on one side, silence on the other.
    {
        PeerLink link;
        NetPeer& server = link.Add(2);
        NetPeer& a = link.Add(0);
        NetPeer& b = link.Add(0);
        ASSERT_TRUE(a.Connect("127.0.0.1", server.GetInternalID().port, ""));
        ASSERT_TRUE(b.Connect("127.0.0.1", server.GetInternalID().port, ""));
        ASSERT_TRUE(link.StepUntil(1, ID_CONNECTION_REQUEST_ACCEPTED) && link.StepUntil(2, ID_CONNECTION_REQUEST_ACCEPTED));
        link.Step();
        EXPECT_EQ(server.NumberOfConnections(), 2);
        const SystemAddress aAddress = a.GetInternalID();
        a.Shutdown(0);
        link.Step();
        ASSERT_TRUE(link.Has(0, ID_DISCONNECTION_NOTIFICATION));
        EXPECT_EQ(link.received[0].back().systemAddress, aAddress);
        // b goes quiet: keep-alives from the server go unanswered until the time-out.
        b.SetDatagramFilter([](const uint8_t*, size_t, const SystemAddress&) { return false; });
        for (int i = 0; i < 12 && !link.Has(0, ID_CONNECTION_LOST); ++i)
            link.Step(1000);
        EXPECT_TRUE(link.Has(0, ID_CONNECTION_LOST));
        EXPECT_EQ(server.NumberOfConnections(), 0);
    }
}

TEST(NetPeer, PingIsAnsweredWithPong)
{
    PeerLink link;
    NetPeer& a = link.Add(0);
    NetPeer& b = link.Add(0);
    ASSERT_TRUE(a.Ping("127.0.0.1", b.GetInternalID().port));
    ASSERT_TRUE(link.StepUntil(0, ID_PONG, 5));
    EXPECT_EQ(link.received[0][0].systemAddress, b.GetInternalID());
}

TEST(NetPeer, MalformedDatagramsAreRefusedWhole)
{
    LogCapture log;
    NetPeer peer;
    ASSERT_TRUE(peer.Startup(2, 0, "127.0.0.1"));
    const SystemAddress from{0x7F000001, 40000};
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {99},
        {2, 0, 2, 0, 0, 0, 1},             // ack count beyond the bytes
        {3, 0x54, 0x4E, 0x50},             // truncated request
        {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // wrong magic
        {4, 1, 2, 3},                      // short challenge
        {6, 1},                            // short accept
        {7},                               // reject without a reason
        {8, 0},                            // trailing bytes
        {10, 1, 2},                        // short ping
    };
    for (const auto& d : bad)
        EXPECT_FALSE(peer.ProcessDatagram(d.data(), d.size(), from)) << d.size();
    EXPECT_EQ(peer.NumberOfConnections(), 0);
    EXPECT_EQ(peer.Receive(), nullptr);
}

TEST(NetPeer, RemoteProcedureCallsReadBackAndRefuseWhatTheyCannotRead)
{
    NetPeer peer;
    std::vector<RPCParameters> calls;
    std::vector<std::vector<uint8_t>> arguments;
    peer.RegisterAsRemoteProcedureCall("Move", [&](const RPCParameters& call) {
        calls.push_back(call);
        arguments.emplace_back(call.input, call.input + (call.numberOfBitsOfData + 7) / 8);
    });
    const SystemAddress from{0x7F000001, 4242};

    // An argument stream that ends mid-byte, with and without a timestamp.
    BitStream args;
    args.WriteU32(0xA1B2C3D4);
    args.WriteBitField(0x5, 3);
    for (bool stamped : {false, true})
    {
        BitStream message;
        const uint64_t time = 987654321;
        ASSERT_TRUE(NetPeer::WriteRPC(message, "Move", &args, stamped ? &time : nullptr));
        EXPECT_EQ(message.GetData()[0], stamped ? ID_TIMESTAMP : ID_RPC);
        EXPECT_EQ(peer.HandleRPCPacket(message.GetData(), message.GetNumberOfBytesUsed(), from, 77), "");
        ASSERT_EQ(calls.size(), stamped ? 2u : 1u);
        const RPCParameters& call = calls.back();
        EXPECT_EQ(call.numberOfBitsOfData, 35u);
        EXPECT_EQ(call.sender, from);
        EXPECT_EQ(call.senderGuid, 77u);
        EXPECT_EQ(call.hasTimestamp, stamped);
        EXPECT_EQ(call.remoteTimestamp, stamped ? time : 0u);
        EXPECT_EQ(arguments.back(), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0xA0}));
    }

    // Names nobody registered, bit counts beyond the message, and broken headers are refused.
    BitStream unknown, lying;
    NetPeer::WriteRPC(unknown, "Jump", &args, nullptr);
    EXPECT_EQ(peer.HandleRPCPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), from), "Unknown RPC function 'Jump'");
    NetPeer::WriteRPC(lying, "Move", &args, nullptr);
    std::vector<uint8_t> cut(lying.GetData(), lying.GetData() + lying.GetNumberOfBytesUsed() - 2);
    EXPECT_EQ(peer.HandleRPCPacket(cut.data(), cut.size(), from), "RPC message is truncated");
    const uint8_t shortStamp[] = {ID_TIMESTAMP, 0, 0};
    EXPECT_EQ(peer.HandleRPCPacket(shortStamp, sizeof shortStamp, from), "RPC message is truncated");
    const uint8_t noName[] = {ID_RPC, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(peer.HandleRPCPacket(noName, sizeof noName, from), "RPC message is malformed");
    EXPECT_FALSE(NetPeer::WriteRPC(unknown, "", nullptr, nullptr));
    EXPECT_FALSE(NetPeer::WriteRPC(unknown, std::string(256, 'x'), nullptr, nullptr));
    EXPECT_EQ(calls.size(), 2u);

    // A fallback takes the names the table does not hold; registered names keep their handler.
    std::vector<std::string> fallen;
    peer.SetFallbackRPCHandler([&](const RPCParameters& c) { fallen.emplace_back(c.functionName); });
    EXPECT_EQ(peer.HandleRPCPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), from), "");
    EXPECT_EQ(fallen, std::vector<std::string>{"Jump"});
    EXPECT_EQ(peer.HandleRPCPacket(cut.data(), cut.size(), from), "RPC message is truncated");
    EXPECT_EQ(fallen.size(), 1u);
}
