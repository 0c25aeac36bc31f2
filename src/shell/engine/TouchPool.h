#pragma once
// The engine's touch pool: 128 slots the view's touches are written into whenever the
// platform delivers them (ProcessTouchSet), settled and published once per frame
// (UpdateTouchFrame) and read by the input manager and the scripts through the player's
// touch interface. The same frame counter frames the acceleration events the sensor handler
// pushes from its own queue.
//
// Touches: main thread only. Acceleration: any thread (its own lock).
#include <cstdint>
#include <vector>

#include "apple/UITouch.h"
#include "core/math/Vector3f.h"
#include "player/platform/TouchInput.h"

class UIView;

inline constexpr uint32_t kTouchSlotCount = 128;
inline constexpr uint32_t kMaxAccelerationEventsPerFrame = 120;
inline constexpr char kOutOfFreeTouchesMessage[] = "Out of free touches!";

// One slot: the public record, then what the pool keeps of the platform touch.
struct TouchSlot : Touch
{
    Retained<UITouch> nativeTouch; // null: a free slot
    uint32_t frameMarker = 0;      // frame counter when last written
    double lastTimestamp = 0;      // seconds, never negative
    int32_t pendingPhase = 0;      // an end held back for the next frame, else 0
};

struct AccelerationEvent
{
    float x, y, z, deltaTime;
};

// Writes the changed touches into the pool; touches the platform no longer tracks (not in
// `all`; every one when `all` is null) are cancelled.
void ProcessTouchSet(const TouchSet& changed, const TouchSet* all);
// The view's four touch methods (also the touch-fix recognizer's).
void ProcessTouchesBegan(const TouchSet& touches, const UIEvent* event);
void ProcessTouchesMoved(const TouchSet& touches, const UIEvent* event);
void ProcessTouchesEnded(const TouchSet& touches, const UIEvent* event);
void ProcessTouchesCancelled(const TouchSet& touches, const UIEvent* event);
// Settles the frame's phases, publishes the touches in use, frees the finished slots, then
// lets the input manager take them.
void UpdateTouchFrame();

uint32_t GetTouchCount();
// False when `index` is not below the published count.
bool GetTouch(uint32_t index, Touch& out);
// Published touches still down (not ended or cancelled) and not indirect.
uint32_t CountActiveTouches();

// Start-up and clean-up: the pool and the acceleration events cleared (InitTouchInput also
// restarts the frame counter at 1 and installs the pool as the player's touch input;
// ShutdownTouchInput removes it).
void InitTouchInput();
void ShutdownTouchInput();
void ResetTouchPool();

// How a view's touches are taken: 0 ignored, 1 measured in the main view, other modes as the
// view itself.
void SetViewTouchProcessing(const UIView* view, int32_t mode);
bool IsMultipleTouchEnabled();
void SetMultipleTouchEnabled(bool enabled);
// Whether touches report pressure: force touch on the main screen, or a stylus tablet.
bool IsTouchPressureSupported();
// Stylus touches take precise locations and angles (off at start).
void SetStylusAnglesEnabled(bool enabled);

void PushAccelerationEvent(const Vector3f& acceleration, double timestamp);
void ClearAccelerationEvents();
Vector3f GetLastAcceleration();
// The events of the current frame (a copy).
std::vector<AccelerationEvent> GetAccelerationEvents();
bool IsMousePresent();

// The slots as they are (tests).
const TouchSlot& GetTouchSlotForTests(uint32_t index);
uint32_t GetTouchSlotsInUseForTests();
// Forgets the view sets, the stylus option and the answers computed once (tests).
void ResetTouchInputForTests();
