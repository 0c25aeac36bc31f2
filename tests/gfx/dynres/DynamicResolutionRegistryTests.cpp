/*
 * Checks the scale history of DynamicResolutionRegistry and what it tells the device about
 * registered surfaces. The history is a ring of five records that also note the vsync count of the
 * moment. The surface tests install a recording device through the create override, let a registry
 * live in an inner scope, and then destroy the device and clear the override. With both factors at
 * one the surfaces cause no device calls; with other factors a registration, or a removal that
 * asks for it, causes one.
 */
#include <gtest/gtest.h>

#include "gfx/GfxTestSupport.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/recording/GfxDeviceRecording.h"

namespace
{
// Ignores the requested renderer, so the initialization gets a recording device whatever it asks
// for.
GfxDevice* CreateRecording(int32_t)
{
    return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)();
}
}

TEST(DynamicResolutionRegistryTest, TheSixthScaleRecordOverwritesTheFirst)
{
    RecordingGfxServices services;
    // Set before the registry exists, because its constructor already writes record 0 with the
    // current count.
    services.vSyncCount = 2;
    DynamicResolutionRegistry registry;
    EXPECT_EQ(registry.GetHistoryIndex(), 1);
    EXPECT_EQ(registry.GetHistoryEntry(0).vSyncCount, 2);
    services.vSyncCount = 1;
    // Four more records fill slots 1 to 4, and the index, which names the next slot to write,
    // wraps to 0. Slot 0 keeps its 2 until the record after that.
    for (int i = 0; i < 4; ++i)
        registry.RecordScale();
    EXPECT_EQ(registry.GetHistoryIndex(), 0);
    EXPECT_EQ(registry.GetHistoryEntry(0).vSyncCount, 2);
    services.vSyncCount = 0;
    const ScaleRecord& sixth = registry.RecordScale();
    // The returned reference is the slot in the ring itself, so a later wrap overwrites what it
    // shows.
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
    // Drops the calls made while the device was being initialized, so the exact list below starts
    // with the registry.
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
        // A second registration of the same surface changes nothing, so a single removal is
        // enough.
        registry.RegisterSurface(&a);
        EXPECT_EQ(registry.GetSurfaceCount(), 1u);
        registry.UnregisterSurface(&b, 1);
        EXPECT_EQ(registry.GetSurfaceCount(), 1u);
        // Even a removal that asks for notification stays silent here, since the surface already
        // has full size.
        registry.UnregisterSurface(&a, 1);
        EXPECT_EQ(registry.GetSurfaceCount(), 0u);
        EXPECT_EQ(device.CountCalls("SurfaceResetHook"), 0u);
    }
    // The inner scope has ended, so the registry was destroyed while its device still existed.
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}

TEST(DynamicResolutionRegistryTest, ScaledFactorsTellTheDeviceOfEachRegistrationAndOfANotifiedRemoval)
{
    ScopedCommandLine commandLine({"p", "-force-gfx-direct"});
    // The mode is read from the arguments before the device is made; otherwise the direct flag
    // would come too late.
    GetGfxThreadingModeFromArguments();
    ScopedShellHooks shell(kTolvaRenderingAPIMetal);
    SetGfxDeviceCreateOverride(&CreateRecording);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceRecording& device = static_cast<GfxDeviceRecording&>(GetRealGfxDevice());
    ASSERT_EQ(&device, &GetGfxDevice()) << "the direct mode has no client in between";
    {
        DynamicResolutionRegistry registry;
        registry.SetScaleFactors(0.5f, 0.25f);
        device.ClearCalls();
        RenderSurfaceBase surface;
        struct Step
        {
            bool reg;
            int32_t notify;
            const char* expectedTail; // of the one SurfaceResetHook call, or null for none
        };
        const Step steps[] = {
            {true, 0, ", 0, 0.5, 0.25)"},   // registration hands over the factors
            {false, 0, nullptr},            // a quiet removal tells nothing
            {true, 0, ", 0, 0.5, 0.25)"},
            {false, 3, ", 3, 1, 1)"},       // a notified removal goes back to full size
        };
        for (const Step& step : steps)
        {
            device.ClearCalls();
            if (step.reg)
                registry.RegisterSurface(&surface);
            else
                registry.UnregisterSurface(&surface, step.notify);
            EXPECT_EQ(registry.IsRegistered(&surface), step.reg);
            const std::vector<std::string> calls = device.GetCallTexts();
            if (step.expectedTail == nullptr)
            {
                EXPECT_TRUE(calls.empty()) << calls.size();
            }
            else
            {
                ASSERT_EQ(calls.size(), 1u);
                const std::string tail(step.expectedTail);
                // The first argument stands for the surface and is not predictable, so just the
                // call's name and its tail are compared.
                EXPECT_EQ(calls[0].rfind("SurfaceResetHook(", 0), 0u) << calls[0];
                EXPECT_EQ(calls[0].substr(calls[0].size() - tail.size()), tail) << calls[0];
            }
        }
    }
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
    // The threading mode is global. Reading it again from plain arguments keeps direct mode from
    // leaking into later tests.
    ScopedCommandLine plain({"p"});
    GetGfxThreadingModeFromArguments();
}
