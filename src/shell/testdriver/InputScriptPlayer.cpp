/*
 * Replays a parsed input script into the running player, one frame at a time. InstallDevices makes
 * the scripted devices present first, then ApplyFrame picks the events due on a frame and Apply
 * sends each to the view, the input manager, the scripted controller or the motion manager. Events
 * counted from a scene depend on the visits ApplyFrame records as the active scene changes.
 * Touches and the controller keep their state between frames until RemoveDevices drops them.
 */
#include "shell/testdriver/InputScriptPlayer.h"

#include "apple/GameController.h"
#include "apple/MotionManager.h"
#include "apple/UIView.h"
#include "player/input/InputManager.h"
#include "player/platform/PlatformClock.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/sensors/MotionSensors.h"

namespace
{
// The script's one game controller, listed while the script runs.
class ScriptedControllerSource : public GCControllerSource
{
public:
    explicit ScriptedControllerSource(std::shared_ptr<GCController> controller) : m_Controller(std::move(controller)) {}
    // Hands out the shared controller itself, so what ApplyJoystick writes is what a later poll
    // reads.
    std::vector<std::shared_ptr<GCController>> Controllers() override { return {m_Controller}; }

private:
    std::shared_ptr<GCController> m_Controller;
};

// Sets the axes and the four direction buttons together so they agree: x = -0.5 gives left 0.5 and
// pressed, right 0 and released. At 0 both are released.
void SetPad(GCDirectionPad& pad, double x, double y)
{
    pad.x = float(x);
    pad.y = float(y);
    const auto set = [](GCControllerButton& button, double value) {
        button.value = float(value > 0 ? value : 0);
        button.pressed = value > 0;
    };
    set(pad.right, x);
    set(pad.left, -x);
    set(pad.up, y);
    set(pad.down, -y);
}
} // namespace

InputScriptPlayer::InputScriptPlayer(InputScript script) : m_Script(std::move(script)) {}

InputScriptPlayer::~InputScriptPlayer()
{
    RemoveDevices();
}

void InputScriptPlayer::InstallDevices()
{
    if (m_Script.HasKind(InputScriptEvent::kAccelerometer))
        CMMotionManager::SetAccelerometerAvailable(true);
    if (m_Script.HasKind(InputScriptEvent::kJoystick) && m_Controller == nullptr)
    {
        m_Controller = std::make_shared<GCController>();
        m_Controller->vendorName = "input script";
        m_Controller->attachedToDevice = true;
        m_Controller->extendedGamepad.emplace();
        m_ControllerSource = std::make_unique<ScriptedControllerSource>(m_Controller);
        GameControllerFramework::SetControllerSource(m_ControllerSource.get());
    }
}

// Does nothing harmful when repeated: the destructor may run it after an explicit call.
void InputScriptPlayer::RemoveDevices()
{
    // The framework holds a plain pointer, so it is detached before the source is destroyed, and
    // only if the source is still this one.
    if (m_ControllerSource != nullptr && GameControllerFramework::GetControllerClass() == m_ControllerSource.get())
        GameControllerFramework::SetControllerSource(nullptr);
    m_ControllerSource.reset();
    m_Controller.reset();
    m_Touches.clear();
}

void InputScriptPlayer::ApplyFrame(int32_t frame, const std::string& activeScene)
{
    // Must precede the event loop, since FrameOf reads the visit recorded here. Passing through an
    // empty name also makes the next scene a new visit.
    if (activeScene != m_LastScene)
    {
        if (!activeScene.empty())
            m_Visits[activeScene].push_back(frame);
        m_LastScene = activeScene;
    }
    // Sizes the flags on the first call; later calls leave them as they are.
    m_Applied.resize(m_Script.events.size(), false);
    bool sampled = false;
    for (size_t i = 0; i < m_Script.events.size(); ++i)
    {
        const InputScriptEvent& event = m_Script.events[i];
        const int32_t due = FrameOf(event);
        // An event whose visit has not begun stays unmarked and is looked at again next frame.
        if (m_Applied[i] || due == 0 || due > frame)
            continue;
        m_Applied[i] = true;
        if (due == frame) // else a frame the player never ran (it was paused)
            Apply(event, sampled);
    }
    // The samples land on the motion queue's thread: the frame reads them once they are in.
    if (sampled)
        TolvaWaitForMotionSamples();
}

// If a scene became active in frame 40, its visit is recorded as 41, so its event with frame 12 is
// due on 41 + 12 - 1 = 52.
int32_t InputScriptPlayer::FrameOf(const InputScriptEvent& event) const
{
    if (event.scene.empty())
        return event.frame;
    const auto visits = m_Visits.find(event.scene);
    if (visits == m_Visits.end() || size_t(event.visit) > visits->second.size())
        return 0;
    return visits->second[size_t(event.visit) - 1] + event.frame - 1;
}

void InputScriptPlayer::Apply(const InputScriptEvent& event, bool& sampled)
{
    switch (event.kind)
    {
    case InputScriptEvent::kTouch: ApplyTouch(event); break;
    case InputScriptEvent::kKey:
        if (InputManager* input = GetInputManager())
            input->SetKeyState(event.keyCode, event.down);
        break;
    case InputScriptEvent::kJoystick: ApplyJoystick(event); break;
    case InputScriptEvent::kAccelerometer:
        if (CMMotionManager* motion = GetMotionManager())
        {
            motion->PushAccelerometerSample(CMAcceleration{event.x, event.y, event.z}, GetTimeSinceStartup());
            // Set only when a sample was really pushed, so ApplyFrame does not wait for one that
            // never comes.
            sampled = true;
        }
        break;
    }
}

void InputScriptPlayer::ApplyTouch(const InputScriptEvent& event)
{
    UIView* view = TolvaGetMainView();
    if (view == nullptr)
        return;
    auto it = m_Touches.find(event.touchId);
    // A second "began" with the same id replaces the earlier touch; other phases for an unknown id
    // are dropped.
    if (event.phase == UITouch::kBegan)
        it = m_Touches.insert_or_assign(event.touchId, MakeRetained<UITouch>(view)).first;
    else if (it == m_Touches.end())
        return;
    // Holds the touch through delivery, as an ended one is erased from the map before that.
    Retained<UITouch> touch = it->second;
    // Screen pixels from the bottom left to the view's points from the top left.
    geom::Point location = touch->LocationInView(view);
    if (event.hasPosition)
    {
        const ScreenState& screen = GetScreenState();
        const geom::Size bounds = view->GetBounds().size;
        // On a 640 x 1136 screen with a 320 x 568 view, (100, 200) becomes (50, 468). Without a
        // screen size the touch stays where it was.
        if (screen.screenWidth > 0 && screen.screenHeight > 0)
            location = geom::Point{event.x * bounds.width / screen.screenWidth, (1.0 - event.y / screen.screenHeight) * bounds.height};
    }
    touch->Update(event.phase, location, GetTimeSinceStartup());
    // Built before the erase, so the event still lists a touch that is ending.
    UIEvent all;
    for (const auto& entry : m_Touches)
        all.allTouches.push_back(entry.second);
    if (event.phase == UITouch::kEnded || event.phase == UITouch::kCancelled)
        m_Touches.erase(it);
    view->DeliverTouches(event.phase, TouchSet{touch}, &all);
}

void InputScriptPlayer::ApplyJoystick(const InputScriptEvent& event)
{
    if (m_Controller == nullptr || !m_Controller->extendedGamepad)
        return;
    GCGamepad& pad = *m_Controller->extendedGamepad;
    switch (event.element)
    {
    case InputScriptEvent::kLeftStick: SetPad(pad.leftThumbstick, event.x, event.y); break;
    case InputScriptEvent::kRightStick: SetPad(pad.rightThumbstick, event.x, event.y); break;
    case InputScriptEvent::kDpad: SetPad(pad.dpad, event.x, event.y); break;
    case InputScriptEvent::kLeftTrigger: pad.leftTrigger = GCControllerButton{event.x > 0, float(event.x)}; break;
    case InputScriptEvent::kRightTrigger: pad.rightTrigger = GCControllerButton{event.x > 0, float(event.x)}; break;
    }
}
