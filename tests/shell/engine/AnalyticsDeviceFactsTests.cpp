// The sensor bits of the analytics device facts, as the shell answers them: the motion
// manager's gyroscope, the compass heading and the main view's multi-touch.
#include "online/analytics/ConnectDeviceFacts.h"
#include "shell/app/AppControllerTestSupport.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/AnalyticsDeviceFacts.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/TouchPool.h"

namespace
{
class AnalyticsDeviceFactsTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        InstallAnalyticsDeviceFacts();
    }
    void TearDown() override
    {
        RemoveAnalyticsDeviceFacts();
        AppControllerTest::TearDown();
    }
};

constexpr uint32_t kGyroscope = 1u << 0;
constexpr uint32_t kHeading = 1u << 3;
constexpr uint32_t kMultiTouch = 1u << 4;
constexpr uint32_t kAlways = (1u << 1) | (1u << 2) | (1u << 7);
} // namespace

using TolvaEngine::Connect::GetConnectDeviceFacts;

TEST_F(AnalyticsDeviceFactsTest, SensorBitsFollowTheMainViewsMultiTouch)
{
    // Before launch there is no main view to ask.
    EXPECT_EQ(GetConnectDeviceFacts().sensors & kMultiTouch, 0u);
    controller->DidFinishLaunching(PropertyList::MakeDictionary());
    ASSERT_NE(controller->GetTolvaView(), nullptr);
    for (bool enabled : {true, false, true})
    {
        SetMultipleTouchEnabled(enabled);
        const uint32_t sensors = GetConnectDeviceFacts().sensors;
        EXPECT_EQ(sensors & kMultiTouch, enabled ? kMultiTouch : 0u) << enabled;
        EXPECT_EQ(sensors & kAlways, kAlways);
        // This platform has neither a gyroscope nor a compass.
        EXPECT_EQ(sensors & (kGyroscope | kHeading), 0u);
    }
}

TEST_F(AnalyticsDeviceFactsTest, DeviceAnswersComeThroughTheEnginesPlatformGlue)
{
    // The vendor identifier the shell keeps, as the engine's own text.
    const core::string identifier = GetVendorIdentifier();
    ASSERT_EQ(identifier.size(), 36u);
    EXPECT_STREQ(identifier.c_str(), TolvaVendorIdentifier());
    EXPECT_EQ(GetConnectDeviceFacts().vendorIdentifier, std::string(identifier.c_str()));
    // No motion manager here: the engine hears of no gyroscope.
    EXPECT_FALSE(TolvaIsGyroAvailableForEngine());
}
