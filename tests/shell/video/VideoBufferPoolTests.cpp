/*
 * Exercises the pool's size classes, its reuse order and the ageing of free blocks. Released
 * blocks stay in their class until a one-second timer on the main loop starts a trim on the
 * low-priority queue. The pool is static, so the fixture empties it around each test, and the tick
 * helpers wait for the trim before anything is counted.
 */
#include <gtest/gtest.h>

#include "apple/RunLoop.h"
#include "apple/media/MediaQueues.h"
#include "shell/video/VideoBufferPool.h"
#include "support/LogCapture.h"

namespace
{
class VideoBufferPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        VideoBufferPool::FreeAll();
    }
    void TearDown() override
    {
        // A trim still running has to end before the pool is emptied under it.
        GetGlobalDispatchQueue(DispatchQueuePriority::kLow).WaitUntilAllOperationsAreFinished();
        VideoBufferPool::FreeAll();
        RunLoop::GetMain().ResetForTests();
    }

    // Ticks run their trim on the low-priority queue: each step waits for it.
    static void FirstTick()
    {
        RunLoop::GetMain().RunOnce();
        GetGlobalDispatchQueue(DispatchQueuePriority::kLow).WaitUntilAllOperationsAreFinished();
    }
    static void NextTick()
    {
        RunLoop::GetMain().AdvanceVirtualTime(1.0);
        GetGlobalDispatchQueue(DispatchQueuePriority::kLow).WaitUntilAllOperationsAreFinished();
    }
};
}

TEST_F(VideoBufferPoolTest, SizeClassesAndRefusedSizes)
{
    struct Case
    {
        uint64_t bytes;
        int sizeClass;
    };
    // Class n holds blocks of 131072 << n bytes, and a size goes to the smallest that fits:
    // 5000000 exceeds 4194304 (class 5) and lands in class 6.
    const Case cases[] = {{1, 0}, {100000, 0}, {131072, 0}, {131073, 1}, {262144, 1}, {5000000, 6}, {16777216, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoBufferPool::SizeClass(c.bytes), c.sizeClass) << c.bytes;
    EXPECT_EQ(VideoBufferPool::ClassBlockSize(VideoBufferPool::SizeClass(5000000)), 8388608u);

    LogCapture log;
    EXPECT_EQ(VideoBufferPool::SizeClass(0), -1);
    EXPECT_EQ(VideoBufferPool::SizeClass(16777217), -1);
    EXPECT_EQ(VideoBufferPool::Allocate(0), nullptr);
    // One message for each refusal: two from SizeClass and one from Allocate.
    EXPECT_EQ(log.Count("blocks hold 1 to 16777216 bytes"), 3u);
}

TEST_F(VideoBufferPoolTest, SharedClassReusesTheNewestBlock)
{
    void* a = VideoBufferPool::Allocate(100000);
    void* b = VideoBufferPool::Allocate(131072);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    VideoBufferPool::Release(a, 100000);
    VideoBufferPool::Release(b, 131072);
    EXPECT_EQ(VideoBufferPool::GetFreeCountInClass(0), 2);
    // Sizes differ but share class 0; b was released last, so it comes back first.
    EXPECT_EQ(VideoBufferPool::Allocate(120000), b);
    EXPECT_EQ(VideoBufferPool::GetFreeCount(), 1);
    VideoBufferPool::Release(b, 131072);
}

TEST_F(VideoBufferPoolTest, LoneBlockIsFreedByTheEleventhTickAndTheTimerStops)
{
    EXPECT_FALSE(VideoBufferPool::IsTimerRunning());
    VideoBufferPool::Release(VideoBufferPool::Allocate(262144), 262144);
    EXPECT_TRUE(VideoBufferPool::IsTimerRunning());
    // The timer starts with a tick at once.
    FirstTick();
    EXPECT_EQ(VideoBufferPool::GetFreeCountInClass(1), 1);
    // One free block has the limit max(10 - 1, 1) = 9. Its age is 9 at the tenth tick, which does
    // not pass it, and 10 at the eleventh.
    for (int tick = 2; tick <= 10; tick++)
    {
        NextTick();
        EXPECT_EQ(VideoBufferPool::GetFreeCountInClass(1), 1) << tick;
    }
    NextTick();
    EXPECT_EQ(VideoBufferPool::GetFreeCount(), 0);
    EXPECT_FALSE(VideoBufferPool::IsTimerRunning());
}

TEST_F(VideoBufferPoolTest, ManyFreeBlocksAgeOutFaster)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 9; i++)
        blocks.push_back(VideoBufferPool::Allocate(131072));
    for (void* block : blocks)
        VideoBufferPool::Release(block, 131072);
    // Nine free blocks: the oldest goes once its age passes max(10 - 9, 1) = 1.
    FirstTick();
    NextTick();
    // At the second tick the age is 1, which equals the limit but does not pass it.
    EXPECT_EQ(VideoBufferPool::GetFreeCountInClass(0), 9);
    NextTick();
    // Leaves open how many go at once, as each freed block raises the limit for the rest.
    EXPECT_LT(VideoBufferPool::GetFreeCountInClass(0), 9);
}
