// Motion and location readings: turned to the content orientation, accelerometer samples on
// the motion queue's thread, the per-frame store without gyroscope data, and the location
// delegate's fixes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/TouchPool.h"
#include "shell/sensors/MotionSensors.h"
#include "shell/sensors/SensorOrientation.h"

namespace
{
// The fixture gives each test a fresh start in state that outlives it: platform services, the
// acceleration event list, the location delegate, the orientation override and the settings slot
// of the manager table. The tests fix an orientation, feed a reading in by a pushed sample, a
// setter or a delegate call, and read it back through the sensor getters. Pushed accelerometer
// samples cross to another thread, so that test polls for its result, while the frame update and
// the delegate calls are checked as soon as they return.
class MotionSensors : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformServicesForTests();
        ClearAccelerationEvents();
        LocationServiceDelegate::ResetForTests();
    }
    void TearDown() override
    {
        // Updates stop before the event list is cleared further down, because a running
        // accelerometer could still add to it.
        TolvaStopMotionUpdates();
        CMMotionManager::SetAccelerometerAvailable(false);
        SetSensorOrientationOverrideForTests(0);
        // The slot is emptied before the object goes, so a lookup through the manager table cannot
        // reach a destroyed PlayerSettings.
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        ClearAccelerationEvents();
        ResetPlatformServicesForTests();
    }
    // Creates the settings and registers them for the sensor code to find. The fixture keeps the
    // only pointer it destroys by, so a second call in one test must be preceded by destroying the
    // first object, as the frequency loop below does.
    void UseFrequency(int32_t frequency)
    {
        m_Settings = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->accelerometerFrequency = frequency;
        SetGameManagerByIndex(kPlayerSettingsIndex, m_Settings);
    }
    // Owned by the fixture; null in tests that never call UseFrequency.
    PlayerSettings* m_Settings = nullptr;
};

// Polls up to 500 times with 2 ms pauses, so it gives up after about a second. On a timeout it
// returns whatever has arrived, possibly nothing, so callers must check the size before indexing.
std::vector<AccelerationEvent> WaitForEvents(size_t count)
{
    for (int i = 0; i < 500; ++i)
    {
        std::vector<AccelerationEvent> events = GetAccelerationEvents();
        if (events.size() >= count)
            return events;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return GetAccelerationEvents();
}
} // namespace

TEST(SensorOrientation, VectorsAndHeadingsTurnWithTheContent)
{
    struct Case
    {
        int orientation;
        SensorVector3 acceleration;
        float heading;
    };
    // Expected results for the vector (1, 0, 0.5) and the heading 10. Orientation 2 adds 180
    // degrees, 3 adds 90 and 4 adds 270; 5 gives the same as 1, with nothing turned.
    const Case cases[] = {
        {1, {1, 0, 0}, 10}, {2, {-1, 0, 0}, 190}, {3, {0, 1, 0}, 100}, {4, {0, -1, 0}, 280}, {5, {1, 0, 0}, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        const SensorVector3 turned = CompensateVector({1, 0, 0.5f}, c.orientation);
        EXPECT_FLOAT_EQ(turned.x, c.acceleration.x);
        EXPECT_FLOAT_EQ(turned.y, c.acceleration.y);
        EXPECT_FLOAT_EQ(turned.z, 0.5f);
        EXPECT_FLOAT_EQ(CompensateHeading(10, c.orientation), c.heading);
    }
    // The identity attitude becomes the orientation's own turn; 1 leaves it as it is.
    const SensorQuaternion landscape = CompensateAttitude(SensorQuaternion(), 3);
    // A quarter turn about z has the sine and cosine of 45 degrees, 0.7071, as its z and w. The
    // opposite signs are part of what is checked.
    EXPECT_FLOAT_EQ(landscape.z, 0.70710677f);
    EXPECT_FLOAT_EQ(landscape.w, -0.70710677f);
    const SensorQuaternion upright = CompensateAttitude({0.1f, 0.2f, 0.3f, 0.9f}, 1);
    EXPECT_FLOAT_EQ(upright.x, 0.1f);
    EXPECT_FLOAT_EQ(upright.w, 0.9f);
    // Upside down twice is the identity again.
    const SensorQuaternion twice = CompensateAttitude(CompensateAttitude(SensorQuaternion(), 2), 2);
    // Two half turns add up to a full one, which a quaternion may give as w = 1 or w = -1; both
    // are the same rotation, hence the absolute value.
    EXPECT_FLOAT_EQ(std::abs(twice.w), 1.0f);
}

TEST_F(MotionSensors, AccelerometerSamplesArriveTurnedOnTheMotionQueue)
{
    UseFrequency(60);
    // The sensor's presence and the frequency must be in place before the start, which decides
    // from them whether the accelerometer runs.
    CMMotionManager::SetAccelerometerAvailable(true);
    SetSensorOrientationOverrideForTests(3);
    TolvaStartMotionUpdates();
    CMMotionManager* manager = GetMotionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsAccelerometerActive());
    // The interval is divided in float and then widened. 1.0 / 60.0 in double is a different
    // number, and this comparison would tell them apart.
    EXPECT_DOUBLE_EQ(manager->GetAccelerometerUpdateInterval(), double(1.0f / 60.0f));
    manager->PushAccelerometerSample({1, 0, 0}, 1.0);
    const std::vector<AccelerationEvent> events = WaitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].x, 0);
    EXPECT_FLOAT_EQ(events[0].y, 1);
    // A second start changes nothing; after the stop samples go nowhere.
    TolvaStartMotionUpdates();
    EXPECT_EQ(GetMotionManager(), manager);
    TolvaStopMotionUpdates();
    EXPECT_EQ(GetMotionManager(), nullptr);
}

TEST_F(MotionSensors, NoAccelerometerUpdatesBelowOnePerSecondOrWithoutTheSensor)
{
    // Each pair breaks one condition alone: frequency 0 with a sensor, then 60 without one. The
    // manager is still created in both cases; just its accelerometer stays off.
    for (const auto& [frequency, available] : {std::pair{0, true}, std::pair{60, false}})
    {
        UseFrequency(frequency);
        CMMotionManager::SetAccelerometerAvailable(available);
        TolvaStartMotionUpdates();
        ASSERT_NE(GetMotionManager(), nullptr);
        EXPECT_FALSE(GetMotionManager()->IsAccelerometerActive());
        EXPECT_FALSE(TolvaIsGyroAvailable());
        TolvaStopMotionUpdates();
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(m_Settings);
        // Without this, TearDown would destroy the last round's object a second time.
        m_Settings = nullptr;
    }
}

TEST_F(MotionSensors, TheFrameStoresZerosAndTheAttitudeWithoutGyroscopeData)
{
    SetSensorOrientationOverrideForTests(3);
    // Values other than the defaults go in first, so the zeros read later prove that the update
    // overwrote them.
    SetGravity(1, 2, 3);
    SetAttitude(1, 1, 1, 1);
    // Without a manager: zeros and the identity, not turned.
    TolvaUpdateGyroData();
    const SensorRecords& records = GetSensorRecords();
    EXPECT_EQ(records.gravity.x, 0);
    EXPECT_EQ(records.gravity.z, 0);
    EXPECT_EQ(records.attitude[2], 0);
    EXPECT_EQ(records.attitude[3], 1);
    EXPECT_FALSE(TolvaIsGyroAvailable());
    // With one: the identity turned to the content.
    TolvaStartMotionUpdates();
    TolvaUpdateGyroData();
    EXPECT_FLOAT_EQ(GetSensorRecords().attitude[2], 0.70710677f);
    EXPECT_FLOAT_EQ(GetSensorRecords().attitude[3], -0.70710677f);
}

TEST_F(MotionSensors, TheLocationDelegateStoresTheLastFixAndTurnedHeadings)
{
    SetSensorOrientationOverrideForTests(4);
    // Both fixes arrive in one call and the later one wins, so the checks read 200, 10 and 50 from
    // the second entry.
    const LocationFix fixes[] = {{100, 1, 2, 3, 4, 5}, {200, 10, 20, 30, 40, 50}};
    LocationServiceDelegate::DidUpdateLocations(fixes, 2);
    EXPECT_EQ(LocationServiceDelegate::GetLocationState(), kLocationServiceRunning);
    EXPECT_EQ(GetLastLocation().timestamp, 200);
    EXPECT_EQ(GetLastLocation().latitude, 10);
    EXPECT_EQ(GetLastLocation().verticalAccuracy, 50);
    LocationServiceDelegate::DidUpdateHeading(HeadingFix{10, 20, 1, 0, 7, 300});
    EXPECT_EQ(LocationServiceDelegate::GetHeadingState(), kLocationServiceRunning);
    // Orientation 4 adds 270 degrees to both headings, 10 to 280 and 20 to 290, and turns the raw
    // vector (1, 0, 7) into (0, -1, 7).
    EXPECT_FLOAT_EQ(GetLastHeading().magneticHeading, 280);
    EXPECT_FLOAT_EQ(GetLastHeading().trueHeading, 290);
    EXPECT_FLOAT_EQ(GetLastHeading().rawX, 0);
    EXPECT_FLOAT_EQ(GetLastHeading().rawY, -1);
    EXPECT_FLOAT_EQ(GetLastHeading().rawZ, 7);
    EXPECT_FALSE(LocationServiceDelegate::ShouldDisplayHeadingCalibration());
    // A single failure call moves both the location and the heading state to failed.
    LocationServiceDelegate::DidFail();
    EXPECT_EQ(LocationServiceDelegate::GetLocationState(), kLocationServiceFailed);
    EXPECT_EQ(LocationServiceDelegate::GetHeadingState(), kLocationServiceFailed);
    EXPECT_FALSE(TolvaLocationHeadingAvailable());
}
