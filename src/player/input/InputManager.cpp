/*
 * Turns raw keys, mouse deltas and joystick values into the values of named axes and answers
 * queries by axis name. The setters change the raw state, Update evaluates the axes from it, and
 * GetAxis and GetAxisRaw read what Update stored, while the button queries look at the key sets
 * directly. Update has to run after a frame's input is fed in and before NewFrame, which drops key
 * presses and mouse deltas the axes have not yet seen. Key names become codes when default axes
 * are built or data is read, so evaluation works with codes alone.
 */
#include "player/input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

#include "core/hash/FNV.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "player/time/TimeManager.h"

namespace
{
// One row of the default table. Keys are held by name and MakeAxis looks up their codes. There is
// no joystick number in a row, so default joystick axes keep joyNum 0 and read the combined list.
struct DefaultAxis
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    int32_t axis;
    bool snap;
    bool invert;
};

// The project's axes before any settings are read. The last three are also what version-1
// data lacks.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", InputAxis::kKeyOrMouseButton, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, 0, true, false},
    {"Vertical", InputAxis::kKeyOrMouseButton, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, 0, true, false},
    {"Fire1", InputAxis::kKeyOrMouseButton, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire2", InputAxis::kKeyOrMouseButton, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire3", InputAxis::kKeyOrMouseButton, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Jump", InputAxis::kKeyOrMouseButton, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Mouse X", InputAxis::kMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, 0, false, false},
    {"Mouse Y", InputAxis::kMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, 1, false, false},
    {"Mouse ScrollWheel", InputAxis::kMouseMovement, "", "", "", "", 0.0f, 0.0f, 0.1f, 2, false, false},
    {"Horizontal", InputAxis::kJoystickAxis, "", "", "", "", 0.0f, 0.19f, 1.0f, 0, false, false},
    {"Vertical", InputAxis::kJoystickAxis, "", "", "", "", 0.0f, 0.19f, 1.0f, 1, false, true},
    {"Fire1", InputAxis::kKeyOrMouseButton, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire2", InputAxis::kKeyOrMouseButton, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire3", InputAxis::kKeyOrMouseButton, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Jump", InputAxis::kKeyOrMouseButton, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Submit", InputAxis::kKeyOrMouseButton, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Submit", InputAxis::kKeyOrMouseButton, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Cancel", InputAxis::kKeyOrMouseButton, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
};
// Counted from the end of kDefaultAxes, so these rows must stay last: 18 rows less 3 makes index
// 15 the first one appended.
constexpr size_t kSubmitAndCancelAxes = 3;

InputAxis MakeAxis(const DefaultAxis& d)
{
    InputAxis axis(d.name);
    axis.type = d.type;
    axis.positiveButton = KeyNameToCode(d.positive);
    axis.negativeButton = KeyNameToCode(d.negative);
    axis.altPositiveButton = KeyNameToCode(d.altPositive);
    axis.altNegativeButton = KeyNameToCode(d.altNegative);
    axis.gravity = d.gravity;
    axis.dead = d.dead;
    axis.sensitivity = d.sensitivity;
    axis.axis = d.axis;
    axis.snap = d.snap;
    axis.invert = d.invert;
    return axis;
}

// Run as the class's initialise and clean-up hooks, so the key name map is set up with the class;
// building default axes and transferring buttons both look names up.
void InitializeInputManagerClass() { InitializeKeyNameMap(); }
void CleanupInputManagerClass() { CleanupKeyNameMap(); }

// In files a button is its key name; in memory its code.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    std::string keyName;
    if constexpr (!TransferFunction::kIsReading)
        keyName = KeyCodeToName(code);
    transfer.Transfer(keyName, name);
    if constexpr (TransferFunction::kIsReading)
    {
        // When a converting reader does not find the field, the code keeps its earlier value
        // instead of being replaced by the lookup of an empty name.
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            code = KeyNameToCode(keyName.c_str());
    }
}
} // namespace

void InputAxis::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    m_NameHash = FNV1a32(m_Name.c_str(), m_Name.size());
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    // The hash is not stored, so it is rebuilt here; with a stale hash the lookups by name would
    // pass over this axis.
    if constexpr (TransferFunction::kIsReading)
        m_NameHash = FNV1a32(m_Name.c_str(), m_Name.size());
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // Pads after the two flags so that type starts on an aligned position. The field order and
    // this call are part of the stored layout.
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

void InputManager::RegisterClass()
{
    ObjectClassDescription description{"InputManager", "", kInputManagerClassID, false, true,
                                       &InitializeInputManagerClass, nullptr, &CleanupInputManagerClass};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<InputManager>(description);
}

InputManager* GetInputManager()
{
    GameManager* manager = GetGameManagerByIndex(kInputManagerIndex);
    // The type test guards the cast, so an entry holding another kind of manager gives null as
    // well.
    return (manager != nullptr && manager->Is<InputManager>()) ? static_cast<InputManager*>(manager) : nullptr;
}

bool IsTouchSupported() { return true; }

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Axes(kMemInput)
    , m_JoystickAxes{}
    , m_ResetRequest(false)
    , m_IMECompositionMode(0)
    , m_ShouldQuit(false)
    , m_ShouldQuitAndExit(false)
    , m_SimulateMouseWithTouches(true)
{
    // Fills the default axes. A virtual call in a constructor runs this class's own version, not
    // one of a derived class.
    Reset();
}

// Restores the axes and empties the composition text; keys, deltas and joystick values are left
// alone, as ResetInputAxes clears those.
void InputManager::Reset()
{
    Super::Reset();
    m_CompositionString.clear();
    m_Axes.clear();
    for (const DefaultAxis& d : kDefaultAxes)
        m_Axes.push_back(MakeAxis(d));
}

void InputManager::AppendSubmitAndCancelAxes()
{
    const size_t first = std::size(kDefaultAxes) - kSubmitAndCancelAxes;
    for (size_t i = first; i < std::size(kDefaultAxes); ++i)
        m_Axes.push_back(MakeAxis(kDefaultAxes[i]));
}

// A key that goes down and up within one frame ends up in both the pressed and the released set
// but not in the held set, so GetKey misses the tap while GetKeyDown and GetKeyUp report it.
void InputManager::SetKeyState(int32_t code, bool down)
{
    if (!IsKeyCode(code))
        return;
    const size_t bit = size_t(code);
    if (down)
    {
        // Only a change from up to down counts as a press, so repeated down reports for a held key
        // do not press it again.
        if (!m_HeldKeys.test(bit))
            m_PressedKeys.set(bit);
        m_HeldKeys.set(bit);
    }
    else
    {
        // A release is recorded only for a key that was held; a stray up report changes nothing.
        if (m_HeldKeys.test(bit))
            m_ReleasedKeys.set(bit);
        m_HeldKeys.reset(bit);
    }
}

// A value written to list 0 lasts only until the next Update, which rebuilds that list from lists
// 1 to 16.
void InputManager::SetJoystickAxisValue(int32_t joystick, int32_t axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickListCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxisValue(int32_t joystick, int32_t axis) const
{
    if (joystick < 0 || joystick >= kJoystickListCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[joystick][axis];
}

void InputManager::Update()
{
    // List 0 takes, per axis, the value of largest magnitude over the joysticks.
    for (float& v : m_JoystickAxes[0])
        v = 0.0f;
    // Starts at 1 because list 0 is the result. The comparison is strict, so on equal magnitude
    // the lower joystick number wins: -0.5 on joystick 1 stays against 0.5 on joystick 2.
    for (int32_t j = 1; j < kJoystickListCount; ++j)
        for (int32_t a = 0; a < kJoystickAxisCount; ++a)
            if (std::fabs(m_JoystickAxes[j][a]) > std::fabs(m_JoystickAxes[0][a]))
                m_JoystickAxes[0][a] = m_JoystickAxes[j][a];

    const TimeManager* time = GetTimeManager();
    // Without a time manager the delta is 0, so button axes stop ramping, while mouse and joystick
    // axes, which do not use the time, still follow their input.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        EvaluateAxis(axis, deltaTime);
}

// Computes one axis's value and raw value for this frame. Button axes continue from the value of
// the previous call, so it must run once per frame; mouse and joystick axes are computed afresh
// from the current input.
void InputManager::EvaluateAxis(InputAxis& axis, float dt) const
{
    // The steps work on the un-inverted value.
    if (axis.invert)
        axis.value = -axis.value;

    switch (axis.type)
    {
    case InputAxis::kKeyOrMouseButton:
    {
        // Pressed keys count besides held ones, so a tap that began and ended within this frame
        // still moves the axis.
        const bool positive = IsHeldOrPressed(axis.positiveButton) || IsHeldOrPressed(axis.altPositiveButton);
        const bool negative = IsHeldOrPressed(axis.negativeButton) || IsHeldOrPressed(axis.altNegativeButton);
        axis.rawValue = 0.0f;
        // Opposite keys cancel out: the raw value is 0 and the smoothed value stays where it was,
        // without falling back by gravity.
        if (positive && negative)
            break;
        if (positive)
        {
            // With snap, a reversal spends this frame at 0 and starts rising in the next one,
            // though the raw value is already 1.
            if (axis.snap && axis.value < 0.0f)
                axis.value = 0.0f;
            else
            {
                // With sensitivity 3 and a delta of 0.02 the value grows by 0.06 per frame and
                // reaches 1 on the 17th; with sensitivity 1000 it is clamped to 1 on the first.
                // While the value is still negative gravity helps: with gravity 3, -0.5 goes to
                // -0.44 and then -0.38 in the same frame.
                axis.value += dt * axis.sensitivity;
                if (axis.value < 0.0f)
                    axis.value += dt * axis.gravity;
            }
            axis.value = std::min(axis.value, 1.0f);
            axis.rawValue = 1.0f;
        }
        else if (negative)
        {
            // Mirror image of the positive branch, with the lower limit at -1.
            if (axis.snap && axis.value > 0.0f)
                axis.value = 0.0f;
            else
            {
                axis.value -= dt * axis.sensitivity;
                if (axis.value > 0.0f)
                    axis.value -= dt * axis.gravity;
            }
            axis.value = std::max(axis.value, -1.0f);
            axis.rawValue = -1.0f;
        }
        else if (axis.gravity != 0.0f)
        {
            // Back towards 0 without crossing it.
            const float step = dt * axis.gravity;
            // With gravity 3 and a delta of 0.02 the step is 0.06, so 0.1 becomes 0.04 and then 0.
            // An axis with gravity 0 does not get here and keeps its value after the key is let
            // go.
            if (axis.value > 0.0f)
                axis.value = axis.value - step > 0.0f ? axis.value - step : 0.0f;
            else if (axis.value < 0.0f)
                axis.value = axis.value + step < 0.0f ? axis.value + step : 0.0f;
        }
        break;
    }
    case InputAxis::kMouseMovement:
    {
        // Index 0 is mouse x, 1 is mouse y and 3 is horizontal scroll; 2 and every other index
        // read vertical scroll.
        float d;
        if (axis.axis == 0)
            d = m_MouseDelta.x;
        else if (axis.axis == 1)
            d = m_MouseDelta.y;
        else if (axis.axis == 3)
            d = m_ScrollDelta.x;
        else
            d = m_ScrollDelta.y;
        axis.rawValue = d;
        // Not scaled by the delta time, because the input is already the movement of one frame,
        // and not clamped to the range -1 to 1.
        axis.value = d * axis.sensitivity;
        break;
    }
    case InputAxis::kJoystickAxis:
    {
        // A joyNum of 0 reads the combined list, which is why Update merges the joysticks before
        // it evaluates axes. An axis or joystick number out of range reads as 0.
        const float c = GetJoystickAxisValue(axis.joyNum, axis.axis);
        axis.rawValue = c;
        const float v = c * axis.sensitivity;
        // Full deflection is settled first, then the dead zone, and what remains is rescaled so
        // that the value rises from 0 at the edge of the dead zone instead of jumping. With
        // sensitivity 1 and dead 0.19, an input of 0.1 gives 0 and 0.5 gives 0.31 / 0.81, about
        // 0.38.
        if (v > 1.0f)
            axis.value = 1.0f;
        else if (v < -1.0f)
            axis.value = -1.0f;
        else if (v > -axis.dead && v < axis.dead)
            axis.value = 0.0f;
        else if (v > 0.0f)
            axis.value = (v - axis.dead) / (1.0f - axis.dead);
        else
            axis.value = -(-v - axis.dead) / (1.0f - axis.dead);
        break;
    }
    default:
        break;
    }

    // Undoes the flip at the top, so a button axis ramps correctly over many frames. For an
    // inverted joystick axis, 0.38 with raw value 0.5 is stored as -0.38 and -0.5.
    if (axis.invert)
    {
        axis.value = -axis.value;
        axis.rawValue = -axis.rawValue;
    }
}

namespace
{
// The axes of a name, found by hash first.
template<class Visit>
void ForEachAxisNamed(const dynamic_array<InputAxis>& axes, const char* name, Visit visit)
{
    if (name == nullptr)
        return;
    const size_t length = strlen(name);
    const uint32_t hash = FNV1a32(name, length);
    // The hash rejects most axes cheaply; length and bytes are compared too, because different
    // names can share a hash. Several axes may carry one name, as with the key and joystick
    // "Horizontal", so the visit goes on after a match.
    for (const InputAxis& axis : axes)
        if (axis.GetNameHash() == hash && axis.GetName().size() == length && memcmp(axis.GetName().c_str(), name, length) == 0)
            visit(axis);
}
} // namespace

float InputManager::GetAxis(const char* name) const
{
    float best = 0.0f;
    ForEachAxisNamed(m_Axes, name, [&](const InputAxis& axis) {
        // Magnitudes are compared but the signed value is kept: keys at -1 beat a stick at 0.38
        // and the result is -1.
        if (std::fabs(axis.value) > std::fabs(best))
            best = axis.value;
    });
    return best;
}

float InputManager::GetAxisRaw(const char* name) const
{
    float best = 0.0f;
    ForEachAxisNamed(m_Axes, name, [&](const InputAxis& axis) {
        // Only button axes use the raw value, which skips their ramp. Mouse and joystick axes give
        // the evaluated value, with sensitivity and dead zone already applied.
        const float v = axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
        if (std::fabs(v) > std::fabs(best))
            best = v;
    });
    return best;
}

// Reads the key sets, not the axis values, so it is right even before Update has run in this
// frame. Negative keys count just like positive ones.
bool InputManager::GetButton(const char* name) const
{
    bool any = false;
    ForEachAxisNamed(m_Axes, name, [&](const InputAxis& axis) {
        any = any || IsHeldOrPressed(axis.positiveButton) || IsHeldOrPressed(axis.negativeButton) ||
              IsHeldOrPressed(axis.altPositiveButton) || IsHeldOrPressed(axis.altNegativeButton);
    });
    return any;
}

bool InputManager::GetButtonDown(const char* name) const
{
    bool any = false;
    ForEachAxisNamed(m_Axes, name, [&](const InputAxis& axis) {
        // Unlike GetButton, this passes over mouse and joystick axes even if they have key codes
        // set.
        if (axis.type == InputAxis::kKeyOrMouseButton)
            any = any || GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
                  GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton);
    });
    return any;
}

bool InputManager::GetButtonUp(const char* name) const
{
    bool any = false;
    ForEachAxisNamed(m_Axes, name, [&](const InputAxis& axis) {
        if (axis.type == InputAxis::kKeyOrMouseButton)
            any = any || GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) ||
                  GetKeyUp(axis.altPositiveButton) || GetKeyUp(axis.altNegativeButton);
    });
    return any;
}

void InputManager::GetJoystickNames(std::vector<core::string>& names) const
{
    // One entry per joystick record; no code of this system adds joystick records.
    names.clear();
}

// Held keys, joystick values and the mouse position carry over to the next frame, since they
// describe a state and not an event.
void InputManager::NewFrame()
{
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

// Held keys are forgotten too: a key that is still down counts as a new press at its next down
// report, and its up report gives no release. The mouse position is kept.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    m_HeldKeys.reset();
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    for (auto& list : m_JoystickAxes)
        for (float& v : list)
            v = 0.0f;
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

// The base adds nothing; then "m_Axes", class version 2.
template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    // Axes hold no references to other objects, so a remapping pass finds nothing to change.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);
    if constexpr (TransferFunction::kIsReading)
    {
        // Only the converting reader meets data of other versions.
        const bool beforeSubmitAndCancel = TransferFunction::kIsConverting && transfer.IsVersionSmallerOrEqual(1);
        // Read into a local first, so that data without the field leaves the present axes as they
        // are.
        dynamic_array<InputAxis> axes(kMemInput);
        transfer.Transfer(axes, "m_Axes");
        if (TransferFunction::kIsConverting && !transfer.DidReadLastTransfer())
            return;
        m_Axes = std::move(axes);
        // Version 1 data replaces the whole list, including the defaults set by Reset, so the
        // three newer axes have to be added again after the assignment.
        if (beforeSubmitAndCancel)
            AppendSubmitAndCancelAxes();
    }
    else
    {
        transfer.Transfer(m_Axes, "m_Axes");
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(InputManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(InputManager)
