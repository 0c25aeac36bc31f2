/*
 * Turns raw key and button state into per-action held, pressed, released and gesture flags, and
 * owns the players and controllers behind them. One process-wide state holds the ready flag,
 * players and handler handles. Sampling a player reads each action's keys first, then its
 * controller button, which a managed callback may answer; the queries then look only at the stored
 * flags. A frame must therefore be sampled before its queries mean anything, and shutting down
 * deletes the objects whose pointers were handed out.
 */
#include "inputmap/InputMap.h"

#include "cilnat/Runtime.h"
#include "cilnat/System/Delegate.h"

namespace inputmap
{
namespace
{
struct KitState
{
    bool ready = false;
    std::vector<Player*> players;
    std::vector<uint32_t> readyHandlers;
};

// Never destroyed: the players' controllers free GC handles, which must not happen after the
// runtime's own statics are gone at exit (and the kit stays reachable until then).
KitState& State()
{
    static KitState* state = new KitState;
    return *state;
}
} // namespace

// ---- CustomController --------------------------------------------------------------------------
CustomController::CustomController(std::string name, int32_t buttonCount) : m_Name(std::move(name)), m_Buttons(size_t(buttonCount > 0 ? buttonCount : 0)) {}

CustomController::~CustomController()
{
    if (m_Callback != 0)
        cilnat::FreeHandle(m_Callback);
}

// While a callback is registered the value is still stored, but reads do not see it until the
// callback is replaced with null.
void CustomController::SetButtonValue(int32_t index, bool value)
{
    if (index >= 0 && index < ButtonCount())
        m_Buttons[size_t(index)] = value;
}

bool CustomController::GetButtonValue(int32_t index) const
{
    if (index < 0 || index >= ButtonCount())
        return false;
    // Handle 0 means that no callback is registered, so the stored value answers.
    if (m_Callback == 0)
        return m_Buttons[size_t(index)];
    auto* callback = static_cast<ButtonValueCallback*>(cilnat::HandleTarget(m_Callback));
    return callback->Invoke(index);
}

void CustomController::SetButtonValueCallback(cilnat::Ref<ButtonValueCallback> callback)
{
    // The old handle is freed first, since overwriting it would leave the old delegate rooted for
    // good. Passing null leaves 0, which brings the stored button values back into use.
    if (m_Callback != 0)
        cilnat::FreeHandle(m_Callback);
    m_Callback = callback == nullptr ? 0 : cilnat::NewStrongHandle(callback.Get());
}

// ---- Player ------------------------------------------------------------------------------------
Player::~Player()
{
    for (CustomController* controller : m_Controllers)
        delete controller;
}

CustomController* Player::GetCustomController(const std::string& name) const
{
    for (CustomController* controller : m_Controllers)
        if (controller->Name() == name)
            return controller;
    return nullptr;
}

CustomController* Player::AddCustomController(const std::string& name, int32_t buttonCount)
{
    if (CustomController* existing = GetCustomController(name))
        return existing;
    // Controllers are held by pointer, so one handed out earlier stays valid when the vector
    // grows.
    m_Controllers.push_back(new CustomController(name, buttonCount));
    return m_Controllers.back();
}

void Player::MapAction(const ActionBinding& binding)
{
    for (ActionState& action : m_Actions)
        if (action.binding.name == binding.name)
        {
            // Only the binding changes: held and lastPress carry over, so if the old binding was
            // held and the new one is too, the next sample reports no new press.
            action.binding = binding;
            return;
        }
    m_Actions.push_back(ActionState{binding});
}

bool Player::HasAction(const std::string& name) const { return Find(name) != nullptr; }

const Player::ActionState* Player::Find(const std::string& name) const
{
    for (const ActionState& action : m_Actions)
        if (action.binding.name == name)
            return &action;
    return nullptr;
}

bool Player::Read(const ActionBinding& binding, const KeyReader& keyHeld) const
{
    // Any held key settles the answer, and the controller's callback is then not invoked. An empty
    // reader skips the keys.
    for (int32_t key : binding.keys)
        if (keyHeld && keyHeld(key))
            return true;
    if (binding.button < 0)
        return false;
    const CustomController* controller = GetCustomController(binding.controller);
    return controller != nullptr && controller->GetButtonValue(binding.button);
}

void Player::Sample(int64_t frame, double time, const KeyReader& keyHeld)
{
    // A second pass in the same frame would find held already updated and wipe the pressed and
    // released edges.
    if (frame == m_SampledFrame)
        return;
    m_SampledFrame = frame;
    for (ActionState& action : m_Actions)
    {
        const bool held = Read(action.binding, keyHeld);
        // Both edges compare against the previous sample's held, so held must be assigned after
        // them.
        action.pressed = held && !action.held;
        action.released = !held && action.held;
        action.held = held;
        action.gesture = false;
        if (!action.pressed)
            continue;
        // The press that completes a gesture does not start the next one.
        action.gesture = time - action.lastPress <= kGestureWindow;
        // The far-past value puts the next press outside the window. Presses at 1.0, 1.2 and 1.4 s
        // give no gesture, a gesture, then none; the third is stored as a possible first press.
        action.lastPress = action.gesture ? -1.0e9 : time;
    }
}

bool Player::Held(const std::string& name) const
{
    const ActionState* action = Find(name);
    return m_MapsEnabled && action != nullptr && action->held;
}

bool Player::Pressed(const std::string& name) const
{
    const ActionState* action = Find(name);
    return m_MapsEnabled && action != nullptr && action->pressed;
}

bool Player::Released(const std::string& name) const
{
    const ActionState* action = Find(name);
    return m_MapsEnabled && action != nullptr && action->released;
}

bool Player::Gesture(const std::string& name) const
{
    const ActionState* action = Find(name);
    return m_MapsEnabled && action != nullptr && action->gesture;
}

// ---- Kit ---------------------------------------------------------------------------------------
namespace Kit
{
bool IsReady() { return State().ready; }

void SetReady(bool ready)
{
    // Handlers run only on the change from not ready to ready. The flag is set before they run, so
    // they can already look up players.
    const bool becameReady = ready && !State().ready;
    State().ready = ready;
    if (!becameReady)
        return;
    // A handler may add handlers: those added meanwhile run as well.
    for (size_t i = 0; i < State().readyHandlers.size(); ++i)
    {
        auto* handler = static_cast<ReadyHandler*>(cilnat::HandleTarget(State().readyHandlers[i]));
        if (handler != nullptr)
            handler->Invoke();
    }
}

// A handler added while the kit is already ready, outside a running handler pass, waits for the
// next such change.
void AddReadyHandler(cilnat::Ref<ReadyHandler> handler)
{
    if (handler != nullptr)
        State().readyHandlers.push_back(cilnat::NewStrongHandle(handler.Get()));
}

Player* GetPlayer(int32_t id)
{
    if (!State().ready)
        return nullptr;
    for (Player* player : State().players)
        if (player->Id() == id)
            return player;
    return nullptr;
}

// Works before the kit is ready too, though lookup by id returns null until then.
Player* AddPlayer(int32_t id)
{
    for (Player* player : State().players)
        if (player->Id() == id)
            return player;
    State().players.push_back(new Player(id));
    return State().players.back();
}

const std::vector<Player*>& Players() { return State().players; }

void Shutdown()
{
    KitState& state = State();
    for (Player* player : state.players)
        delete player;
    for (uint32_t handle : state.readyHandlers)
        cilnat::FreeHandle(handle);
    // The state holds bare pointers and handle numbers, so resetting it releases nothing itself;
    // the players and handles have to be freed first.
    state = KitState();
}
} // namespace Kit
} // namespace inputmap
