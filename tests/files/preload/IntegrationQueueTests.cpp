#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "files/preload/AsyncOperation.h"
#include "files/preload/IntegrationQueue.h"

namespace
{
std::vector<int32_t> Drain(IntegrationQueue<int32_t>& queue)
{
    std::vector<int32_t> out;
    int32_t value;
    while (queue.Front(value))
    {
        out.push_back(value);
        queue.Pop();
    }
    return out;
}
} // namespace

TEST(IntegrationQueue, ChunksGrowToTheWholeQueueAndAreFreedOnceRead)
{
    IntegrationQueue<int32_t> queue(4096, 4096);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.GetTotalCapacity(), 0u);

    // 1024 IDs fill the first chunk; the full chunk gets a successor as large as the queue.
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(queue.Push(i));
    EXPECT_EQ(queue.GetTotalCapacity(), 8192u);
    // The next 1024 fill the second; its successor matches the 8 KiB the queue has.
    for (int32_t i = 1024; i < 2048; ++i)
        ASSERT_TRUE(queue.Push(i));
    EXPECT_EQ(queue.GetTotalCapacity(), 16384u);
    EXPECT_EQ(queue.GetBytesInUse(), 2048u * 4u);

    std::vector<int32_t> out = Drain(queue);
    ASSERT_EQ(out.size(), 2048u);
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(out[size_t(i)], i);
    EXPECT_EQ(queue.GetBytesInUse(), 0u);
    // The two read chunks are gone; the one still written stays.
    EXPECT_EQ(queue.GetTotalCapacity(), 8192u);
    EXPECT_TRUE(queue.Empty());
}

TEST(IntegrationQueue, RecordsNeverWrapAroundTheEndOfAChunk)
{
    // 32 KiB holds 1365 upload records and 8 bytes that no record can use.
    IntegrationQueue<UploadRecord> queue(32768, 24576);
    uint32_t pushed = 0, popped = 0;
    auto push = [&] {
        UploadRecord r{{pushed * 3ull, ~uint64_t(pushed)}, int32_t(pushed)};
        ASSERT_TRUE(queue.Push(r));
        ++pushed;
    };
    auto pop = [&] {
        UploadRecord r{};
        ASSERT_TRUE(queue.Front(r));
        ASSERT_EQ(r.instanceID, int32_t(popped));
        ASSERT_EQ(r.descriptor[0], popped * 3ull);
        ASSERT_EQ(r.descriptor[1], ~uint64_t(popped));
        queue.Pop();
        ++popped;
    };
    // Keep 1000 records in flight while 4000 more pass: the writer reaches the end of the
    // buffer and starts again at its front, passing over the unusable room each time round.
    for (int i = 0; i < 1000; ++i)
        push();
    for (int round = 0; round < 4000; ++round)
    {
        push();
        pop();
    }
    EXPECT_EQ(queue.GetTotalCapacity(), 32768u) << "a ring that never fills needs no second chunk";
    while (popped < pushed)
        pop();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.GetBytesInUse(), 0u) << "the skipped room is given back too";
}

TEST(IntegrationQueue, PushFailsOnlyAtTheByteLimit)
{
    IntegrationQueue<int32_t> limited(64, 64, 40);
    int accepted = 0;
    while (accepted < 100 && limited.Push(accepted))
        ++accepted;
    EXPECT_EQ(accepted, 10);
    int32_t first = -1;
    ASSERT_TRUE(limited.Front(first));
    EXPECT_EQ(first, 0);
    limited.Pop();
    EXPECT_TRUE(limited.Push(10));
    EXPECT_FALSE(limited.Push(11));
}

TEST(IntegrationQueue, OneWriterAndOneReaderNeedNoLock)
{
    IntegrationQueue<UploadRecord> queue(256, 256);
    constexpr int32_t kCount = 200000;
    std::thread writer([&] {
        for (int32_t i = 0; i < kCount; ++i)
        {
            UploadRecord r{{uint64_t(i), uint64_t(i) * 7}, i};
            while (!queue.Push(r))
                std::this_thread::yield();
        }
    });
    int32_t expected = 0;
    bool inOrder = true;
    while (expected < kCount)
    {
        UploadRecord r{};
        if (!queue.Front(r))
        {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && r.instanceID == expected && r.descriptor[0] == uint64_t(expected) &&
                  r.descriptor[1] == uint64_t(expected) * 7;
        queue.Pop();
        ++expected;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.GetBytesInUse(), 0u);
}
