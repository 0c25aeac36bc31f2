#pragma once
// A group of level parts animated in step (a row of spikes or flames that rise and sink
// together): the leader is the group's parent object, the members its children, and all carry
// this component. The leader switches the whole group between two phase states on two timers,
// through delayed calls by name that call each other in turn; the phase animations carry what
// each part does. The animations can also play a sound for the group, from one visible part
// only, and spawn effects at every part.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class GroupCycler : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GroupCycler, TolvaEngine::MonoBehaviour)
public:
    using Members = cilnat::Array<cilnat::Ref<GroupCycler>>;

    GroupCycler() {}

    // This part drives the cycle.
    CIL_FIELD(public, bool, isLeader) = false;
    // The leader's members, one for each child at least; filled when it wakes.
    CIL_FIELD(public, cilnat::Ref<Members>, members);
    // Seconds from the start of phase A (or the opening) to phase B, and from B to A.
    CIL_FIELD(public, float, phaseATime) = 0.0f;
    CIL_FIELD(public, float, phaseBTime) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnPrefabB);

    // A member's parent part.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<GroupCycler>, leader);
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, groupCollider);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { onScreen = false; }
    // Reached by name: the phases through delayed calls, the rest from the parts' animations.
    CIL_METHOD(public, void, StartPhaseA, ());
    CIL_METHOD(public, void, StartPhaseB, ());
    CIL_METHOD(public, void, PlayGroupSound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, SpawnAtAllParts, ());
};
} // namespace Game
