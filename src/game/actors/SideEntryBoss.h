#pragma once
// A boss that waits off stage and enters from one side of its arena, walks in, and performs one
// action per appearance: a throw or a summon of minions (drawn, with a limit on repeats), or on
// every fourth appearance the leave. Below a third of its health the summons grow stronger. Its
// animations' events drive most steps; its Damageable's wake, hit and defeat messages reach
// Wake, CheckPhase and Defeat. The defeat clears the arena, slows time to a quarter and ends
// in a chain of explosions while time recovers.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/Damageable.h"

namespace Game
{
class SideEntryBoss : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SideEntryBoss, TolvaEngine::MonoBehaviour)
public:
    SideEntryBoss() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, leftEntry);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, rightEntry);
    // From the end of one appearance to the next entry.
    CIL_FIELD(public, float, attackInterval) = 0.0f;
    CIL_FIELD(public, float, walkSpeed) = 0.0f;
    // Appearances with an attack before the one that leaves.
    CIL_FIELD(public, int32_t, attacksLeft) = 3;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, throwPoint);
    CIL_FIELD(public, float, minThrowSpeedX) = 20.0f;
    CIL_FIELD(public, float, maxThrowSpeedX) = 80.0f;
    CIL_FIELD(public, float, minThrowSpeedY) = 50.0f;
    CIL_FIELD(public, float, maxThrowSpeedY) = 80.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, minionPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, minionPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, spawnPointA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, spawnPointB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, companionPart);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, phaseTwoPart);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, hiddenObjects);
    // Hurtable only while the boss is on stage.
    CIL_FIELD(public, cilnat::Ref<Damageable>, vulnerableTarget);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, roarSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, summonSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, throwSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, jumpSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, finalSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, platformSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, leapEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dustPrefab);
    // The puff and blast carry sprites: the death explosions tint them.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, puffPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, blastPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparkPrefab);
    CIL_FIELD(public, TolvaEngine::Color, blastTint) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    // Shown at the camera at the defeat.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatOverlay);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatPiecePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rewardPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, rewardPoint);
    // 0 at first, 2 once below a third of the health; 1 only comes from the scene.
    CIL_FIELD(public, int32_t, phase) = 0;

    CIL_RUNTIME_FIELD(public, float, throwSpeedX) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, throwSpeedY) = 60.0f;
    CIL_RUNTIME_FIELD(public, int32_t, lastAttack) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, repeatCount) = 0;
    // The live minions of each kind; the minions keep these.
    CIL_RUNTIME_FIELD(public, int32_t, minionCountA) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, minionCountB) = 0;
    CIL_RUNTIME_FIELD(public, bool, enteredFromLeft) = false;
    CIL_RUNTIME_FIELD(public, bool, walking) = false;
    CIL_RUNTIME_FIELD(public, bool, attacking) = false;
    CIL_RUNTIME_FIELD(public, bool, leaping) = false;
    CIL_RUNTIME_FIELD(public, bool, onStage) = true;
    CIL_RUNTIME_FIELD(public, bool, leaving) = false;
    CIL_RUNTIME_FIELD(public, bool, landed) = false;
    CIL_RUNTIME_FIELD(public, bool, defeated) = false;
    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, currentSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, damageable);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, bodyCollider);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, OnTriggerExit2D, (cilnat::Ref<TolvaEngine::Collider2D> other));

    CIL_METHOD(public, void, EnterFromLeft, ());
    CIL_METHOD(public, void, EnterFromRight, ());
    CIL_METHOD(public, void, Wake, ());
    CIL_METHOD(public, void, CheckPhase, ());
    CIL_METHOD(public, void, Defeat, ());
    // The Damageable's wake, hit and defeat messages: Wake, CheckPhase and Defeat.
    CIL_METHOD(public, void, OnWake, ()) { Wake(); }
    CIL_METHOD(public, void, OnHit, ()) { CheckPhase(); }
    CIL_METHOD(public, void, OnDefeated, ()) { Defeat(); }
    // Reached by animation events.
    CIL_METHOD(public, void, Leap, ());
    CIL_METHOD(public, void, PlayThrowAttack, ());
    CIL_METHOD(public, void, ThrowProjectile, ());
    CIL_METHOD(public, void, ShakeCameraStrong, ());
    CIL_METHOD(public, void, SetOnStage, ());
    CIL_METHOD(public, void, SetOffStage, ());
    CIL_METHOD(public, void, SummonMinions, ());
    CIL_METHOD(public, void, LandingPuff, ());
    // Kind A is counted against 4 and faces the arena's middle from the left, kind B against 2
    // from the right; any other prefab spawns nothing.
    CIL_METHOD(public, void, SpawnMinion, (cilnat::Ref<TolvaEngine::GameObject> prefab, float offsetX, float x, float y));
    // One action per start; started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, AttackCycle, ());
    // Started by name when the defeated boss stops rising.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DeathExplosions, ());

private:
    void UpdateAppearance();
    void UpdateDefeated();
    void Leave();
    void PlaySound(cilnat::Ref<TolvaEngine::AudioClip> clip);
    void Shake(float magnitude, float duration);
};
} // namespace Game
