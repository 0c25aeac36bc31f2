/*
 * Drives the trap by a few flags that Update reads and animation events change. Update waits for
 * the target or follows it until the timer plays the rise state; the events then drop the block,
 * reverse its gravity and finally let the following resume. The block holds its own body and
 * reports ground contact back to the trap, which answers with shake, dust and sound. Update also
 * watches the block's height to catch it on its way up.
 */
#include "game/level/CrusherTrap.h"

#include "api/components/Camera.h"
#include "api/logging/Debug.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"
#include "game/actors/LevelHudLookup.h"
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
// The target sets the trap off when it is closer than this to either side.
constexpr float kCrusherReach = 8.0f;
// Units per second.
constexpr float kCrusherFollowSpeed = 80.0f;
constexpr float kCrusherShakeMagnitude = 1.0f;
constexpr float kCrusherShakeDuration = 0.12f;
constexpr float kCrusherVolume = 0.5f;
} // namespace

void CrusherTrap::Start()
{
    blockPart = block->GetComponent<CrusherBlock>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    animator = GetComponent<TolvaEngine::Animator>();
    if (target != nullptr)
        return;
    target = LevelHudFor(*this)->player->get_transform();
}

void CrusherTrap::Update()
{
    // Off screen everything below stands still: the wait, the following, its timer and the check
    // that catches the rising block.
    if (!visible)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    if (waitForTarget)
    {
        const float x = target->get_position().x;
        // Both ends are excluded: a trap at x = 100 is set off by a target between 92 and 108, but
        // not at 92 itself.
        if (x > p.x - kCrusherReach && x < p.x + kCrusherReach)
        {
            PlayNamedState(animator, Text::kCrusherTriggerState);
            waitForTarget = false;
        }
        // Following starts in a later frame, after the wait has been cleared here or by
        // StopWaiting.
        return;
    }
    Ref<TolvaEngine::Transform> blockTransform = block->get_transform();
    const Vector3 b = blockTransform->get_position();
    // This check stands above the return for rising, so the block is also caught while the trap
    // has stopped following.
    if (b.y > blockPart->startHeight && !blockReset)
    {
        blockTransform->set_position(Vector3(b.x, blockPart->startHeight, 0.0f));
        Ref<TolvaEngine::Rigidbody2D> body = block->GetComponent<TolvaEngine::Rigidbody2D>();
        // Undoes the flip made by ReverseBlock, so that the next drop falls down again: a scale of
        // 50 became -50 and is now 50.
        body->set_gravityScale(-body->get_gravityScale());
        if (!body->get_isKinematic())
            body->set_isKinematic(true);
        // A kinematic body keeps the speed of its rise: without this the block put back would
        // sail on up and out of the level.
        body->set_velocity(Vector2(0.0f, 0.0f));
        audioSource->PlayOneShot(resetSound, kCrusherVolume);
        blockReset = true;
    }
    if (rising)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    // Both points share the trap's own y, so it glides sideways only. A frame of 0.02 seconds
    // allows at most 1.6 units, and MoveTowards does not overshoot the target.
    const Vector2 to = Vector2::MoveTowards(Vector2(p.x, p.y), Vector2(target->get_position().x, p.y), frameTime * kCrusherFollowSpeed);
    transform->set_position(Vector3(to.x, to.y, 0.0f));
    followTimer += frameTime;
    if (followTimer >= riseDelay)
    {
        PlayNamedState(animator, Text::kCrusherRiseState);
        // Stops the following and keeps the rise state from being played again each frame;
        // ResumeFollow clears it.
        rising = true;
    }
}

void CrusherTrap::DropBlock() { blockPart->Drop(); }

void CrusherTrap::ReverseBlock() { blockPart->FlipGravity(); }

void CrusherTrap::ResumeFollow()
{
    // The timer must restart together with the flag: left at riseDelay, it would set off the next
    // rise in the first frame of following.
    followTimer = 0.0f;
    rising = false;
}

void CrusherTrap::PlayIfVisible()
{
    if (visible)
        audioSource->PlayOneShot(cueSound, kCrusherVolume);
}

void CrusherTrap::Impact()
{
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kCrusherShakeMagnitude, kCrusherShakeDuration);
    const Vector3 at = block->get_transform()->get_position();
    TolvaEngine::Object::Instantiate(dustPrefab, at, get_transform()->get_rotation());
    // Scripts on the new dust may remove the trap as they wake, so its members are not touched
    // again before this check.
    GAME_RETURN_IF_GONE();
    Ref<GameObject> mirrored = TolvaEngine::Object::Instantiate(dustPrefab, at, get_transform()->get_rotation());
    GAME_RETURN_IF_GONE();
    dustInstance = mirrored;
    Ref<TolvaEngine::Transform> puff = mirrored->get_transform();
    const Vector3 scale = puff->get_localScale();
    // The second puff appears at the same spot with its x scale negated, (2, 1, 1) becoming (-2,
    // 1, 1), so the two spread as mirror images.
    puff->set_localScale(Vector3(-scale.x, scale.y, scale.z));
    audioSource->PlayOneShot(impactSound, kCrusherVolume);
}

void CrusherBlock::Start()
{
    // The block must be a direct child of the object that carries the trap, as only the immediate
    // parent is searched.
    trap = get_transform()->get_parent()->GetComponent<CrusherTrap>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    startHeight = get_transform()->get_position().y;
}

void CrusherBlock::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() != Named(Text::kGroundTag))
        return;
    TolvaEngine::Debug::Log(Named(Text::kCrusherImpactText));
    // There is no limit per drop: each new contact with tagged ground sets off another impact.
    trap->Impact();
}

void CrusherBlock::Drop()
{
    // Gravity does not move a kinematic body, and Update leaves the block kinematic when it puts
    // it back, so each drop has to clear this.
    body->set_isKinematic(false);
    body->set_simulated(true);
}

void CrusherBlock::FlipGravity() { body->set_gravityScale(-body->get_gravityScale()); }
} // namespace Game
