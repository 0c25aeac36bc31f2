#pragma once
// A flying creature that waits for the player to come close, takes off, climbs to a height
// above the player and then swoops sideways with a bob, faster and faster, until it leaves the
// screen and switches itself off. Its source is louder the nearer the player is. It acts only
// while seen.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class SwoopingFlyer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SwoopingFlyer, TolvaEngine::MonoBehaviour)
public:
    SwoopingFlyer() {}

    // Units per second of the climb.
    CIL_FIELD(public, float, riseSpeed) = 0.0f;
    // Sideways units per second as the swoop starts; grows by the acceleration each second.
    CIL_FIELD(public, float, flightSpeed) = 0.0f;
    CIL_FIELD(public, float, flightAcceleration) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, flightLoopClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, takeOffClip);
    CIL_FIELD(public, float, maxVolume) = 1.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, takeOffEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, markerPrefab);
    // The bob moves sin(bobPhase) / bobDivisor a frame.
    CIL_FIELD(public, float, bobDivisor) = 3.0f;
    CIL_FIELD(public, float, bobPhaseSpeed) = 3.0f;
    CIL_FIELD(public, float, heightAbovePlayer) = 14.0f;
    // Found by the player tag when not set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);

    // The flight phase: never both.
    CIL_RUNTIME_FIELD(public, bool, rising) = false;
    CIL_RUNTIME_FIELD(public, bool, swooping) = false;
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    // Set by Halt for good.
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, float, playerDistance) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, proximityVolume) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, bobPhase) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, marker);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ());

    // Reached by animation events, invokes and messages.
    CIL_METHOD(public, void, TakeOffIfIdle, ());
    CIL_METHOD(public, void, Halt, ());
    CIL_METHOD(public, void, SpawnMarker, ());

private:
    void TakeOff();
};
} // namespace Game
