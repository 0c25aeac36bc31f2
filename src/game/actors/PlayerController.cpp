#include "game/actors/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/components/Camera.h"
#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/physics/Physics.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "cilnat/System/Delegate.h"
#include "game/camera/FollowCamera2D.h"
#include "game/input/PlayerInputMap.h"
#include "game/level/SpringPad.h"
#include "game/level/parts/BulletMover.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "inputmap/InputMap.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::KeyCode;
using TolvaEngine::Object;
using TolvaEngine::Time;
using TolvaEngine::Transform;

namespace
{
constexpr float kLeadDistance = 32.0f;
constexpr float kLookUpHeight = 16.0f;
constexpr float kFallCameraHeight = -16.0f;
constexpr float kCameraHold = 0.99f;
// How far the player may be above or below a held camera target.
constexpr float kHeldCameraReach = 80.0f;
// The lead direction changes only this far past the point where the player turned.
constexpr float kTurnDistance = 16.0f;
constexpr float kSoftVolume = 0.2f;
constexpr float kDashLock = 0.5f;
constexpr float kWallJumpDrive = 1.75f;
constexpr float kSprintFactor = 1.5f;
constexpr float kDashDrive = 2.0f;
constexpr float kJumpCutSpeed = 0.5f;
constexpr float kKnockbackX = 3.5f;
constexpr float kKnockbackY = 10.0f;
constexpr float kSpringProbeRise = 10.0f;
// Room for the probe's hits: the colliders it starts in and the first one below.
constexpr int32_t kSpringProbeHits = 8;
constexpr float kDeathLock = 10.0f;
// A player this far below the lowest ground it stood on, with no ground left under it, has
// fallen out of the level: a whole view's height, so a deep drop onto lower ground is not one.
constexpr float kFallOutDepth = 375.0f;
// The results follow a fall out of the level as they follow a blast.
constexpr float kFallOutResultsDelay = 0.5f;
constexpr float kSkidAhead = 5.0f;
constexpr int32_t kDefaultWeaponEntry = 2;
} // namespace

// ---- start-up ----------------------------------------------------------------------------------

void PlayerController::Awake()
{
    inputPlayer = MapPlayerInput(playerId);
    // The scene's prefab: without one the wake-up stops here, with the null reference reported.
    weapon = weaponPrefab->GetComponent<WeaponShot>();
    if (cameraTarget != nullptr)
        cameraTarget->set_parent(nullptr);
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    controller = GetComponent<CharacterController2D>();
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    sprintTimer = sprintDelay;
    levelObject = GameObject::Find(Named(Text::kLevelManagerName));
    if (level == nullptr && levelObject != nullptr)
        level = levelObject->GetComponent<LevelManager>();
    if (level != nullptr && level->player == nullptr)
        level->player = get_gameObject();
    if (controller != nullptr)
    {
        controller->collidedEvent.Add(CharacterController2D::HitHandler::New(this, &PlayerController::ControllerHit));
        controller->triggerEnteredEvent.Add(CharacterController2D::TriggerHandler::New(this, &PlayerController::TouchBegan));
        controller->triggerExitedEvent.Add(CharacterController2D::TriggerHandler::New(this, &PlayerController::TouchEnded));
    }
    // The pool is kept for Start; only the weapon is chosen again below.
    weaponPrefab = nullptr;
    weapon = nullptr;
    flowManager = GameFlowManager::Instance;
    if (flowManager == nullptr)
    {
        if (flowManagerPrefab == nullptr)
            return;
        flowManagerPrefab = Game::SpawnHere(this, flowManagerPrefab);
        if (IsGone(this) || flowManagerPrefab == nullptr)
            return;
        flowManager = flowManagerPrefab->GetComponent<GameFlowManager>();
        Arm((*flowManager->weaponSet0)[kDefaultWeaponEntry]);
    }
    else
        Arm(flowManager->selectedWeapon);
}

void PlayerController::Arm(Ref<GameObject> prefab)
{
    weaponPrefab = prefab;
    weapon = prefab == nullptr ? nullptr : prefab->GetComponent<WeaponShot>();
}

void PlayerController::Start()
{
    cachedTransform = get_transform();
    lowestStand = cachedTransform->get_position().y;
    startRotation = cachedTransform->get_rotation();
    inputLocked = true;
    lookDirection = ScaleX() == 1.0f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(-1.0f, 0.0f, 0.0f);
    if (poolPrefabs != nullptr)
        for (int32_t i = 0; i < poolPrefabs->Length(); ++i)
        {
            Ref<GameObject> prefab = (*poolPrefabs)[i];
            const int32_t copies = prefab->GetComponent<WeaponShot>()->poolSize;
            for (int32_t n = 0; n < copies; ++n)
            {
                Ref<GameObject> copy = Game::SpawnHere(this, prefab);
                GAME_RETURN_IF_GONE();
                if (copy != nullptr)
                    copy->SetActive(false);
            }
        }
    Ref<TolvaEngine::Camera> main = TolvaEngine::Camera::get_main();
    Ref<FollowCamera2D> follow = main == nullptr ? nullptr : main->GetComponent<FollowCamera2D>();
    if (follow != nullptr)
        follow->ReplaceTargets(get_transform());
}

// The pause panel's pick and the weapon keys both come here, so Q and E step on from the weapon
// picked last, whichever way it was picked.
void PlayerController::SelectWeapon(int32_t index)
{
    weaponIndex = index;
    Arm((*flowManager->weapons)[index]);
}

// ---- the input step ----------------------------------------------------------------------------

void PlayerController::Update() { InputStep(); }

bool PlayerController::ActionHeld(const char* action) const { return inputPlayer != nullptr && inputPlayer->Held(action); }
bool PlayerController::ActionPressed(const char* action) const { return inputPlayer != nullptr && inputPlayer->Pressed(action); }
bool PlayerController::ActionReleased(const char* action) const { return inputPlayer != nullptr && inputPlayer->Released(action); }
bool PlayerController::ActionGesture(const char* action) const { return inputPlayer != nullptr && inputPlayer->Gesture(action); }

void PlayerController::SetInputEnabled(bool enabled)
{
    if (inputPlayer != nullptr)
        inputPlayer->SetMapsEnabled(enabled);
}

void PlayerController::InputStep()
{
    if (inputPlayer != nullptr)
        SamplePlayerInput(inputPlayer);
    const float dt = Time::get_deltaTime();
    if (controller->get_isGrounded())
    {
        DashOnGesture();
        GAME_RETURN_IF_GONE();
    }
    else
        TrackAirborne(dt);
    if (inputLocked)
    {
        CountDownInputLock(dt);
        return;
    }
    Reload(dt);
    LatchFire();
    LookUp();
    ReadMoveActions();
    ReadFireDirections();
    if (!ApplyScriptedInput())
        return;
    ReleaseUp();
    if (ActionReleased(Text::kLeftAction) || ActionReleased(Text::kRightAction))
        ReleaseMove();
    GAME_RETURN_IF_GONE();
    FireStep();
    GAME_RETURN_IF_GONE();
    DropLookUp();
    SwitchWeaponByKey();
}

// A dash starts on the ground with a left or right swipe, the dash effect turned to its side.
void PlayerController::DashOnGesture()
{
    const bool left = ActionGesture(Text::kLeftAction) && dashEnabled && dashReady;
    const bool right = !left && ActionGesture(Text::kRightAction) && dashEnabled && dashReady;
    if (!left && !right)
        return;
    PlayClip(jumpClip, kSoftVolume);
    Ref<GameObject> effect = SpawnHere(dashEffectPrefab);
    GAME_RETURN_IF_GONE();
    if (left && effect != nullptr)
    {
        Ref<Transform> t = effect->get_transform();
        Vector3 scale = t->get_localScale();
        scale.x = -scale.x;
        t->set_localScale(scale);
    }
    PlayNamedState(animator, Text::kDashState);
    dashing = true;
    vulnerable = false;
    lockTimer = kDashLock;
    inputLocked = true;
}

// In the air the camera drops below the player once its hold is over, and a sprint falls.
void PlayerController::TrackAirborne(float dt)
{
    if (cameraHoldTimer > 0.0f)
        cameraHoldTimer -= dt;
    else if (!introRun)
    {
        cameraHeightOffset = kFallCameraHeight;
        cameraHeightHold = false;
    }
    wasAirborne = true;
    jumpPressed = false;
    sprintTimer = sprintDelay;
    if (sprinting && velocity.y < 1.0f && !InState(Text::kSprintFallState))
        PlayNamedState(animator, Text::kSprintFallStartState);
}

// Input stays off while locked; a wall jump or dash keeps it off until the move ends.
void PlayerController::CountDownInputLock(float dt)
{
    SetInputEnabled(false);
    if (!wallJumping && !dashing)
    {
        lockTimer -= dt;
        if (lockTimer <= 0.0f)
        {
            SetInputEnabled(true);
            ReleaseInputLock();
        }
        return;
    }
    wallJumpTimer -= dt;
    if (wallJumpTimer <= 0.0f)
    {
        wallJumpTimer = wallJumpDuration;
        inputLocked = false;
    }
    if (wallJumping)
        moveInput = ScaleX() == -1.0f ? kWallJumpDrive : -kWallJumpDrive;
}

void PlayerController::Reload(float dt)
{
    if (weaponReady || weapon == nullptr)
        return;
    reloadTimer += dt;
    if (reloadTimer >= weapon->refireTime)
    {
        weaponReady = true;
        reloadTimer = 0.0f;
    }
}

// Holding fire keeps firing the way it started: up, or the way the player faces.
void PlayerController::LatchFire()
{
    if (ActionHeld(Text::kFireAction))
    {
        if (ActionHeld(Text::kUpAction) || fireUpLatch)
            fireUpLatch = true;
        else if (ScaleX() == 1.0f)
            fireRightLatch = true;
        else
            fireLeftLatch = true;
    }
    if (ActionReleased(Text::kFireAction))
        fireUpLatch = fireRightLatch = fireLeftLatch = false;
}

void PlayerController::LookUp()
{
    if (!ActionHeld(Text::kUpAction))
        return;
    if (!lookUpApplied)
    {
        cameraHeightOffset += kLookUpHeight;
        lookUpApplied = true;
    }
    if (!controller->get_isGrounded())
        PlayNamedState(animator, Text::kJumpUpState);
    else if (InState(Text::kIdleState) || InState(Text::kJumpUpState))
        PlayNamedState(animator, Text::kIdleUpState);
    else if (InState(Text::kRunState))
        PlayNamedState(animator, Text::kRunUpState);
    sprinting = false;
    sprintTimer = sprintDelay;
}

// A jump press is kept until the movement step takes it.
void PlayerController::ReadMoveActions()
{
    if (!jumpPressed)
        jumpPressed = ActionPressed(Text::kJumpAction);
    jumpHeld = ActionHeld(Text::kJumpAction);
    rightKeyHeld = ActionHeld(Text::kRightAction);
    leftKeyHeld = ActionHeld(Text::kLeftAction);
    rightHeld = forceRight || rightKeyHeld;
    leftHeld = forceLeft || leftKeyHeld;
}

void PlayerController::ReadFireDirections()
{
    fireRight = TolvaEngine::Input::GetKey(KeyCode::D) || fireRightLatch || rightPressed;
    fireLeft = TolvaEngine::Input::GetKey(KeyCode::A) || fireLeftLatch || leftPressed;
    fireUp = TolvaEngine::Input::GetKey(KeyCode::W) || fireUpLatch || upPressed;
    inputRight = fireRight;
    inputLeft = fireLeft;
    inputUp = fireUp;
}

// Other objects' forced moves and jumps; a forced move that stops ends like a released one.
// False once the release removed the player.
bool PlayerController::ApplyScriptedInput()
{
    if (forceLeft)
    {
        leftHeld = true;
        releaseLeftPending = true;
    }
    else if (releaseLeftPending)
    {
        releaseLeftPending = false;
        ReleaseMove();
        GAME_RETURN_IF_GONE(false);
    }
    if (forceRight)
        releaseRightPending = true;
    else if (releaseRightPending)
    {
        releaseRightPending = false;
        ReleaseMove();
        GAME_RETURN_IF_GONE(false);
    }
    if (forceJump)
    {
        if (jumpArmed)
        {
            jumpPressed = true;
            jumpArmed = false;
        }
        jumpHeld = true;
    }
    moveRightHeld = rightHeld;
    moveLeftHeld = leftHeld;
    return true;
}

// Letting up go ends an upward latch, or the aiming-up pose.
void PlayerController::ReleaseUp()
{
    if (!ActionReleased(Text::kUpAction))
        return;
    if (fireUp)
        fireUpLatch = false;
    else if (InState(Text::kJumpUpState))
        PlayNamedState(animator, Text::kJumpState);
    else if (InState(Text::kIdleUpState))
        PlayNamedState(animator, Text::kIdleState);
}

// Holding up without firing up raises and lowers the camera in the same frame.
void PlayerController::DropLookUp()
{
    if (!lookUpApplied || fireUp)
        return;
    cameraHeightOffset -= kLookUpHeight;
    lookUpApplied = false;
}

void PlayerController::SwitchWeaponByKey()
{
    if (TolvaEngine::Input::GetKeyDown(KeyCode::Q))
    {
        // Below the first weapon the choice wraps to the last one there is.
        --weaponIndex;
        if (weaponIndex < 0)
            weaponIndex = flowManager->weapons->Count() - 1;
        SelectWeapon(weaponIndex);
    }
    if (TolvaEngine::Input::GetKeyDown(KeyCode::E))
    {
        TolvaEngine::Debug::Log(cilnat::Box(weaponIndex));
        weaponIndex = weaponIndex < flowManager->weapons->Count() - 1 ? weaponIndex + 1 : 0;
        SelectWeapon(weaponIndex);
    }
}

// ---- the camera target -------------------------------------------------------------------------

void PlayerController::FixedUpdate()
{
    PlaceCameraTarget();
    MoveStep();
}

void PlayerController::PlaceCameraTarget()
{
    const Vector3 at = get_transform()->get_position();
    cameraTargetY = cameraHeightHold ? HeldCameraHeight(at.y) : at.y + cameraHeightOffset;
    const float lead = lookDirection.x > 0.0f ? kLeadDistance : -kLeadDistance;
    cameraTarget->set_position(Vector3(at.x + lead, cameraTargetY, 0.0f));
    const Vector3 from = turned ? Vector3(turnX, at.y, 0.0f) : at;
    const float length = turned ? 2.0f * kLeadDistance : kLeadDistance;
    TolvaEngine::RaycastHit hit;
    if (!TolvaEngine::Physics::Raycast(from, lookDirection, hit, length, TolvaEngine::Physics::DefaultRaycastLayers))
        return;
    if (hit.get_collider()->get_gameObject()->get_layer() != TolvaEngine::LayerMask::NameToLayer(Named(Text::kCameraWallLayer)))
        return;
    Vector3 target = cameraTarget->get_position();
    target.x = hit.get_point().x - (turned ? lookDirection.x : ScaleX());
    cameraTarget->set_position(target);
}

// A held target keeps its height through a jump, but a player thrown further (a spring, a hit)
// drags it along, so the player stays well inside the view (375 units high, its top under
// the HUD) above or below.
float PlayerController::HeldCameraHeight(float playerY)
{
    const float held = cameraTarget->get_position().y;
    return std::clamp(held, playerY - kHeldCameraReach, playerY + kHeldCameraReach);
}

// ---- the movement step -------------------------------------------------------------------------

float PlayerController::JumpSpeed(float height) const { return std::sqrt(gravity * (height * -2.0f)); }

float PlayerController::ScaleX() { return get_transform()->get_localScale().x; }

void PlayerController::MoveStep()
{
    const float dt = Time::get_deltaTime();
    velocity = controller->velocity;
    if (fellOut || FallsOutOfLevel())
        return;
    if (!CountDownLowHealth(dt))
        return;
    if (knockback)
        KnockBack(dt);
    if (introRun)
        RunEntrance(dt);
    const bool grounded = controller->get_isGrounded();
    if (grounded && !knockback && !StandOnGround())
        return;
    HorizontalIntent(grounded);
    GAME_RETURN_IF_GONE();
    if (grounded && !inputLocked)
    {
        // A pad throws the player up when it jumps on the pad, or when it runs or drops onto
        // the pad from elsewhere; landing back on the pad that threw it, it stands.
        Ref<SpringPad> pad = SpringUnderfoot();
        const bool arrived = pad != nullptr && pad != padStoodOn;
        padStoodOn = pad;
        if (jumpPressed || arrived)
            Jump(pad);
        GAME_RETURN_IF_GONE();
    }
    WallJumpOnGesture();
    if (dashing)
        DashHop();
    CutJump();
    SteerAndMove();
}

// At one or two health points the player blinks now and then. False once the blink's start
// removed the player.
bool PlayerController::CountDownLowHealth(float dt)
{
    if (health != 1 && health != 2)
        return true;
    lowHealthTimer -= dt;
    if (lowHealthTimer <= 0.0f)
    {
        StartCoroutine(Named(Text::kLowHealthBlinkMethod));
        GAME_RETURN_IF_GONE(false);
        lowHealthTimer = lowHealthInterval;
    }
    return true;
}

// A hit throws the player back and up by fixed steps, not scaled by the frame time.
void PlayerController::KnockBack(float dt)
{
    knockbackTimer -= dt;
    if (knockbackTimer >= 0.0f)
    {
        const float scale = ScaleX();
        if (scale < 0.0f)
            controller->Move(Vector3(kKnockbackX, kKnockbackY, 0.0f));
        else if (scale > 0.0f)
            controller->Move(Vector3(-kKnockbackX, kKnockbackY, 0.0f));
        return;
    }
    knockbackTimer = knockbackDuration;
    velocity.y = 0.0f;
    knockback = false;
}

// The level starts with the player running in from the left, with one jump.
void PlayerController::RunEntrance(float dt)
{
    moveInput = 1.0f;
    if (ScaleX() < 0.0f)
    {
        Ref<Transform> own = get_transform();
        Vector3 scale = own->get_localScale();
        scale.x = -scale.x;
        own->set_localScale(scale);
    }
    if (controller->get_isGrounded())
    {
        PlayNamedState(animator, Text::kIdleState);
        introRun = false;
    }
    introTime -= dt;
    if (introJump)
    {
        PlayClip(jumpClip, kSoftVolume);
        velocity.y = JumpSpeed(jumpHeight);
        PlayNamedState(animator, Text::kJumpState);
        introJump = false;
    }
    if (introTime <= 0.0f)
        introRun = false;
}

// On the ground the player stops falling; the first frame there is a landing. False once the
// landing dust removed the player.
bool PlayerController::StandOnGround()
{
    velocity.y = 0.0f;
    if (!wasAirborne)
        return true;
    cameraHeightHold = false;
    if (cameraHeightOffset == kFallCameraHeight)
        cameraHeightOffset = kGroundCameraHeight;
    lowestStand = std::min(lowestStand, get_transform()->get_position().y);
    PlayClip(landClip, kSoftVolume);
    canCutJump = true;
    wasAirborne = false;
    if (!forceJump)
        jumpArmed = true;
    SpawnHere(landDustPrefab);
    GAME_RETURN_IF_GONE(false);
    if (wallJumping)
    {
        SetInputEnabled(true);
        PlayNamedState(animator, Text::kWallJumpLandState);
        wallJumpReady = true;
        wallJumping = false;
        inputLocked = false;
    }
    else if (dashing)
        PlayNamedState(animator, Text::kDashLandState);
    else if (health < 1)
        LandDead();
    if (sprinting)
        PlayNamedState(animator, Text::kSprintLandState);
    return true;
}

// A player that falls to the ground without health dies there, to the time-up music.
void PlayerController::LandDead()
{
    PlayClip(deathClip, 0.5f);
    PlayNamedState(animator, Text::kLandDeathState);
    Ref<TolvaEngine::AudioSource> music = level->musicSource;
    music->Stop();
    music->set_clip(level->timeUpClip);
    music->set_loop(false);
    music->Play();
    lockDuration = kDeathLock;
    inputLocked = true;
}

// A player that falls below the level's ground with nothing under it would never land, and a
// knock-out or a time-up in that fall would never end the level: it dies where it is, as a
// landing without health would, and the level ends with its results. True once it has.
bool PlayerController::FallsOutOfLevel()
{
    const Vector3 at = get_transform()->get_position();
    if (controller->get_isGrounded() || at.y >= lowestStand - kFallOutDepth)
        return false;
    const TolvaEngine::RaycastHit2D below = TolvaEngine::Physics2D::Raycast(
        TolvaEngine::Vector2(at.x, at.y), TolvaEngine::Vector2(0.0f, -1.0f), std::numeric_limits<float>::infinity(),
        controller->collisionLayers.m_Mask);
    if (TolvaEngine::RaycastHit2D::op_Implicit(below))
        return false;
    fellOut = true;
    controller->velocity = Vector3(0.0f, 0.0f, 0.0f);
    if (health > 0)
    {
        health = 0;
        level->SetHealth(health, false, maxHealth);
        GAME_RETURN_IF_GONE(true);
    }
    LandDead();
    GAME_RETURN_IF_GONE(true);
    level->TimeUp();
    GAME_RETURN_IF_GONE(true);
    Invoke(Named(Text::kReportResultsMethod), kFallOutResultsDelay);
    return true;
}

// A wall jump: half a jump's height, taken on the jump action's swipe.
void PlayerController::WallJumpOnGesture()
{
    if (!ActionGesture(Text::kJumpAction) || !wallJumpEnabled || !wallJumpReady)
        return;
    PlayClip(jumpClip, kSoftVolume);
    velocity.y = JumpSpeed(jumpHeight * 0.5f);
    PlayNamedState(animator, Text::kWallJumpState);
    wallJumpReady = false;
    wallJumping = true;
    inputLocked = true;
}

// A dash starts with a small hop and drives the player the way it faces.
void PlayerController::DashHop()
{
    if (dashReady)
    {
        wasAirborne = true;
        velocity.y = JumpSpeed(jumpHeight / 5.0f);
        dashReady = false;
    }
    moveInput = ScaleX() == 1.0f ? kDashDrive : -kDashDrive;
}

// Letting jump go while rising shortens the jump once; a spring's jump is never shortened.
void PlayerController::CutJump()
{
    if (velocity.y <= 0.0f)
        springJump = false;
    if (velocity.y > kJumpCutSpeed && !jumpHeld && !controller->get_isGrounded() && canCutJump && !springJump)
    {
        velocity.y = JumpSpeed(velocity.y / 25.0f);
        canCutJump = false;
    }
}

void PlayerController::SteerAndMove()
{
    const float t = Time::get_fixedDeltaTime();
    const float damping = controller->get_isGrounded() ? groundDamping : airDamping;
    velocity.x = TolvaEngine::Mathf::Lerp(velocity.x, moveInput * runSpeed, damping * t);
    velocity.y += gravity * t;
    if (!knockback)
        controller->Move(velocity * t);
    jumpPressed = false;
}

void PlayerController::HorizontalIntent(bool grounded)
{
    if (rightHeld && !inputLocked)
        RunRight(grounded);
    else if (leftHeld && !inputLocked)
        RunLeft(grounded);
    else if (!introRun && !dashing && !wallJumping)
    {
        moveInput = 0.0f;
        if (grounded && health > 0 && InState(Text::kJumpState))
            PlayNamedState(animator, Text::kIdleState);
    }
}

void PlayerController::RunRight(bool grounded)
{
    const float x = get_transform()->get_position().x;
    const bool walled = controller->collisionState->right;
    moveInput = sprinting ? kSprintFactor : 1.0f;
    if (!fireLeft)
    {
        if (x > turnX + kTurnDistance)
        {
            turned = false;
            lookDirection = Vector3(1.0f, 0.0f, 0.0f);
        }
        TurnTo(1.0f, x);
    }
    if (!grounded)
        return;
    if (walled && !Firing() && !ActionHeld(Text::kUpAction))
        StopAtWall();
    else
    {
        SprintBuildUp(false);
        GAME_RETURN_IF_GONE();
        RunAnimation(walled);
    }
}

void PlayerController::RunLeft(bool grounded)
{
    const float x = get_transform()->get_position().x;
    const bool walled = controller->collisionState->left;
    moveInput = sprinting ? -kSprintFactor : -1.0f;
    if (!fireRight)
    {
        if (x < turnX - kTurnDistance)
        {
            turned = false;
            lookDirection = Vector3(-1.0f, 0.0f, 0.0f);
        }
        TurnTo(-1.0f, x);
    }
    if (!grounded)
        return;
    if (!walled || Firing())
    {
        SprintBuildUp(true);
        GAME_RETURN_IF_GONE();
        RunAnimation(walled);
    }
    else
        StopAtWall();
}

bool PlayerController::Firing() const { return fireRight || fireLeft || fireUp; }

// Facing the other way turns the player, remembering where, so the camera's lead follows later.
void PlayerController::TurnTo(float direction, float x)
{
    Ref<Transform> own = get_transform();
    Vector3 scale = own->get_localScale();
    if (direction > 0.0f ? scale.x < 0.0f : scale.x > 0.0f)
    {
        turned = true;
        turnX = x;
        scale.x = -scale.x;
        own->set_localScale(scale);
    }
}

// Running into a wall ends a sprint in a stop, else pushes against it.
void PlayerController::StopAtWall()
{
    sprintTimer = sprintDelay;
    if (sprinting)
    {
        PlayNamedState(animator, Text::kSprintStopState);
        sprinting = false;
    }
    else if (!InState(Text::kSprintStopState))
    {
        if (!InState(Text::kWallPushState))
            PlayClip(skidClip, 0.25f);
        PlayNamedState(animator, Text::kWallPushState);
    }
}

void PlayerController::SprintBuildUp(bool mirrored)
{
    if (sprintTimer > 0.0f && weaponReady)
        sprintTimer -= Time::get_deltaTime();
    if (sprintTimer > 0.0f || sprinting)
        return;
    PlayNamedState(animator, Text::kSprintStartState);
    PlayClip(sprintClip, 0.5f);
    sprinting = true;
    Ref<GameObject> effect = SpawnHere(dashEffectPrefab);
    if (IsGone(this) || !mirrored || effect == nullptr)
        return;
    Ref<Transform> t = effect->get_transform();
    Vector3 scale = t->get_localScale();
    scale.x = -scale.x;
    t->set_localScale(scale);
}

void PlayerController::RunAnimation(bool sideBlocked)
{
    if (ActionHeld(Text::kUpAction) || fireUp)
        PlayNamedState(animator, Text::kRunUpState);
    else if (!sideBlocked && !sprinting)
        PlayNamedState(animator, Text::kRunState);
}

// The probe looks down from 10 units above the player, which is inside the level's player's
// own box and often inside a zone the player stands in: it passes over the player's own
// colliders and those it starts in, and the first other collider below decides. The probe's
// length is the probe layer's index.
Ref<SpringPad> PlayerController::SpringUnderfoot()
{
    const Vector3 at = get_transform()->get_position();
    const float probeLength = float(TolvaEngine::LayerMask::NameToLayer(Named(Text::kSpringProbeLayer)));
    TolvaEngine::ContactFilter2D filter;
    filter.useTriggers = TolvaEngine::Physics2D::get_queriesHitTriggers();
    filter.SetLayerMask(TolvaEngine::LayerMask::op_Implicit(TolvaEngine::Physics2D::kDefaultRaycastLayers));
    if (springProbeHits == nullptr)
        springProbeHits = cilnat::Array<TolvaEngine::RaycastHit2D>::New(kSpringProbeHits);
    const int32_t count = TolvaEngine::Physics2D::Raycast(TolvaEngine::Vector2(at.x, at.y + kSpringProbeRise),
                                                          TolvaEngine::Vector2(0.0f, -1.0f), filter, springProbeHits, probeLength);
    for (int32_t i = 0; i < count; ++i)
    {
        const TolvaEngine::RaycastHit2D& hit = (*springProbeHits)[i];
        Ref<TolvaEngine::Collider2D> found = hit.get_collider();
        if (found == nullptr || hit.get_distance() == 0.0f || found->get_gameObject() == get_gameObject())
            continue;
        if (found->get_gameObject()->get_tag() != Named(Text::kSpringTag))
            return nullptr;
        return found->get_gameObject()->GetComponent<SpringPad>();
    }
    return nullptr;
}

void PlayerController::Jump(const Ref<SpringPad>& pad)
{
    SpawnHere(landDustPrefab);
    GAME_RETURN_IF_GONE();
    const Vector3 at = get_transform()->get_position();
    if (pad != nullptr)
    {
        springJump = true;
        wasAirborne = true;
        PlayClip(jumpClip, kSoftVolume);
        if (springEffectPrefab != nullptr)
            Object::Instantiate(springEffectPrefab, at, TolvaEngine::Quaternion::get_identity());
        GAME_RETURN_IF_GONE();
        velocity.y = JumpSpeed(jumpHeight * pad->bounceHeight);
        pad->Bounce();
        GAME_RETURN_IF_GONE();
        PlayNamedState(animator, Text::kJumpState);
    }
    else if (sprinting)
    {
        wasAirborne = true;
        PlayClip(jumpClip, kSoftVolume);
        velocity.y = JumpSpeed(jumpHeight);
        PlayNamedState(animator, Text::kSprintJumpState);
    }
    else if (!jumpDisabled)
    {
        wasAirborne = true;
        PlayClip(jumpClip, kSoftVolume);
        velocity.y = JumpSpeed(jumpHeight);
        PlayNamedState(animator, Text::kJumpState);
    }
    cameraHeightHold = true;
    cameraHoldTimer = kCameraHold;
}

void PlayerController::ReleaseMove()
{
    sprintTimer = sprintDelay;
    if (sprinting)
    {
        if (!controller->get_isGrounded())
            PlayNamedState(animator, Text::kJumpState);
        else
        {
            PlayNamedState(animator, Text::kSkidState);
            PlayClip(skidClip, 0.5f);
            Ref<Transform> own = get_transform();
            const Vector3 at = own->get_position();
            const bool right = own->get_localScale().x == 1.0f;
            Ref<GameObject> skid = Object::Instantiate(skidPrefab, Vector3(at.x + (right ? kSkidAhead : -kSkidAhead), at.y, at.z),
                                                       own->get_rotation());
            GAME_RETURN_IF_GONE();
            if (skid != nullptr)
            {
                Ref<Transform> t = skid->get_transform();
                if (right)
                {
                    Ref<BulletMover> mover = skid->GetComponent<BulletMover>();
                    mover->speed = -mover->speed;
                    const Vector3 scale = t->get_localScale();
                    t->set_localScale(Vector3(-scale.x, scale.y, 0.0f));
                }
                t->set_parent(get_transform());
            }
        }
        sprinting = false;
        return;
    }
    if (InState(Text::kRunState) || InState(Text::kSprintLandState) || InState(Text::kWallPushState))
        PlayNamedState(animator, Text::kIdleState);
    else if (InState(Text::kRunUpState))
        PlayNamedState(animator, fireUp ? Text::kIdleUpState : Text::kIdleState);
}

void PlayerController::ResetWallJumpTimer()
{
    wallJumpTimer = wallJumpDuration;
    inputLocked = false;
}

// ---- helpers -----------------------------------------------------------------------------------

void PlayerController::RestartState(const char* state) { RestartNamedState(animator, state); }

bool PlayerController::InState(const char* state)
{
    return animator->GetCurrentAnimatorStateInfo(0).IsName(Named(state));
}

void PlayerController::PlayClip(const Ref<TolvaEngine::AudioClip>& clip, float volume) { audioSource->PlayOneShot(clip, volume); }

Ref<GameObject> PlayerController::SpawnHere(const Ref<GameObject>& prefab)
{
    if (prefab == nullptr)
        return nullptr;
    return Game::SpawnHere(this, prefab);
}
} // namespace Game
