/*
 * Copies the flags of three touch buttons into an array once a frame and hands them to a custom
 * controller of the input kit. Initialize looks up player and controller, and Update does nothing
 * until that has succeeded. In callback mode the kit reads the array through GetButtonValue;
 * otherwise Update pushes the array into the controller.
 */
#include "game/input/TouchButtonInputBridge.h"

#include "api/logging/Debug.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Exception.h"
#include "game/input/TouchButtons.h"
#include "game/util/GameText.h"
#include "inputmap/InputMap.h"

namespace Game
{
using System::String;

namespace
{
constexpr int32_t kBridgeButtons = 3;

std::string Utf8(const Ref<String>& text) { return text == nullptr ? std::string() : text->ToUtf8(); }
} // namespace

bool TouchButtonFlag(const Ref<TolvaEngine::MonoBehaviour>& button)
{
    if (Ref<PairedTouchButton> paired = cilnat::As<PairedTouchButton>(button); paired != nullptr)
        return paired->pressed;
    // Whatever is not a paired button has to be a held target, since the cast result is used
    // directly.
    Ref<HeldTouchTarget> target = cilnat::As<HeldTouchTarget>(button);
    return target->held;
}

void TouchButtonInputBridge::Initialize()
{
    // Registered before the player lookup, which raises while the kit has no players; the handler
    // is then already in place to run the setup again.
    inputmap::Kit::AddReadyHandler(System::Action<>::New(this, &TouchButtonInputBridge::InitializeWhenReady));
    buttonCount = kBridgeButtons;
    buttonValues = cilnat::Array<bool>::New(kBridgeButtons);
    // No players before the kit is ready.
    inputmap::Player* player = inputmap::Kit::GetPlayer(playerId);
    if (player == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    controller = player->GetCustomController(Utf8(controllerName));
    if (controller == nullptr)
    {
        TolvaEngine::Debug::LogError(Text::kControllerNotFoundPrefix + controllerName + Text::kControllerNotFoundSuffix);
        // Leaves the bridge uninitialised, so Update keeps skipping it.
        return;
    }
    // A differing count is only logged and setup goes on; the array keeps its three entries.
    if (controller->ButtonCount() != buttonValues->Length())
        TolvaEngine::Debug::LogError(String::New(Text::kButtonCountMismatch));
    if (useValueCallbacks)
        controller->SetButtonValueCallback(System::Func<int32_t, bool>::New(this, &TouchButtonInputBridge::GetButtonValue));
    // Set last, so an early return or an exception above leaves Update switched off.
    initialized = true;
}

void TouchButtonInputBridge::InitializeWhenReady()
{
    // The kit keeps the handler of a bridge that has been destroyed since.
    if (Ref<TolvaEngine::Object>(this) == nullptr)
        return;
    // The flag test keeps a bridge that was already set up in Start from being set up a second
    // time.
    if (inputmap::Kit::IsReady() && !initialized)
        Initialize();
}

void TouchButtonInputBridge::Update()
{
    if (!initialized)
        return;
    // Needed in both modes, because the callback answers from this array and not from the buttons.
    CopyButtonStates();
    if (!useValueCallbacks)
        PushButtonStates();
}

void TouchButtonInputBridge::CopyButtonStates()
{
    (*buttonValues)[0] = TouchButtonFlag(firstButton);
    (*buttonValues)[1] = TouchButtonFlag(secondButton);
    (*buttonValues)[2] = TouchButtonFlag(thirdButton);
}

void TouchButtonInputBridge::PushButtonStates()
{
    for (int32_t i = 0; i < buttonValues->Length(); ++i)
        controller->SetButtonValue(i, (*buttonValues)[i]);
}

// An index past the end answers false; a negative one is the caller's fault and raises the
// array's index error.
bool TouchButtonInputBridge::GetButtonValue(int32_t index)
{
    if (index >= buttonValues->Length())
        return false;
    return (*buttonValues)[index];
}

float TouchButtonInputBridge::GetAxisValue(int32_t index)
{
    if (index >= axisValues->Length())
        return 0.0f;
    return (*axisValues)[index];
}
} // namespace Game
