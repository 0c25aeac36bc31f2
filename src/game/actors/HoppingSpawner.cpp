#include "game/actors/HoppingSpawner.h"

#include <cmath>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/actors/LevelHudLookup.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kHopperSoundVolume = 0.5f;
// Every hop has this horizontal speed toward the target.
constexpr float kHopperHopSpeed = 20.0f;
// Falling is a downward speed beyond this.
constexpr float kHopperFallSpeed = -0.01f;
// A parent spawns again only while it counts fewer live children than this.
constexpr int32_t kHopperMaxChildren = 2;
// A child leaves with a hop of two to three times its own jump speed.
constexpr float kHopperChildHopLow = 2.0f;
constexpr float kHopperChildHopHigh = 3.0f;
} // namespace

void HoppingSpawner::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    jumpTimer = TolvaEngine::Random::Range(0.0f, jumpInterval);
}

void HoppingSpawner::Start()
{
    if (target == nullptr)
        target = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag))->get_transform();
}

void HoppingSpawner::Update()
{
    if (dead || !visible || holdSpawning || holdTaunting)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    spawnTimer += frameTime;
    tauntTimer += frameTime;
    // The spawn goes first: in a frame where both have run out the taunt waits.
    if (spawnTimer >= spawnInterval && spawnsChildren && !airborne)
        BeginSpawn();
    else if (tauntTimer >= tauntInterval && tauntEnabled && !airborne)
    {
        PlayNamedState(animator, Text::kHopperTauntState);
        tauntTimer = 0.0f;
    }
    if (!airborne)
    {
        jumpTimer += frameTime;
        if (jumpTimer >= jumpInterval)
        {
            Jump(jumpSpeed);
            GAME_RETURN_IF_GONE();
        }
    }
    if (airborne && body->get_velocity().y < kHopperFallSpeed)
        PlayNamedState(animator, Text::kHopperFallState);
}

void HoppingSpawner::BeginSpawn()
{
    spawnTimer = 0.0f;
    if (childCount >= kHopperMaxChildren)
        return;
    // The state's animation event calls SpawnChild.
    PlayNamedState(animator, Text::kHopperSpawnState);
}

void HoppingSpawner::Jump(float verticalSpeed)
{
    SpawnCopiesHere(this, jumpEffectPrefab, 1);
    GAME_RETURN_IF_GONE();
    Ref<TolvaEngine::Transform> transform = get_transform();
    // A positive scale x faces negative x; a target level in x counts as to the left.
    const Vector3 s = transform->get_localScale();
    const bool toLeft = target != nullptr && target->get_position().x <= transform->get_position().x;
    transform->set_localScale(Vector3(toLeft ? std::fabs(s.x) : -std::fabs(s.x), s.y, s.z));
    body->set_velocity(Vector2(toLeft ? -kHopperHopSpeed : kHopperHopSpeed, verticalSpeed));
    audioSource->PlayOneShot(jumpSound, kHopperSoundVolume);
    PlayNamedState(animator, Text::kHopperJumpState);
    jumpTimer = 0.0f;
    airborne = true;
}

void HoppingSpawner::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<GameObject> other = collision->get_gameObject();
    if (!HasTag(other, Text::kGroundTag))
        return;
    // Only ground below counts: a touch level with it is no landing.
    if (get_transform()->get_position().y <= other->get_transform()->get_position().y)
        return;
    audioSource->PlayOneShot(landSound, kHopperSoundVolume);
    PlayNamedState(animator, Text::kHopperLandState);
    airborne = false;
}

void HoppingSpawner::SpawnChild()
{
    if (!visible)
        return;
    childCount += 1;
    Ref<GameObject> copy = SpawnHere(this, childPrefab);
    GAME_RETURN_IF_GONE();
    Ref<HoppingSpawner> child = copy->GetComponent<HoppingSpawner>();
    child->Jump(TolvaEngine::Random::Range(kHopperChildHopLow * child->jumpSpeed, kHopperChildHopHigh * child->jumpSpeed));
    GAME_RETURN_IF_GONE();
    if (!IsGone(child.Get()))
        child->parent = get_gameObject();
    audioSource->PlayOneShot(spawnSound, kHopperSoundVolume);
}

void HoppingSpawner::Flip() { FlipScaleX(get_transform()); }

void HoppingSpawner::PlaySound(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kHopperSoundVolume); }

void HoppingSpawner::Die()
{
    dead = true;
    body->set_simulated(false);
    body->set_gravityScale(0.0f);
    if (parent != nullptr)
        parent->GetComponent<HoppingSpawner>()->childCount -= 1;
}

void HoppingSpawner::FindTargetThroughHud()
{
    if (target != nullptr)
        return;
    target = LevelHudFor(*this)->player->get_transform();
}
} // namespace Game
