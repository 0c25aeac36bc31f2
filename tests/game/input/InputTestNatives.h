#pragma once
// What the input scripts read of the engine in the game tests' world, set by the tests: the
// frame count and time, the touches, the acceleration, the screen width, the device's axes,
// and the states scripts play on animators. The touch camera maps a screen pixel to a world
// unit of 1/100 (pixel (150, 250) lies over world (1.5, 2.5)).
#include <map>
#include <string>
#include <vector>

#include "api/input/Touch.h"
#include "api/math/Vector3.h"

namespace System
{
class Object;
}

namespace GameTests
{
struct TestInput
{
    static constexpr float kPixelsPerUnit = 100.0f;

    static int32_t frameCount;
    static std::vector<TolvaEngine::Touch> touches;
    static TolvaEngine::Vector3 acceleration;
    static int32_t screenWidth;
    // Input.GetAxis and Input.GetAxisRaw answers by axis name (0 for others).
    static std::map<std::string, float> deviceAxes;
    static std::map<std::string, float> deviceRawAxes;
    // Input.GetButton, GetButtonDown and GetButtonUp answers by button name (false for others),
    // and Input.mousePosition.
    struct DeviceButton
    {
        bool held = false, down = false, up = false;
    };
    static std::map<std::string, DeviceButton> deviceButtons;
    static TolvaEngine::Vector3 mousePosition;
    // The last state hash played on each animator (by its managed object), and the hash the
    // stand-in StringToHash gives a name.
    static int32_t HashOf(const std::string& name);

    static void Reset();
    static TolvaEngine::Touch MakeTouch(int32_t fingerId, float x, float y, TolvaEngine::TouchPhase phase);
};

// Calls a script's parameterless message (Update, Start, ...) the way the engine does, found
// on its class or a base class; the class name of what it raised, "" when nothing.
std::string CallMessage(System::Object* script, const char* message);
} // namespace GameTests
