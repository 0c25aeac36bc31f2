#pragma once
// Components that only describe the trigger they sit on; the player reads or sets them when it
// touches or leaves that trigger.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
// A level exit: open unless locked, it plays its open state on its animator.
class ExitDoor : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ExitDoor, TolvaEngine::MonoBehaviour)
public:
    ExitDoor() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, bool, locked) = false;
};

// Seconds added to the level's timer.
class TimeBonus : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TimeBonus, TolvaEngine::MonoBehaviour)
public:
    TimeBonus() {}

    CIL_FIELD(public, int32_t, seconds) = 0;
};

// The goal: reaching it unlocks this weapon set.
class GoalMarker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GoalMarker, TolvaEngine::MonoBehaviour)
public:
    GoalMarker() {}

    CIL_FIELD(public, int32_t, weaponSet) = 0;
};

// Leaving it switches the level's music to this clip.
class MusicZone : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MusicZone, TolvaEngine::MonoBehaviour)
public:
    MusicZone() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, music);
};

// Leaving it wakes the enemy, which is let loose after the delay.
class EnemyRelease : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EnemyRelease, TolvaEngine::MonoBehaviour)
public:
    EnemyRelease() {}

    // Inactive until released.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, enemy);
    CIL_FIELD(public, float, delay) = 0.0f;
};

// Marks an enemy that answers the player's touch from behind with the hit message.
class HitReceiver : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HitReceiver, TolvaEngine::MonoBehaviour)
public:
    HitReceiver() {}
};

class FlagHolder : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FlagHolder, TolvaEngine::MonoBehaviour)
public:
    FlagHolder() {}

    CIL_FIELD(public, bool, touched) = false;
};
} // namespace Game
