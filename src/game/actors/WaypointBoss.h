#pragma once
// A flying boss that glides from waypoint to waypoint above an arena whose floor is made of
// separate blocks. Idle, it draws one of its attack animations every few seconds; the animations'
// events reach the attack operations, the slam among them knocking the floor out block by block.
// At two thirds and at one third of its health it changes phase, which changes its waypoints and
// its attacks. Its health is the Damageable on the same object, whose hit and defeat messages
// reach CheckPhase and Defeat; the defeat is the staged slow-motion one of the bosses.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/BossRoles.h"
#include "game/actors/Damageable.h"

namespace Game
{
class WaypointBoss : public TolvaEngine::MonoBehaviour, public IBossEntrance
{
    CIL_CLASS(WaypointBoss, TolvaEngine::MonoBehaviour, IBossEntrance)
public:
    using Objects = cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>;
    using Points = cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Transform>>>;

    WaypointBoss() {}

    // Idle seconds between two attack draws.
    CIL_FIELD(public, float, attackInterval) = 3.0f;
    CIL_FIELD(public, Points, phaseZeroWaypoints);
    CIL_FIELD(public, Points, phaseOneWaypoints);
    CIL_FIELD(public, Points, phaseTwoWaypoints);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    // The mount's animator takes the flight speed; the mount is blasted away at the defeat.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, mountAnimator);
    // Switched on with the boss's activation.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, mountComponent);
    CIL_FIELD(public, Objects, revealedParts);
    CIL_FIELD(public, Objects, floorBlocks);
    // The floor blocks' positions but the last one's, taken at Start; its length is set with it.
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<TolvaEngine::Vector3>>, floorPositions);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, musicSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatOverlay);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatPiecePrefab);
    // The blast and puff carry sprites: the death explosions tint them.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, blastPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, puffPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparkPrefab);
    CIL_FIELD(public, TolvaEngine::Color, blastTint) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rewardPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, rewardPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, defeatSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, finalSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, flyOffSound);
    // Off from the first phase change until an attack turns it on again.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, phaseOneBehaviour);

    // The attacks' settings.
    CIL_FIELD(public, Objects, slamRowLow);
    CIL_FIELD(public, Objects, slamRowHigh);
    CIL_FIELD(public, Objects, phaseOneShowObjects);
    CIL_FIELD(public, Objects, phaseOneRestoreObjects);
    CIL_FIELD(public, Objects, phaseTwoShowObjects);
    CIL_FIELD(public, Objects, phaseTwoRestoreObjects);
    CIL_FIELD(public, Objects, thirdAttackObjects);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefab);
    // The minion is told by message that this boss is its owner.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, minionPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, minionPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, warningPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hazardPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, strikePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, strikePoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sideObjectA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sideObjectB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sideEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, volleyPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, volleyPoint);
    CIL_FIELD(public, int32_t, volleyCount) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, frontShotPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, backShotPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, rainSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, volleySound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundC);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundD);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::AudioClip>>>, hurtSounds);

    CIL_RUNTIME_FIELD(public, int32_t, phase) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, waypointIndex) = 0;
    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, int32_t, lastAttack) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, repeatCount) = 0;
    // Until the first flight or the activation: no attacks, no flights.
    CIL_RUNTIME_FIELD(public, bool, waitingToStart) = true;
    // From a phase change to the resumed flight: no attacks, no flights.
    CIL_RUNTIME_FIELD(public, bool, busy) = false;
    CIL_RUNTIME_FIELD(public, bool, slamming) = false;
    // False from the end of a slam until the boss comes down near the player.
    CIL_RUNTIME_FIELD(public, bool, slamCleared) = true;
    CIL_RUNTIME_FIELD(public, bool, defeated) = false;
    CIL_RUNTIME_FIELD(public, int32_t, dropCount) = 0;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Collider2D>, bodyCollider);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, damageable);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_OVERRIDE_METHOD(public, void, BeginEntrance, (cilnat::Ref<TolvaEngine::MonoBehaviour> runner));
    // Shows the parts one by one; run on the Damageable.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, Entrance, ());

    // Reached by name.
    CIL_METHOD(public, void, CheckPhase, ());
    CIL_METHOD(public, void, Defeat, ());
    CIL_METHOD(public, void, OnHit, ()) { CheckPhase(); }
    CIL_METHOD(public, void, OnDefeated, ()) { Defeat(); }
    CIL_METHOD(public, void, ResumeFlight, ());
    CIL_METHOD(public, void, ClearDefeated, ()) { defeated = false; }
    CIL_METHOD(public, void, ReportMissingHud, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SlowMotion, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DeathExplosions, ());
    CIL_METHOD(public, void, NextWaypoint, ());
    // Flies to the point in 4 s of smoothed frame time, easing in and out.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, MoveTo, (float x, float y, float z));

    // The attacks, reached by animation events and follow-ups.
    CIL_METHOD(public, void, Activate, ());
    CIL_METHOD(public, void, EnablePhaseOneBehaviour, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SlamFloor, ());
    CIL_METHOD(public, void, RainHazards, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FireVolley, ());
    CIL_METHOD(public, void, Strike, ());
    CIL_METHOD(public, void, DropItem, ());
    CIL_METHOD(public, void, ShowSideObjects, ());
    CIL_METHOD(public, void, SummonMinion, ());
    CIL_METHOD(public, void, RandomBlast, ());
    CIL_METHOD(public, void, FireShots, ());
    CIL_METHOD(public, void, PlaySoundPair, ());
    CIL_METHOD(public, void, PlayHurtSound, ());
    CIL_METHOD(public, void, PlaySoundA, ());
    CIL_METHOD(public, void, PlaySoundB, ());
    CIL_METHOD(public, void, PlayClip, (cilnat::Ref<TolvaEngine::AudioClip> clip));

private:
    // The waypoints the current phase flies between; none past the last phase.
    Points PhaseWaypoints() const;
    void DrawAttack();
    void ClearAfterSlam();
    // Nothing of the fight goes on past the defeat: the pending attacks and follow-ups stop and
    // the side objects go.
    void EndAttacks();
    // At volume 0.5 on the Damageable's source, or on the object's own one.
    void PlayOnHealth(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
    void PlayOnSelf(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
    void Shake(float magnitude, float duration);
    // Spawns at the point with the boss's rotation; none when the boss went meanwhile.
    cilnat::Ref<TolvaEngine::GameObject> Spawn(const cilnat::Ref<TolvaEngine::GameObject>& prefab, TolvaEngine::Vector3 at);
    // Spawns the minion at its point and hands it this boss; false when the boss went.
    bool SpawnMinion();
    static void SetAllActive(const Objects& objects, bool active);
};
} // namespace Game
