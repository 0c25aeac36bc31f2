#pragma once
// A shooter that sleeps until the player comes near, then follows the player along x, faces it
// and attacks forward or upward; its animation events fire the shots and end the attacks.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class PatrolShooter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PatrolShooter, TolvaEngine::MonoBehaviour)
public:
    PatrolShooter() {}

    CIL_FIELD(public, bool, dormant) = false;
    CIL_FIELD(public, bool, dead) = false;
    CIL_FIELD(public, bool, soundOn) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, target);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, muzzleForward);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, muzzleUp);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, shotPrefab);
    CIL_FIELD(public, bool, busy) = false;
    CIL_FIELD(public, bool, shotUp) = false;
    CIL_FIELD(public, float, speed) = 10.0f;
    CIL_FIELD(public, float, cooldown) = 2.0f;
    CIL_FIELD(public, float, cooldownTime) = 2.0f;
    // Half the side of the square around the shooter in which the player wakes it.
    CIL_FIELD(public, float, wakeRange) = 65.0f;
    CIL_FIELD(public, float, attackRange) = 40.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, wakeClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, shotClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, Wake, ());
    CIL_METHOD(public, void, PlayWakeSound, ());
    CIL_METHOD(public, void, ShootForward, ());
    CIL_METHOD(public, void, ShootUp, ());
    CIL_METHOD(public, void, EndAttack, ());
    CIL_METHOD(public, void, Kill, ());
    CIL_METHOD(public, void, SoundOn, ()) { soundOn = true; }
    CIL_METHOD(public, void, SoundOff, ()) { soundOn = false; }

private:
    void Fire(const cilnat::Ref<TolvaEngine::Transform>& muzzle, TolvaEngine::Vector2 velocity);
};
} // namespace Game
