#pragma once
// The input-mapping kit: players by id, each with custom controllers by name whose buttons
// scripts set (or answer through a callback) and actions by name read from keys and those
// buttons, and a class-wide ready flag with the handlers it calls when the kit becomes ready.
// Main thread only.
//
// Handlers and callbacks are managed delegates; the kit keeps each alive through a strong GC
// handle until Shutdown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cilnat/Ref.h"

namespace System
{
template<class... A>
class Action;
template<class... T>
class Func;
} // namespace System

namespace inputmap
{
using ReadyHandler = System::Action<>;
using ButtonValueCallback = System::Func<int32_t, bool>;

class CustomController
{
public:
    CustomController(std::string name, int32_t buttonCount);
    ~CustomController();
    CustomController(const CustomController&) = delete;
    CustomController& operator=(const CustomController&) = delete;

    const std::string& Name() const { return m_Name; }
    int32_t ButtonCount() const { return int32_t(m_Buttons.size()); }
    // An index outside the buttons changes nothing.
    void SetButtonValue(int32_t index, bool value);
    // The callback's answer when one is registered, else the value last set; false outside
    // the buttons.
    bool GetButtonValue(int32_t index) const;
    // Replaces the callback the kit asks for button values.
    void SetButtonValueCallback(cilnat::Ref<ButtonValueCallback> callback);

private:
    std::string m_Name;
    std::vector<bool> m_Buttons;
    uint32_t m_Callback = 0;
};

// One action's binding: any of the keys (engine key codes), or a button of one of the
// player's custom controllers.
struct ActionBinding
{
    std::string name;
    std::vector<int32_t> keys;
    std::string controller;
    int32_t button = -1;
};

// Answers whether a key is held this frame.
using KeyReader = std::function<bool(int32_t key)>;

class Player
{
public:
    // A second press of the same action within this many seconds is the action's gesture.
    static constexpr double kGestureWindow = 0.3;

    explicit Player(int32_t id) : m_Id(id) {}
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int32_t Id() const { return m_Id; }
    // Null when the player has no controller of that name.
    CustomController* GetCustomController(const std::string& name) const;
    // A new controller, or the one already under the name.
    CustomController* AddCustomController(const std::string& name, int32_t buttonCount);
    const std::vector<CustomController*>& Controllers() const { return m_Controllers; }

    // Adds the action, or replaces the binding of the one already under the name.
    void MapAction(const ActionBinding& binding);
    bool HasAction(const std::string& name) const;
    // Reads every action once per frame: a second call with the same frame changes nothing.
    void Sample(int64_t frame, double time, const KeyReader& keyHeld);
    // Per action, as of the last sample; false for an unknown action and while the maps are off.
    bool Held(const std::string& name) const;
    bool Pressed(const std::string& name) const;
    bool Released(const std::string& name) const;
    bool Gesture(const std::string& name) const;
    // Off: every query is false until the maps are on again. Sampling goes on meanwhile, so a
    // press made while off is not reported later.
    void SetMapsEnabled(bool enabled) { m_MapsEnabled = enabled; }
    bool MapsEnabled() const { return m_MapsEnabled; }

private:
    struct ActionState
    {
        ActionBinding binding;
        bool held = false;
        bool pressed = false;
        bool released = false;
        bool gesture = false;
        double lastPress = -1.0e9;
    };
    const ActionState* Find(const std::string& name) const;
    bool Read(const ActionBinding& binding, const KeyReader& keyHeld) const;

    int32_t m_Id;
    std::vector<CustomController*> m_Controllers;
    std::vector<ActionState> m_Actions;
    int64_t m_SampledFrame = -1;
    bool m_MapsEnabled = true;
};

// The kit's class-wide side.
namespace Kit
{
bool IsReady();
// Becoming ready calls the ready handlers in the order they were added.
void SetReady(bool ready);
void AddReadyHandler(cilnat::Ref<ReadyHandler> handler);
// The players exist only while the kit is ready: null before.
Player* GetPlayer(int32_t id);
// A new player, or the one already under the id.
Player* AddPlayer(int32_t id);
// Every player, in the order they were added.
const std::vector<Player*>& Players();
// Back to the state of a process that never used the kit: no players, not ready, no handlers.
void Shutdown();
} // namespace Kit
} // namespace inputmap
