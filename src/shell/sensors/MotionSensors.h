#pragma once
// The device's motion and location readings for the engine: accelerometer samples arrive on
// the motion queue's thread and become acceleration events; each frame stores the rotation
// rates, user acceleration, gravity and attitude (zeros and the identity here, as this
// platform never starts gyroscope or device-motion updates). Every reading is turned to the
// content orientation first. The location delegate stores fixes and headings; the system
// creates no location manager of its own.
#include <cstdint>

#include "apple/MotionManager.h"

void TolvaStartMotionUpdates();
void TolvaUpdateGyroData();
bool TolvaIsGyroAvailable();
void TolvaStopMotionUpdates();
// Returns once every accelerometer sample pushed so far has become an acceleration event.
void TolvaWaitForMotionSamples();
// No compass on this platform.
bool TolvaLocationHeadingAvailable();

// The content orientation of the rendering view (1 to 4), 1 before there is one.
int32_t TolvaGetContentOrientation();
// The content orientation the sensors use instead of the view's; 0 gives the view's back
// (tests).
void SetSensorOrientationOverrideForTests(int32_t orientation);
// The manager while motion updates run, else null.
CMMotionManager* GetMotionManager();

// A location service's answers, wherever its manager delivers them.
struct LocationFix
{
    double timestamp = 0; // seconds since 1970
    double latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingFix
{
    double magneticHeading = 0, trueHeading = 0, x = 0, y = 0, z = 0;
    double timestamp = 0;
};
enum LocationServiceState : int32_t
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};
namespace LocationServiceDelegate
{
// The last of the fixes is stored.
void DidUpdateLocations(const LocationFix* fixes, int count);
void DidUpdateHeading(const HeadingFix& heading);
void DidFail();
bool ShouldDisplayHeadingCalibration();
LocationServiceState GetLocationState();
LocationServiceState GetHeadingState();
void ResetForTests();
}
