#pragma once
// The player character: turns the input kit's actions and a few keys into runs, sprints, jumps,
// dashes and wall jumps of its ray-cast mover, plays its animator states and sounds, and leads
// a separate camera target ahead of itself. Update reads input and fires; FixedUpdate places the
// camera target and then moves. What it touches hurts, heals or rewards it (PlayerContacts.cpp);
// shots and the animation events' effects are in PlayerShooting.cpp.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Renderer.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace inputmap
{
class Player;
}

namespace Game
{
class CameraRig;
class SpringPad;

class PlayerController : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerController, TolvaEngine::MonoBehaviour)
public:
    using Vector3 = TolvaEngine::Vector3;
    using Prefabs = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    PlayerController() {}

    // Read by the camera rig: movement input held either way, and the keyboard's own keys.
    CIL_RUNTIME_FIELD(public, bool, moveRightHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, moveLeftHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, rightKeyHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, leftKeyHeld) = false;
    // This frame's fire directions, each also set by the swipe pad's matching flag.
    CIL_RUNTIME_FIELD(public, bool, inputRight) = false;
    CIL_RUNTIME_FIELD(public, bool, inputLeft) = false;
    CIL_RUNTIME_FIELD(public, bool, inputUp) = false;
    // The swipe pad's directions, taken like the D, A and W keys.
    CIL_RUNTIME_FIELD(public, bool, leftPressed) = false;
    CIL_RUNTIME_FIELD(public, bool, rightPressed) = false;
    CIL_RUNTIME_FIELD(public, bool, upPressed) = false;

    // Health and motion settings.
    CIL_FIELD(public, float, maxHealth) = 16.0f;
    CIL_FIELD(public, int32_t, health) = 16;
    CIL_FIELD(public, float, gravity) = -25.0f;
    CIL_FIELD(public, float, runSpeed) = 8.0f;
    CIL_FIELD(public, float, groundDamping) = 20.0f;
    CIL_FIELD(public, float, airDamping) = 5.0f;
    // Every jump speed follows from it.
    CIL_FIELD(public, float, jumpHeight) = 3.0f;
    // -2 .. 2 of runSpeed.
    CIL_RUNTIME_FIELD(public, float, moveInput) = 0.0f;

    CIL_RUNTIME_FIELD(public, cilnat::Ref<CharacterController2D>, controller);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, Vector3, velocity);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);

    // Filled by the input step.
    CIL_RUNTIME_FIELD(public, bool, wasAirborne) = false;
    CIL_RUNTIME_FIELD(public, bool, rightHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, leftHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, jumpPressed) = false;
    CIL_RUNTIME_FIELD(public, bool, jumpHeld) = false;
    CIL_RUNTIME_FIELD(public, bool, fireRight) = false;
    CIL_RUNTIME_FIELD(public, bool, fireLeft) = false;
    CIL_RUNTIME_FIELD(public, bool, fireUp) = false;

    // While locked the player ignores input.
    CIL_RUNTIME_FIELD(public, bool, inputLocked) = false;
    CIL_FIELD(public, float, lockDuration) = 0.5f;
    CIL_FIELD(public, float, lockTimer) = 0.5f;
    CIL_FIELD(public, int32_t, playerId) = 0;
    CIL_RUNTIME_FIELD(public, inputmap::Player*, inputPlayer) = nullptr;
    // A rising jump may be shortened once.
    CIL_RUNTIME_FIELD(public, bool, canCutJump) = true;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, lastPlatform);

    // Pre-instantiated at start, poolSize inactive copies of each.
    CIL_FIELD(public, cilnat::Ref<Prefabs>, poolPrefabs);
    CIL_FIELD(public, int32_t, weaponIndex) = 0;
    // The current weapon. Scene data must give one: the wake-up takes its weapon first, then
    // arms the flow manager's choice.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, weaponPrefab);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<WeaponShot>, weapon);
    CIL_RUNTIME_FIELD(public, float, reloadTimer) = 0.0f;
    // A shot is launched only once it has run out.
    CIL_RUNTIME_FIELD(public, float, burstCooldown) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, weaponReady) = false;
    // Where shots appear: the muzzle, moved along x for side shots and along y for up shots.
    CIL_FIELD(public, float, muzzleOffsetRight) = 0.0f;
    CIL_FIELD(public, float, muzzleOffsetLeft) = 0.0f;
    CIL_FIELD(public, float, muzzleOffsetUp) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, muzzle);
    // Corpses, blasts and sparks appear here.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, blastPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparkPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, flungBodyPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, corpsePrefab);
    // A missing corpse reference is reported once per player.
    CIL_RUNTIME_FIELD(private, bool, corpseFaultLogged) = false;
    // Set by a hit's lock until its hurt clip gives vulnerability back: should the clip be cut
    // (a landing or a run replaces the hurt state), the lock's end gives it back instead.
    CIL_RUNTIME_FIELD(private, bool, hurtUnrestored) = false;
    // The lowest ground the player has stood on (its start until it lands), and whether it has
    // fallen out of the level below it.
    CIL_RUNTIME_FIELD(public, float, lowestStand) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, fellOut) = false;

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, jumpClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, collectClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deathClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, sprintClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, skidClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hurtClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, footstepClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, timeBonusClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, coinClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, healthClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, goalClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, blastClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stompClip);
    // Spawned when a pickup touches the player.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pickupEffect);

    // The entrance run at level start.
    CIL_FIELD(public, bool, introRun) = true;
    CIL_FIELD(public, float, introTime) = 0.0f;
    CIL_FIELD(public, bool, introJump) = true;
    CIL_FIELD(public, TolvaEngine::Color, blinkColor) = TolvaEngine::Color(0.0f, 1.0f, 1.0f, 1.0f);
    // Hazards hurt the player only while set.
    CIL_FIELD(public, bool, vulnerable) = true;
    // The HUD's health bar flashes in it on a heal.
    CIL_FIELD(public, TolvaEngine::Color, healColor);
    CIL_FIELD(public, float, knockbackDuration) = 0.5f;
    CIL_FIELD(public, float, knockbackTimer) = 0.5f;
    CIL_RUNTIME_FIELD(public, bool, knockback) = false;
    CIL_FIELD(public, float, lowHealthTimer) = 1.0f;
    CIL_FIELD(public, float, lowHealthInterval) = 1.0f;
    // A jump press then starts no jump.
    CIL_FIELD(public, bool, jumpDisabled) = false;
    CIL_RUNTIME_FIELD(public, bool, springJump) = false;
    // The pad under the player at its last step on the ground, kept through the air after the
    // pad's throw: a pad throws a player arriving on it, not one standing or landing back on it.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<SpringPad>, padStoodOn);
    // The spring probe's hit buffer, made at its first cast.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<cilnat::Array<TolvaEngine::RaycastHit2D>>, springProbeHits);
    CIL_FIELD(public, bool, wallJumpEnabled) = false;
    CIL_FIELD(public, bool, wallJumpReady) = false;
    CIL_RUNTIME_FIELD(public, bool, wallJumping) = false;
    CIL_FIELD(public, float, wallJumpTimer) = 1.0f;
    CIL_FIELD(public, float, wallJumpDuration) = 1.0f;
    CIL_FIELD(public, bool, dashEnabled) = false;
    CIL_FIELD(public, bool, dashReady) = false;
    CIL_RUNTIME_FIELD(public, bool, dashing) = false;
    // Running without shooting for sprintDelay seconds turns a run into a sprint.
    CIL_RUNTIME_FIELD(public, bool, sprinting) = false;
    CIL_RUNTIME_FIELD(public, float, sprintTimer) = 0.0f;
    CIL_FIELD(public, float, sprintDelay) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dashEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, landDustPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, skidPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, springEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dustPrefab);
    // Three, spawned around the player by the heal flash.
    CIL_FIELD(public, cilnat::Ref<Prefabs>, healEffectPrefabs);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, swapPrefab);
    // The last activator touched.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, activatorObject);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelObject);
    CIL_FIELD(public, cilnat::Ref<LevelManager>, level);
    // The object the camera follows, led ahead of the player.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, cameraTarget);
    CIL_RUNTIME_FIELD(public, Vector3, lookDirection);
    CIL_RUNTIME_FIELD(public, float, cameraHoldTimer) = 0.0f;
    CIL_FIELD(public, float, cameraHeightOffset) = 37.7f;
    CIL_RUNTIME_FIELD(public, bool, cameraHeightHold) = false;
    CIL_RUNTIME_FIELD(public, float, cameraTargetY) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, turnX) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, turned) = false;
    CIL_RUNTIME_FIELD(public, bool, lookUpApplied) = false;

    // Scripted input other objects set, and the latches of the input step.
    CIL_RUNTIME_FIELD(public, bool, jumpArmed) = true;
    CIL_RUNTIME_FIELD(public, bool, forceLeft) = false;
    CIL_RUNTIME_FIELD(public, bool, forceRight) = false;
    CIL_RUNTIME_FIELD(public, bool, forceJump) = false;
    CIL_RUNTIME_FIELD(public, bool, fireUpLatch) = false;
    CIL_RUNTIME_FIELD(public, bool, fireLeftLatch) = false;
    CIL_RUNTIME_FIELD(public, bool, fireRightLatch) = false;
    CIL_RUNTIME_FIELD(public, bool, releaseLeftPending) = false;
    CIL_RUNTIME_FIELD(public, bool, releaseRightPending) = false;

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, cachedTransform);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Quaternion, startRotation);
    CIL_FIELD(public, cilnat::Ref<GameFlowManager>, flowManager);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, flowManagerPrefab);

    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, Update, ());
    CIL_METHOD(private, void, FixedUpdate, ());
    // Makes entry `index` of the flow manager's weapons the current weapon.
    CIL_METHOD(public, void, SelectWeapon, (int32_t index));
    // Ends a run, sprint or aimed run when a direction is let go.
    CIL_METHOD(public, void, ReleaseMove, ());
    CIL_METHOD(public, void, ResetWallJumpTimer, ());
    CIL_METHOD(public, void, ControllerHit, (TolvaEngine::RaycastHit2D hit)) { (void)hit; }

    // Contacts: the controller's trigger events and the engine's own exit message.
    CIL_METHOD(public, void, TouchBegan, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, TouchEnded, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, OnTriggerExit2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, TakeDamage, (int32_t amount));
    // The level manager calls it when the time runs out.
    CIL_METHOD(public, void, TimeUpDeath, ());

    // Reached by name from animation events.
    CIL_METHOD(public, void, RestoreControl, ());
    CIL_METHOD(public, void, LockInput, ());
    CIL_METHOD(public, void, Footstep, ());
    CIL_METHOD(public, void, PlayCue, ());
    CIL_METHOD(public, void, PlayLand, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, Stomp, ());
    CIL_METHOD(public, void, SparkAtSpawn, ());
    CIL_METHOD(public, void, SparkAtSpawnB, ());
    CIL_METHOD(public, void, Blast, ());
    CIL_METHOD(public, void, SwapOut, ());
    CIL_METHOD(public, void, ReportTimeUp, ());
    CIL_METHOD(public, void, ReportResults, ());

    // Coroutines started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, HealFlash, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, HurtBlink, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, LowHealthBlink, ());

private:
    // The camera's height above the player while it stands on the ground.
    static constexpr float kGroundCameraHeight = 37.7f;
    // The input step (Update), in its order.
    void InputStep();
    void DashOnGesture();
    void TrackAirborne(float dt);
    void CountDownInputLock(float dt);
    void LockForHit();
    void ReleaseInputLock();
    void Reload(float dt);
    void LatchFire();
    void LookUp();
    void ReadMoveActions();
    void ReadFireDirections();
    bool ApplyScriptedInput();
    void ReleaseUp();
    void DropLookUp();
    void SwitchWeaponByKey();
    void FireStep();
    void PlaceShot(int32_t direction);
    void ThrowCorpse();
    // The contact rules of TouchBegan, in its order: each false once the contact is lost.
    using ColliderRef = cilnat::Ref<TolvaEngine::Collider2D>;
    using ObjectRef = cilnat::Ref<TolvaEngine::GameObject>;
    bool TouchLost(const ColliderRef& other);
    bool TouchHazard(const ColliderRef& other, const ObjectRef& touched);
    bool TouchEnemyShot(const ColliderRef& other, const ObjectRef& touched);
    bool TouchPlatform(const ColliderRef& other, const ObjectRef& touched);
    bool TouchActivator(const ColliderRef& other, const ObjectRef& touched);
    bool TouchSpring(const ColliderRef& other, const ObjectRef& touched);
    bool TouchLevelExit(const ColliderRef& other, const ObjectRef& touched);
    bool TouchBreakable(const ColliderRef& other, const ObjectRef& touched);
    bool TouchCollectible(const ColliderRef& other, const ObjectRef& touched);
    bool TouchRewardBox(const ColliderRef& other, const ObjectRef& touched);
    bool TouchDroppedPickup(const ColliderRef& other, const ObjectRef& touched);
    bool TouchArena(const ColliderRef& other, const ObjectRef& touched);
    bool TouchTimeBonus(const ColliderRef& other, const ObjectRef& touched);
    bool TouchBonusDoor(const ColliderRef& other, const ObjectRef& touched);
    bool TouchCoin(const ColliderRef& other, const ObjectRef& touched);
    bool TouchHealth(const ColliderRef& other, const ObjectRef& touched);
    bool TouchFlagHolder(const ColliderRef& other, const ObjectRef& touched);
    bool TouchEnemy(const ColliderRef& other, const ObjectRef& touched);
    bool TouchTarget(const ColliderRef& other, const ObjectRef& touched);
    bool TouchGoal(const ColliderRef& other, const ObjectRef& touched);
    bool TouchWater(const ColliderRef& other, const ObjectRef& touched);
    bool TouchCameraZone(const ColliderRef& other, const ObjectRef& touched);
    bool TouchCart(const ColliderRef& other, const ObjectRef& touched);
    // A copy of the prefab near the spawn point, as sparks fly.
    void SparkAt(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
    void ShakeCamera(float magnitude, float duration);
    // The rig of the camera-tagged object.
    cilnat::Ref<CameraRig> FindCameraRig();
    void PlaceCameraTarget();
    float HeldCameraHeight(float playerY);
    // The movement step (FixedUpdate), in its order.
    void MoveStep();
    bool CountDownLowHealth(float dt);
    void KnockBack(float dt);
    void RunEntrance(float dt);
    bool StandOnGround();
    void LandDead();
    bool FallsOutOfLevel();
    void HorizontalIntent(bool grounded);
    void RunRight(bool grounded);
    void RunLeft(bool grounded);
    bool Firing() const;
    void TurnTo(float direction, float x);
    void StopAtWall();
    void WallJumpOnGesture();
    void DashHop();
    void CutJump();
    void SteerAndMove();
    void SprintBuildUp(bool mirrored);
    void RunAnimation(bool sideBlocked);
    // The pad the spring probe finds under the player, or null.
    cilnat::Ref<SpringPad> SpringUnderfoot();
    void Jump(const cilnat::Ref<SpringPad>& pad);
    void Arm(cilnat::Ref<TolvaEngine::GameObject> prefab);
    // From its start even when it is the state playing: a new hit plays the hurt clip, and its
    // events, again.
    void RestartState(const char* state);
    bool InState(const char* state);
    void PlayClip(const cilnat::Ref<TolvaEngine::AudioClip>& clip, float volume);
    cilnat::Ref<TolvaEngine::GameObject> SpawnHere(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
    float JumpSpeed(float height) const;
    float ScaleX();
    // The kit's answers, false without a player.
    bool ActionHeld(const char* action) const;
    bool ActionPressed(const char* action) const;
    bool ActionReleased(const char* action) const;
    bool ActionGesture(const char* action) const;
    void SetInputEnabled(bool enabled);
};
} // namespace Game
