#pragma once
// An enemy that hangs above the level and drops when the player passes under it: it leaves its
// perch behind, falls until it is no more than 10 above the player, then chases, matching the
// player's height while it moves forward the way it faces. It acts only while seen.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class DivingChaser : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DivingChaser, TolvaEngine::MonoBehaviour)
public:
    DivingChaser() {}

    // Falling speed of the dive, units per second.
    CIL_FIELD(public, float, diveSpeed) = 0.0f;
    // Vertical speed toward the player's height in the chase.
    CIL_FIELD(public, float, chaseSpeed) = 10.0f;
    CIL_FIELD(public, float, forwardSpeed) = 0.0f;
    // Left at the perch, upside down, when the dive starts.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, perchPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, diveSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, accentSound);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_RUNTIME_FIELD(public, bool, diving) = false;
    CIL_RUNTIME_FIELD(public, bool, chasing) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    // Freezes the chase for good.
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }

    // Reached by animation events and messages.
    CIL_METHOD(public, void, TryDive, ());
    // A summoner's relay wakes a summoned diver: it dives at once, wherever the player is. The
    // relay comes in the frame the diver is copied, before its Start has found the player.
    CIL_METHOD(public, void, OnRelay, ());
    CIL_METHOD(public, void, StopChasing, ()) { stopped = true; }
    CIL_METHOD(public, void, PlayExtraState, ());
    CIL_METHOD(public, void, PlayAccentSound, ());
    CIL_METHOD(public, void, PlayDiveSound, ());

private:
    void Dive();
};
} // namespace Game
