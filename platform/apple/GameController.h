#pragma once
// Game controllers as the shell reads them: each controller's gamepad elements (buttons with
// a pressed flag and an analog value, direction pads and thumbsticks), its optional motion,
// its vendor name and attachment, and the pause handler its Start button calls. The list of
// connected controllers comes from the installed controller source (on this platform the SDL
// adapter, or a test's stand-ins); without one the controller class is missing (nil).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GCControllerButton
{
    bool pressed = false;
    float value = 0;
};

struct GCDirectionPad
{
    float x = 0, y = 0;
    GCControllerButton up, down, left, right;
};

// The extended profile; a standard gamepad reads only the d-pad, face buttons and shoulders.
struct GCGamepad
{
    GCDirectionPad dpad, leftThumbstick, rightThumbstick;
    GCControllerButton buttonA, buttonB, buttonX, buttonY;
    GCControllerButton leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};

struct GCVector
{
    double x = 0, y = 0, z = 0;
};
struct GCQuaternion
{
    double x = 0, y = 0, z = 0, w = 1;
};

struct GCMotion
{
    GCVector gravity, userAcceleration, rotationRate;
    GCQuaternion attitude;
    // Unset: the motion does not answer the question (an older controller); false: it only
    // reports gravity.
    std::optional<bool> hasAttitudeAndRotationRate;
};

class GCController
{
public:
    typedef std::function<void(GCController&)> PauseHandler;

    std::string vendorName;
    bool attachedToDevice = false;
    // At most one of the two profiles is set.
    std::optional<GCGamepad> extendedGamepad;
    std::optional<GCGamepad> gamepad;
    std::optional<GCMotion> motion;

    const PauseHandler& GetPauseHandler() const { return m_PauseHandler; }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = std::move(handler); }
    // The Start button: calls the pause handler, if any.
    void PressPause();

private:
    PauseHandler m_PauseHandler;
};

// Where the connected controllers come from.
class GCControllerSource
{
public:
    virtual ~GCControllerSource() = default;
    // Brings the controllers up to date and lists them in connection order.
    virtual std::vector<std::shared_ptr<GCController>> Controllers() = 0;
};

namespace GameControllerFramework
{
// The class lookup: null when no source is installed (the framework is missing).
GCControllerSource* GetControllerClass();
void SetControllerSource(GCControllerSource* source);
}
