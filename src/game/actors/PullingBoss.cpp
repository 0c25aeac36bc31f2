/*
 * Runs a boss through a repeating cycle kept in a few flags. It waits, pulls a carried object to
 * itself, grows a head, rises to its starting height and walks there, turning at obstacles, until
 * Leap is called. The landing opens a spell in which it can be hurt and starts the next wait; the
 * pull that follows closes it again. Leap also notes the health against which StaggerCheck
 * measures the loss. Defeat overrides the cycle and hands the movement to BossDefeat.
 */
#include "game/actors/PullingBoss.h"

#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/actors/BossDefeat.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"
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
constexpr float kPullingVolume = 0.5f;
// Below these shares of the health the boss walks faster, strictly and in single precision.
constexpr float kPullingSlowShare = 0.66f;
constexpr float kPullingFastShare = 0.33f;
constexpr float kPullingSlowSpeed = 40.0f;
constexpr float kPullingSlowSteps = 1.5f;
constexpr float kPullingFastSpeed = 60.0f;
constexpr float kPullingFastSteps = 1.2f;
// The share of the health lost since the leap that staggers it, in double precision.
constexpr double kPullingStaggerShare = 0.33;
constexpr float kPullingLeapSpeed = 80.0f;
constexpr float kPullingLeapGravity = 40.0f;
constexpr float kPullingLandShake = 1.0f;
constexpr float kPullingLandShakeTime = 0.3f;
constexpr float kPullingDefeatShakeTime = 0.12f;
constexpr float kPullingDropDrop = 8.0f;
} // namespace

void PullingBoss::Start()
{
    // The height it climbs back to after each pull.
    startY = get_transform()->get_position().y;
    // A world position, so each pull starts from the same place in the level wherever the boss has
    // walked.
    carriedStart = carriedObject->get_transform()->get_position();
    animator = GetComponent<TolvaEngine::Animator>();
    bodyCollider = GetComponent<TolvaEngine::Collider2D>();
    damageable = GetComponent<Damageable>();
}

void PullingBoss::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The order of these tests is the priority of the phases: defeat, walk, pull, wait, rise. With
    // no flag set the boss is waiting.
    if (dying)
    {
        BossDefeat::UpdateFall(*this, bodyCollider);
        return;
    }
    if (walking)
    {
        // A scale x of exactly -1 walks towards negative x, any other scale towards positive x.
        const float s = transform->get_localScale().x == -1.0f ? -1.0f : 1.0f;
        transform->Translate(Vector3(s * walkSpeed * dt, 0.0f, 0.0f));
        stepTimer -= dt;
        if (stepTimer <= 0.0f)
        {
            stepTimer = stepInterval;
            PlayNamedState(animator, Text::kPullingStepState);
        }
        return;
    }
    if (pulling)
    {
        UpdatePull();
        return;
    }
    if (!rising)
    {
        waitTimer -= dt;
        if (waitTimer <= 0.0f)
            StartPull();
        return;
    }
    const Vector3 p = transform->get_position();
    // The target shares the current x, so it climbs straight up. MoveTowards does not overshoot
    // and ends on the target itself, which makes the exact comparison below work.
    const Vector2 to = Vector2::MoveTowards(Vector2(p.x, p.y), Vector2(p.x, startY), pullSpeed * dt);
    transform->set_position(Vector3(to.x, to.y, 0.0f));
    if (to.y == startY)
    {
        walking = true;
        rising = false;
    }
}

void PullingBoss::UpdatePull()
{
    Ref<TolvaEngine::Transform> carried = carriedObject->get_transform();
    const Vector3 at = carried->get_position();
    const Vector3 boss = get_transform()->get_position();
    // Aims at the boss's present position each frame, at the same pullSpeed that the rise uses.
    const Vector2 to = Vector2::MoveTowards(Vector2(at.x, at.y), Vector2(boss.x, boss.y), pullSpeed * TolvaEngine::Time::get_deltaTime());
    carried->set_position(Vector3(to.x, to.y, 0.0f));
    const Vector3 local = carried->get_localPosition();
    // The local position is measured from the parent, so zero means arrival for a carried object
    // that hangs under the boss. Depth is ignored.
    if (local.x != 0.0f || local.y != 0.0f)
        return;
    PlayNamedState(animator, Text::kPullingGrabState);
    pulling = false;
    rising = true;
    // Sent back before it is hidden, so that the next StartPull has only to show it.
    carried->set_position(carriedStart);
    carriedObject->SetActive(false);
    GAME_RETURN_IF_GONE();
    Ref<TolvaEngine::Transform> transform = get_transform();
    Ref<GameObject> grown = SpawnHere(this, headPrefab);
    GAME_RETURN_IF_GONE();
    // As a child the head follows the rise and the walk until Leap lets go of it.
    grown->get_transform()->set_parent(transform);
    head = grown;
    // Set after parenting, because a local scale is relative to the parent: at a boss scale x of
    // -1 the two multiply to 1.
    grown->get_transform()->set_localScale(transform->get_localScale());
}

void PullingBoss::StartPull()
{
    const float health = damageable->health;
    const float maxHealth = damageable->maxHealth;
    // The lower share is tested first, since health under it is also under the higher one. Of 100,
    // a health of 80 changes nothing, 50 gives speed 40 with a step every 1.5 seconds, and 30
    // gives speed 60 with one every 1.2.
    if (health < maxHealth * kPullingFastShare)
    {
        walkSpeed = kPullingFastSpeed;
        stepInterval = kPullingFastSteps;
    }
    else if (health < maxHealth * kPullingSlowShare)
    {
        walkSpeed = kPullingSlowSpeed;
        stepInterval = kPullingSlowSteps;
    }
    pulling = true;
    waitTimer = waitInterval;
    // Holds through the pull, the rise, the walk and the leap, until the landing clears it.
    damageable->invulnerable = true;
    carriedObject->SetActive(true);
}

void PullingBoss::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<System::String> tag = collision->get_gameObject()->get_tag();
    if (tag != Named(Text::kGroundTag) && tag != Named(Text::kPlatformTag))
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // While walking, contact with ground or a platform counts as an obstacle and turns the boss
    // round.
    if (walking)
    {
        const Vector3 scale = transform->get_localScale();
        if (scale.x != 0.0f)
            transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
        return;
    }
    // Only the landing after a leap.
    if (pulling || rising || dying)
        return;
    PlayNamedState(animator, Text::kBossLandState);
    // The wait before the pull runs from the landing.
    waitTimer = waitInterval;
    // From here the boss can be hurt until the next pull or a stagger.
    damageable->invulnerable = false;
    PlaySound(hitSound);
    // Without gravity the body does not pull against the later rise, which moves the transform.
    GetComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(0.0f);
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kPullingLandShake, kPullingLandShakeTime);
}

void PullingBoss::Leap()
{
    healthMark = damageable->health;
    // Cleared before the jump, or the contact on coming down would be taken for an obstacle and
    // turn the boss in place of landing it.
    walking = false;
    // No pull starts in the air: the first one would leave the boss falling while it rises.
    waitTimer = waitInterval;
    Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
    body->set_velocity(Vector2(0.0f, kPullingLeapSpeed));
    body->set_gravityScale(kPullingLeapGravity);
    PlayNamedState(animator, Text::kPullingLeapState);
    // The first leap comes before any pull has grown a head.
    if (head != nullptr)
        head->get_transform()->set_parent(nullptr);
    PlaySound(leapSound);
}

void PullingBoss::DropItem()
{
    PlaySound(dropSound);
    // The second kind only once hurt, and then by a draw.
    const bool second = damageable->health < damageable->maxHealth && Random::Range(0, 2) == 1;
    const Vector3 p = get_transform()->get_position();
    TolvaEngine::Object::Instantiate(second ? dropPrefabB : dropPrefabA, Vector3(p.x, p.y - kPullingDropDrop, 0.0f),
                                     get_transform()->get_rotation());
}

void PullingBoss::StaggerCheck()
{
    // Nothing to check while it walks or cannot be hurt. A stagger sets invulnerable itself, so
    // repeated calls do not start it again.
    if (walking || damageable->invulnerable)
        return;
    const double mark = healthMark;
    const double share = double(damageable->maxHealth) * kPullingStaggerShare;
    // With a maximum of 100 the share is 33: after a leap at 80 health, 50 left is not enough to
    // stagger and 46 is. A leap at 33 or less cannot lead to a stagger, as the loss would take all
    // the health.
    if (mark <= share || !(mark - share > double(damageable->health)))
        return;
    PlayNamedState(animator, Text::kPullingStaggerState);
    damageable->invulnerable = true;
}

void PullingBoss::Defeat()
{
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kPullingLandShake, kPullingDefeatShakeTime);
    GAME_RETURN_IF_GONE();
    damageable->hud->musicSource->Stop();
    // Needed at the end, to choose the side to which the piece is thrown.
    player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    Ref<GameObject> self = get_gameObject();
    self->set_tag(Named(Text::kDefeatedTag));
    // From the next Update on, the fall replaces every other phase.
    dying = true;
    // The landing and the walk leave the boss without gravity, so it has to be given back for the
    // fall.
    GetComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(BossDefeat::kGravity);
    self->set_layer(TolvaEngine::LayerMask::NameToLayer(Named(Text::kAttractedPickupLayer)));
    // The time scale is global: it slows the whole game, not just the boss.
    TolvaEngine::Time::set_timeScale(BossDefeat::kSlowMotion);
    PlayNamedState(animator, Text::kBossDefeatState);
    PlaySound(hitSound);
    Ref<GameObject> piece = BossDefeat::LaunchPiece(*this, defeatPiecePrefab);
    // Without a launched piece there is no reward, death effect or throw.
    if (piece == nullptr)
        return;
    const TolvaEngine::Quaternion rotation = get_transform()->get_rotation();
    TolvaEngine::Object::Instantiate(rewardPrefab, rewardPoint->get_position(), rotation);
    GAME_RETURN_IF_GONE();
    TolvaEngine::Object::Instantiate(damageable->deathEffect, rewardPoint->get_position(), rotation);
    GAME_RETURN_IF_GONE();
    // Thrown away from the player; a player level with the boss counts as on its right.
    BossDefeat::Throw(*this, piece, player->get_transform()->get_position().x < get_transform()->get_position().x);
}

Ref<IEnumerator> PullingBoss::DeathExplosions()
{
    // Hands back a routine that still has to be started as a coroutine. The boss's own prefabs,
    // tint, sounds and collider are passed to the shared sequence.
    return BossDefeat::Explosions(Ref<TolvaEngine::MonoBehaviour>(this), {blastPrefab, smokePrefab, sparkPrefab, blastTint}, finalSound,
                                  flyOffSound, bodyCollider);
}

void PullingBoss::PlaySound(const Ref<TolvaEngine::AudioClip>& clip)
{
    // One volume for the boss's landing, leap, drop and defeat sounds.
    PlayOwnOneShot(this, clip, kPullingVolume);
}
} // namespace Game
