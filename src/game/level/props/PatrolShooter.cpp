/*
 * Drives an enemy that sleeps until its target is near, then follows it along x and attacks when
 * the cooldown has run out. Update only moves the shooter and picks animation states; the shots,
 * the waking and the end of an attack are separate methods that change the flags Update reads.
 * dead, dormant, busy and shotUp are tested in that order, and each one stops the rest of the
 * frame's work.
 */
#include "game/level/props/PatrolShooter.h"

#include <cmath>

#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kShooterWakeVolume = 0.5f;
constexpr float kShooterShotVolume = 0.25f;
constexpr float kShooterShotSpeed = 80.0f;
// Targets higher than this above the shooter draw the upward attack.
constexpr float kShooterForwardReach = 20.0f;
} // namespace

void PatrolShooter::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    // A target that is already assigned wins over the search for the player's tag.
    if (target == nullptr)
        target = TolvaEngine::GameObject::FindWithTag(Named(Text::kPlayerTag));
}

void PatrolShooter::Update()
{
    if (dead)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 own = transform->get_position();
    const Vector3 aim = target->get_transform()->get_position();
    if (dormant)
    {
        // Each axis is tested on its own, so the wake area is a square: with wakeRange 10, a
        // target 9 away on both axes wakes it. dormant stays set until Wake runs, so playing the
        // state does not yet start the patrol.
        if (std::fabs(aim.x - own.x) <= wakeRange && std::fabs(aim.y - own.y) <= wakeRange)
            PlayNamedState(animator, Text::kShooterWakeState);
        return;
    }
    // The cooldown does not run down during these phases, because this return comes before the
    // subtraction.
    if (busy || shotUp)
        return;
    cooldown -= TolvaEngine::Time::get_deltaTime();
    // The goal keeps the shooter's own y and z, so it moves only along x, and MoveTowards stops at
    // the target instead of passing it.
    transform->set_position(Vector3::MoveTowards(own, Vector3(aim.x, own.y, own.z), speed * TolvaEngine::Time::get_deltaTime()));
    const Vector3 moved = transform->get_position();
    if (std::fabs(aim.x - moved.x) <= attackRange && cooldown <= 0.0f)
    {
        // With the shooter at y 5, a target at y 25 still gets the forward attack and one at 26
        // the upward attack.
        if (aim.y <= moved.y + kShooterForwardReach)
            PlayNamedState(animator, Text::kShooterForwardState);
        else
        {
            PlayNamedState(animator, Text::kShooterUpState);
            // Set at once, so from the next frame the shooter stands still until EndAttack clears
            // it.
            shotUp = true;
        }
    }
    // Scripts woken by the attack states' events may have removed the shooter.
    GAME_RETURN_IF_GONE();
    const Vector3 scale = transform->get_localScale();
    // A scale of 1 faces left and -1 faces right. With the target at x 5, the shooter at 8 and
    // scale -1, the sign flips to 1. Equal x leaves the facing alone.
    if ((aim.x < moved.x && scale.x == -1.0f) || (aim.x > moved.x && scale.x == 1.0f))
        transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
}

void PatrolShooter::Wake()
{
    dormant = false;
    // From here on, touching the shooter kills a BouncingBlob and breaks a Crate, since both react
    // to this tag.
    get_gameObject()->set_tag(Named(Text::kDestructibleTag));
}

void PatrolShooter::PlayWakeSound()
{
    if (soundOn)
        audioSource->PlayOneShot(wakeClip, kShooterWakeVolume);
}

void PatrolShooter::Fire(const Ref<TolvaEngine::Transform>& muzzle, Vector2 velocity)
{
    if (soundOn)
        audioSource->PlayOneShot(shotClip, kShooterShotVolume);
    Ref<TolvaEngine::GameObject> shot = TolvaEngine::Object::Instantiate(shotPrefab, muzzle->get_position(), get_transform()->get_rotation());
    if (shot != nullptr)
        shot->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(velocity);
}

void PatrolShooter::ShootForward()
{
    // Uses the same facing rule as Update, so the shot leaves towards the side the shooter was
    // last turned to.
    const bool facingLeft = get_transform()->get_localScale().x == 1.0f;
    Fire(muzzleForward, Vector2(facingLeft ? -kShooterShotSpeed : kShooterShotSpeed, 0.0f));
}

void PatrolShooter::ShootUp()
{
    shotUp = true;
    Fire(muzzleUp, Vector2(0.0f, kShooterShotSpeed));
}

// Restarts the wait between attacks and clears both flags that hold Update back, so following
// resumes on the next frame.
void PatrolShooter::EndAttack()
{
    cooldown = cooldownTime;
    busy = false;
    shotUp = false;
}

void PatrolShooter::Kill()
{
    dead = true;
    body->set_gravityScale(0.0f);
}
} // namespace Game
