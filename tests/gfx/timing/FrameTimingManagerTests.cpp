/*
 * Checks that the process-wide frame timing manager reports zero for every query, can be destroyed
 * when absent, and is made and deleted by the pair registered with the runtime initializers.
 */
#include <gtest/gtest.h>

#include "gfx/init/GfxRuntimeInitializers.h"
#include "gfx/timing/FrameTimingManager.h"

TEST(FrameTimingManagerTest, EveryQueryIsZeroAndDestroyingTwiceIsHarmless)
{
    // Clears whatever an earlier test may have left, so the null check below holds in any test
    // order.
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

// The graphics library's runtime pairs make the manager at start-up and delete it at shutdown.
TEST(FrameTimingManagerTest, TheGraphicsRuntimePairsMakeAndDeleteTheManager)
{
    RuntimeInitializationRegistry registry;
    RegisterGfxRuntimeInitializers(&registry);
    const RuntimeInitializationRegistry::Entry* pair = nullptr;
    for (int32_t i = 0; i < registry.GetCount(); ++i)
    {
        const RuntimeInitializationRegistry::Entry& entry = registry.GetEntry(i);
        // The pair is found by its function address, so the test does not depend on registration
        // order.
        if (entry.initialize == &InitializeFrameTimingManager)
            pair = &entry;
    }
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->cleanup, &CleanupFrameTimingManager);

    // With no manager beforehand, a non-null result after initialize proves that the callback made
    // it.
    DestroyFrameTimingManager();
    pair->initialize(pair->userData);
    EXPECT_NE(GetFrameTimingManager(), nullptr);
    pair->cleanup(pair->userData);
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
}
