#pragma once
// An enemy that waits hidden on a ceiling (with the defeated tag, so that attacks pass it by)
// until the player passes below it, then reveals itself; the reveal's end wakes it as an
// ordinary enemy. Awake, it crawls toward the player by horizontal forces along its surface and
// drops when the surface ends, when it touches ground, or when the player has stayed near it
// for a while. Dropped, it walks, jumps and attacks by animation events, and attacks whenever
// the player stays near. A scale x of 1 faces negative x, -1 positive x.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class CeilingLurker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CeilingLurker, TolvaEngine::MonoBehaviour)
public:
    CeilingLurker() {}

    CIL_FIELD(public, bool, hidden) = false;
    // A hidden lurker may still reveal itself; waking clears it.
    CIL_FIELD(public, bool, canReveal) = true;
    // Horizontal force toward the player; the drop doubles it.
    CIL_FIELD(public, float, pushForce) = 0.0f;
    // Seconds the player must stay near before a drop, or, once dropped, an attack.
    CIL_FIELD(public, float, proximityDelay) = 0.0f;
    // Horizontal distance counted as near; the drop widens it to 60.
    CIL_FIELD(public, float, proximityRange) = 20.0f;
    CIL_FIELD(public, float, jumpSpeedX) = 60.0f;
    CIL_FIELD(public, float, jumpSpeedY) = 80.0f;
    // A player below within this horizontal distance reveals it.
    CIL_FIELD(public, float, revealRange) = 40.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dustEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundC);
    // Taken from the level HUD at Start when the scene leaves it empty.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);

    CIL_RUNTIME_FIELD(public, bool, airborne) = false;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    CIL_RUNTIME_FIELD(public, bool, hasDropped) = false;
    CIL_RUNTIME_FIELD(public, float, proximityTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));

    // Reached by name: animation events and messages.
    CIL_METHOD(public, void, Reveal, ());
    CIL_METHOD(public, void, Wake, ());
    CIL_METHOD(public, void, Jump, ());
    CIL_METHOD(public, void, Stop, ());
    CIL_METHOD(public, void, Activate, ()) { active = true; }
    CIL_METHOD(public, void, Deactivate, ()) { active = false; }
    CIL_METHOD(public, void, PlaySoundA, ()) { PlaySound(soundA); }
    CIL_METHOD(public, void, PlaySoundB, ()) { PlaySound(soundB); }
    CIL_METHOD(public, void, PlaySoundC, ()) { PlaySound(soundC); }

private:
    void Push(float playerX, float ownX);
    void Drop();
    // Dust at the lurker's pose; false once the spawn removed the lurker.
    bool RaiseDust();
    void PlaySound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
