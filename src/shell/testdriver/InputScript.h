#pragma once
// A test run's timed input: a small JSON file of events, each on a frame (the first frame
// the player runs is 1), applied before that frame runs, in file order within a frame.
//
//   {"events": [
//     {"frame": 5,  "touch": {"id": 0, "phase": "began", "x": 100, "y": 200}},
//     {"frame": 7,  "touch": {"id": 0, "phase": "ended"}},
//     {"frame": 10, "key": {"name": "right", "down": true}},
//     {"frame": 10, "joystick": {"element": "leftStick", "x": 1, "y": 0}},
//     {"frame": 12, "accelerometer": {"x": 0, "y": -1, "z": 0}}]}
//
// Touch positions are screen pixels from the bottom left, as scripts read them; phases are
// "began", "moved", "ended" and "cancelled" (a touch ends where it last was unless given a
// position; a touch left alone is stationary). Key names are the input manager's ("right", "a", "space",
// "mouse 0", "joystick button 0"). Joystick elements are "leftStick", "rightStick" and
// "dpad" (x and y in [-1, 1]) and "leftTrigger" and "rightTrigger" (value in [0, 1]); they
// keep their values until changed. Accelerometer samples are in units of gravity.
#include <cstdint>
#include <string>
#include <vector>

struct InputScriptEvent
{
    enum Kind
    {
        kTouch,
        kKey,
        kJoystick,
        kAccelerometer,
    };
    enum JoystickElement
    {
        kLeftStick,
        kRightStick,
        kDpad,
        kLeftTrigger,
        kRightTrigger,
    };

    int32_t frame = 0;
    Kind kind = kTouch;
    // Touch: the script's id and the platform touch phase; key: the key code and state.
    int32_t touchId = 0;
    int32_t phase = 0;
    bool hasPosition = false;
    int32_t keyCode = 0;
    bool down = false;
    JoystickElement element = kLeftStick;
    // Touch position, stick or pad values (x, y), trigger value (x), acceleration (x, y, z).
    double x = 0, y = 0, z = 0;
};

struct InputScript
{
    // Ordered by frame, file order kept within a frame.
    std::vector<InputScriptEvent> events;
    bool HasKind(InputScriptEvent::Kind kind) const;
};

// False with `problem` naming what is wrong and where ("events[3].touch.phase: ...").
bool ParseInputScript(const std::string& text, InputScript& out, std::string& problem);
// Reads and parses the file; a file that cannot be read is a problem too.
bool LoadInputScript(const std::string& path, InputScript& out, std::string& problem);
