/*
 * Drives the transport manager through its public calls, from creation with a slot count to the
 * report that ShutdownQnetTransport leaves behind. A sent message waits in its host's queue until
 * a flush lets the worker thread turn it into a packet on the target connection, where Receive
 * takes it out. Only one manager can exist at a time, so a test creates its own and shuts it down
 * before another is made. Several tests compare the shutdown report with the traffic they
 * produced, since the report can still be read once the manager is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "online/transport/QnetTransportManager.h"
#include "player/platform/PlatformClock.h"
#include "support/LogCapture.h"

namespace
{
// Flushes and waits (at most two seconds) until the worker has finished that flush, so every
// message queued before it was delivered and the worker is idle again.
bool FlushAndWait(QnetTransportManager& manager)
{
    // Read before Flush: the worker may finish at once, and a count taken afterwards would already
    // include this flush, so the loop would wait its full two seconds.
    const int32_t finished = manager.GetFinishedFlushCount();
    manager.Flush();
    for (int i = 0; i < 2000 && manager.GetFinishedFlushCount() == finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The count must have grown by exactly one, so the caller needs to have no earlier flush still
    // pending. A timeout leaves it unchanged and gives false, as does a message that has not gone
    // back to the pool.
    return manager.GetFinishedFlushCount() == finished + 1 && manager.GetLiveMessageCount() == 0;
}

// The size leaves out the terminator, so an empty text becomes a message of size 0.
bool SendText(QnetTransportManager& manager, int32_t host, int32_t connection, const std::string& text)
{
    return manager.Send(host, connection, text.data(), uint32_t(text.size()));
}

// Every test leaves no manager behind.
class QnetTransportManagerTest : public testing::Test
{
protected:
    // Runs even when a failed ASSERT ends the test early; a manager left over would make the next
    // test's Create return null. After a test that shut down by itself, the second call finds no
    // manager and does nothing.
    void TearDown() override
    {
        ShutdownQnetTransport();
        EXPECT_EQ(GetQnetTransportManager(), nullptr);
    }
};
} // namespace

TEST_F(QnetTransportManagerTest, CreationRefusesBadSlotCountsAndASecondManager)
{
    struct Case
    {
        int32_t slots;
        const char* error;  // null: created
    };
    // 0 and 257 lie just outside the accepted range, 1 and 256 are its two ends.
    const Case cases[] = {
        {0, "Qnet transport manager: 0 host slots is not in 1..256"},
        {-3, "Qnet transport manager: -3 host slots is not in 1..256"},
        {257, "Qnet transport manager: 257 host slots is not in 1..256"},
        {1, nullptr},
        {256, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        LogCapture log;
        QnetTransportManager* manager = QnetTransportManager::Create(c.slots);
        if (c.error != nullptr)
        {
            EXPECT_EQ(manager, nullptr);
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
            EXPECT_EQ(GetQnetTransportManager(), nullptr);
            continue;
        }
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(GetQnetTransportManager(), manager);
        EXPECT_TRUE(manager->IsInitialized());
        EXPECT_EQ(manager->GetState(), QnetTransportManager::kStateRunning);
        EXPECT_EQ(manager->GetHostSlotCount(), c.slots);
        // Four slots would be a valid count, so this refusal can only come from the manager that
        // already lives.
        EXPECT_EQ(QnetTransportManager::Create(4), nullptr);
        EXPECT_TRUE(log.Contains("The Qnet transport manager exists already"));
        // Needed inside the loop: the next case could not create its manager while this one
        // exists.
        ShutdownQnetTransport();
    }
}

TEST_F(QnetTransportManagerTest, MessagesReachTheirConnectionsInOrderAfterAFlush)
{
    QnetTransportManager* manager = QnetTransportManager::Create(2);
    ASSERT_NE(manager, nullptr);
    // Slots are handed out from 0 upwards. The first host gets connections 0 and 1, the second
    // only connection 0.
    const int32_t first = manager->AddHost(2), second = manager->AddHost(1);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    ASSERT_TRUE(SendText(*manager, first, 1, "alpha"));
    ASSERT_TRUE(SendText(*manager, first, 1, "beta"));
    // An empty message is legal and takes a place in the queue like the others.
    ASSERT_TRUE(SendText(*manager, second, 0, ""));
    EXPECT_EQ(manager->GetQueuedMessageCount(first), 2);
    EXPECT_EQ(manager->GetQueuedMessageCount(second), 1);
    char out[16] = {};
    EXPECT_EQ(manager->Receive(first, 1, out, sizeof(out)), -1) << "nothing goes out before the flush";

    ASSERT_TRUE(FlushAndWait(*manager));
    EXPECT_EQ(manager->GetQueuedMessageCount(first), 0);
    EXPECT_EQ(manager->GetWaitingPacketCount(first, 1), 2);
    EXPECT_EQ(manager->GetWaitingPacketCount(first, 0), 0);
    EXPECT_EQ(manager->Receive(first, 1, out, sizeof(out)), 5);
    EXPECT_EQ(std::string(out, 5), "alpha");
    // A short buffer takes the packet's first bytes; the size says how long it was.
    char two[2] = {};
    EXPECT_EQ(manager->Receive(first, 1, two, sizeof(two)), 4);
    EXPECT_EQ(std::string(two, 2), "be");
    // 0 is the size of the empty message that was delivered; a connection with nothing waiting
    // gives -1 instead.
    EXPECT_EQ(manager->Receive(second, 0, out, sizeof(out)), 0);
    // The short read used up the whole "beta" packet: its last two bytes are not kept for a later
    // call.
    EXPECT_EQ(manager->Receive(first, 1, out, sizeof(out)), -1);
}

TEST_F(QnetTransportManagerTest, BadHostsConnectionsAndSizesAreRefusedWithAnError)
{
    QnetTransportManager* manager = QnetTransportManager::Create(2);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->AddHost(3), 0);
    const std::vector<uint8_t> big(QnetTransportManager::kMaxMessageSize + 1, 7);
    const std::vector<uint8_t> largest(QnetTransportManager::kMaxMessageSize, 9);
    struct Case
    {
        const char* name;
        int32_t host, connection;
        const void* bytes;
        uint32_t size;
        const char* error;  // null: queued
    };
    // Host 0 has three connections and slot 1 is still free, so index 1 is within the table but
    // has no host. A null pointer is refused with size 4 yet accepted with size 0, because then
    // there are no bytes to read.
    const Case cases[] = {
        {"negative host", -1, 0, "x", 1, "Qnet transport manager: no connection 0 on host -1"},
        {"host past the table", 2, 0, "x", 1, "Qnet transport manager: no connection 0 on host 2"},
        {"free slot", 1, 0, "x", 1, "Qnet transport manager: no connection 0 on host 1"},
        {"connection past the host's", 0, 3, "x", 1, "Qnet transport manager: no connection 3 on host 0"},
        {"negative connection", 0, -1, "x", 1, "Qnet transport manager: no connection -1 on host 0"},
        {"too large", 0, 0, big.data(), uint32_t(big.size()),
         "Qnet transport manager: a message of 1493 bytes cannot be sent (at most 1492)"},
        {"bytes missing", 0, 0, nullptr, 4, "Qnet transport manager: a message of 4 bytes cannot be sent (at most 1492)"},
        {"the largest", 0, 2, largest.data(), uint32_t(largest.size()), nullptr},
        {"empty", 0, 0, nullptr, 0, nullptr},
    };
    int32_t queued = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const bool sent = manager->Send(c.host, c.connection, c.bytes, c.size);
        EXPECT_EQ(sent, c.error == nullptr);
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        else
            ++queued;
    }
    // Two cases are accepted, both for host 0. The live count covers the whole manager, so its
    // being equal shows that a refused send holds on to no message.
    EXPECT_EQ(manager->GetQueuedMessageCount(0), queued);
    EXPECT_EQ(manager->GetLiveMessageCount(), queued);
    char out[4];
    // A free slot and a connection past the host's own give the same -1 as an empty connection.
    EXPECT_EQ(manager->Receive(1, 0, out, sizeof(out)), -1);
    EXPECT_EQ(manager->Receive(0, 7, out, sizeof(out)), -1);

    LogCapture log;
    EXPECT_EQ(manager->AddHost(0), -1);
    EXPECT_TRUE(log.Contains("Qnet transport manager: 0 connections is not in 1..1024"));
    EXPECT_EQ(manager->AddHost(1025), -1);
    EXPECT_TRUE(log.Contains("Qnet transport manager: 1025 connections is not in 1..1024"));
    // Gets slot 1, which shows that the two refused calls above used up no slot. With it the table
    // of two is full and the next call fails.
    EXPECT_EQ(manager->AddHost(1), 1);
    EXPECT_EQ(manager->AddHost(1), -1);
    EXPECT_TRUE(log.Contains("Qnet transport manager: all 2 host slots are in use"));

    // Delivery of the largest message fills the work buffers exactly.
    ASSERT_TRUE(FlushAndWait(*manager));
    std::vector<uint8_t> received(largest.size());
    EXPECT_EQ(manager->Receive(0, 2, received.data(), uint32_t(received.size())), int32_t(largest.size()));
    EXPECT_EQ(received, largest);

    // The flush above had to come first, since it relies on a running worker. From here on even a
    // valid host and connection are refused.
    manager->StopWorker();
    log.Clear();
    EXPECT_FALSE(SendText(*manager, 0, 0, "late"));
    EXPECT_TRUE(log.Contains("Qnet transport manager: the worker has stopped"));
}

TEST_F(QnetTransportManagerTest, ConnectionsTakeTheirIdsFromTheSharedGenerator)
{
    // A twin of the shared generator with the same seed, used to predict its draws. The shared one
    // must be seeded before AddHost, which draws the ids.
    qnet::ConnectionIdGenerator expected;
    expected.Seed(42);
    qnet::GetConnectionIdGenerator().Seed(42);
    QnetTransportManager* manager = QnetTransportManager::Create(1);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->AddHost(3), 0);
    for (int32_t connection = 0; connection < 3; ++connection)
        EXPECT_EQ(manager->GetConnectionId(0, connection), expected.Next()) << connection;
    // 0 stands for a connection that does not exist.
    EXPECT_EQ(manager->GetConnectionId(0, 3), 0u);
    // The shutdown resets each connection once more, drawing one id each.
    ShutdownQnetTransport();
    for (int i = 0; i < 3; ++i)
        expected.Next();
    // Three ids went to the new connections and three to the resets, so both generators must now
    // agree on the seventh draw.
    EXPECT_EQ(qnet::GetConnectionIdGenerator().Next(), expected.Next());
}

TEST_F(QnetTransportManagerTest, StoppingTheWorkerRecordsTheStopTimeOnce)
{
    ManualPlatformClock clock(12.5);
    SetPlatformClock(&clock);
    QnetTransportManager* manager = QnetTransportManager::Create(1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetStopTime(), 0.0);
    manager->StopWorker();
    EXPECT_EQ(manager->GetState(), QnetTransportManager::kStateWorkerStopped);
    // The stop time is the clock's reading times a thousand: 12.5 becomes 12500.
    EXPECT_DOUBLE_EQ(manager->GetStopTime(), 12500.0);
    // Moves the clock so that a second recording would show up as 13500.
    clock.Advance(1.0);
    manager->StopWorker();
    EXPECT_DOUBLE_EQ(manager->GetStopTime(), 12500.0) << "an already stopped worker is left alone";
    ShutdownQnetTransport();
    // The worker had stopped before the shutdown, so the report does not claim to have stopped it.
    EXPECT_FALSE(GetLastQnetShutdownReport().stoppedWorker);
    // The clock is a local of this test; the global pointer to it must be cleared before it goes
    // out of scope.
    SetPlatformClock(nullptr);
}

TEST_F(QnetTransportManagerTest, TheSuspendNoticeLogsWhileTheManagerLivesAndGoesWithIt)
{
    QnetTransportManager* manager = QnetTransportManager::Create(1);
    ASSERT_NE(manager, nullptr);
    LogCapture log;
    GlobalCallbacks::Get().pauseStateChanged.Invoke(false);
    EXPECT_FALSE(log.Contains("Network layer"));
    GlobalCallbacks::Get().pauseStateChanged.Invoke(true);
    // Exactly one line also shows that the notice was registered once.
    EXPECT_EQ(log.Count("Network layer will still work after application suspends"), 1u);
    ShutdownQnetTransport();
    EXPECT_TRUE(GetLastQnetShutdownReport().unregisteredSuspendNotice);
    log.Clear();
    GlobalCallbacks::Get().pauseStateChanged.Invoke(true);
    EXPECT_FALSE(log.Contains("Network layer"));
}

TEST_F(QnetTransportManagerTest, ShutdownReturnsQueuedMessagesAndResetsLiveHosts)
{
    struct HostPlan
    {
        int32_t connections;
        int32_t delivered;  // sent and flushed to connection 0 before the queued ones
        int32_t queued;     // sent after the last flush
    };
    struct Case
    {
        const char* name;
        std::vector<HostPlan> hosts;
        bool stopWorkerFirst;
        int32_t messagesReturned, connectionsReset, packetsReleased;
    };
    // Connections are reset whether or not they carried traffic. For "hosts with both", 5 + 1 + 0
    // queued messages are returned, 3 + 1 + 4 connections are reset and 2 + 1 + 0 delivered
    // packets are released.
    const Case cases[] = {
        {"no hosts", {}, false, 0, 0, 0},
        {"a host with queued messages", {{2, 0, 3}}, false, 3, 2, 0},
        {"a host with delivered packets", {{1, 4, 0}}, false, 0, 1, 4},
        {"hosts with both", {{3, 2, 5}, {1, 1, 1}, {4, 0, 0}}, false, 6, 8, 3},
        {"the worker stopped already", {{2, 1, 2}}, true, 2, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QnetTransportManager* manager = QnetTransportManager::Create(4);
        ASSERT_NE(manager, nullptr);
        for (const HostPlan& plan : c.hosts)
        {
            const int32_t host = manager->AddHost(plan.connections);
            ASSERT_GE(host, 0);
            for (int32_t i = 0; i < plan.delivered; ++i)
                ASSERT_TRUE(SendText(*manager, host, 0, "delivered " + std::to_string(i)));
        }
        // The case without hosts passes here too: a flush with nothing to deliver still counts as
        // finished.
        ASSERT_TRUE(FlushAndWait(*manager));
        // No flush follows, so these messages stay in their queues for the shutdown to return. The
        // plan's index serves as the host index because slots were filled in order from 0.
        for (size_t host = 0; host < c.hosts.size(); ++host)
            for (int32_t i = 0; i < c.hosts[host].queued; ++i)
                ASSERT_TRUE(SendText(*manager, int32_t(host), c.hosts[host].connections - 1, "queued"));
        if (c.stopWorkerFirst)
            manager->StopWorker();

        ShutdownQnetTransport();
        EXPECT_EQ(GetQnetTransportManager(), nullptr);
        const qnet::ShutdownReport& report = GetLastQnetShutdownReport();
        EXPECT_TRUE(report.unregisteredSuspendNotice);
        EXPECT_EQ(report.stoppedWorker, !c.stopWorkerFirst);
        EXPECT_EQ(report.messagesReturned, c.messagesReturned);
        EXPECT_EQ(report.messagesLeftLive, 0);
        EXPECT_EQ(report.hostsDestroyed, int32_t(c.hosts.size()));
        EXPECT_EQ(report.connectionsReset, c.connectionsReset);
        EXPECT_EQ(report.packetsReleased, c.packetsReleased);
        EXPECT_EQ(report.packetsLeftLive, 0);
    }
}

// The worker delivers while the main thread sends, flushes and receives; the shutdown lands in
// the middle of the traffic.
TEST_F(QnetTransportManagerTest, TrafficWhileTheWorkerRunsEndsInACleanShutdown)
{
    QnetTransportManager* manager = QnetTransportManager::Create(2);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->AddHost(2), 0);
    ASSERT_EQ(manager->AddHost(1), 1);
    constexpr int32_t kMessages = 600;
    int32_t nextExpected[3] = {0, 0, 0};
    int32_t received = 0;
    const auto drain = [&] {
        char out[32];
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            // Channel 0 is host 0 connection 0, channel 1 is host 0 connection 1 and channel 2 is
            // host 1 connection 0.
            const int32_t host = channel / 2, connection = channel % 2;
            int32_t size;
            while ((size = manager->Receive(host, connection, out, sizeof(out))) >= 0)
            {
                // Each text is its channel's running number, 0 to 199, so a lost, repeated or
                // reordered message shows as a mismatch.
                ASSERT_EQ(std::string(out, size_t(size)), std::to_string(nextExpected[channel]));
                ++nextExpected[channel];
                ++received;
            }
        }
    };
    int32_t sent[3] = {0, 0, 0};
    for (int32_t i = 0; i < kMessages; ++i)
    {
        const int32_t channel = i % 3;
        ASSERT_TRUE(SendText(*manager, channel / 2, channel % 2, std::to_string(sent[channel]++)));
        // Flushing every 7th and draining every 11th message makes the two meet the worker at
        // shifting points, with no wait in between.
        if (i % 7 == 0)
            manager->Flush();
        if (i % 11 == 0)
            drain();
    }
    // No last flush or drain comes first, so messages may still be queued or waiting as packets at
    // this moment.
    ShutdownQnetTransport();
    const qnet::ShutdownReport& report = GetLastQnetShutdownReport();
    EXPECT_EQ(report.messagesLeftLive, 0);
    EXPECT_EQ(report.packetsLeftLive, 0);
    EXPECT_EQ(received + report.packetsReleased + report.messagesReturned, kMessages)
        << "every message was received, released with its connection or returned to the pool";
}
