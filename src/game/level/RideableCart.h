#pragma once
// A vehicle the player rides: it runs along x dropping objects at a fixed interval, halts at a
// stop trigger, takes the rider in and puts it out at an exit point, and on its finale run
// drives back and finishes the level at a stop trigger or a lever.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class RideableCart : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RideableCart, TolvaEngine::MonoBehaviour)
public:
    RideableCart() {}

    // Running toward its facing: negative x when the x scale is exactly -1.
    CIL_FIELD(public, bool, moving) = true;
    // Drives toward negative x once the cart is no longer running.
    CIL_FIELD(public, bool, finaleRun) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    // Units per second.
    CIL_FIELD(public, float, speed) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, exitPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rider);
    // The rider as drawn aboard (the taken-in rider itself is hidden): shown from the boarding
    // until the rider is put out; none draws nothing.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, riderSeat);
    // Carries the level manager that finishes the level.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, finaleStartSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stopSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, engageSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, releaseSound);
    CIL_FIELD(public, bool, finaleSoundPlayed) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, lastDrop);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, dropPoint);
    // Seconds between drops.
    CIL_FIELD(public, float, dropInterval) = 1.0f;
    CIL_FIELD(public, float, dropTimer) = 0.0f;
    CIL_FIELD(public, bool, engaged) = false;
    CIL_FIELD(public, bool, stopSoundPending) = true;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
    // Called by the player controller on stepping onto and off the cart.
    CIL_METHOD(public, void, Engage, ());
    CIL_METHOD(public, void, Release, ());
    // Reached by name from the scene.
    CIL_METHOD(public, void, Board, ());
    CIL_METHOD(public, void, PlaceRider, ());
    CIL_METHOD(public, void, StartFinaleRun, ()) { finaleRun = true; }

private:
    // Counts the frame time; true when a drop is due, which restarts the count.
    bool DropDue();
    void FinishLevel();
};
} // namespace Game
