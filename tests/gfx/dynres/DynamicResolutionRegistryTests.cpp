#include <gtest/gtest.h>

#include "gfx/GfxTestSupport.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/recording/GfxDeviceRecording.h"

namespace
{
GfxDevice* CreateRecording(int32_t)
{
    return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)();
}
}

TEST(DynamicResolutionRegistryTest, TheSixthScaleRecordOverwritesTheFirst)
{
    RecordingGfxServices services;
    services.vSyncCount = 2;
    DynamicResolutionRegistry registry;
    EXPECT_EQ(registry.GetHistoryIndex(), 1);
    EXPECT_EQ(registry.GetHistoryEntry(0).vSyncCount, 2);
    services.vSyncCount = 1;
    for (int i = 0; i < 4; ++i)
        registry.RecordScale();
    EXPECT_EQ(registry.GetHistoryIndex(), 0);
    EXPECT_EQ(registry.GetHistoryEntry(0).vSyncCount, 2);
    services.vSyncCount = 0;
    const ScaleRecord& sixth = registry.RecordScale();
    EXPECT_EQ(&sixth, &registry.GetHistoryEntry(0));
    EXPECT_EQ(registry.GetHistoryEntry(0).vSyncCount, 0);
    EXPECT_EQ(registry.GetHistoryEntry(1).vSyncCount, 1);
    EXPECT_EQ(sixth.widthScale, 1.0f);
    EXPECT_EQ(sixth.heightScale, 1.0f);
}

TEST(DynamicResolutionRegistryTest, SurfacesAreASetAndFactorsOfOneNeverNotifyTheDevice)
{
    ScopedCommandLine commandLine({"p"});
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateRecording);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // The real device behind the device client hears of the surfaces.
    GfxDeviceRecording& device = static_cast<GfxDeviceRecording&>(GetRealGfxDevice());
    device.ClearCalls();
    {
        DynamicResolutionRegistry registry;
        // The first record goes to the device when the registry is made (by the render
        // worker: once it has finished what was sent).
        GetGfxDevice().FinishRendering();
        EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{"TargetSetupHook({1, 1, 0})", "FinishRendering()"}));
        EXPECT_EQ(registry.WidthScale(), 1.0f);
        EXPECT_EQ(registry.HeightScale(), 1.0f);

        RenderSurfaceBase a, b;
        registry.RegisterSurface(&a);
        registry.RegisterSurface(&a);
        EXPECT_EQ(registry.GetSurfaceCount(), 1u);
        registry.UnregisterSurface(&b, 1);
        EXPECT_EQ(registry.GetSurfaceCount(), 1u);
        registry.UnregisterSurface(&a, 1);
        EXPECT_EQ(registry.GetSurfaceCount(), 0u);
        EXPECT_EQ(device.CountCalls("SurfaceResetHook"), 0u);
    }
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}
