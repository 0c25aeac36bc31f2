#pragma once
// InputManager: the project's virtual input axes (manager-table entry 1, class ID 13) and
// the engine's raw input state: keys held, pressed and released this frame, the mouse,
// joystick axis values, and the quit and reset requests. The platform layer feeds keys and
// joystick values in; the player loop evaluates the axes once per frame while the world
// runs and clears the per-frame state at the frame end; scripts read it.
//
// Main thread only.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"
#include "player/input/KeyNames.h"

inline constexpr int32_t kInputManagerClassID = 13;
// List 0 combines every joystick; lists 1 to 16 are the joysticks by number.
inline constexpr int32_t kJoystickListCount = 17;
inline constexpr int32_t kJoystickAxisCount = 28;

// One named virtual axis. Its buttons are key codes in memory and key names in files.
struct InputAxis
{
    enum Type : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }

    const core::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }
    // Keeps the hash (32-bit FNV-1a of the name's bytes) in step with the name.
    void SetName(const char* name);

    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0; // 0 any joystick, 1 to 16 one of them
    int32_t type = kKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    core::string m_Name;
    uint32_t m_NameHash = 0;
};

class InputManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
public:
    InputManager(MemLabelId label, ObjectCreationMode mode);

    // The consistency-check slot clears all input (ResetInputAxes).
    void CheckConsistency() override { ResetInputAxes(); }
    // The 18 default axes.
    void Reset() override;
    bool SkipReferenceScan() const override { return true; }

    // Per frame while the world runs: combine the joysticks, then evaluate every axis with
    // the time manager's active delta time.
    void Update();
    // Per frame at the frame end: clears pressed and released keys and the deltas.
    void NewFrame();
    // Clears every axis value, key set, joystick value and delta.
    void ResetInputAxes();

    // Codes outside 1..669 name no key and are ignored.
    void SetKeyState(int32_t code, bool down);
    bool GetKey(int32_t code) const { return IsKeyCode(code) && m_HeldKeys.test(size_t(code)); }
    bool GetKeyDown(int32_t code) const { return IsKeyCode(code) && m_PressedKeys.test(size_t(code)); }
    bool GetKeyUp(int32_t code) const { return IsKeyCode(code) && m_ReleasedKeys.test(size_t(code)); }
    // Out-of-range indices read 0 and are not written.
    void SetJoystickAxisValue(int32_t joystick, int32_t axis, float value);
    float GetJoystickAxisValue(int32_t joystick, int32_t axis) const;

    // The value of largest magnitude among the axes of that name (the first wins ties); 0
    // when no axis has the name. The raw form reads the raw value of button axes.
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    // Any axis of the name with any of its keys held or pressed this frame.
    bool GetButton(const char* name) const;
    // Any button axis of the name with any of its keys pressed / released this frame.
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    // One name per joystick record (empty for a disconnected one); none in this system.
    void GetJoystickNames(std::vector<core::string>& names) const;

    // The platform's touches become mouse keys, the mouse position and GUI events: called
    // by the touch processor after it has settled a frame's touches.
    void SimulateMouseFromTouches(int32_t displayIndex);

    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const core::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }

    // Raised during a frame, all input is cleared at its end; the GUI's repaint clears it.
    bool GetResetRequest() const { return m_ResetRequest; }
    void SetResetRequest(bool request) { m_ResetRequest = request; }

    // Set by an application quit; the shell's frame step tests "quit and exit" first.
    bool GetShouldQuit() const { return m_ShouldQuit; }
    bool GetShouldQuitAndExit() const { return m_ShouldQuitAndExit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    void SetShouldQuitAndExit(bool quit) { m_ShouldQuitAndExit = quit; }

    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // Class version 2 added "Submit", "Submit" and "Cancel" to the defaults; data of
    // version 1 gets them appended when read.
    static constexpr int kSerializeVersion = 2;
    // Serialized form (defined in the source file, instantiated there for every back end).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static bool IsKeyCode(int32_t code) { return code > 0 && code < kKeyCodeCount; }
    bool IsHeldOrPressed(int32_t code) const { return GetKey(code) || GetKeyDown(code); }
    void EvaluateAxis(InputAxis& axis, float deltaTime) const;
    void AppendSubmitAndCancelAxes();

    dynamic_array<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_HeldKeys;
    std::bitset<kKeyCodeCount> m_PressedKeys;
    std::bitset<kKeyCodeCount> m_ReleasedKeys;
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickListCount][kJoystickAxisCount];
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_ResetRequest;
    int32_t m_IMECompositionMode;
    bool m_ShouldQuit;
    bool m_ShouldQuitAndExit;
    bool m_SimulateMouseWithTouches;
};

// Entry 1 of the manager table; null when not loaded.
InputManager* GetInputManager();
bool IsTouchSupported();
