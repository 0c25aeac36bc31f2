#pragma once
// Touchable buttons that are their own pickers: the paired buttons, of which a finger resting
// on one presses it and releases the other, and the held target, held from a touch that
// begins on it until a release. Each shows its state by an animator state.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "game/input/TouchPickers.h"

namespace Game
{
class PairedTouchButtonB;

// The behaviour both paired buttons share; the classes differ in their states and their
// partner's class.
class PairedTouchButton : public TouchPicker, public ITouchTarget
{
    CIL_CLASS(PairedTouchButton, TouchPicker, ITouchTarget)
public:
    PairedTouchButton() {}

    // The object that carries the other button of the pair.
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, partnerButton);
    CIL_RUNTIME_FIELD(public, bool, pressed) = false;
    CIL_RUNTIME_FIELD(public, Ref<TolvaEngine::Animator>, buttonAnimator);

public:
    // At Awake, so the picker's Start still finds its camera.
    CIL_METHOD(private, void, Awake, ());
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraFirst, ()) {}
    // Records the finger, so the button's own picking follows the touch off it.
    CIL_OVERRIDE_METHOD(public, void, OnTouchBegan, ());
    CIL_OVERRIDE_METHOD(public, void, OnTouchEnded, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchMoved, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationary, ()) { press(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchBeganOff, ()) { press(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchEndedOff, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchMovedOff, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationaryOff, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnSwipeHorizontal, (float)) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnSwipeVertical, (float)) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraLast, ()) {}

protected:
    // The partner's button of the partner's class on partnerButton, or null.
    CIL_ABSTRACT_METHOD(protected, Ref<PairedTouchButton>, Partner, ());
    // Plays the class's pressed or released state on buttonAnimator.
    CIL_ABSTRACT_METHOD(protected, void, PlayState, (bool pressedState));

private:
    void press();
    void release();
};

class PairedTouchButtonA : public PairedTouchButton
{
    CIL_CLASS(PairedTouchButtonA, PairedTouchButton)
public:
    PairedTouchButtonA() {}

protected:
    CIL_OVERRIDE_METHOD(protected, Ref<PairedTouchButton>, Partner, ());
    CIL_OVERRIDE_METHOD(protected, void, PlayState, (bool pressedState));
};

class PairedTouchButtonB : public PairedTouchButton
{
    CIL_CLASS(PairedTouchButtonB, PairedTouchButton)
public:
    PairedTouchButtonB() {}

protected:
    CIL_OVERRIDE_METHOD(protected, Ref<PairedTouchButton>, Partner, ());
    CIL_OVERRIDE_METHOD(protected, void, PlayState, (bool pressedState));
};

class HeldTouchTarget : public TouchPicker, public ITouchTarget
{
    CIL_CLASS(HeldTouchTarget, TouchPicker, ITouchTarget)
public:
    HeldTouchTarget() {}

    CIL_RUNTIME_FIELD(public, bool, held) = false;
    CIL_RUNTIME_FIELD(public, Ref<TolvaEngine::Animator>, animator);

public:
    CIL_METHOD(private, void, Awake, ());
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraFirst, ()) { TouchPicker::OnTouchExtraFirst(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchBegan, ()) { held = true; }
    CIL_OVERRIDE_METHOD(public, void, OnTouchEnded, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchMoved, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationary, ()) {}
    // No picker calls it: the pressed state plays only when another script does.
    CIL_OVERRIDE_METHOD(public, void, OnTouchBeganOff, ());
    CIL_OVERRIDE_METHOD(public, void, OnTouchEndedOff, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchMovedOff, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationaryOff, ()) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnSwipeHorizontal, (float)) { release(); }
    CIL_OVERRIDE_METHOD(public, void, OnSwipeVertical, (float)) {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraLast, ()) {}

private:
    void release();
};
} // namespace Game
