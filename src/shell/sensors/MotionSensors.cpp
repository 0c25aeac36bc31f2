/*
 * Passes accelerometer samples, per-frame motion values and location answers on to the engine.
 * Starting makes the queue and the manager; samples are then handled on the queue's thread, which
 * takes the orientation from an atomic that the main thread refreshes at each gyro update and each
 * heading. Stopping destroys the manager, and its absence is what lets a later start begin
 * sampling again. The location and heading states are kept apart from all this, in atomics set by
 * the delegate functions.
 */
#include "shell/sensors/MotionSensors.h"

#include <atomic>
#include <memory>

#include "shell/app/TolvaAppController.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/sensors/SensorOrientation.h"
#include "shell/view/TolvaView.h"

namespace
{
OperationQueue* gMotionQueue = nullptr;
std::unique_ptr<CMMotionManager> gMotionManager;
// Nothing in the system turns the gyroscope on or changes its interval.
constexpr bool kGyroEnabled = false;
constexpr bool kCompensateForOrientation = true;
// Atomic because the sample handler reads it on the queue's thread; 0 means no override.
std::atomic<int32_t> gOrientationOverride{0};
// The content orientation as the main thread last read it, for the motion queue's thread
// (which must not touch the views).
std::atomic<int32_t> gSampleOrientation{1};
std::atomic<int32_t> gLocationState{kLocationServiceStopped};
std::atomic<int32_t> gHeadingState{kLocationServiceStopped};

// Main thread: reads the view and passes the answer on to the sample handler.
int32_t Orientation()
{
    const int32_t o = kCompensateForOrientation ? TolvaGetContentOrientation() : 1;
    // No other data is published through this value, so relaxed order is enough; at worst a sample
    // is turned by the previous orientation.
    gSampleOrientation.store(o, std::memory_order_relaxed);
    return o;
}

void StoreVectors(SensorVector3 rate, SensorVector3 unbiased, SensorVector3 user, SensorVector3 gravity, int32_t o)
{
    rate = CompensateVector(rate, o);
    unbiased = CompensateVector(unbiased, o);
    user = CompensateVector(user, o);
    gravity = CompensateVector(gravity, o);
    SetRotationRate(rate.x, rate.y, rate.z);
    SetUnbiasedRotationRate(unbiased.x, unbiased.y, unbiased.z);
    SetUserAcceleration(user.x, user.y, user.z);
    SetGravity(gravity.x, gravity.y, gravity.z);
}
} // namespace

int32_t TolvaGetContentOrientation()
{
    // The override comes before any look at the controller or view, so tests need neither.
    if (const int32_t forced = gOrientationOverride.load(); forced != 0)
        return forced;
    const TolvaAppController* app = GetAppController();
    const TolvaView* view = app != nullptr ? app->GetTolvaView() : nullptr;
    // A view that reports 0 has no orientation to give and is treated like a missing view.
    return view != nullptr && view->GetContentOrientation() != 0 ? view->GetContentOrientation() : 1;
}

void SetSensorOrientationOverrideForTests(int32_t orientation) { gOrientationOverride.store(orientation); }

CMMotionManager* GetMotionManager() { return gMotionManager.get(); }

void TolvaStartMotionUpdates()
{
    if (gMotionQueue == nullptr)
        gMotionQueue = OperationQueue::Create("com.tolva.motion", 1);
    // Only the call that makes the manager goes on to start the accelerometer. A changed frequency
    // therefore takes effect only after TolvaStopMotionUpdates and a new start.
    const bool madeNow = gMotionManager == nullptr;
    if (madeNow)
        gMotionManager = std::make_unique<CMMotionManager>();
    // Gyroscope and device-motion updates would start here when enabled; nothing enables them.
    if (!madeNow || !gMotionManager->IsAccelerometerAvailable())
        return;
    const int32_t frequency = TolvaAccelerometerFrequency();
    // A frequency below 1 means no sampling, and the check keeps 0 out of the division below.
    if (frequency < 1)
        return;
    // Called for its side effect: it stores the current orientation before the first sample can
    // arrive on the other thread.
    Orientation();
    gMotionManager->StartAccelerometerUpdates(gMotionQueue, [](CMAcceleration a, double timestamp) {
        // The override is read here directly, so it applies to the next sample without waiting for
        // the main thread to refresh the stored orientation.
        const int32_t o = gOrientationOverride.load();
        const SensorVector3 turned =
            CompensateVector({float(a.x), float(a.y), float(a.z)}, o != 0 ? o : gSampleOrientation.load(std::memory_order_relaxed));
        TolvaQueueAcceleration(turned.x, turned.y, turned.z, timestamp);
    });
    // The interval is in seconds: a frequency of 60 gives about 0.0167.
    gMotionManager->SetAccelerometerUpdateInterval(1.0f / float(frequency));
}

// Needed each frame even though the values are constant: its Orientation call is what lets
// accelerometer samples follow a rotation of the content.
void TolvaUpdateGyroData()
{
    // Without gyroscope or device-motion data (always, here) the frame reads zeros and the
    // identity attitude.
    const int32_t o = Orientation();
    StoreVectors({}, {}, {}, {}, o);
    const SensorQuaternion attitude = CompensateAttitude(SensorQuaternion(), gMotionManager != nullptr ? o : 1);
    SetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

bool TolvaIsGyroAvailable() { return gMotionManager != nullptr && gMotionManager->IsGyroAvailable(); }

void TolvaStopMotionUpdates()
{
    if (gMotionManager != nullptr)
    {
        // Updates are stopped while the manager still exists; the reset then makes
        // GetMotionManager return null.
        gMotionManager->StopGyroUpdates();
        gMotionManager->StopDeviceMotionUpdates();
        gMotionManager->StopAccelerometerUpdates();
        gMotionManager.reset();
    }
    // The queue itself lives on with the process (its workers may still be finishing a sample).
}

void TolvaWaitForMotionSamples()
{
    if (gMotionQueue != nullptr)
        gMotionQueue->WaitUntilAllOperationsAreFinished();
}

bool TolvaLocationHeadingAvailable() { return false; }

void LocationServiceDelegate::DidUpdateLocations(const LocationFix* fixes, int count)
{
    // An empty list changes neither the state nor the stored location, and the check keeps the
    // index count - 1 valid.
    if (fixes == nullptr || count <= 0)
        return;
    const LocationFix& last = fixes[count - 1];
    gLocationState.store(kLocationServiceRunning);
    LocationRecord record;
    record.timestamp = last.timestamp;
    record.latitude = float(last.latitude);
    record.longitude = float(last.longitude);
    record.altitude = float(last.altitude);
    record.horizontalAccuracy = float(last.horizontalAccuracy);
    record.verticalAccuracy = float(last.verticalAccuracy);
    SetLastLocation(record);
}

void LocationServiceDelegate::DidUpdateHeading(const HeadingFix& heading)
{
    gHeadingState.store(kLocationServiceRunning);
    const int32_t o = Orientation();
    // Only x and y are turned to the content orientation; z is left out here and stored below as
    // it was read.
    const SensorVector3 raw = CompensateVector({float(heading.x), float(heading.y), 0}, o);
    HeadingRecord record;
    record.magneticHeading = CompensateHeading(float(heading.magneticHeading), o);
    record.trueHeading = CompensateHeading(float(heading.trueHeading), o);
    record.rawX = raw.x;
    record.rawY = raw.y;
    record.rawZ = float(heading.z);
    record.timestamp = heading.timestamp;
    SetLastHeading(record);
}

void LocationServiceDelegate::DidFail()
{
    // A failure marks both services, since the call does not say which one failed. The next fix or
    // heading sets its own state back to running.
    gLocationState.store(kLocationServiceFailed);
    gHeadingState.store(kLocationServiceFailed);
}

bool LocationServiceDelegate::ShouldDisplayHeadingCalibration() { return false; }
LocationServiceState LocationServiceDelegate::GetLocationState() { return LocationServiceState(gLocationState.load()); }
LocationServiceState LocationServiceDelegate::GetHeadingState() { return LocationServiceState(gHeadingState.load()); }

// Only the states go back; the last location and heading handed to the engine are not touched.
void LocationServiceDelegate::ResetForTests()
{
    gLocationState.store(kLocationServiceStopped);
    gHeadingState.store(kLocationServiceStopped);
}
