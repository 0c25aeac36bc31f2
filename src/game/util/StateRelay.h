#pragma once
// Plays a named state, with or without a sound, for animation events and UI events, while
// it is switched on.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class StateRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StateRelay, TolvaEngine::MonoBehaviour)
public:
    StateRelay() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, clip);
    CIL_FIELD(public, cilnat::Ref<System::String>, stateName);
    CIL_FIELD(public, bool, active) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, PlayStateWithSound, ());
    CIL_METHOD(public, void, PlayState, ());
    CIL_METHOD(public, void, Enable, ()) { active = true; }
    CIL_METHOD(public, void, Disable, ()) { active = false; }
};
} // namespace Game
