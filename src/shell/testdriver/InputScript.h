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
//
// An event may count its frame from a scene's start instead, so a script can follow a play
// whose scene loads take a varying number of frames:
//
//     {"frame": 12, "scene": "Level3", "key": {"name": "space", "down": true}}
//
// is applied before the 12th frame that starts with "Level3" the active scene (frame 1 is the
// frame after the one the scene became active in: the first frame the trace shows it in
// counts 0). "visit": n counts from the n-th time the scene became active (1 when left out).
// A touch begins and ends in events counted the same way (the same scene and visit, or none).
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
    // Empty: `frame` is the player's frame; else it counts from the start of that visit of the scene.
    std::string scene;
    int32_t visit = 1;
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
    // Ordered by frame, file order kept within a frame (events counted from a scene after
    // the others, each scene's visit in the order the file first names it).
    std::vector<InputScriptEvent> events;
    bool HasKind(InputScriptEvent::Kind kind) const;
};

// False with `problem` naming what is wrong and where ("events[3].touch.phase: ...").
bool ParseInputScript(const std::string& text, InputScript& out, std::string& problem);
// Reads and parses the file; a file that cannot be read is a problem too.
bool LoadInputScript(const std::string& path, InputScript& out, std::string& problem);
