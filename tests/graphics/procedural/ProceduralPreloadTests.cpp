// Loading and the procedural material system: a load operation counts itself in the system,
// reports itself done only once the system is idle, and the preload step drives the system
// while it is busy, so a material awoken during a load generates without any frame step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/threads/Thread.h"
#include "files/preload/AsyncOperation.h"
#include "files/preload/PreloadManager.h"
#include "ProceduralTestWorld.h"

TEST_F(ProceduralFixture, LoadingCountsInTheSystemWaitsWhileItIsBusyAndStepsIt)
{
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    SubstanceSystem* system = GetSubstanceSystem();
    ASSERT_TRUE(services.HasSubstanceSystem());
    const int32_t loadsBefore = system->GetLoadingCount();
    services.SubstanceIncrementLoading();
    EXPECT_EQ(loadsBefore + 1, system->GetLoadingCount());

    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    ProceduralTexture* texture = TextureOf(*material);
    ASSERT_TRUE(system->IsProcessing());
    EXPECT_TRUE(services.SubstanceIsBusy());

    // A load with nothing left to integrate is still not done while the system works.
    LoadOperation* load = TOLVA_NEW(LoadOperation, kMemTest)(kMemTest);
    EXPECT_FALSE(load->IntegrateTimeSliced(16));

    // Only the preload step runs here: it links, generates and integrates the material.
    PreloadManager& preload = GetPreloadManager();
    for (int i = 0; i < 5000 && system->IsProcessing(); ++i)
    {
        preload.UpdatePreloading(0, 16);
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_FALSE(services.SubstanceIsBusy());
    EXPECT_EQ(0, material->GetPendingGenerations());
    EXPECT_EQ(kProceduralUploadGenerated, texture->GetDesc().uploadState);
    std::vector<uint8_t> green;
    for (int i = 0; i < 16; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    EXPECT_EQ(green, LastPixels(*texture));
    EXPECT_TRUE(load->IntegrateTimeSliced(16));
    load->Release();
    ReleasePreloadManager();
}
