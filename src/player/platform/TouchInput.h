#pragma once
// The touches of the current frame as the shell publishes them, and the device's last
// acceleration sample. The shell's touch processor
// installs itself at start-up and, after it has settled a frame's touches, calls
// InputManager::SimulateMouseFromTouches. Until then the Null touch input has no touches.
//
// Main thread only, but for GetAcceleration, which the sensor thread also feeds.
#include <cstdint>

#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

// The public touch record: every field 32 bits, 68 bytes in all.
struct Touch
{
    enum Phase : int32_t
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCanceled = 4,
    };
    enum Type : int32_t
    {
        kDirect = 0,
        kIndirect = 1,
        kStylus = 2,
    };

    uint32_t touchId = 0;
    Vector2f position;      // engine screen pixels, origin bottom left
    Vector2f rawPosition;   // view points, origin top left
    Vector2f deltaPosition; // since the frame's first event of this touch
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kBegan;
    int32_t touchType = kDirect;
    float pressure = 1.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(Touch) == 68, "the public touch record is 68 bytes");

class TouchInput
{
public:
    virtual ~TouchInput() = default;
    // Touch slots in use this frame.
    virtual uint32_t GetTouchCount() = 0;
    // Copies slot `index`; false when the index is past the slots in use.
    virtual bool GetTouch(uint32_t index, Touch& out) = 0;
    // Touches still down: not ended or cancelled, and not indirect.
    virtual uint32_t CountActiveTouches() = 0;
    virtual bool IsMultipleTouchEnabled() = 0;
    virtual void SetMultipleTouchEnabled(bool enabled) = 0;
    // The last acceleration sample (x, y, z); zero before the first.
    virtual Vector3f GetAcceleration() = 0;
    // Whether a mouse is attached; a touch device has none.
    virtual bool IsMousePresent() { return false; }
};

class NullTouchInput : public TouchInput
{
public:
    uint32_t GetTouchCount() override { return 0; }
    bool GetTouch(uint32_t, Touch&) override { return false; }
    uint32_t CountActiveTouches() override { return 0; }
    bool IsMultipleTouchEnabled() override { return false; }
    void SetMultipleTouchEnabled(bool) override {}
    Vector3f GetAcceleration() override { return Vector3f(0, 0, 0); }
};

TouchInput& GetTouchInput();
// Null restores the Null touch input.
void SetTouchInput(TouchInput* touches);
