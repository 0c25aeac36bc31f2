/*
 * Tests the parts that work without a manager: the shutdown call, the suspend notice, the queue of
 * payload pointers and the connection id generator. The queue is checked first on one thread for
 * order and node reuse, then between two threads.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "online/transport/QnetTransport.h"
#include "support/LogCapture.h"

TEST(QnetTransport, ShutdownWithoutAManagerDoesNothingAndTheSuspendNoticeLogsOnlyWhenLive)
{
    EXPECT_EQ(GetQnetTransportManager(), nullptr);
    LogCapture log;
    ShutdownQnetTransport();
    QnetSuspendNotice(false, true);
    QnetSuspendNotice(true, false);
    EXPECT_FALSE(log.Contains("Network layer"));
    // Both flags must be true for the line to be logged; either one alone stays silent.
    QnetSuspendNotice(true, true);
    EXPECT_TRUE(log.Contains("Network layer will still work after application suspends"));
}

TEST(QnetTransport, QueueReusesNodesAndKeepsOrderAcrossThreads)
{
    qnet::MessageQueue queue;
    int values[3] = {1, 2, 3};
    for (int& v : values)
        queue.Push(&v);
    EXPECT_EQ(queue.GetCount(), 3);
    void* payload = nullptr;
    for (int& v : values)
    {
        ASSERT_TRUE(queue.Pop(payload));
        EXPECT_EQ(payload, &v);
    }
    EXPECT_FALSE(queue.Pop(payload));
    // Three nodes have been used and emptied by now, so the two pushes below need no new one.
    const int allocated = queue.GetAllocatedNodes();
    queue.Push(&values[0]);
    queue.Push(&values[1]);
    EXPECT_EQ(queue.GetAllocatedNodes(), allocated) << "spare nodes come from the free list";
    ASSERT_TRUE(queue.Pop(payload));
    ASSERT_TRUE(queue.Pop(payload));

    // One producer, one consumer.
    static int items[10000];
    std::thread producer([&] {
        for (int& item : items)
            queue.Push(&item);
    });
    size_t next = 0;
    // An empty queue only means the producer is behind, so a failed Pop is simply tried again.
    while (next < 10000)
        if (queue.Pop(payload))
        {
            ASSERT_EQ(payload, &items[next]);
            ++next;
        }
    producer.join();
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(QnetTransport, ConnectionIdsFollowTheSeededXorshift)
{
    qnet::ConnectionIdGenerator generator;
    generator.Seed(1);
    // x = 1, y = 1812433254, z = 1900727103, w = 3691004188 (wrapped); then one draw.
    uint32_t x = 1, y = 1812433254u, z = 88293849u + 1812433254u, w = 1790253981u + 1900727103u;
    // Four draws pass each of the four seeded words through x once.
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(generator.Next(), w) << i;
    }
}
