/*
 * Drives a walker through hiding, waking and walking. Update picks one path a frame from three
 * flags: stopped ends everything, hiding chooses between Watch and Walk, and waitForGround holds
 * back the watch and the forward steps until OnCollisionEnter2D clears it. Watch calls Wake, which
 * clears hiding, so the next frame walks.
 */
#include "game/actors/AmbushWalker.h"

#include <cmath>

#include "api/components/Component.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kWalkerHopSpeed = 40.0f;
// The watch: rays this long, from this far to each side and this high.
constexpr float kWalkerSightRange = 60.0f;
// Leaves a gap around the walker: at x = 100 the left ray covers 80 down to 20 and the right ray
// 120 up to 180, so a player wholly between 80 and 120 goes unseen.
constexpr float kWalkerEyeAside = 20.0f;
constexpr float kWalkerEyeHeight = 5.0f;
// The cover is thrown up and away from the player.
constexpr float kWalkerCoverAway = 20.0f;
constexpr float kWalkerCoverUp = 40.0f;

// The mask limits what the ray can hit, so objects on other layers do not block the view; the tag
// is then checked as well.
bool SeesPlayer(Vector2 origin, Vector2 direction, int32_t mask)
{
    Ref<TolvaEngine::Collider2D> seen = TolvaEngine::Physics2D::Raycast(origin, direction, kWalkerSightRange, mask).get_collider();
    return seen != nullptr && HasTag(seen->get_gameObject(), Text::kPlayerTag);
}
} // namespace

void AmbushWalker::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void AmbushWalker::Update()
{
    if (stopped)
        return;
    if (!hiding)
        Walk();
    else if (!waitForGround)
        Watch();
}

void AmbushWalker::Walk()
{
    // Comes before the ground check, so a walker still waiting for the ground hops first and
    // starts stepping once it lands.
    if (hopPending)
    {
        PlayNamedState(animator, Text::kWalkerHopState);
        body->set_velocity(Vector2(0.0f, kWalkerHopSpeed));
        hopPending = false;
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (!waitForGround)
    {
        // A step a frame: the speed may end above the top by less than one step.
        if (speed < maxSpeed && FrameHasTime())
            speed = speed + acceleration;
        // A positive x scale means facing left; Wake relies on the same convention.
        const Vector3 forward = ScaleX(transform) > 0.0f ? Vector3::get_left() : Vector3::get_right();
        transform->Translate(forward * speed * TolvaEngine::Time::get_deltaTime());
    }
    // Also tested while waiting for the ground, so the walker can turn before its first step.
    if (ProbeTouchesTagged(turnProbe, {Text::kGroundTag, Text::kPlatformTag}))
        Flip();
}

void AmbushWalker::Watch()
{
    const Vector3 p = get_transform()->get_position();
    // Turns the layer's index into a bit: index 8 would give 256.
    const int32_t mask = 1 << TolvaEngine::LayerMask::NameToLayer(Named(Text::kPlayerLayer));
    // Both sides are looked at; a player on the left wins.
    const bool left = SeesPlayer(Vector2(p.x - kWalkerEyeAside, p.y + kWalkerEyeHeight), Vector2(-1.0f, 0.0f), mask);
    const bool right = SeesPlayer(Vector2(p.x + kWalkerEyeAside, p.y + kWalkerEyeHeight), Vector2(1.0f, 0.0f), mask);
    if (left)
        Wake(true);
    else if (right)
        Wake(false);
}

void AmbushWalker::Wake(bool towardLeft)
{
    hiding = false;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_localScale();
    // Built from the absolute value, so the old facing does not matter: an x scale of -2 becomes 2
    // toward the left and stays -2 toward the right.
    transform->set_localScale(Vector3(towardLeft ? std::fabs(s.x) : -std::fabs(s.x), s.y, 1.0f));
    SpawnCopiesHere(this, alertPrefab, 1);
    // Checked after each spawn, before this object is used again.
    GAME_RETURN_IF_GONE();
    Ref<GameObject> shed = SpawnHere(this, coverPrefab);
    GAME_RETURN_IF_GONE();
    cover = shed;
    // The cover is used as spawned for a player on the left and mirrored for one on the right.
    if (!towardLeft)
    {
        Ref<TolvaEngine::Transform> coverTransform = shed->get_transform();
        const Vector3 c = coverTransform->get_localScale();
        coverTransform->set_localScale(Vector3(-c.x, c.y, c.z));
    }
    // A player on the left sends the cover off at (20, 40), one on the right at (-20, 40).
    shed->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(towardLeft ? kWalkerCoverAway : -kWalkerCoverAway, kWalkerCoverUp));
    PlayOwnOneShot(this, wakeSound, 1.0f);
    get_gameObject()->set_tag(Named(Text::kEnemyTag));
}

void AmbushWalker::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    // Only the ground tag ends the wait; landing on a platform does not.
    if (HasTag(collision->get_gameObject(), Text::kGroundTag))
        waitForGround = false;
}

void AmbushWalker::Halt()
{
    // Nothing in this class sets it back, so Update stays idle from here on.
    stopped = true;
    body->set_gravityScale(0.0f);
}

void AmbushWalker::Flip() { FlipScaleX(get_transform()); }
} // namespace Game
