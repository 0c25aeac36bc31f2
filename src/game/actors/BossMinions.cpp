/*
 * Moves the boss's two kinds of minion and keeps its two tallies of them, minionCountA and
 * minionCountB. A walker adds itself in Awake and takes itself off in OnDestroy; a hopper adds
 * itself in Start and takes itself off in Stop. The walker's direction is the sign of its speed,
 * apart from the way it looks, while the hopper reads its direction from its scale and turns by
 * flipping it. Once stopped is set, neither Update moves anything.
 */
#include "game/actors/BossMinions.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kMinionVolume = 0.5f;

// Find matches active objects only, so the boss must be active when a minion with no bossCounter
// set starts up.
Ref<SideEntryBoss> MinionFindBoss() { return GameObject::Find(Named(Text::kBossObjectName))->GetComponent<SideEntryBoss>(); }
} // namespace

// ---- MinionWalker ---------------------------------------------------------------------------------
void MinionWalker::Awake()
{
    if (bossCounter == nullptr)
        bossCounter = MinionFindBoss();
    bossCounter->minionCountA += 1;
    animator = GetComponent<TolvaEngine::Animator>();
    if (player == nullptr)
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
}

void MinionWalker::Update()
{
    if (stopped)
        return;
    // At speed 4 and a frame of 0.02 s this moves 0.08 toward negative x; at speed -4, as far
    // toward positive x.
    get_transform()->Translate(Vector3::get_left() * speed * TolvaEngine::Time::get_deltaTime());
}

void MinionWalker::OnDestroy() { bossCounter->minionCountA -= 1; }

void MinionWalker::OnBecameVisible() { onScreen = true; }

void MinionWalker::OnBecameInvisible() { onScreen = false; }

// Corrects the walking direction at once but leaves the mirrored look to FlipFacing. The turn
// state plays only while the scale still faces away from the player, and at equal x nothing
// changes.
void MinionWalker::FacePlayer()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float playerX = player->get_transform()->get_position().x;
    const float x = transform->get_position().x;
    if (playerX < x)
    {
        if (speed < 0.0f)
            speed = -speed;
        if (transform->get_localScale().x == 1.0f && animator != nullptr)
            PlayNamedState(animator, Text::kMinionTurnState);
    }
    if (playerX > x)
    {
        if (speed > 0.0f)
            speed = -speed;
        if (transform->get_localScale().x == -1.0f && animator != nullptr)
            PlayNamedState(animator, Text::kMinionTurnState);
    }
}

void MinionWalker::FlipFacing()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 scale = transform->get_localScale();
    transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
}

void MinionWalker::BecomeEnemy() { get_gameObject()->set_tag(Named(Text::kEnemyTag)); }

void MinionWalker::PlayCueA()
{
    if (onScreen)
        PlayOwnOneShot(this, cueA, kMinionVolume);
}

void MinionWalker::PlayCueB()
{
    if (onScreen)
        PlayOwnOneShot(this, cueB, kMinionVolume);
}

void MinionWalker::PlayReaction()
{
    PlayNamedState(animator, Text::kMinionReactionState);
    PlayOwnOneShot(this, reactionClip, kMinionVolume);
}

// ---- HoppingMinion --------------------------------------------------------------------------------
void HoppingMinion::Start()
{
    // The count comes after the spawn, so a minion that is gone by then is never counted.
    SpawnHere(this, spawnEffect);
    GAME_RETURN_IF_GONE();
    if (bossCounter == nullptr)
        bossCounter = MinionFindBoss();
    bossCounter->minionCountB += 1;
}

void HoppingMinion::Update()
{
    if (stopped)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The scale's sign gives the direction: 0.02 s at walkSpeed 10 is a step of 0.2 at scale x 1
    // and of -0.2 at -1.
    const float step = TolvaEngine::Time::get_deltaTime() * walkSpeed * transform->get_localScale().x;
    transform->Translate(Vector3::get_right() * step, TolvaEngine::Space::Self);
}

void HoppingMinion::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (stopped)
        return;
    Ref<GameObject> other = collision->get_gameObject();
    if (other->get_tag() != Named(Text::kGroundTag))
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // Walls carry the ground tag too and differ by layer, so they are sorted out first; otherwise
    // a wall whose centre lies lower would set off a hop.
    if (other->get_layer() == TolvaEngine::LayerMask::NameToLayer(Named(Text::kWallLayer)))
    {
        const Vector3 scale = transform->get_localScale();
        transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
        return;
    }
    // Only ground below the centre is landed on.
    if (!(transform->get_position().y > collision->get_transform()->get_position().y))
        return;
    PlayNamedState(animator, Text::kMinionHopState);
    audioSource->PlayOneShot(hopSound, kMinionVolume);
    SpawnHere(this, hopEffect);
    GAME_RETURN_IF_GONE();
    body->AddForce(Vector2(0.0f, jumpForce), TolvaEngine::ForceMode2D::Impulse);
}

void HoppingMinion::Stop()
{
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->set_gravityScale(0.0f);
    // This ends the body's collisions, but Update moves the transform directly, so stopped is
    // needed as well.
    body->set_simulated(false);
    bossCounter->minionCountB -= 1;
    stopped = true;
}
} // namespace Game
