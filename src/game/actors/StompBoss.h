#pragma once
// A large ground boss. It falls into its arena, lands and taunts; it charges along the ground
// until it hits a wall, drops a pillar after a wall hit and leaps again and again, driving the
// pillar into the ground; it summons minions. Falling debris stuns it for a while in slow motion;
// a debris hit at or below 35 % of its health starts its second phase, in which it spits fire and
// summons pairs of bomb minions. Its animator's states call most operations by name; its health
// is the Damageable on the same object. Defeated, it slides away under slow motion.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Sprite.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/BossRoles.h"
#include "game/actors/Damageable.h"
#include "game/level/BreakableBlock.h"

namespace Game
{
class StompBoss : public TolvaEngine::MonoBehaviour, public IBossEntrance
{
    CIL_CLASS(StompBoss, TolvaEngine::MonoBehaviour, IBossEntrance)
public:
    using Objects = cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>;
    using Clips = cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::AudioClip>>>;

    StompBoss() {}

    // Where SummonMinion spawns; the centre of the pillar drop.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, spawnPoint);
    // Shown and made hurtable when the second phase begins.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, weakSpot);
    CIL_FIELD(public, int32_t, tauntsPerCycle) = 0;
    // Rubble of crumbling ground; B is also the landing dust beside the pillar, C the slide dust.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rubblePrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rubblePrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rubblePrefabC);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, smokePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, phaseTwoEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, leapEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, firePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hopEffect);
    // Seconds a leap takes horizontally.
    CIL_FIELD(public, float, leapDuration) = 1.85f;
    // Landings per jump sequence.
    CIL_FIELD(public, int32_t, jumpsPerSequence) = 3;
    // Carries a BreakableBlock and a rigid body.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pillarPrefab);
    // Given to a debris piece that hits the boss, which then plays the hit sound.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, crushedDebrisSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, debrisHitSound);
    // The summon's effect when the boss faces with x scale 1, and otherwise.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, summonEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, summonEffectFlipped);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bombPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bombPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, bombSpawnPoint);
    // The pause after a bomb pair is summoned.
    CIL_FIELD(public, float, bombPause) = 5.0f;
    // A child; Hop detaches it, ShakeAndSmoke puffs smoke beside it.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, carriedObject);
    // Each carries a MessageRelay.
    CIL_FIELD(public, Objects, summonPrefabs);
    CIL_FIELD(public, int32_t, summonsPerCycle) = 3;
    // Units per second.
    CIL_FIELD(public, float, chargeSpeed) = 0.0f;
    // The length of the stunned window.
    CIL_FIELD(public, float, vulnerableTime) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, impactSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, shootSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, chargeSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, defeatSoundA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, defeatSoundB);
    // One clip drawn at random per use.
    CIL_FIELD(public, Clips, attackSounds);
    CIL_FIELD(public, Clips, rubbleSounds);
    // Looped through a stunned window of the first phase.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stunnedMusic);
    // The slide distance between two slide-dust puffs.
    CIL_FIELD(public, float, slideDustInterval) = 1.0f;
    // Shown at the camera at the defeat.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatCover);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudPartA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudPartB);
    // Carries the LevelManager whose music the defeat pauses.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudObject);
    // The object's own when not set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    // 1 in the second phase.
    CIL_RUNTIME_FIELD(public, int32_t, phase) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, tauntCount) = 0;
    // A taunt or action state plays.
    CIL_RUNTIME_FIELD(public, bool, acting) = false;
    CIL_RUNTIME_FIELD(public, bool, jumping) = false;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, homePosition);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, jumpTarget);
    CIL_RUNTIME_FIELD(public, int32_t, jumpCount) = 0;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pursuitTarget);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pillar);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<BreakableBlock>, pillarBlock);
    // The body's vertical speed at the last fixed step in the air.
    CIL_RUNTIME_FIELD(public, float, verticalSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, bombPairActive) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bombA);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bombB);
    // The live bombs; each bomb lowers it when it bursts.
    CIL_RUNTIME_FIELD(public, int32_t, minionCount) = 0;
    CIL_RUNTIME_FIELD(public, bool, firing) = false;
    CIL_RUNTIME_FIELD(public, int32_t, fireCount) = 0;
    CIL_RUNTIME_FIELD(public, bool, entering) = true;
    CIL_RUNTIME_FIELD(public, bool, grounded) = true;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, summoned);
    CIL_RUNTIME_FIELD(public, int32_t, summonCount) = 0;
    CIL_RUNTIME_FIELD(public, bool, charging) = false;
    CIL_RUNTIME_FIELD(public, bool, paused) = false;
    // The stunned window runs.
    CIL_RUNTIME_FIELD(public, bool, vulnerable) = false;
    CIL_RUNTIME_FIELD(public, float, vulnerableTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, healthAtHit) = 0.0f;
    // From a stun until the time scale is back at 1.
    CIL_RUNTIME_FIELD(public, bool, stunSlowMotion) = false;
    CIL_RUNTIME_FIELD(public, float, airSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, defeated) = false;
    CIL_RUNTIME_FIELD(public, bool, sliding) = true;
    CIL_RUNTIME_FIELD(public, bool, slideStopPending) = true;
    CIL_RUNTIME_FIELD(public, float, slideDustDistance) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, damageable);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, FixedUpdate, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // The health-bar intro asks for the entrance.
    CIL_OVERRIDE_METHOD(public, void, BeginEntrance, (cilnat::Ref<TolvaEngine::MonoBehaviour> runner));

    // Reached by name: animation events, invokes and the Damageable's defeat message. A stun
    // replaces the state that was playing; an event of that state that still comes in the stun's
    // own frame (StartCharge, SummonBombPair, SpitFire, Leap), and a summon's step that comes in
    // the window (SummonMinion, FinishSummon), is let go, so the stunned boss stays down and in
    // its window; the summon goes on at its next taunt.
    CIL_METHOD(public, void, JumpToNextTarget, ());
    CIL_METHOD(public, void, FinishSummon, ());
    CIL_METHOD(public, void, SummonMinion, ());
    CIL_METHOD(public, void, StartCharge, ());
    CIL_METHOD(public, void, ResumeAfterPause, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, SummonBombPair, ());
    CIL_METHOD(public, void, SpitFire, ());
    CIL_METHOD(public, void, Leap, ());
    CIL_METHOD(public, void, Hop, ());
    CIL_METHOD(public, void, EndEntrance, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ShakeAndSmoke, (int32_t times));
    CIL_METHOD(public, void, DropPhaseTwoEffect, ());
    CIL_METHOD(public, void, GuardLowHealth, ());
    CIL_METHOD(public, void, OnDefeated, ()) { Defeat(); }
    // A child's health is gone: when it is the weak spot of the second phase, the boss's own
    // health goes with it, which is the boss's defeat.
    CIL_METHOD(public, void, OnChildDefeated, ());
    CIL_METHOD(public, void, StopSlide, ());
    // The beaten boss's end takes its defeat cover off the arena, whether or not its slide was
    // stopped.
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(public, void, Shoot, ());
    CIL_METHOD(public, void, ShowBossHud, ());
    CIL_METHOD(public, void, DestroySelf, ());

    // Called by other scripts.
    CIL_METHOD(public, void, PlayEntrance, ());
    CIL_STATIC_METHOD(public, void, ShakeScreen, (float strength));
    CIL_METHOD(public, void, Defeat, ());
    CIL_METHOD(public, void, PauseFor, (float seconds));

private:
    void UpdateDefeated();
    void UpdateActionChoice();
    void UpdateMovement();
    void RecoverTimeScale();
    // The state, or its second-phase form in phase 1.
    void PlayPhaseState(const char* first, const char* second);
    void PlayClip(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
    void PlayRandomClip(const Clips& clips);
    // Spawned with the boss's rotation; none when the boss went meanwhile.
    cilnat::Ref<TolvaEngine::GameObject> Spawn(const cilnat::Ref<TolvaEngine::GameObject>& prefab, TolvaEngine::Vector3 at);
    cilnat::Ref<TolvaEngine::GameObject> SpawnUpright(const cilnat::Ref<TolvaEngine::GameObject>& prefab, TolvaEngine::Vector3 at);
    // Three rubble pieces around the point, drawn apart, and a rubble sound; false when the boss went.
    bool ScatterRubble(TolvaEngine::Vector3 at);
    // Kills both bombs of a pair; false when the boss went.
    bool KillBombPair();
    // The collision's parts.
    void HitByDebris(const cilnat::Ref<TolvaEngine::GameObject>& debris);
    void StartSecondPhase();
    // False when the rest of the collision is skipped: it has no contact points, or the boss went.
    bool HitWall(const cilnat::Ref<TolvaEngine::Collision2D>& collision);
    void Land();
    void LandFromEntrance();
    // A landing of the jump sequence drives the pillar down (the last releases it); false when
    // the boss went on the way.
    bool DrivePillar(bool last);
    // Two puffs of dust beside the pillar; false when the boss went.
    bool PillarDust();
};
} // namespace Game
