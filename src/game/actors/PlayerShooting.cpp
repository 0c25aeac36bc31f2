// The player's firing step (three directions, the shot's pose, the burst rhythm) and the small
// operations its animation events call: footsteps, sounds, the stomp and the sparks.
#include "game/actors/PlayerController.h"

#include "api/components/Camera.h"
#include "api/math/Random.h"
#include "api/time/Time.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Object;
using TolvaEngine::Quaternion;
using TolvaEngine::Transform;

namespace
{
enum FireDirection : int32_t
{
    // PlaceShot treats whatever is neither right nor left as up, so this value must be turned away
    // before it is called.
    kFireNone,
    kFireRight,
    kFireLeft,
    kFireUp,
};

constexpr float kShotLookUpHeight = 16.0f;
constexpr float kAlternateMixDelay = 2.0f;
constexpr float kEffectVolume = 0.5f;
constexpr float kFootstepVolume = 0.25f;
// A run this close to turning into a sprint already raises dust.
constexpr float kDustySprintShare = 0.3f;
constexpr float kStompMagnitude = 1.0f;
constexpr float kStompDuration = 0.12f;
// Sparks land within [-kSparkSpread, kSparkSpread) of the spawn point on both axes.
constexpr int32_t kSparkSpread = 10;
} // namespace

void PlayerController::FireStep()
{
    // Up wins over right and right over left, so holding up and right together fires one shot,
    // upwards.
    const int32_t direction = fireUp ? kFireUp : fireRight ? kFireRight : fireLeft ? kFireLeft : kFireNone;
    if (direction == kFireNone)
    {
        level->ApplyNormalMix();
        GAME_RETURN_IF_GONE();
        if (InState(Text::kIdleUpState) && !ActionHeld(Text::kUpAction))
            PlayNamedState(animator, Text::kIdleState);
        return;
    }
    const bool side = direction != kFireUp;
    if (side)
    {
        turned = false;
        lookDirection = Vector3(direction == kFireRight ? 1.0f : -1.0f, 0.0f, 0.0f);
    }
    if (level->normalMixOn)
        level->Invoke(Named(Text::kApplyAlternateMixMethod), kAlternateMixDelay);
    // Only frames with a fire direction get this far, so the wait between launches stands still
    // while nothing is fired. With 0.1 seconds left and frames of 0.02, about five firing frames
    // use it up.
    if (burstCooldown > 0.0f)
        burstCooldown -= TolvaEngine::Time::get_deltaTime();
    // The latch raises the camera once: 37.7 becomes 53.7 and stays there. Without it each frame
    // of upward fire would add another 16.
    if (!side && !lookUpApplied)
    {
        cameraHeightOffset += kShotLookUpHeight;
        lookUpApplied = true;
    }

    const bool grounded = controller->get_isGrounded();
    if (side && grounded)
    {
        // Only these two poses give way to a side shot on the ground, so a run keeps its own
        // animation while firing.
        if (InState(Text::kIdleUpState) || InState(Text::kWallPushState))
            PlayNamedState(animator, Text::kIdleState);
    }
    else if (side)
    {
        if (InState(Text::kSprintJumpState) || InState(Text::kSprintFallStartState) || InState(Text::kSprintFallState))
            PlayNamedState(animator, Text::kAirShotState);
        else if (!InState(Text::kAirShotState))
            PlayNamedState(animator, Text::kJumpState);
    }
    else if (!grounded)
        PlayNamedState(animator, Text::kJumpUpState);
    else if (InState(Text::kIdleState) || InState(Text::kJumpUpState))
        PlayNamedState(animator, Text::kIdleUpState);
    else if (InState(Text::kRunState))
        PlayNamedState(animator, Text::kRunUpState);

    if (side)
    {
        Ref<Transform> own = get_transform();
        Vector3 scale = own->get_localScale();
        // A positive x scale faces right. Only the sign is changed, so a scale of -1 becomes 1 for
        // a right shot and any other size is kept.
        if (direction == kFireRight ? scale.x < 0.0f : scale.x > 0.0f)
        {
            scale.x = -scale.x;
            own->set_localScale(scale);
        }
    }

    // Aim, pose, facing and the burst countdown above run on every firing frame; only the shot
    // itself waits for the weapon.
    if (!weaponReady)
        return;
    PlaceShot(direction);
    GAME_RETURN_IF_GONE();
    // The weapon is spent even when the burst wait kept the shot from launching. Refilling the
    // timer makes a sprint need the full sprintDelay again after each shot.
    weaponReady = false;
    sprinting = false;
    sprintTimer = sprintDelay;
}

void PlayerController::PlaceShot(int32_t direction)
{
    const Vector3 at = muzzle->get_position();
    Ref<GameObject> prefab = weaponPrefab;
    Vector3 position;
    Quaternion rotation;
    bool mirrored = false;
    if (direction == kFireRight)
    {
        position = Vector3(at.x + muzzleOffsetRight, at.y, at.z);
        rotation = get_transform()->get_rotation();
    }
    else if (direction == kFireLeft)
    {
        position = Vector3(at.x + muzzleOffsetLeft, at.y, at.z);
        // Weapons with one of these three flags are turned about y and flipped by scale below; the
        // others are simply rotated half a turn in the plane.
        mirrored = weapon->inheritVelocity || weapon->randomThrow || weapon->sideShot;
        rotation = mirrored ? Quaternion::Euler(0.0f, 90.0f, 0.0f) : Quaternion::Euler(0.0f, 0.0f, 180.0f);
    }
    else
    {
        position = Vector3(at.x, at.y + muzzleOffsetUp, at.z);
        if (weapon->upShotPrefab != nullptr)
        {
            prefab = weapon->upShotPrefab;
            rotation = Quaternion::Euler(0.0f, 180.0f, 0.0f);
        }
        else
            rotation = Quaternion::Euler(0.0f, 0.0f, 90.0f);
    }
    // The weapon's rhythm is read before the shot's own scripts wake and may change anything.
    Ref<WeaponShot> rhythm = weapon;
    Ref<GameObject> shot = Object::Instantiate(prefab, position, rotation);
    // The new shot's scripts may already have destroyed the player or the shot itself, so both are
    // tested before either is used.
    if (IsGone(this) || shot == nullptr)
        return;
    if (mirrored)
        shot->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    // Every placed shot throws out its weapon's casing, launched or not.
    shot->GetComponent<WeaponShot>()->EjectCasing();
    if (IsGone(this) || shot == nullptr)
        return;
    // While the burst wait lasts, the shot stays where it was placed without being launched, and
    // the running wait is not restarted.
    if (burstCooldown > 0.0f)
        return;
    shot->GetComponent<WeaponShot>()->Launch();
    GAME_RETURN_IF_GONE();
    // The wait varies around shotDelay: a delay of 0.5 with a jitter of 0.1 gives between 0.4 and
    // 0.6 seconds.
    burstCooldown = rhythm->shotDelay + TolvaEngine::Random::Range(-rhythm->shotDelayJitter, rhythm->shotDelayJitter);
}

// ---- effect events -----------------------------------------------------------------------------

void PlayerController::Footstep()
{
    if (!controller->get_isGrounded())
        return;
    // With a sprintDelay of 2, dust starts once less than 0.6 seconds are left on the sprint
    // timer.
    if (sprinting || sprintTimer < kDustySprintShare * sprintDelay || dashing)
    {
        SpawnHere(dustPrefab);
        // A dash raises dust but makes no footstep sound.
        if (IsGone(this) || dashing)
            return;
    }
    PlayClip(footstepClip, kFootstepVolume);
}

void PlayerController::PlayCue() { PlayClip(cueClip, kEffectVolume); }

void PlayerController::PlayLand() { PlayClip(landClip, kEffectVolume); }

void PlayerController::PlaySound(Ref<TolvaEngine::AudioClip> clip) { PlayClip(clip, kEffectVolume); }

void PlayerController::Stomp()
{
    ShakeCamera(kStompMagnitude, kStompDuration);
    GAME_RETURN_IF_GONE();
    PlayClip(stompClip, kEffectVolume);
    SpawnHere(dustPrefab);
}

void PlayerController::SparkAtSpawn() { SparkAt(dustPrefab); }

void PlayerController::SparkAtSpawnB() { SparkAt(sparkPrefab); }

// The integer range leaves out its upper end, so each offset is a whole number from -10 to 9.
void PlayerController::SparkAt(const Ref<GameObject>& prefab)
{
    const int32_t i = TolvaEngine::Random::Range(-kSparkSpread, kSparkSpread);
    const int32_t j = TolvaEngine::Random::Range(-kSparkSpread, kSparkSpread);
    Ref<Transform> place = spawnPoint->get_transform();
    Object::Instantiate(prefab, place->get_position() + Vector3(float(i), float(j), 0.0f), place->get_rotation());
}

// The main camera must carry a ShakeEffect; neither is tested here.
void PlayerController::ShakeCamera(float magnitude, float duration)
{
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(magnitude, duration);
}
} // namespace Game
