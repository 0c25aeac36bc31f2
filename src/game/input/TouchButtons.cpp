#include "game/input/TouchButtons.h"

#include "api/objects/GameObject.h"
#include "game/util/GameText.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using System::String;
using TolvaEngine::Animator;

namespace
{
} // namespace

// ---- PairedTouchButton -------------------------------------------------------------------------
void PairedTouchButton::Awake() { buttonAnimator = GetComponent<Animator>(); }

void PairedTouchButton::OnTouchBegan() { fingerId = TouchPicker::currentFingerId; }

void PairedTouchButton::press()
{
    pressed = true;
    PlayNamedState(buttonAnimator, Text::kPressedState);
    Partner()->OnTouchEnded();
}

void PairedTouchButton::release()
{
    pressed = false;
    PlayNamedState(buttonAnimator, Text::kReleasedState);
}

Ref<PairedTouchButton> PairedTouchButtonA::Partner() { return partnerButton->GetComponent<PairedTouchButtonB>(); }
Ref<PairedTouchButton> PairedTouchButtonB::Partner() { return partnerButton->GetComponent<PairedTouchButtonA>(); }

// ---- HeldTouchTarget ---------------------------------------------------------------------------
void HeldTouchTarget::Awake() { animator = GetComponent<Animator>(); }

void HeldTouchTarget::OnTouchBeganOff() { PlayNamedState(animator, Text::kPressedState); }

void HeldTouchTarget::release()
{
    held = false;
    PlayNamedState(animator, Text::kReleasedState);
}
} // namespace Game
