/*
 * Keeps the pressed or held flag of the touch buttons and plays the matching animator state. Touch
 * pickers call the handlers, and the flags are then read by TouchButtonFlag for the input bridge.
 * Pressing one button of a pair releases its partner, so the two are not left pressed together.
 */
#include "game/input/TouchButtons.h"

#include "api/objects/GameObject.h"
#include "game/util/GameText.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using System::String;
using TolvaEngine::Animator;

// ---- PairedTouchButton -------------------------------------------------------------------------
void PairedTouchButton::Awake() { buttonAnimator = GetComponent<Animator>(); }

void PairedTouchButton::OnTouchBegan() { fingerId = TouchPicker::currentFingerId; }

void PairedTouchButton::press()
{
    pressed = true;
    PlayState(true);
    // Reaches the partner's release(), which does not call back, so the exchange ends after one
    // step.
    Partner()->OnTouchEnded();
}

void PairedTouchButton::release()
{
    pressed = false;
    PlayState(false);
}

// Each class looks for the other one, so a pair has to be one A and one B.
Ref<PairedTouchButton> PairedTouchButtonA::Partner() { return partnerButton->GetComponent<PairedTouchButtonB>(); }
Ref<PairedTouchButton> PairedTouchButtonB::Partner() { return partnerButton->GetComponent<PairedTouchButtonA>(); }

void PairedTouchButtonA::PlayState(bool pressedState)
{
    PlayNamedState(buttonAnimator, pressedState ? Text::kFirstPairPressedState : Text::kFirstPairReleasedState);
}

void PairedTouchButtonB::PlayState(bool pressedState)
{
    PlayNamedState(buttonAnimator, pressedState ? Text::kSecondPairPressedState : Text::kSecondPairReleasedState);
}

// ---- HeldTouchTarget ---------------------------------------------------------------------------
void HeldTouchTarget::Awake() { animator = GetComponent<Animator>(); }

// Only the animation changes here; held keeps its value.
void HeldTouchTarget::OnTouchBeganOff() { PlayNamedState(animator, Text::kPressedState); }

void HeldTouchTarget::release()
{
    held = false;
    PlayNamedState(animator, Text::kReleasedState);
}
} // namespace Game
