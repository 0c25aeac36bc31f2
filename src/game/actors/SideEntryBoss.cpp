/*
 * Runs a boss in separate appearances: a timer runs out, the boss walks in from a random side,
 * stops, performs one action and goes off stage again. UpdateAppearance drives this each frame
 * from the flags walking, attacking, leaping and leaving, while AttackCycle picks the action and
 * mostly just plays an animation state. The throw, the summon and the leap are separate methods
 * that AttackCycle does not call itself. SetOnStage and SetOffStage matter to the whole cycle: a
 * leap or a leave ends only once the boss is off stage, and that lets the timer run again. Once
 * defeated, the boss skips all of this and only its fall is updated.
 */
#include "game/actors/SideEntryBoss.h"

#include "game/actors/BossDefeat.h"

#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBossSoundVolume = 0.5f;
constexpr float kBossPlatformVolume = 1.0f;
// Arrived once this far past the entry point.
constexpr float kBossWalkIn = 32.0f;
// Seconds between the arrival and the action.
constexpr float kBossActionDelay = 0.7f;
// An appearance after the last attack leaves; then the count starts again at this minus one.
constexpr int32_t kBossAttacksAfterLeave = 4;
// The same attack kind at most this many times in a row.
constexpr int32_t kBossMaxRepeats = 3;
// With this many first-kind minions alive, every attack is the summon.
constexpr int32_t kBossMinionCrowd = 6;
// A minion of a kind spawns only while at most this many of it are alive.
constexpr int32_t kBossMaxMinionsA = 4;
constexpr int32_t kBossMaxMinionsB = 2;
// The world x of the arena's middle: minions face it.
constexpr float kBossArenaMiddle = 3736.0f;
constexpr float kBossMinionSpread = 16.0f;
// Added to the spawn point's y for the second kind of minion.
constexpr float kBossMinionDrop = 64.0f;
// The ground probe of the leave, ahead of the boss and above its feet.
constexpr float kBossProbeAhead = 48.0f;
constexpr float kBossProbeRise = 15.0f;
// The ray starts 48 ahead and is cast back toward the boss, so it ends 64 - 48 = 16 behind its
// position.
constexpr float kBossProbeLength = 64.0f;
// Upward speeds: the jump from ground met while leaving, and the leap and the leave.
constexpr float kBossLeaveJump = 100.0f;
constexpr float kBossLeapRise = 40.0f;

// Sets y and z to 1 instead of keeping them, so it suits only objects whose y and z scale are 1:
// (1, 1, 1) becomes (-1, 1, 1).
Vector3 BossMirrored(Vector3 scale) { return Vector3(-scale.x, 1.0f, 1.0f); }
} // namespace

void SideEntryBoss::Awake()
{
    // The first entrance waits a full interval as well.
    attackTimer = attackInterval;
    damageable = GetComponent<Damageable>();
    animator = GetComponent<TolvaEngine::Animator>();
    bodyCollider = GetComponent<TolvaEngine::BoxCollider2D>();
}

void SideEntryBoss::Update()
{
    if (defeated)
        UpdateDefeated();
    else
        UpdateAppearance();
}

void SideEntryBoss::UpdateAppearance()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    // The timer stands while the boss walks; it never counts down and enters in one frame.
    if (attackTimer >= 0.0f && !walking)
        attackTimer -= dt;
    else if (attackTimer <= 0.0f)
    {
        // Reset before the entrance. The interval must be above zero: the branch does not test
        // walking, so a timer left at or below zero would send the boss back to an entry point on
        // each frame of its walk.
        attackTimer = attackInterval;
        if (Random::Range(0, 2) == 1)
            EnterFromRight();
        else
            EnterFromLeft();
    }

    Ref<TolvaEngine::Transform> transform = get_transform();
    if (walking)
    {
        const float x = transform->get_position().x;
        const bool arrived = enteredFromLeft ? x > leftEntry->get_position().x + kBossWalkIn
                                             : x < rightEntry->get_position().x - kBossWalkIn;
        // An arrived boss stands still, since neither branch moves it. Leaving switches the stop
        // off, so the boss walks on in its entry direction and crosses the arena.
        if (arrived && !leaving)
        {
            // StartCoroutine runs the routine up to its first wait at once, which sets attacking;
            // the next frame therefore starts no second cycle.
            if (!attacking)
                StartCoroutine(Named(Text::kAttackCycleMethod));
            GAME_RETURN_IF_GONE();
        }
        else if (!leaping)
            transform->Translate(Vector3(currentSpeed * dt, 0.0f, 0.0f));
    }

    if (leaping)
    {
        // The boss backs off during its leap.
        if (onStage)
            transform->Translate(Vector3(-currentSpeed * dt, 0.0f, 0.0f));
        else
            walking = attacking = leaping = false;
    }

    if (!leaving)
        return;
    const Vector3 p = transform->get_position();
    const float facing = transform->get_localScale().x;
    TolvaEngine::RaycastHit2D hit;
    bool probed = false;
    // Exact comparison works because the entrances set scale x to 1 or -1 and mirroring only flips
    // the sign.
    if (facing == 1.0f)
    {
        hit = TolvaEngine::Physics2D::Raycast(Vector2(p.x + kBossProbeAhead, p.y + kBossProbeRise), Vector2(-1.0f, 0.0f),
                                              kBossProbeLength, TolvaEngine::Physics2D::kDefaultRaycastLayers);
        probed = landed;
    }
    else if (facing == -1.0f)
    {
        hit = TolvaEngine::Physics2D::Raycast(Vector2(p.x - kBossProbeAhead, p.y + kBossProbeRise), Vector2(1.0f, 0.0f),
                                              kBossProbeLength, TolvaEngine::Physics2D::kDefaultRaycastLayers);
        probed = true;
    }
    // The hit is tested before its collider is read, because a miss has no collider.
    if (probed && TolvaEngine::RaycastHit2D::op_Implicit(hit) &&
        hit.get_collider()->get_gameObject()->get_tag() == Named(Text::kGroundTag))
    {
        GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(0.0f, kBossLeaveJump));
        PlaySound(jumpSound);
        SpawnHere(this, dustPrefab);
        GAME_RETURN_IF_GONE();
        PlayNamedState(animator, Text::kBossJumpState);
        // Cleared so that the next ground contact counts as a landing again.
        landed = false;
    }
    if (!onStage)
        walking = attacking = leaping = leaving = false;
}

void SideEntryBoss::UpdateDefeated() { BossDefeat::UpdateFall(*this, bodyCollider); }

void SideEntryBoss::EnterFromLeft()
{
    walking = true;
    enteredFromLeft = true;
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->set_position(leftEntry->get_position());
    const Vector3 scale = transform->get_localScale();
    transform->set_localScale(Vector3(1.0f, scale.y, scale.z));
    // The sign of the speed holds the direction of travel; Leap's retreat relies on it by moving
    // at the negated speed.
    currentSpeed = walkSpeed;
}

void SideEntryBoss::EnterFromRight()
{
    walking = true;
    enteredFromLeft = false;
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->set_position(rightEntry->get_position());
    const Vector3 scale = transform->get_localScale();
    transform->set_localScale(Vector3(-1.0f, scale.y, scale.z));
    currentSpeed = -walkSpeed;
}

Ref<IEnumerator> SideEntryBoss::AttackCycle()
{
    attacking = true;
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBossActionDelay);
    if (attacksLeft == 0)
    {
        Leave();
        // The decrement below also runs after a leave, so the count goes on at 3: three
        // appearances attack at 3, 2 and 1, and the next one leaves at 0.
        attacksLeft = kBossAttacksAfterLeave;
    }
    else if (minionCountA < kBossMinionCrowd)
    {
        int32_t kind = Random::Range(0, 2);
        // The count rises only on a repeat, and a different draw leaves it as it is, so repeats of
        // both kinds add up. With the last attack 0 and the count 0, the draws 0, 1, 1, 1 count 1,
        // 1, 2, 3, and the last one is turned into 0.
        if (kind == lastAttack && ++repeatCount >= kBossMaxRepeats)
        {
            repeatCount = 0;
            kind = 1 - kind;
        }
        // Kind 1 is the throw and kind 0 the summon; from phase 1 on the summon uses its stronger
        // state.
        if (kind == 1)
            PlayThrowAttack();
        else
            PlayNamedState(animator, phase == 0 ? Text::kBossSummonState : Text::kBossStrongSummonState);
        lastAttack = kind;
    }
    else
        PlayNamedState(animator, phase == 0 ? Text::kBossSummonState : Text::kBossStrongSummonState);
    // Attacking stays set until the appearance ends: one action per appearance.
    --attacksLeft;
}

void SideEntryBoss::PlayThrowAttack() { PlayNamedState(animator, Text::kBossThrowState); }

void SideEntryBoss::ThrowProjectile()
{
    throwSpeedX = Random::Range(minThrowSpeedX, maxThrowSpeedX);
    throwSpeedY = Random::Range(minThrowSpeedY, maxThrowSpeedY);
    Ref<GameObject> thrown = TolvaEngine::Object::Instantiate(projectilePrefab, throwPoint->get_position(), throwPoint->get_rotation());
    GAME_RETURN_IF_GONE();
    // The drawn speed has no direction of its own: a draw of 30 flies at 30 when the boss faces
    // right and at -30 when it faces left.
    const float speedX = get_transform()->get_localScale().x == 1.0f ? throwSpeedX : -throwSpeedX;
    if (thrown != nullptr)
        thrown->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(speedX, throwSpeedY));
    PlaySound(throwSound);
}

// Picks a group by phase and a coin toss; SpawnMinion may still refuse single members of it.
void SideEntryBoss::SummonMinions()
{
    PlaySound(roarSound);
    PlaySound(summonSound);
    const Vector3 a = spawnPointA->get_position();
    const Vector3 b = spawnPointB->get_position();
    // Each spawn wakes the minion's scripts, which may end this boss: stop once it is gone.
    auto spawn = [this](const Ref<GameObject>& prefab, float offsetX, float x, float y) {
        // This return leaves only the lambda, so the calls that follow still run, and each stops
        // here in turn.
        GAME_RETURN_IF_GONE();
        SpawnMinion(prefab, offsetX, x, y);
    };
    if (phase == 2)
    {
        if (Random::Range(0, 2) == 0)
        {
            // Two minions per spawn point, the second moved 16 to the left at the first point and
            // 16 to the right at the other.
            spawn(minionPrefabA, 0.0f, a.x, a.y);
            spawn(minionPrefabA, -kBossMinionSpread, a.x, a.y);
            spawn(minionPrefabA, 0.0f, b.x, b.y);
            spawn(minionPrefabA, kBossMinionSpread, b.x, b.y);
        }
        else
        {
            spawn(minionPrefabB, 0.0f, a.x, a.y + kBossMinionDrop);
            spawn(minionPrefabB, 0.0f, b.x, b.y + kBossMinionDrop);
        }
    }
    else if (phase == 1)
    {
        if (Random::Range(0, 2) == 1)
        {
            spawn(minionPrefabA, 0.0f, b.x, b.y);
            spawn(minionPrefabB, 0.0f, a.x, a.y + kBossMinionDrop);
        }
        else
        {
            spawn(minionPrefabA, 0.0f, a.x, a.y);
            spawn(minionPrefabB, 0.0f, b.x, b.y + kBossMinionDrop);
        }
    }
    else if (phase == 0)
    {
        if (Random::Range(0, 2) == 0)
        {
            spawn(minionPrefabA, 0.0f, a.x, a.y);
            spawn(minionPrefabA, 0.0f, b.x, b.y);
        }
        else if (enteredFromLeft)
            spawn(minionPrefabB, 0.0f, a.x, a.y + kBossMinionDrop);
        else
            spawn(minionPrefabB, 0.0f, b.x, b.y + kBossMinionDrop);
    }
}

// Spawns nothing when the kind is over its limit: with 4 of the first kind alive another still
// comes, with 5 it does not. The counts are read here but not changed.
void SideEntryBoss::SpawnMinion(Ref<GameObject> prefab, float offsetX, float x, float y)
{
    bool mirror = false;
    if (prefab == minionPrefabA && minionCountA <= kBossMaxMinionsA)
        mirror = x < kBossArenaMiddle;
    else if (prefab == minionPrefabB && minionCountB <= kBossMaxMinionsB)
        mirror = x > kBossArenaMiddle;
    else
        return;
    Ref<GameObject> minion =
        TolvaEngine::Object::Instantiate(prefab, Vector3(x + offsetX, y, 0.0f), TolvaEngine::Quaternion::get_identity());
    if (mirror && minion != nullptr)
    {
        Ref<TolvaEngine::Transform> transform = minion->get_transform();
        transform->set_localScale(BossMirrored(transform->get_localScale()));
    }
}

// Turns the boss round and throws it upward; UpdateAppearance then carries it back toward the side
// it came from. After an entrance from the left at speed 60 it faces left and moves at -60 until
// it is off stage.
void SideEntryBoss::Leap()
{
    leaping = true;
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->set_localScale(BossMirrored(transform->get_localScale()));
    Ref<GameObject> effect = SpawnHere(this, leapEffectPrefab);
    GAME_RETURN_IF_GONE();
    // Read after the turn, so the effect matches the new facing.
    if (effect != nullptr && get_transform()->get_localScale().x == -1.0f)
    {
        Ref<TolvaEngine::Transform> effectTransform = effect->get_transform();
        effectTransform->set_localScale(BossMirrored(effectTransform->get_localScale()));
    }
    GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(0.0f, kBossLeapRise));
    PlaySound(jumpSound);
    PlayNamedState(animator, Text::kBossJumpState);
    landed = false;
}

// Unlike Leap it neither turns the boss nor reverses its movement: walking is still set, and the
// boss goes on across the arena.
void SideEntryBoss::Leave()
{
    leaving = true;
    GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(0.0f, kBossLeapRise));
    PlaySound(jumpSound);
    PlayNamedState(animator, Text::kBossJumpState);
    landed = false;
}

void SideEntryBoss::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    // Only the first contact after a jump counts; touching further ground pieces while landed does
    // not repeat the shake and the roar.
    if (collision->get_gameObject()->get_tag() != Named(Text::kGroundTag) || landed || !onStage)
        return;
    PlayNamedState(animator, Text::kBossLandState);
    PlaySound(roarSound);
    Shake(0.75f, 0.1f);
    GAME_RETURN_IF_GONE();
    SpawnHere(this, dustPrefab);
    GAME_RETURN_IF_GONE();
    landed = true;
}

void SideEntryBoss::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    Ref<GameObject> platform = other->get_gameObject();
    if (platform->get_tag() != Named(Text::kPlatformTag))
        return;
    PlayNamedState(platform->GetComponent<TolvaEngine::Animator>(), Text::kPlatformEnterState);
    PlayOwnOneShot(this, platformSound, kBossPlatformVolume);
}

void SideEntryBoss::OnTriggerExit2D(Ref<TolvaEngine::Collider2D> other)
{
    Ref<GameObject> platform = other->get_gameObject();
    if (platform->get_tag() != Named(Text::kPlatformTag))
        return;
    PlayNamedState(platform->GetComponent<TolvaEngine::Animator>(), Text::kPlatformExitState);
    PlayOwnOneShot(this, platformSound, kBossPlatformVolume);
}

void SideEntryBoss::LandingPuff()
{
    // A boss that has jumped again or gone off stage before this call leaves no puff.
    if (!onStage || !landed)
        return;
    PlaySound(landSound);
    SpawnHere(this, puffPrefab);
}

void SideEntryBoss::ShakeCameraStrong() { Shake(1.0f, 0.5f); }

// The boss can be hurt only between this call and SetOffStage, which also allows the next Update
// to end a leap or a leave.
void SideEntryBoss::SetOnStage()
{
    onStage = true;
    vulnerableTarget->invulnerable = false;
}

void SideEntryBoss::SetOffStage()
{
    onStage = false;
    vulnerableTarget->invulnerable = true;
}

void SideEntryBoss::Wake()
{
    Ref<cilnat::Array<Ref<GameObject>>> hidden = hiddenObjects;
    // A list the scene leaves out holds nothing.
    const int32_t count = hidden != nullptr ? hidden->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> object = (*hidden)[i];
        Ref<TolvaEngine::Transform> at = object->get_transform();
        // The puff goes first, at the object's place, and the object is switched on after it. Both
        // steps can run other scripts, hence a check after each.
        TolvaEngine::Object::Instantiate(puffPrefab, at->get_position(), at->get_rotation());
        GAME_RETURN_IF_GONE();
        object->SetActive(true);
        GAME_RETURN_IF_GONE();
    }
    if (companionPart != nullptr && !companionPart->get_activeSelf())
        companionPart->SetActive(true);
}

// Moves to the last phase once health is strictly below the limit: of 100, 33 changes nothing and
// 32 does. Further calls do no harm, as the phase is set to the same value and an active part is
// left alone.
void SideEntryBoss::CheckPhase()
{
    // Health and its maximum are floats: a third of 100 compares as 33 exactly.
    if (!(damageable->health < damageable->maxHealth * 0.33f))
        return;
    phase = 2;
    // The defeat destroys the part; a hit that lands after it finds none.
    if (phaseTwoPart != nullptr && !phaseTwoPart->get_activeSelf())
        phaseTwoPart->SetActive(true);
}

void SideEntryBoss::PlaySound(Ref<TolvaEngine::AudioClip> clip)
{
    PlayOwnOneShot(this, clip, kBossSoundVolume);
}

void SideEntryBoss::Shake(float magnitude, float duration)
{
    // Needs a main camera that carries a ShakeEffect; neither is checked.
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(magnitude, duration);
}
} // namespace Game
