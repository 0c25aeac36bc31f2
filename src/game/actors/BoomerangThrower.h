#pragma once
// An enemy that every so often plays its throw state, whose event launches its boomerang from
// beside it, and the boomerang itself: near the thrower a small force drives it outward,
// beyond its turning distance the force pulls it back, and back within 10 of the thrower it
// is caught and hidden until the next throw. Distances are the boomerang's local x, its
// parent being the thrower.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class Boomerang : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Boomerang, TolvaEngine::MonoBehaviour)
public:
    Boomerang() {}

    CIL_FIELD(public, float, pullForce) = 1.0f;
    // The distance from the thrower at which the force turns.
    CIL_FIELD(public, float, turnRange) = 50.0f;
    // Carries the BoomerangThrower.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, thrower);

    // Set inside the turning distance; cleared by the catch.
    CIL_RUNTIME_FIELD(public, bool, returning) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, FixedUpdate, ());
};

class BoomerangThrower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BoomerangThrower, TolvaEngine::MonoBehaviour)
public:
    BoomerangThrower() {}

    // A child of the thrower.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, boomerang);
    CIL_FIELD(public, cilnat::Ref<Boomerang>, boomerangScript);
    // Left where the boomerang bursts.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefab);
    CIL_FIELD(public, float, throwForce) = 100.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    // A throw is under way.
    CIL_RUNTIME_FIELD(public, bool, throwing) = false;
    // Seconds to the next throw.
    CIL_RUNTIME_FIELD(public, float, throwTimer) = 1.0f;
    CIL_RUNTIME_FIELD(public, bool, dead) = false;
    CIL_RUNTIME_FIELD(public, bool, soundsEnabled) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name: the throw state's event, and the health component's death message.
    CIL_METHOD(public, void, ThrowBoomerang, ());
    CIL_METHOD(public, void, BurstBoomerang, ());
    // The boomerang's call when it is back.
    CIL_METHOD(public, void, Catch, ());
    // Sounds only while enabled; for animation events.
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, SoundsOn, ()) { soundsEnabled = true; }
    CIL_METHOD(public, void, SoundsOff, ()) { soundsEnabled = false; }
    // Heard only while seen; the health component's defeat bursts a boomerang in flight.
    CIL_METHOD(public, void, OnBecameVisible, ()) { SoundsOn(); }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { SoundsOff(); }
    CIL_METHOD(public, void, OnDefeated, ()) { BurstBoomerang(); }
};
} // namespace Game
