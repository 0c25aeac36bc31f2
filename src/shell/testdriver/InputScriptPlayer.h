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
    // Before frame `frame` runs: that frame's events, in order.
    void ApplyFrame(int32_t frame);

private:
    void ApplyTouch(const InputScriptEvent& event);
    void ApplyJoystick(const InputScriptEvent& event);

    InputScript m_Script;
    size_t m_Next = 0;
    std::map<int32_t, Retained<UITouch>> m_Touches;
    std::shared_ptr<GCController> m_Controller;
    std::unique_ptr<GCControllerSource> m_ControllerSource;
};
