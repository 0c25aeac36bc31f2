/*
 * Feeds the engine one touch whose state a test sets directly. A single static input object holds
 * the touch and a flag for its presence; the free functions change it, and the engine reads it
 * through the TouchInput interface once installed.
 */
#include "ScriptedTouches.h"

#include "player/platform/TouchInput.h"

namespace UITests
{
namespace
{
class ScriptedTouchInput : public TouchInput
{
public:
    bool present = false;
    Touch touch;

    uint32_t GetTouchCount() override { return present ? 1u : 0u; }
    bool GetTouch(uint32_t index, Touch& out) override
    {
        if (!present || index != 0)
            return false;
        out = touch;
        return true;
    }
    // An ended or cancelled touch is still reported by GetTouch and GetTouchCount, but is not
    // active: phase 3 gives a count of 1 and 0 active.
    uint32_t CountActiveTouches() override
    {
        return present && touch.phase != Touch::kEnded && touch.phase != Touch::kCanceled ? 1u : 0u;
    }
    bool IsMultipleTouchEnabled() override { return false; }
    void SetMultipleTouchEnabled(bool) override {}
    Vector3f GetAcceleration() override { return Vector3f(0, 0, 0); }
};

ScriptedTouchInput& Scripted()
{
    // Static, so the pointer given to SetTouchInput stays valid between tests.
    static ScriptedTouchInput input;
    return input;
}
} // namespace

void InstallScriptedTouches()
{
    Scripted().present = false;
    SetTouchInput(&Scripted());
}

void UninstallScriptedTouches()
{
    Scripted().present = false;
    SetTouchInput(nullptr);
}

void SetScriptedTouch(float x, float y, int32_t phase)
{
    Touch& touch = Scripted().touch;
    // Starting from a fresh Touch keeps fields of the previous phase from leaking in; the fixed ID
    // makes successive calls the same finger.
    touch = Touch();
    touch.touchId = 0;
    touch.position = Vector2f(x, y);
    touch.rawPosition = Vector2f(x, y);
    touch.phase = phase;
    touch.tapCount = 1;
    Scripted().present = true;
}

void ClearScriptedTouch() { Scripted().present = false; }
} // namespace UITests
