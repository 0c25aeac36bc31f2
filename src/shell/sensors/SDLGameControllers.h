#pragma once
// The game controllers of this platform: SDL's game controllers seen as the platform's
// controllers. A controller SDL has a standard mapping for is an extended gamepad; its
// vendor is SDL's name for it, it is wired when SDL reports a wired power level, its Start
// button calls the pause handler and its accelerometer, when it has one, gives the motion's
// gravity (in g). Joysticks without a mapping are not listed: their layout is unknown.
// Main thread only.
#include <map>
#include <memory>
#include <vector>

#include "apple/GameController.h"

typedef struct _SDL_GameController SDL_GameController;

class SDLGameControllers final : public GCControllerSource
{
public:
    ~SDLGameControllers() override;
    // Starts SDL's game controller subsystem; false (after logging SDL's reason) when it
    // cannot start.
    bool Start();
    void Stop();
    std::vector<std::shared_ptr<GCController>> Controllers() override;

private:
    struct Entry
    {
        SDL_GameController* handle = nullptr;
        std::shared_ptr<GCController> controller;
        bool startHeld = false;
        bool sensorsOn = false;
    };
    // Reads SDL's state into the controller; true when Start went down since the last read.
    static bool Read(Entry& entry);

    bool m_Started = false;
    bool m_Reading = false;
    // By SDL joystick instance ID, in connection order.
    std::map<int32_t, Entry> m_Entries;
};

// Installs the SDL controllers as the platform's controller class (starting SDL's game
// controller subsystem) unless another source is already installed, which is kept; Stop
// removes them. Used by the windowed mode.
bool StartSDLGameControllers();
void StopSDLGameControllers();
