/*
 * Walks the enemy, turns it where its probe meets ground or a platform, and starts the attack. One
 * cooldown serves both the attack and the turn check: when it runs out the attack is tried first,
 * and if that does not start, the turn check runs and refills it. Attack raises a flag that makes
 * Update return early from then on, and this class does not clear it.
 */
#include "game/actors/PatrolAttacker.h"

#include <cmath>

#include "api/audio/AudioSource.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/flow/LevelManager.h"
#include "game/actors/LevelHudLookup.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
// The attack reaches this far in front, within less than this height difference.
constexpr float kAttackerReach = 65.0f;
constexpr float kAttackerHeight = 10.0f;
// Once it has attacked, the turn check keeps it about this far from the player.
constexpr float kAttackerKeepAway = 40.0f;
constexpr float kAttackerBurstRise = 16.0f;
constexpr int kAttackerBurstPieces = 3;

// The speed's magnitude, signed: positive walks toward negative x.
float Signed(float speed, bool positive) { return (positive ? speed < 0.0f : speed > 0.0f) ? -speed : speed; }
} // namespace

void PatrolAttacker::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void PatrolAttacker::Start()
{
    if (target != nullptr)
        return;
    // A target set in the scene wins; otherwise the HUD found here must already hold the player.
    target = LevelHudFor(*this)->player;
}

void PatrolAttacker::Update()
{
    if (stopped || !visible || attacking)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (attackCooldown > 0.0f)
        attackCooldown = attackCooldown - frameTime;
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->Translate(Vector3(-speed * frameTime, 0.0f, 0.0f));
    if (ProbeTouchesTagged(turnProbe, {Text::kGroundTag, Text::kPlatformTag}))
        Flip();
    const Vector3 s = transform->get_position();
    const Vector3 p = target->get_transform()->get_position();
    // The window opens on the side it faces, ends included: from x 100 it spans 100 to 165 at
    // scale -1, and 35 to 100 otherwise.
    const bool inFront = ScaleX(transform) == -1.0f ? s.x <= p.x && p.x <= s.x + kAttackerReach : s.x - kAttackerReach <= p.x && p.x <= s.x;
    if (std::fabs(s.y - p.y) < kAttackerHeight && attackCooldown <= 0.0f && inFront)
        Attack();
    // A positive interval refilled by Attack also returns here, so the turn check is skipped in
    // the frame an attack starts.
    if (attackCooldown > 0.0f)
        return;
    TurnCheck();
    attackCooldown = attackInterval;
}

void PatrolAttacker::Attack()
{
    patrolling = false;
    attackCooldown = attackInterval;
    attacking = true;
    // The integer range leaves out its upper end, so three clips give indexes 0 to 2. The array
    // needs at least one clip.
    PlayOwnOneShot(this, (*attackSounds)[TolvaEngine::Random::Range(0, attackSounds->Length())], 1.0f);
    PlayNamedState(animator, Text::kAttackerAttackState);
}

void PatrolAttacker::Flip()
{
    FlipScaleX(get_transform());
    // Speed and scale change sign together, so an enemy walking forward still walks forward after
    // the turn.
    speed = -speed;
}

void PatrolAttacker::TurnCheck()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float playerX = target->get_transform()->get_position().x;
    const float ownX = transform->get_position().x;
    const float x = ScaleX(transform);
    if ((x == 1.0f && playerX > ownX) || (x == -1.0f && playerX < ownX))
        Flip();
    // A patroller keeps the direction Flip gave it. Afterwards the speed is signed apart from the
    // facing, so it can back away while facing the player: at x 100 and scale 1, a player at 50 is
    // approached, but one at 80 makes it retreat toward positive x.
    if (patrolling)
        return;
    // Toward the player when it is farther than the keep-away distance, away otherwise.
    if (ScaleX(transform) == 1.0f)
        speed = Signed(speed, playerX < ownX - kAttackerKeepAway);
    else
        speed = Signed(speed, playerX <= ownX + kAttackerKeepAway);
}

void PatrolAttacker::FaceTarget()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float playerX = target->get_transform()->get_position().x;
    const float ownX = transform->get_position().x;
    const float x = ScaleX(transform);
    if ((x != 1.0f && playerX <= ownX) || (x == 1.0f && playerX >= ownX))
        Flip();
}

void PatrolAttacker::SpawnBurst()
{
    if (burstPrefab == nullptr)
        return;
    for (int i = 0; i < kAttackerBurstPieces; ++i)
    {
        Ref<TolvaEngine::Transform> transform = get_transform();
        const Vector3 s = transform->get_position();
        TolvaEngine::Object::Instantiate(burstPrefab, Vector3(s.x, s.y + kAttackerBurstRise, 0.0f), transform->get_rotation());
        // Checked after each copy, because the next pass reads this enemy's transform again.
        GAME_RETURN_IF_GONE();
    }
}
} // namespace Game
