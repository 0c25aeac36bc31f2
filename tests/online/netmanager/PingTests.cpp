// The ping worker: the echo request it builds, the addresses it refuses before sending
// anything, a socket the system refuses, a real echo where the kernel allows unprivileged
// ICMP sockets, and the manager's queue that runs one ping at a time.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "online/netmanager/NetTestSupport.h"
#include "online/netmanager/nat/PingTime.h"
#include "support/LogCapture.h"

using namespace nettest;

namespace
{
// Whether this kernel lets this process open a datagram ICMP socket.
bool CanOpenICMPSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Runs the worker on this thread on a ping the caller keeps a reference to.
void RunWorker(PingTime& ping)
{
    ping.Retain();
    PingTime::PingWorker(&ping);
}
} // namespace

TEST(Ping, TheEchoRequestCarriesItsChecksumForIPv4Only)
{
    uint8_t v4[64], v6[64];
    PingTime::BuildEchoRequest(false, v4);
    PingTime::BuildEchoRequest(true, v6);
    EXPECT_EQ(v4[0], 8);
    EXPECT_EQ(v6[0], 128);
    for (int i = 8; i < 63; ++i)
        ASSERT_EQ(v4[i], 'X') << i;
    EXPECT_EQ(v4[63], 0);
    // A correct checksum makes the sum over the whole packet come out as zero.
    EXPECT_EQ(PingTime::Checksum(v4, sizeof v4), 0);
    EXPECT_NE(v4[2] | v4[3], 0);
    EXPECT_EQ(v6[2] | v6[3], 0);
    // The worked example of RFC 1071: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2.
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(PingTime::Checksum(example, sizeof example), static_cast<uint16_t>(~0xddf2));
}

TEST(Ping, UnusableAddressesFailBeforeAnyPacket)
{
    const std::pair<const char*, const char*> kCases[] = {
        {"::ffff:10.0.0.1", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
        {"10.0.0.x", "Incorrectly formatted IP address."},
        {"example.invalid", "Incorrectly formatted IP address."},
        {"", "No IP present in PingTime structure."},
    };
    for (const auto& [ip, line] : kCases)
    {
        PingTime* ping = new PingTime(ip);
        LogCapture log;
        RunWorker(*ping);
        EXPECT_TRUE(log.Contains(line)) << ip << ": " << log.Text();
        EXPECT_FALSE(log.Contains("socket")) << ip;
        EXPECT_EQ(ping->GetTime(), -1);
        EXPECT_FALSE(ping->IsDone());
        EXPECT_EQ(ping->GetReferenceCount(), 1);
        ping->Release();
    }
}

TEST(Ping, LoopbackAnswersOrTheRefusedSocketIsReported)
{
    PingTime* ping = new PingTime("127.0.0.1");
    LogCapture log;
    RunWorker(*ping);
    if (!CanOpenICMPSocket())
    {
        // This kernel refuses unprivileged ICMP sockets (net.ipv4.ping_group_range).
        EXPECT_TRUE(log.Contains("Cannot open socket"));
        EXPECT_EQ(ping->GetTime(), -1);
        EXPECT_FALSE(ping->IsDone());
    }
    else
    {
        EXPECT_TRUE(ping->IsDone());
        EXPECT_GE(ping->GetTime(), 0) << log.Text();
    }
    ping->Release();
}

TEST(Ping, TheManagerRunsOnePingAtATimeAndReleasesTheQueueWithItself)
{
    PingTime* first = new PingTime("::ffff:10.0.0.1");
    PingTime* second = new PingTime("::ffff:10.0.0.2");
    PingTime* third = new PingTime("::ffff:10.0.0.3");
    {
        NetSide side;
        side.manager.QueuePing(*first);
        side.manager.QueuePing(*second);
        side.manager.QueuePing(*third);
        EXPECT_EQ(first->GetReferenceCount(), 2);
        EXPECT_EQ(side.manager.GetQueuedPingCount(), 3u);
        side.manager.NetworkUpdate();
        // One worker took the front ping; the others wait.
        EXPECT_EQ(side.manager.GetQueuedPingCount(), 2u);
        EXPECT_TRUE(StepUntil({&side}, [&] { return first->GetReferenceCount() == 1; }, 100000));
        side.manager.NetworkUpdate();
        EXPECT_LE(side.manager.GetQueuedPingCount(), 1u);
        EXPECT_EQ(third->GetReferenceCount(), 2);
    }
    // The manager is gone: the worker and the queue let their references go.
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetReferenceCount(), 1);
    EXPECT_EQ(third->GetReferenceCount(), 1);
    first->Release();
    second->Release();
    third->Release();
}

TEST(Ping, QuitJoinsTheWorker)
{
    PingTime* ping = new PingTime("::ffff:10.0.0.1");
    NetSide side;
    side.manager.QueuePing(*ping);
    side.manager.NetworkUpdate();
    side.manager.OnQuit(true);
    EXPECT_FALSE(side.manager.IsPingRunning());
    EXPECT_EQ(ping->GetReferenceCount(), 1);
    ping->Release();
}
