#pragma once
// Lets an idle character fidget: each idle clip calls NextIdle at its end, and after one to
// four such calls the animator switches to the other idle state. Its sounds play only while
// the object is on screen.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
using cilnat::Ref;

class IdleVariation : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(IdleVariation, TolvaEngine::MonoBehaviour)
public:
    IdleVariation() {}
    CIL_FIELD(public, Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ()) {}
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // Reached by animation events.
    CIL_METHOD(public, void, PlaySound, (Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, NextIdle, ());

private:
    CIL_FIELD(private, bool, visible) = false;
    CIL_FIELD(private, Ref<TolvaEngine::AudioSource>, audioSource);
    // Set once the second idle state plays: the next switch goes back to the first.
    CIL_FIELD(private, bool, idleToggle) = false;
    // NextIdle calls since the last switch.
    CIL_FIELD(private, int32_t, idleCalls) = 0;
};
} // namespace Game
