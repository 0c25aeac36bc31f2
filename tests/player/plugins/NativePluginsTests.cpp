// Device events reach the renderer record, the engine-wide device-event list and every
// plug-in's callback; render events need a device; audio effects are asked by index.
#include <gtest/gtest.h>

#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "player/plugins/NativePlugins.h"
#include "player/services/PlayerGfxDevice.h"

namespace
{
std::vector<int32_t> gDeviceEvents;
void RecordDeviceEvent(int32_t type) { gDeviceEvents.push_back(type); }

std::vector<int32_t> gPluginCalls;
void PluginDeviceEvent(void*, int32_t renderer, int32_t type)
{
    gPluginCalls.push_back(renderer);
    gPluginCalls.push_back(type);
}
void PluginRenderEvent(int32_t id) { gPluginCalls.push_back(id); }
int32_t PluginAudioEffects(void** out)
{
    *out = nullptr;
    return 3;
}

class NativePluginsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gDeviceEvents.clear();
        gPluginCalls.clear();
        GlobalCallbacks::Get().gfxDeviceEvent.Register(&RecordDeviceEvent);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&RecordDeviceEvent);
        ClearNativePlugins();
        SetPlayerGfxDevice(nullptr);
    }
};
} // namespace

TEST_F(NativePluginsTest, WithNoPluginsACreatedDeviceSetsTheRendererAndRunsTheDeviceEventList)
{
    ASSERT_EQ(GetNativePluginCount(), 0);
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetCurrentPluginRenderer(), 11);
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetCurrentPluginRenderer(), 11);
    EXPECT_EQ(gDeviceEvents, (std::vector<int32_t>{0, 1}));
    void* definitions = &definitions;
    EXPECT_EQ(GetNativePluginAudioEffects(GetNativePluginCount(), &definitions), 0);
    EXPECT_EQ(GetNativePluginAudioEffects(-1, &definitions), 0);
}

TEST_F(NativePluginsTest, RegisteredPluginsGetEventsInListOrder)
{
    NativePlugin full;
    full.deviceEvent = &PluginDeviceEvent;
    full.renderEvent = &PluginRenderEvent;
    full.audioEffectDefinitions = &PluginAudioEffects;
    RegisterNativePlugin(full);
    RegisterNativePlugin(NativePlugin{}); // no callbacks at all
    ASSERT_EQ(GetNativePluginCount(), 2);

    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventInitialize);
    EXPECT_EQ(gPluginCalls, (std::vector<int32_t>{8, 0}));
    // Without a graphics device render events go nowhere.
    SendRenderEventToPlugins(77);
    EXPECT_EQ(gPluginCalls.size(), 2u);
    NullGfxDevice device;
    SetPlayerGfxDevice(&device);
    SendRenderEventToPlugins(77);
    EXPECT_EQ(gPluginCalls, (std::vector<int32_t>{8, 0, 77}));
    // The device is flushed before the plug-in's code and forgets its state after it, once per
    // plug-in that takes render events.
    EXPECT_EQ(device.GetCalls().beginPluginEvent, 1);
    EXPECT_EQ(device.GetCalls().endPluginEvent, 1);

    void* definitions = &definitions;
    EXPECT_EQ(GetNativePluginAudioEffects(0, &definitions), 3);
    EXPECT_EQ(definitions, nullptr);
    EXPECT_EQ(GetNativePluginAudioEffects(1, &definitions), 0);
}
