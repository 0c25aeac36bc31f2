/*
 * Polls the connected controllers and writes their state to the input manager as joystick keys and
 * axes. A poll clears the aggregated entries, reports each controller's pad, motion and pause
 * flag, and only then sends the aggregated keys. Joysticks are numbered by their place in the
 * list, which is fetched again at each poll. Set-up runs at the first poll or query and keeps the
 * controller source it finds, so a source has to be installed before that.
 */
#include "shell/sensors/GameControllers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "apple/GameController.h"
#include "core/logging/Log.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"

namespace
{
// One "joystick button N" key: its code, looked up once in SetUp, and the OR of the controllers'
// states during the current poll.
struct AggregatedButton
{
    int32_t keyCode = 0;
    bool pressed = false;
};

bool gSetUp = false;
GCControllerSource* gControllerClass = nullptr;
AggregatedButton gAggregated[BTN_COUNT];
constexpr int32_t kPauseFlagCount = 4;
bool gPauseFlags[kPauseFlagCount] = {};
GCQuaternion gLastRemoteAttitude;
double gLastRemoteTime = 0;
double (*gClock)() = nullptr;

double Now()
{
    if (gClock != nullptr)
        return gClock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Formats a key name and looks up its code: "joystick %d button %d" with 2 and 5 asks for
// "joystick 2 button 5". A format with one placeholder leaves b unused.
int32_t KeyCode(const char* format, int32_t a, int32_t b = 0)
{
    char name[64];
    snprintf(name, sizeof(name), format, a, b);
    return TolvaKeyCodeForName(name);
}

void SetUp()
{
    gSetUp = true;
    gControllerClass = GameControllerFramework::GetControllerClass();
    for (int32_t n = 0; n < BTN_COUNT; ++n)
        gAggregated[n] = AggregatedButton{KeyCode("joystick button %d", n), false};
}

std::vector<std::shared_ptr<GCController>> ConnectedControllers()
{
    return gControllerClass != nullptr ? gControllerClass->Controllers() : std::vector<std::shared_ptr<GCController>>();
}

// The handler finds its controller by address at each press, because places in the list shift as
// controllers come and go. Beyond the fourth place there is no flag and the press is dropped.
void InstallPauseHandler(GCController& controller)
{
    controller.SetPauseHandler([](GCController& pressed) {
        const std::vector<std::shared_ptr<GCController>> list = ConnectedControllers();
        for (size_t p = 0; p < list.size() && p < size_t(kPauseFlagCount); ++p)
            if (list[p].get() == &pressed)
                gPauseFlags[p] = !gPauseFlags[p];
    });
}

// A button goes out twice: as a key for pressed or not, and as the axis of the same number for how
// far. A left trigger with value 0.5 puts 0.5 on axis 10.
void ReportButton(int32_t joystick, int32_t button, const GCControllerButton& element)
{
    ReportAggregatedJoystickButton(joystick, button, element.pressed);
    TolvaSetJoystickPosition(joystick, button, element.value);
}

void ReportDpad(int32_t joystick, const GCDirectionPad& dpad)
{
    ReportButton(joystick, 4, dpad.up);
    ReportButton(joystick, 5, dpad.right);
    ReportButton(joystick, 6, dpad.down);
    ReportButton(joystick, 7, dpad.left);
}

void ReportFaceAndShoulders(int32_t joystick, const GCGamepad& pad)
{
    ReportButton(joystick, 8, pad.leftShoulder);
    ReportButton(joystick, 9, pad.rightShoulder);
    ReportButton(joystick, 12, pad.buttonY);
    ReportButton(joystick, 13, pad.buttonB);
    ReportButton(joystick, 14, pad.buttonA);
    ReportButton(joystick, 15, pad.buttonX);
}

void ReportExtended(int32_t j, const GCGamepad& pad)
{
    TolvaSetJoystickPosition(j, 0, pad.leftThumbstick.x);
    // Up is positive on the pad and negative on the engine's axis: a stick pushed fully up has y =
    // 1 and is reported as -1.
    TolvaSetJoystickPosition(j, 1, -pad.leftThumbstick.y);
    TolvaSetJoystickPosition(j, 2, pad.rightThumbstick.x);
    TolvaSetJoystickPosition(j, 3, -pad.rightThumbstick.y);
    ReportDpad(j, pad.dpad);
    ReportFaceAndShoulders(j, pad);
    ReportButton(j, 10, pad.leftTrigger);
    ReportButton(j, 11, pad.rightTrigger);
}

void ReportStandard(int32_t j, const GCGamepad& pad)
{
    // Without thumbsticks the direction pad drives axes 0 and 1; axes 2 and 3 are not written.
    TolvaSetJoystickPosition(j, 0, pad.dpad.x);
    TolvaSetJoystickPosition(j, 1, -pad.dpad.y);
    ReportDpad(j, pad.dpad);
    ReportFaceAndShoulders(j, pad);
}

// The quaternion product a times b. The order of the factors matters.
GCQuaternion Multiply(const GCQuaternion& a, const GCQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The rotation that turns u onto v.
GCQuaternion FromToRotation(GCVector u, GCVector v)
{
    constexpr double kEpsilon = 1.1920929e-7;
    const double lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z), lv = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of almost no length has no direction, and dividing by its length would give
    // infinities or NaN.
    if (lu < kEpsilon || lv < kEpsilon)
        return GCQuaternion();
    u = {u.x / lu, u.y / lu, u.z / lu};
    v = {v.x / lv, v.y / lv, v.z / lv};
    const double k = u.x * v.x + u.y * v.y + u.z * v.z;
    if (k >= 0.999999)
        return GCQuaternion();
    if (k < -0.999999)
        return GCQuaternion{0, 0, 1, 0};
    // With unit vectors s is twice the cosine of half the angle, so cross product / s and s / 2
    // form the quaternion without any trigonometry. From (0, -1, 0) to (0, 0, -1): k = 0, s =
    // 1.414, x = 1 / 1.414 = 0.707 and w = 0.707, a quarter turn about x. The checks on k above
    // keep s away from 0.
    const double s = std::sqrt(2 * (1 + k));
    GCQuaternion q{(u.y * v.z - u.z * v.y) / s, (u.z * v.x - u.x * v.z) / s, (u.x * v.y - u.y * v.x) / s, s / 2};
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return GCQuaternion{q.x / n, q.y / n, q.z / n, q.w / n};
}

void ReportMotion(int32_t j, const GCMotion& motion)
{
    GCVector rate = motion.rotationRate;
    GCQuaternion attitude = motion.attitude;
    // Only an explicit false leads to the derived values; an unset optional means the controller's
    // own rate and attitude are used.
    if (motion.hasAttitudeAndRotationRate.has_value() && !*motion.hasAttitudeAndRotationRate)
    {
        // Only gravity: the attitude is the turn of gravity onto straight down, the rate the
        // change from the last such attitude over the time since it.
        attitude = FromToRotation(motion.gravity, GCVector{0, 0, -1});
        const GCQuaternion& p = gLastRemoteAttitude;
        const double norm = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
        // The conjugate of the last attitude times the new one, divided by the squared length
        // below, is the inverse times the new one: the turn made since the last sample.
        GCQuaternion d = Multiply(GCQuaternion{-p.x, -p.y, -p.z, p.w}, attitude);
        d = GCQuaternion{d.x / norm, d.y / norm, d.z / norm, d.w / norm};
        const double a = std::atan2(2 * (d.w * d.y + d.x * d.z), 1 - 2 * (d.y * d.y + d.x * d.x));
        // Rounding can carry the product slightly past 1 or -1, where asin would return NaN.
        const double b = std::asin(std::clamp(2 * (d.w * d.x - d.y * d.z), -1.0, 1.0));
        const double c = std::atan2(2 * (d.y * d.x + d.w * d.z), 1 - 2 * (d.x * d.x + d.z * d.z));
        const double now = Now();
        const double interval = gLastRemoteTime - now;
        gLastRemoteAttitude = attitude;
        gLastRemoteTime = now;
        // Two samples at one time have no interval to measure a rate over: rate 0.
        rate = interval != 0 ? GCVector{a / interval, b / interval, c / interval} : GCVector{};
    }
    const float values[] = {float(motion.gravity.x),          float(motion.gravity.y),          float(motion.gravity.z),
                            float(motion.userAcceleration.x), float(motion.userAcceleration.y), float(motion.userAcceleration.z),
                            float(rate.x),                    float(rate.y),                    float(rate.z),
                            float(attitude.x),                float(attitude.y),                float(attitude.z),
                            float(attitude.w)};
    // The order of the values fixes the axis numbers: gravity on 15 to 17, user acceleration on 18
    // to 20, rate on 21 to 23, attitude on 24 to 27.
    for (int32_t i = 0; i < 13; ++i)
        TolvaSetJoystickPosition(j, 15 + i, values[i]);
}
} // namespace

void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    // The number indexes gAggregated below, so anything outside 0 to 16 is logged and dropped
    // before a key is touched.
    if (button < 0 || button >= BTN_COUNT)
    {
        ErrorString("buttonNum < BTN_COUNT");
        return;
    }
    TolvaSetJoystickButton(KeyCode("joystick %d button %d", joystick, button), pressed);
    // ORed, so that a controller reporting the button as released does not undo another's press in
    // the same poll.
    gAggregated[button].pressed |= pressed;
}

void TolvaUpdateJoystickData()
{
    if (!gSetUp)
        SetUp();
    for (AggregatedButton& entry : gAggregated)
        entry.pressed = false;
    // Fetched before the flags are read: a source may call pause handlers while it builds the
    // list, as the SDL one does, and such a press then counts in this poll.
    const std::vector<std::shared_ptr<GCController>> controllers = ConnectedControllers();
    for (size_t p = 0; p < controllers.size(); ++p)
    {
        GCController& controller = *controllers[p];
        const int32_t j = int32_t(p) + 1;
        // A handler that is already set stays, so each controller is fitted once.
        if (!controller.GetPauseHandler())
            InstallPauseHandler(controller);
        // The extended profile wins; the plain one is read only when there is no extended one.
        if (controller.extendedGamepad)
            ReportExtended(j, *controller.extendedGamepad);
        else if (controller.gamepad)
            ReportStandard(j, *controller.gamepad);
        if (controller.motion)
            ReportMotion(j, *controller.motion);
        const bool paused = p < size_t(kPauseFlagCount) && gPauseFlags[p];
        // Button 0 is reported at every poll and its flag cleared right after, so a pause shows as
        // pressed in one poll and as released in the next, without a release event.
        ReportAggregatedJoystickButton(j, 0, paused);
        if (p < size_t(kPauseFlagCount))
            gPauseFlags[p] = false;
    }
    for (const AggregatedButton& entry : gAggregated)
        TolvaSetJoystickButton(entry.keyCode, entry.pressed);
}

int32_t TolvaGetJoystickCount()
{
    if (!gSetUp)
        SetUp();
    return int32_t(ConnectedControllers().size());
}

void TolvaGetJoystickName(int32_t index, char* buffer, size_t size)
{
    // With no room even for the terminator the buffer is left untouched.
    if (size == 0)
        return;
    if (!gSetUp)
        SetUp();
    const std::vector<std::shared_ptr<GCController>> controllers = ConnectedControllers();
    if (index < 0 || size_t(index) >= controllers.size())
    {
        snprintf(buffer, size, "unknown");
        return;
    }
    const GCController& c = *controllers[size_t(index)];
    const char* attachment = c.vendorName.find("Forwarded") != std::string::npos ? "unknown"
                             : c.attachedToDevice                                ? "wired"
                                                                                 : "wireless";
    // The index counts from 0 and the name from 1: index 0 with a wired extended pad called "Pad"
    // gives "[extended,wired] joystick 1 by Pad".
    snprintf(buffer, size, "[%s,%s] joystick %d by %s", c.extendedGamepad ? "extended" : "basic", attachment, index + 1,
             c.vendorName.c_str());
}

void SetGameControllerClockForTests(double (*clock)()) { gClock = clock; }

// The test clock stays installed. The aggregated entries need no reset, as the next SetUp rewrites
// them.
void ResetGameControllersForTests()
{
    gSetUp = false;
    gControllerClass = nullptr;
    for (bool& flag : gPauseFlags)
        flag = false;
    gLastRemoteAttitude = GCQuaternion();
    gLastRemoteTime = 0;
}
