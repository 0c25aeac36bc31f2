#pragma once
// Plays an input script into a running player through the paths a device's input takes:
// touches are delivered to the rendering view as the platform delivers them (and so reach
// the touch pool), keys and buttons go to the input manager as the platform layer reports
// them, joystick elements are a connected game controller the shell polls each frame, and
// accelerometer samples come from the motion manager's accelerometer on the motion queue.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/UITouch.h"
#include "shell/testdriver/InputScript.h"

class GCController;
class GCControllerSource;

class InputScriptPlayer
{
public:
    explicit InputScriptPlayer(InputScript script);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    // Before start-up: the devices the script uses are made present (the accelerometer, a
    // game controller).
    void InstallDevices();
    void RemoveDevices();
    // Before frame `frame` runs, with `activeScene` the scene active after the last frame: that
    // frame's events, in order (a scene that became active starts its events' count).
    void ApplyFrame(int32_t frame, const std::string& activeScene);

private:
    void ApplyTouch(const InputScriptEvent& event);
    void ApplyJoystick(const InputScriptEvent& event);

    void Apply(const InputScriptEvent& event, bool& sampled);
    // The player's frame an event runs on: 0 while its scene's visit has not begun.
    int32_t FrameOf(const InputScriptEvent& event) const;

    InputScript m_Script;
    std::vector<bool> m_Applied;
    // Per scene the frames its visits began on (the first frame counted 1 from them).
    std::map<std::string, std::vector<int32_t>> m_Visits;
    std::string m_LastScene;
    std::map<int32_t, Retained<UITouch>> m_Touches;
    std::shared_ptr<GCController> m_Controller;
    std::unique_ptr<GCControllerSource> m_ControllerSource;
};
