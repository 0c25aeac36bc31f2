// A light's command buffers: the shared light record's set of 6 events, handed over when the
// record is copied, and the shadow events that run it with their pass masks.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/GfxTestSupport.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/shadows/LightEventCommandBuffers.h"
#include "lighting/shadows/ScreenSpaceShadows.h"

namespace
{
// The list is a function-local static, so it lives for the whole test run. A test that compares it
// must clear it first, or ids from earlier plays stay in front.
std::vector<int32_t>& LightEventsHeard()
{
    static std::vector<int32_t> heard;
    return heard;
}

// Returns a buffer that the caller holds one reference to and must release. The lambda captures
// nothing, so it can pass as a plain function pointer, and the id reaches it as the event
// argument.
RenderingCommandBuffer* MakeLightEventReporter(int32_t id)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, "Light Buffer");
    buffer->IssuePluginEvent([](int32_t event, void*) { LightEventsHeard().push_back(event); }, uint32_t(id));
    return buffer;
}
} // namespace

TEST(LightEventCommandBuffersTest, ShadowEventsRunTheLightsSetAtTheMatchingEventsWithTheirMasks)
{
    ScopedMainRecordingDevice device;
    LightEventsHeard().clear();
    SharedLightData* light = SharedLightData::Create(kMemTest);
    ASSERT_NE(light->commandBuffers, nullptr);
    EXPECT_EQ(light->commandBuffers->GetEventCount(), 6);
    const int32_t events[] = {kLightEventBeforeShadowMap, kLightEventAfterShadowMap, kLightEventBeforeScreenspaceMask,
                              kLightEventAfterScreenspaceMask, kLightEventBeforeShadowMapPass, kLightEventAfterShadowMapPass};
    for (int32_t event : events)
    {
        RenderingCommandBuffer* buffer = MakeLightEventReporter(event);
        // Relies on the numeric order of the events: the two per-pass ones are not below
        // kLightEventBeforeShadowMapPass and get mask 64, the other four get -1, which has every
        // bit set.
        light->commandBuffers->AddCommandBuffer(event, buffer, event >= kLightEventBeforeShadowMapPass ? 64 : -1);
        // Drops only the test's own reference. The set keeps the buffer alive for the runs below.
        buffer->Release();
    }
    ShaderPassContext context;
    LightEventCommandBuffers runner(*light->commandBuffers, context);
    runner.Run(kShadowEventBeforeShadowMap, kShadowPassAllCascades);
    runner.Run(kShadowEventBeforeShadowMapPass, ShadowPassCascadeMask(0));
    runner.Run(kShadowEventAfterShadowMapPass, ShadowPassCascadeMask(0));
    // Cascade 1 has no bit in common with mask 64, so this run must stay silent. That is why seven
    // runs leave six ids in the expected list.
    runner.Run(kShadowEventBeforeShadowMapPass, ShadowPassCascadeMask(1));
    runner.Run(kShadowEventAfterShadowMap, kShadowPassAllCascades);
    runner.Run(kShadowEventBeforeScreenspaceMask, 0xFFFFFFFFu);
    runner.Run(kShadowEventAfterScreenspaceMask, 0xFFFFFFFFu);
    EXPECT_EQ(LightEventsHeard(), (std::vector<int32_t>{kLightEventBeforeShadowMap, kLightEventBeforeShadowMapPass,
                                             kLightEventAfterShadowMapPass, kLightEventAfterShadowMap,
                                             kLightEventBeforeScreenspaceMask, kLightEventAfterScreenspaceMask}));
    light->Release();
}

TEST(LightEventCommandBuffersTest, UnsharingARecordHandsItsBuffersToTheCopy)
{
    SharedLightData* light = SharedLightData::Create(kMemTest);
    RenderingCommandBuffer* buffer = MakeLightEventReporter(1);
    light->commandBuffers->AddCommandBuffer(kLightEventAfterShadowMap, buffer, 960);
    // The second reference makes the record shared. With a single owner there would be no need for
    // a copy, and the two pointers could stay equal.
    light->AddRef();
    SharedLightData* mine = light;
    UnshareLightData(mine);
    ASSERT_NE(mine, light);
    ASSERT_EQ(mine->commandBuffers->GetBuffers(kLightEventAfterShadowMap).size(), 1u);
    EXPECT_EQ(mine->commandBuffers->GetBuffers(kLightEventAfterShadowMap)[0], buffer);
    EXPECT_EQ(mine->commandBuffers->GetPassMasks(kLightEventAfterShadowMap)[0], 960);
    ASSERT_EQ(light->commandBuffers->GetBuffers(kLightEventAfterShadowMap).size(), 1u);
    // The old record still has an entry for the event, but with a different buffer. The original
    // went to the copy.
    EXPECT_NE(light->commandBuffers->GetBuffers(kLightEventAfterShadowMap)[0], buffer);
    // One reference is the test's and one belongs to the copy. A count of 3 would mean that the
    // old record had kept its hold as well.
    EXPECT_EQ(buffer->GetRefCount(), 2);
    mine->Release();
    light->Release();
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release();
}
