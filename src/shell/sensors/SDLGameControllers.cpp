/*
 * Presents SDL's game controllers as the GCController objects that the joystick poll reads.
 * Starting installs one source in the framework; each request for its list updates SDL, drops
 * detached devices, opens new ones, reads them all and then calls the pause handlers. Entries are
 * keyed by SDL's instance id and keep the open handle, the shared controller object and the Start
 * button's last state between requests. Stopping withdraws the source before destroying it.
 */
#include "shell/sensors/SDLGameControllers.h"

#include <SDL2/SDL.h>

#include <string>

#include "core/logging/Log.h"

namespace
{
// SDL reports acceleration in metres per second squared; dividing by this gives multiples of g.
constexpr float kStandardGravity = 9.80665f;

float Axis(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    const int value = SDL_GameControllerGetAxis(c, axis);
    // SDL's range is lopsided, so each side has its own divisor: -32768 gives exactly -1 and 32767
    // exactly 1.
    return value < 0 ? float(value) / 32768.0f : float(value) / 32767.0f;
}

GCControllerButton Button(SDL_GameController* c, SDL_GameControllerButton button)
{
    const bool down = SDL_GameControllerGetButton(c, button) != 0;
    return GCControllerButton{down, down ? 1.0f : 0.0f};
}

// Triggers are analog: pressed past the first tenth of their travel.
GCControllerButton Trigger(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    // For example, a raw 3000 gives about 0.09 and is not pressed, while 4000 gives about 0.12 and
    // is.
    const float value = Axis(c, axis);
    return GCControllerButton{value > 0.1f, value};
}

std::unique_ptr<SDLGameControllers> gInstalled;
} // namespace

SDLGameControllers::~SDLGameControllers() { Stop(); }

bool SDLGameControllers::Start()
{
    if (m_Started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        ErrorString((std::string("Game controllers are not available: ") + SDL_GetError()).c_str());
        return false;
    }
    m_Started = true;
    return true;
}

void SDLGameControllers::Stop()
{
    if (!m_Started)
        return;
    // The handles are closed while the subsystem is still running; quitting comes after.
    for (auto& [id, entry] : m_Entries)
        SDL_GameControllerClose(entry.handle);
    m_Entries.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_Started = false;
}

// Refreshes the controller object from the SDL handle and returns true only when Start has gone
// down since the last read.
bool SDLGameControllers::Read(Entry& entry)
{
    SDL_GameController* c = entry.handle;
    GCController& controller = *entry.controller;
    const char* name = SDL_GameControllerName(c);
    controller.vendorName = name != nullptr ? name : "";
    // Only a reported wired state counts as attached; an unknown power level does not.
    controller.attachedToDevice = SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(c)) == SDL_JOYSTICK_POWER_WIRED;
    GCGamepad pad;
    pad.dpad.up = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    pad.dpad.down = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.dpad.left = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    pad.dpad.right = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // Opposite directions cancel: right alone gives 1, left alone -1, both together 0.
    pad.dpad.x = pad.dpad.right.value - pad.dpad.left.value;
    pad.dpad.y = pad.dpad.up.value - pad.dpad.down.value;
    // SDL's sticks point down for positive y; the platform's point up.
    pad.leftThumbstick.x = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    pad.leftThumbstick.y = -Axis(c, SDL_CONTROLLER_AXIS_LEFTY);
    pad.rightThumbstick.x = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.rightThumbstick.y = -Axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    pad.buttonA = Button(c, SDL_CONTROLLER_BUTTON_A);
    pad.buttonB = Button(c, SDL_CONTROLLER_BUTTON_B);
    pad.buttonX = Button(c, SDL_CONTROLLER_BUTTON_X);
    pad.buttonY = Button(c, SDL_CONTROLLER_BUTTON_Y);
    pad.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    pad.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    pad.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    controller.extendedGamepad = pad;

    if (SDL_GameControllerHasSensor(c, SDL_SENSOR_ACCEL))
    {
        // SDL delivers no sensor data until the sensor is enabled. A failed attempt is repeated at
        // the next read, and a success is remembered in the entry.
        if (!entry.sensorsOn)
            entry.sensorsOn = SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
        float accel[3] = {};
        if (entry.sensorsOn && SDL_GameControllerGetSensorData(c, SDL_SENSOR_ACCEL, accel, 3) == 0)
        {
            GCMotion motion;
            motion.gravity = GCVector{accel[0] / kStandardGravity, accel[1] / kStandardGravity, accel[2] / kStandardGravity};
            // No attitude from SDL: the poll derives it from gravity.
            motion.hasAttitudeAndRotationRate = false;
            controller.motion = motion;
        }
    }
    const bool start = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START) != 0;
    // Start read as up, down, down, up returns false, true, false, false: one pause for each
    // press, however long it is held.
    const bool pressedNow = start && !entry.startHeld;
    entry.startHeld = start;
    return pressedNow;
}

std::vector<std::shared_ptr<GCController>> SDLGameControllers::Controllers()
{
    std::vector<std::shared_ptr<GCController>> list;
    if (!m_Started)
        return list;
    // A pause handler asking for the list again gets it without another update.
    if (m_Reading)
    {
        for (const auto& [id, entry] : m_Entries)
            list.push_back(entry.controller);
        return list;
    }
    SDL_GameControllerUpdate();
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        // A device that is plugged in again gets a new instance id, hence a new entry and a new
        // GCController without the old pause handler.
        if (!SDL_GameControllerGetAttached(it->second.handle))
        {
            SDL_GameControllerClose(it->second.handle);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    for (int i = 0, count = SDL_NumJoysticks(); i < count; ++i)
    {
        // Device indices shift as devices come and go, but instance ids do not, so the id tells
        // whether a device is already open.
        if (!SDL_IsGameController(i) || m_Entries.count(SDL_JoystickGetDeviceInstanceID(i)) != 0)
            continue;
        SDL_GameController* handle = SDL_GameControllerOpen(i);
        if (handle == nullptr)
            continue;
        m_Entries[SDL_JoystickGetDeviceInstanceID(i)] = Entry{handle, std::make_shared<GCController>(), false, false};
    }
    // Presses are collected and delivered after the loop, so a handler that asks for the list
    // finds each entry already read, in the same order as the list returned here.
    std::vector<std::shared_ptr<GCController>> paused;
    for (auto& [id, entry] : m_Entries)
    {
        if (Read(entry))
            paused.push_back(entry.controller);
        list.push_back(entry.controller);
    }
    // While this is set, a nested request returns the entries as they are instead of updating and
    // reading them in the middle of this call.
    m_Reading = true;
    for (const std::shared_ptr<GCController>& controller : paused)
        controller->PressPause();
    m_Reading = false;
    return list;
}

bool StartSDLGameControllers()
{
    if (gInstalled)
        return true;
    // A source installed before the window (an input script's game controller) stays the one
    // the shell polls: SDL's poll would put the controllers it sees in its place.
    if (GameControllerFramework::GetControllerClass() != nullptr)
        return true;
    auto controllers = std::make_unique<SDLGameControllers>();
    // After a failure gInstalled stays empty, so a later call tries again.
    if (!controllers->Start())
        return false;
    gInstalled = std::move(controllers);
    // The framework gets a bare pointer; gInstalled owns the source and must outlive its use
    // there.
    GameControllerFramework::SetControllerSource(gInstalled.get());
    return true;
}

void StopSDLGameControllers()
{
    if (!gInstalled)
        return;
    // Withdrawn only if it is still the installed source, so one set by others stays, and before
    // the reset, so the framework does not keep a pointer to a destroyed object.
    if (GameControllerFramework::GetControllerClass() == gInstalled.get())
        GameControllerFramework::SetControllerSource(nullptr);
    gInstalled.reset();
}
