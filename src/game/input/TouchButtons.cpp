#include "game/input/TouchButtons.h"

#include "api/objects/GameObject.h"
#include "game/util/GameText.h"

namespace Game
{
using System::String;
using TolvaEngine::Animator;

namespace
{
void PlayState(const Ref<Animator>& animator, const char* state) { animator->Play(Animator::StringToHash(String::New(state))); }
} // namespace

// ---- PairedTouchButton -------------------------------------------------------------------------
void PairedTouchButton::Awake() { buttonAnimator = GetComponent<Animator>(); }

void PairedTouchButton::OnTouchBegan() { fingerId = TouchPicker::currentFingerId; }

void PairedTouchButton::press()
{
    pressed = true;
    PlayState(buttonAnimator, Text::kPressedState);
    Partner()->OnTouchEnded();
}

void PairedTouchButton::release()
{
    pressed = false;
    PlayState(buttonAnimator, Text::kReleasedState);
}

Ref<PairedTouchButton> PairedTouchButtonA::Partner() { return partnerButton->GetComponent<PairedTouchButtonB>(); }
Ref<PairedTouchButton> PairedTouchButtonB::Partner() { return partnerButton->GetComponent<PairedTouchButtonA>(); }

// ---- HeldTouchTarget ---------------------------------------------------------------------------
void HeldTouchTarget::Awake() { animator = GetComponent<Animator>(); }

void HeldTouchTarget::OnTouchBeganOff() { PlayState(animator, Text::kPressedState); }

void HeldTouchTarget::release()
{
    held = false;
    PlayState(animator, Text::kReleasedState);
}
} // namespace Game
