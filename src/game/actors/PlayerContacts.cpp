// What the player does with the triggers it touches and leaves (hazards, shots, pick-ups,
// switches, exits, the goal, water and camera zones), how it is hurt, dies and is blasted, the
// operations its animation events call around that, and its blinking and heal flash.
#include "game/actors/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "api/components/Camera.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/rendering/Material.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/actors/ActorLife.h"
#include "game/actors/Projectile.h"
#include "game/level/BreakableBlock.h"
#include "game/level/DroppedPickup.h"
#include "game/level/PressurePlatform.h"
#include "game/level/RewardBox.h"
#include "game/level/RideableCart.h"
#include "game/level/SpringPad.h"
#include "game/level/props/Crate.h"
#include "game/level/parts/Activator.h"
#include "game/level/parts/BulletMover.h"
#include "game/level/parts/CameraZones.h"
#include "game/level/parts/LevelMarkers.h"
#include "game/level/parts/Pickup.h"
#include "game/level/parts/Switches.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Collider2D;
using TolvaEngine::Color;
using TolvaEngine::GameObject;
using TolvaEngine::Object;
using TolvaEngine::Transform;

namespace
{
constexpr float kGoalMusicVolume = 0.75f;
constexpr float kHurtVolume = 0.5f;
constexpr float kDeathVolume = 0.5f;
constexpr float kBlastVolume = 0.75f;
constexpr float kCoinVolume = 0.5f;
constexpr float kClearLevelDelay = 0.5f;
constexpr float kResultsDelay = 0.5f;
constexpr int32_t kHealAmount = 5;
constexpr float kHurtCameraHold = 0.3f;
constexpr float kDeadLock = 10.0f;
constexpr float kCorpseThrow = 40.0f;
constexpr float kBlastShakeMagnitude = 2.0f;
constexpr float kBlastShakeDuration = 0.5f;
constexpr float kFlingX = 160.0f;
constexpr float kFlingY = 80.0f;
// Rising slower than this, the player lands on a switch rather than passing it.
constexpr float kSwitchFallSpeed = 1.0f;
constexpr float kHealFlashTime = 0.3f;
// The heal sparks rise above the player, one to each side.
constexpr float kHealSparkSide = 2.0f;
constexpr float kHealSparkLowRise = 16.0f;
constexpr float kHealSparkHighRise = 18.0f;
constexpr float kBlinkShift = 0.005f;
constexpr float kBlinkStep = 0.04f;
// The counter values after which the hurt and low-health blinks stop.
constexpr int32_t kHurtBlinkLast = 2;
constexpr int32_t kLowHealthBlinkLast = 15;

bool Tagged(const Ref<GameObject>& object, const char* tag) { return object->get_tag() == Named(tag); }

bool NamedAs(const Ref<GameObject>& object, const char* name) { return object->get_name() == Named(name); }

bool OnLayer(const Ref<GameObject>& object, const char* layer)
{
    return object->get_layer() == TolvaEngine::LayerMask::NameToLayer(Named(layer));
}

// The object above the collider's in the hierarchy, or null.
Ref<GameObject> ParentOf(const Ref<Collider2D>& other)
{
    Ref<Transform> parent = other->get_transform()->get_parent();
    return parent == nullptr ? nullptr : parent->get_gameObject();
}

// The cart the collider is a part of (its parent carries the cart), or null.
Ref<RideableCart> CartOf(const Ref<Collider2D>& other)
{
    Ref<GameObject> parent = ParentOf(other);
    return parent == nullptr ? nullptr : parent->GetComponent<RideableCart>();
}

void Mirror(const Ref<GameObject>& object) { object->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f)); }

void Throw(const Ref<GameObject>& object, float x, float y)
{
    object->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(TolvaEngine::Vector2(x, y));
}
// What touching a hazard costs: its life's damage, or, for a thrown one without a life, the
// projectile's contact damage.
int32_t ContactDamageOf(const Ref<GameObject>& hazard)
{
    if (Ref<ActorLife> life = hazard->GetComponent<ActorLife>(); life != nullptr)
        return life->damage;
    if (Ref<Projectile> thrown = hazard->GetComponent<Projectile>(); thrown != nullptr)
        return thrown->contactDamage;
    return 0;
}
} // namespace

Ref<CameraRig> PlayerController::FindCameraRig()
{
    return GameObject::FindGameObjectWithTag(Named(Text::kCameraTag))->GetComponent<CameraRig>();
}

// ---- contacts ----------------------------------------------------------------------------------

void PlayerController::TouchBegan(Ref<Collider2D> other)
{
    if (TouchLost(other))
        return;
    Ref<GameObject> touched = other->get_gameObject();
    // Every rule is tried in turn; one answers false once a call out removed the player or the
    // touched object, which ends the contact.
    using Rule = bool (PlayerController::*)(const Ref<Collider2D>&, const Ref<GameObject>&);
    static constexpr Rule kRules[] = {
        &PlayerController::TouchHazard,       &PlayerController::TouchEnemyShot,   &PlayerController::TouchPlatform,
        &PlayerController::TouchActivator,    &PlayerController::TouchSpring,      &PlayerController::TouchLevelExit,
        &PlayerController::TouchBreakable,    &PlayerController::TouchCollectible, &PlayerController::TouchRewardBox,
        &PlayerController::TouchDroppedPickup, &PlayerController::TouchArena,       &PlayerController::TouchTimeBonus,
        &PlayerController::TouchBonusDoor,    &PlayerController::TouchCoin,        &PlayerController::TouchHealth,
        &PlayerController::TouchFlagHolder,   &PlayerController::TouchEnemy,       &PlayerController::TouchTarget,
        &PlayerController::TouchGoal,         &PlayerController::TouchWater,       &PlayerController::TouchCameraZone,
        &PlayerController::TouchCart,
    };
    for (Rule rule : kRules)
        if (!(this->*rule)(other, touched))
            return;
}

// Every call out may remove the player or the touched object; what follows needs both.
bool PlayerController::TouchLost(const Ref<Collider2D>& other) { return IsGone(this) || other == nullptr; }

bool PlayerController::TouchHazard(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kHazardTag))
        return true;
    if (const int32_t damage = ContactDamageOf(touched); vulnerable && damage > 0)
    {
        TakeDamage(damage);
        if (TouchLost(other))
            return false;
        LockForHit();
        sprinting = false;
        sprintTimer = sprintDelay;
        knockback = true;
    }
    else if (Ref<Crate> crate = touched->GetComponent<Crate>(); crate != nullptr)
    {
        // A hazard that does not hurt now breaks when it is a crate.
        crate->Break();
        if (TouchLost(other))
            return false;
    }
    return true;
}

bool PlayerController::TouchEnemyShot(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kEnemyShotTag) || !vulnerable)
        return true;
    TakeDamage(touched->GetComponent<BulletMover>()->damage);
    if (TouchLost(other))
        return false;
    LockForHit();
    RestartState(Text::kHurtState);
    knockback = true;
    return true;
}

bool PlayerController::TouchPlatform(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kPlatformTag))
        return true;
    lastPlatform = touched;
    // A pressure platform follows the player too; the switch's states, played after its own,
    // are the ones shown.
    if (Ref<PressurePlatform> plate = touched->GetComponent<PressurePlatform>(); plate != nullptr)
    {
        plate->PlayerEntered(GetComponent<Collider2D>());
        if (TouchLost(other))
            return false;
    }
    touched->GetComponent<PlatformSwitch>()->Enter(GetComponent<Collider2D>());
    return !TouchLost(other);
}

bool PlayerController::TouchActivator(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kActivatorTag))
        return true;
    activatorObject = touched;
    Ref<Activator> activator = touched->GetComponent<Activator>();
    activator->Activate();
    if (TouchLost(other) || activator == nullptr)
        return false;
    activator->player = get_gameObject();
    return true;
}

bool PlayerController::TouchSpring(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kSpringTag))
        return true;
    touched->GetComponent<SpringPad>()->PlayerEntered(GetComponent<Collider2D>());
    return !TouchLost(other);
}

// The exit keeps the weapon for the next level and, when open, opens to the goal's music.
bool PlayerController::TouchLevelExit(const Ref<Collider2D>&, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kLevelExitTag))
        return true;
    vulnerable = false;
    if (flowManager != nullptr)
        flowManager->selectedWeapon = weaponPrefab;
    Ref<ExitDoor> exit = touched->GetComponent<ExitDoor>();
    if (!exit->locked)
    {
        exit->animator->Play(TolvaEngine::Animator::StringToHash(touched->get_name() + Named(Text::kExitOpenSuffix)));
        level->musicSource->Stop();
        level->musicSource->PlayOneShot(level->goalClip, kGoalMusicVolume);
    }
    return true;
}

bool PlayerController::TouchBreakable(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kBreakableTag) || !sprinting)
        return true;
    PlayClip(touched->GetComponent<BreakableBlock>()->breakSound, 1.0f);
    touched->SendMessage(Named(Text::kSmashMessage));
    return !TouchLost(other);
}

// Collecting the level's target count reaches its goal, and may finish the level.
bool PlayerController::TouchCollectible(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kCollectibleTag) || NamedAs(touched, Text::kSwitchName))
        return true;
    PlayClip(collectClip, 1.0f);
    Object::Destroy(touched);
    level->collectCount += 1;
    if (!level->countCollectibles || level->collectCount < level->collectTarget)
        return true;
    level->goalReached = true;
    if (!level->finishOnGoal)
        return true;
    level->FinishLevel();
    return !TouchLost(other);
}

// A reward box: its reward (the weapon set of its index) is unlocked once, then the box shows
// itself collected; its collider goes off so that a second touch takes nothing.
bool PlayerController::TouchRewardBox(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    Ref<RewardBox> box = touched->GetComponent<RewardBox>();
    if (box == nullptr || !other->get_enabled())
        return true;
    other->set_enabled(false);
    if (flowManager != nullptr)
        flowManager->UnlockWeaponSet(box->rewardIndex);
    PlayClip(collectClip, 1.0f);
    box->Collect();
    return !TouchLost(other);
}

// A dropped pickup pays on its own contact with the player; the touch shows it collected.
bool PlayerController::TouchDroppedPickup(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    Ref<DroppedPickup> pickup = touched->GetComponent<DroppedPickup>();
    if (pickup == nullptr)
        return true;
    pickup->Collect();
    return !TouchLost(other);
}

// Entering an arena closes it; the arena then knows who came in.
bool PlayerController::TouchArena(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    Ref<ArenaLock> arena = touched->GetComponent<ArenaLock>();
    if (arena == nullptr)
        return true;
    arena->EnterArena();
    if (TouchLost(other) || arena == nullptr)
        return false;
    arena->visitor = get_gameObject();
    return true;
}

bool PlayerController::TouchTimeBonus(const Ref<Collider2D>&, const Ref<GameObject>& touched)
{
    if (!NamedAs(touched, Text::kTimeBonusName) && !NamedAs(touched, Text::kTimeBonusName2))
        return true;
    level->timeLeft += float(touched->GetComponent<TimeBonus>()->seconds);
    PlayClip(timeBonusClip, 1.0f);
    Object::Destroy(touched);
    return true;
}

bool PlayerController::TouchBonusDoor(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!NamedAs(touched, Text::kBonusDoorName))
        return true;
    Ref<Crate> door = touched->GetComponent<Crate>();
    if (!door->breakable)
        return true;
    door->Break();
    return !TouchLost(other);
}

bool PlayerController::TouchCoin(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kCoinPickupTag))
        return true;
    Ref<Pickup> coin = touched->GetComponent<Pickup>();
    if (flowManager != nullptr)
    {
        flowManager->StartCoroutine(Named(Text::kAddCoinsMethod), cilnat::Box(coin->amount));
        if (TouchLost(other))
            return false;
    }
    PlayClip(coinClip, kCoinVolume);
    coin->Collect();
    return !TouchLost(other);
}

// A heal never lifts health above its most, and flashes the player and the HUD's bar.
bool PlayerController::TouchHealth(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kHealthPickupTag))
        return true;
    touched->GetComponent<Pickup>()->Collect();
    if (TouchLost(other))
        return false;
    health += kHealAmount;
    if (float(health) > maxHealth)
        health = int32_t(std::ceil(maxHealth));
    PlayClip(healthClip, 1.0f);
    level->SetHealth(health, true, maxHealth);
    if (TouchLost(other))
        return false;
    StartCoroutine(Named(Text::kHealFlashMethod));
    return !TouchLost(other);
}

bool PlayerController::TouchFlagHolder(const Ref<Collider2D>&, const Ref<GameObject>& touched)
{
    if (Tagged(touched, Text::kFlagHolderTag))
        touched->GetComponent<FlagHolder>()->touched = true;
    return true;
}

// An enemy met from its right is hit; otherwise landing on a switch's top turns it on.
bool PlayerController::TouchEnemy(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kEnemyTag))
        return true;
    Ref<Transform> self = get_transform();
    Ref<GameObject> parent = ParentOf(other);
    if (self->get_position().x > touched->get_transform()->get_position().x && touched->GetComponent<HitReceiver>() != nullptr)
        touched->SendMessage(Named(Text::kHitMessage), Ref<System::Object>(self));
    else if (parent != nullptr && NamedAs(parent, Text::kSwitchName) && !introRun && velocity.y < kSwitchFallSpeed)
        parent->GetComponent<TopSwitch>()->TurnOn();
    return !TouchLost(other);
}

bool PlayerController::TouchTarget(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kTargetTag))
        return true;
    touched->SendMessage(Named(Text::kHitMessage), cilnat::Box(get_transform()->get_position().x));
    return !TouchLost(other);
}

// The goal gives its weapons, completes the level, plays its music and clears the level soon.
bool PlayerController::TouchGoal(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!Tagged(touched, Text::kGoalTag))
        return true;
    if (flowManager != nullptr)
    {
        flowManager->UnlockWeaponSet(touched->GetComponent<GoalMarker>()->weaponSet);
        if (TouchLost(other))
            return false;
        flowManager->StartCoroutine(Named(Text::kCompleteLevelMethod));
        if (TouchLost(other))
            return false;
    }
    PlayClip(goalClip, 1.0f);
    level->musicSource->PlayOneShot(level->goalClip, kGoalMusicVolume);
    level->Invoke(Named(Text::kClearLevelMethod), kClearLevelDelay);
    touched->GetComponent<GoalFlag>()->Raise();
    return !TouchLost(other);
}

bool PlayerController::TouchWater(const Ref<Collider2D>&, const Ref<GameObject>& touched)
{
    if (OnLayer(touched, Text::kWaterLayer))
        FindCameraRig()->inWater = true;
    return true;
}

bool PlayerController::TouchCameraZone(const Ref<Collider2D>& other, const Ref<GameObject>& touched)
{
    if (!OnLayer(touched, Text::kCameraZoneLayer))
        return true;
    Ref<CameraRig> rig = FindCameraRig();
    Ref<CameraZone> zone = touched->GetComponent<CameraZone>();
    rig->zone = other->get_transform();
    rig->left = zone->left;
    rig->right = zone->right;
    rig->up = zone->up;
    rig->down = zone->down;
    return true;
}

// Stepping onto a part of a cart engages the cart; stepping off releases it (OnTriggerExit2D).
bool PlayerController::TouchCart(const Ref<Collider2D>& other, const Ref<GameObject>&)
{
    Ref<RideableCart> cart = CartOf(other);
    if (cart == nullptr)
        return true;
    cart->Engage();
    return !TouchLost(other);
}

void PlayerController::TouchEnded(Ref<Collider2D> other)
{
    Ref<GameObject> touched = other->get_gameObject();
    TolvaEngine::Debug::Log(Named(Text::kTouchedPrefix) + touched->get_name());
    if (IsGone(this) || other == nullptr)
        return;
    // A hit as the touch ends plays the hurt clip too, so it locks the input as every hit does
    // (without the knock-back): unlocked, the player would run out of the hurt state before the
    // clip's event gives vulnerability back, and stay invulnerable for good.
    if (Tagged(touched, Text::kHazardTag) && vulnerable)
    {
        TakeDamage(ContactDamageOf(touched));
        GAME_RETURN_IF_GONE();
        LockForHit();
    }
}

void PlayerController::OnTriggerExit2D(Ref<Collider2D> other)
{
    const auto gone = [&] { return IsGone(this) || other == nullptr; };
    if (gone())
        return;
    Ref<GameObject> left = other->get_gameObject();
    if (Tagged(left, Text::kPlatformTag))
    {
        lastPlatform = left;
        if (Ref<PressurePlatform> plate = left->GetComponent<PressurePlatform>(); plate != nullptr)
        {
            plate->PlayerLeft(GetComponent<Collider2D>());
            if (gone())
                return;
        }
        left->GetComponent<PlatformSwitch>()->Exit(GetComponent<Collider2D>());
        if (gone())
            return;
    }
    else if (OnLayer(left, Text::kWaterLayer))
        cameraHeightOffset = kGroundCameraHeight;

    // Leaving a spring skips the music zone, release and lever rules.
    if (Tagged(left, Text::kSpringTag))
    {
        left->GetComponent<SpringPad>()->PlayerLeft(GetComponent<Collider2D>());
        if (gone())
            return;
    }
    else if (NamedAs(left, Text::kMusicZoneName))
    {
        Ref<TolvaEngine::AudioSource> music = level->musicSource;
        music->Stop();
        music->set_clip(left->GetComponent<MusicZone>()->music);
        music->Play();
        Object::Destroy(left);
    }
    else if (Tagged(left, Text::kEnemyReleaseTag))
    {
        Ref<EnemyRelease> release = left->GetComponent<EnemyRelease>();
        Ref<GameObject> enemy = release->enemy;
        const float delay = release->delay;
        enemy->SetActive(true);
        if (gone())
            return;
        enemy->GetComponent<ActorLife>()->Invoke(Named(Text::kActorReleaseMethod), delay);
        Object::Destroy(left);
        PlayNamedState(animator, controller->get_isGrounded() ? Text::kIdleState : Text::kJumpState);
    }
    else if (NamedAs(left, Text::kLeverArmName) && !introRun && !controller->get_isGrounded())
    {
        ParentOf(other)->GetComponent<TopSwitch>()->TurnOff();
        if (gone())
            return;
    }

    if (Ref<RideableCart> cart = CartOf(other); cart != nullptr)
    {
        cart->Release();
        if (gone())
            return;
    }

    if (OnLayer(left, Text::kWaterLayer))
        FindCameraRig()->inWater = false;
}

// ---- damage and death --------------------------------------------------------------------------

void PlayerController::TakeDamage(int32_t amount)
{
    // A knocked-out player takes no further hits: it is not knocked out twice, and the health it
    // shows stops at 0.
    if (health <= 0)
        return;
    cameraHoldTimer = kHurtCameraHold;
    PlayClip(hurtClip, kHurtVolume);
    health = std::max(health - amount, 0);
    level->SetHealth(health, false, maxHealth);
    GAME_RETURN_IF_GONE();
    if (health <= 0)
    {
        ThrowCorpse();
        GAME_RETURN_IF_GONE();
        PlayNamedState(animator, Text::kDeathState);
        lockTimer = kDeadLock;
        inputLocked = true;
        return;
    }
    RestartState(Text::kHurtState);
    StartCoroutine(Named(Text::kHurtBlinkMethod));
}

void PlayerController::ThrowCorpse()
{
    // A player without its corpse still dies and ends the level; the data fault is named once.
    const char* missing = spawnPoint == nullptr ? "spawnPoint" : corpsePrefab == nullptr ? "corpsePrefab" : nullptr;
    if (missing != nullptr)
    {
        if (!corpseFaultLogged)
            TolvaEngine::Debug::LogError(System::Concat(Named(Text::kNoCorpsePrefix), Named(missing)));
        corpseFaultLogged = true;
        return;
    }
    Ref<GameObject> corpse = Object::Instantiate(corpsePrefab, spawnPoint->get_transform()->get_position(), get_transform()->get_rotation());
    if (IsGone(this) || corpse == nullptr)
        return;
    if (ScaleX() != -1.0f)
        Throw(corpse, kCorpseThrow, kCorpseThrow);
    else
    {
        Mirror(corpse);
        Throw(corpse, -kCorpseThrow, kCorpseThrow);
    }
}

void PlayerController::TimeUpDeath()
{
    ThrowCorpse();
    GAME_RETURN_IF_GONE();
    PlayClip(deathClip, kDeathVolume);
    PlayNamedState(animator, Text::kLandDeathState);
    lockDuration = kDeadLock;
    inputLocked = true;
}

void PlayerController::Blast()
{
    TolvaEngine::Debug::Log(Named(Text::kBlastLog));
    if (flowManager != nullptr)
    {
        flowManager->points = 0;
        flowManager->selectedWeapon = weaponPrefab;
    }
    ShakeCamera(kBlastShakeMagnitude, kBlastShakeDuration);
    GAME_RETURN_IF_GONE();
    PlayClip(blastClip, kBlastVolume);
    Ref<Transform> spawn = spawnPoint->get_transform();
    Object::Instantiate(blastPrefab, spawn->get_position(), spawn->get_rotation());
    GAME_RETURN_IF_GONE();
    Ref<GameObject> body = SpawnHere(flungBodyPrefab);
    GAME_RETURN_IF_GONE();
    TolvaEngine::Debug::Log(Named(Text::kFlungBodyLog));
    if (ScaleX() != -1.0f)
    {
        TolvaEngine::Debug::Log(Named(Text::kFlungRightLog));
        Throw(body, kFlingX, kFlingY);
    }
    else
    {
        TolvaEngine::Debug::Log(Named(Text::kFlungLeftLog));
        Mirror(body);
        Throw(body, -kFlingX, kFlingY);
    }
    level->TimeUp();
    GAME_RETURN_IF_GONE();
    Invoke(Named(Text::kReportResultsMethod), kResultsDelay);
    GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(nullptr);
    get_gameObject()->SetActive(false);
}

void PlayerController::SwapOut()
{
    spriteRenderer->set_enabled(false);
    animator->set_enabled(false);
    Ref<GameObject> swap = Object::Instantiate(swapPrefab, get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
    if (IsGone(this) || swap == nullptr)
        return;
    if (ScaleX() == -1.0f)
        Mirror(swap);
}

void PlayerController::RestoreControl()
{
    hurtUnrestored = false;
    vulnerable = true;
    dashReady = true;
    dashing = false;
    ReleaseInputLock();
    velocity.x = 0.0f;
    SetInputEnabled(true);
}

void PlayerController::LockInput() { inputLocked = true; }

// A hit's lock lasts its whole duration, however the lock before it ended: it must outlast the
// hurt clip, whose event gives vulnerability back. A lock cut short lets the player run or jump
// out of the hurt state, the event never comes and the player stays invulnerable. A knock-out
// keeps its own long lock.
void PlayerController::LockForHit()
{
    vulnerable = false;
    inputLocked = true;
    if (health > 0)
    {
        lockTimer = lockDuration;
        hurtUnrestored = true;
    }
}

// Every way a lock ends leaves the next one its whole duration, and a hit's lock never ends
// with the player still invulnerable from it.
void PlayerController::ReleaseInputLock()
{
    inputLocked = false;
    lockTimer = lockDuration;
    if (hurtUnrestored && health > 0)
        vulnerable = true;
    hurtUnrestored = false;
}

void PlayerController::ReportTimeUp() { level->TimeUp(); }

void PlayerController::ReportResults() { level->ShowResults(); }

// ---- blinking and the heal flash ---------------------------------------------------------------

Ref<IEnumerator> PlayerController::HealFlash()
{
    spriteRenderer->get_material()->set_shader(flashShader);
    spriteRenderer->set_color(healColor);
    const Vector3 at = get_transform()->get_position();
    const TolvaEngine::Quaternion rotation = get_transform()->get_rotation();
    const Vector3 places[] = {Vector3(at.x - kHealSparkSide, at.y + kHealSparkLowRise, 0.0f),
                              Vector3(at.x + kHealSparkSide, at.y + kHealSparkHighRise, 0.0f), at};
    for (int32_t i = 0; i < 3; ++i)
    {
        Object::Instantiate((*healEffectPrefabs)[i], places[i], rotation);
        GAME_CO_RETURN_IF_GONE();
    }
    float elapsed = 0.0f;
    do
    {
        elapsed += TolvaEngine::Time::get_deltaTime();
        spriteRenderer->get_material()->set_color(Color::Lerp(healColor, Color::get_white(), elapsed / kHealFlashTime));
        TolvaEngine::Debug::Log(Named(Text::kHealFlashLog));
        co_yield nullptr;
    } while (elapsed < kHealFlashTime);
    spriteRenderer->get_material()->set_shader(normalShader);
    spriteRenderer->set_color(Color::get_white());
}

Ref<IEnumerator> PlayerController::HurtBlink()
{
    Ref<TolvaEngine::Renderer> look = GetComponent<TolvaEngine::Renderer>();
    for (int32_t counter = 0;; ++counter)
    {
        look->get_material()->set_color(Color::get_white());
        if (counter > kHurtBlinkLast)
            co_return;
        get_transform()->Translate(Vector3(kBlinkShift, 0.0f, 0.0f));
        co_yield WaitFor(kBlinkStep);
        look->get_material()->set_color(blinkColor);
        get_transform()->Translate(Vector3(-kBlinkShift, 0.0f, 0.0f));
        co_yield WaitFor(kBlinkStep);
    }
}

Ref<IEnumerator> PlayerController::LowHealthBlink()
{
    for (int32_t counter = 0; counter <= kLowHealthBlinkLast; ++counter)
    {
        spriteRenderer->get_material()->set_color(Color::get_white());
        get_transform()->Translate(Vector3(kBlinkShift, 0.0f, 0.0f));
        co_yield WaitFor(kBlinkStep);
        spriteRenderer->get_material()->set_color(blinkColor);
        get_transform()->Translate(Vector3(-kBlinkShift, 0.0f, 0.0f));
        co_yield WaitFor(kBlinkStep);
    }
    GetComponent<TolvaEngine::Renderer>()->get_material()->set_color(Color::get_white());
    if (health >= 1)
    {
        ReleaseInputLock();
        vulnerable = true;
    }
}
} // namespace Game
