#include <gtest/gtest.h>

#include "gfx/timing/FrameTimingManager.h"

TEST(FrameTimingManagerTest, EveryQueryIsZeroAndDestroyingTwiceIsHarmless)
{
    DestroyFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
    FrameTimingManager* manager = CreateFrameTimingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetFrameTimingManager(), manager);
    manager->FrameStartNotification();
    manager->FrameEndNotification();
    const FrameTiming timing = manager->GetLatestTiming();
    EXPECT_EQ(timing.cpuTime, 0u);
    EXPECT_EQ(timing.gpuTime, 0u);
    EXPECT_EQ(manager->GetCpuTimerFrequency(), 0u);
    EXPECT_EQ(manager->GetGpuTimerFrequency(), 0u);

    DestroyFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
    DestroyFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
}
