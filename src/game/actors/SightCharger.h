#pragma once
// An enemy that waits until it sees the player straight ahead, then charges: it plays its
// charge state, takes the enemy tag so that touching it hurts, and slides forward while a
// deceleration wears its speed down. A mirrored charger (scale x exactly -1) has its speed and
// deceleration negated when it wakes.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class SightCharger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SightCharger, TolvaEngine::MonoBehaviour)
public:
    SightCharger() {}

    // Set while the charger waits for the player; the charge clears it.
    CIL_FIELD(public, bool, watching) = false;
    // Along the negative x of its own space, in units per second.
    CIL_FIELD(public, float, speed) = 0.0f;
    // Taken off the speed every second of the slide.
    CIL_FIELD(public, float, deceleration) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stopSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, chargeSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound1);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound2);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound3);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound4);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound5);

    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }

    // Reached by animation events; each sounds only while the charger is seen.
    CIL_METHOD(public, void, PlayEventSound1, ()) { PlayEventSound(eventSound1); }
    CIL_METHOD(public, void, PlayEventSound2, ()) { PlayEventSound(eventSound2); }
    CIL_METHOD(public, void, PlayEventSound3, ()) { PlayEventSound(eventSound3); }
    CIL_METHOD(public, void, PlayEventSound4, ()) { PlayEventSound(eventSound4); }
    CIL_METHOD(public, void, PlayEventSound5, ()) { PlayEventSound(eventSound5); }

private:
    void Watch();
    void Slide();
    void PlayEventSound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
