/*
 * Runs a pickup from its launch to its end. Update counts down its life and, once the target is
 * near, takes it from physics and flies it there; touching the player pays out the value through
 * the flow manager. The collected and attracted flags decide which of these steps run. Collecting,
 * releasing contents and the timed move are separate entry points, and nothing in Update starts
 * them.
 */
#include "game/level/DroppedPickup.h"

#include <cmath>
#include <numbers>

#include "api/components/Component.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using System::String;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// Blinking starts with this share of the lifetime left.
constexpr float kPickupBlinkShare = 0.25f;
constexpr float kPickupBlinkStep = 0.1f;
constexpr int32_t kPickupBlinkCount = 100;
// The flight aims this far above the target.
constexpr float kPickupTargetLift = 10.0f;
constexpr float kPickupSoundVolume = 0.5f;
constexpr int32_t kPickupBigValue = 10;
constexpr int32_t kPickupCollectedSortingOrder = 10;
constexpr float kPickupMoveDuration = 1.0f;

} // namespace

void DroppedPickup::Start()
{
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    // Needs the body fetched just above.
    Relaunch();
    attractTarget = TolvaEngine::GameObject::Find(Named(Text::kPickupTargetName))->get_transform();
}

void DroppedPickup::Relaunch()
{
    // Drops any sideways speed and adds the launch to the current vertical speed: falling at -20
    // with a launch of 100 gives 80.
    body->set_velocity(Vector2(0.0f, body->get_velocity().y + launchSpeed));
    lifeLeft = lifetime;
}

void DroppedPickup::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    // Life stops running out once the pickup is on its way to the target or collected.
    if (!collected && !attracted)
        lifeLeft -= dt;
    // A lifetime of 8 seconds starts the blinking with 2 seconds left.
    if (lifeLeft <= lifetime * kPickupBlinkShare)
    {
        // One blink runs to the end; a new one each frame would pile up on the one renderer.
        if (!blinking)
        {
            blinking = true;
            StartCoroutine(PickupBlink());
        }
        if (lifeLeft <= 0.0f)
            TolvaEngine::Object::Destroy(get_gameObject());
    }
    const Vector3 aim = attractTarget->get_position();
    const Vector3 target(aim.x, aim.y + kPickupTargetLift, 0.0f);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    const float distance = Vector3::Distance(p, target);
    if (attracted)
    {
        // Divides the speed by the distance held between 1 and 2: half speed from 2 units
        // outwards, two thirds at 1.5 and full speed within 1 unit.
        const float slowing = TolvaEngine::Mathf::Clamp(distance, 1.0f, 2.0f);
        transform->set_position(Vector3::MoveTowards(p, target, dt * flySpeed / slowing));
        return;
    }
    if (collected || !(distance < attractRange))
        return;
    // From the next frame on Update takes the flying branch above, so the changes below are made
    // once per attraction.
    attracted = true;
    // Without its own speed and gravity the body does not pull against the positions Update sets.
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->set_gravityScale(0.0f);
    get_gameObject()->set_layer(TolvaEngine::LayerMask::NameToLayer(Named(Text::kAttractedPickupLayer)));
}

void DroppedPickup::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() != Named(Text::kPlayerTag))
        return;
    Ref<PlayerController> payee = player;
    if (Ref<GameFlowManager> flow = payee->flowManager; flow != nullptr)
        flow->StartCoroutine(Named(Text::kAddCoinsMethod), cilnat::Box(value));
    GAME_RETURN_IF_GONE();
    payee->audioSource->PlayOneShot(payee->collectClip, kPickupSoundVolume);
    TolvaEngine::Object::Instantiate(payee->pickupEffect, collision->get_transform()->get_position(), get_transform()->get_rotation());
}

void DroppedPickup::Collect()
{
    collected = true;
    // Ends the flight, while the collected flag keeps Update from attracting the pickup again or
    // counting down its life.
    attracted = false;
    PlayNamedState(animator, value == kPickupBigValue ? Text::kCollectBigState : Text::kCollectState);
    spriteRenderer->set_sortingOrder(kPickupCollectedSortingOrder);
}

void DroppedPickup::ReleaseContents()
{
    for (int32_t i = 0; i < contentsCount; ++i)
    {
        // The upper bound is excluded, so each index is valid as long as the array has an entry.
        // Picks are independent, and the same object may come out more than once.
        const int32_t pick = TolvaEngine::Random::Range(0, contents->Length());
        SpawnHere(this, (*contents)[pick]);
    }
    TolvaEngine::Object::Destroy(get_gameObject());
}

Ref<IEnumerator> DroppedPickup::PickupBlink()
{
    // A hundred blinks of 0.2 seconds last about 20 seconds unless the pickup is destroyed first.
    // Each round ends with the renderer on, so a finished run leaves the pickup visible.
    for (int32_t blinks = 0; blinks < kPickupBlinkCount; ++blinks)
    {
        spriteRenderer->set_enabled(false);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kPickupBlinkStep);
        spriteRenderer->set_enabled(true);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kPickupBlinkStep);
    }
}

Ref<IEnumerator> DroppedPickup::PickupMoveTo(float x, float y, float z)
{
    // The arrival method is timed by its own one-second call, not by the loop below, whose clock
    // adds smoothed frame times; the two may end in different frames.
    Invoke(Named(Text::kPickupArrivalMethod), kPickupMoveDuration);
    float progress = 0.0f;
    const Vector3 startPosition = get_transform()->get_position();
    float elapsed = 0.0f;
    while (progress < kPickupMoveDuration)
    {
        elapsed += TolvaEngine::Time::get_smoothDeltaTime();
        progress = elapsed;
        // Fast at first, then slowing: half a second in, the move has covered about 71 % of its
        // way.
        const float ease = std::sin(elapsed * std::numbers::pi_v<float> * 0.5f);
        TolvaEngine::Debug::Log(cilnat::Box(progress));
        get_transform()->set_position(Vector3::Slerp(startPosition, Vector3(x, y, z), ease));
        // The animation slows as the move goes on: speed 4 at the start, 2.25 halfway and 0.5 at
        // the end.
        animator->set_speed(progress * -3.5f + 4.0f);
        co_yield nullptr;
    }
}
} // namespace Game
