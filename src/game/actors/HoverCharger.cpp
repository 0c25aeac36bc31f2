/*
 * Drives an enemy that hovers until the player comes near, then alternates between winding up and
 * charging. Update picks one step a frame from the hovering and charging flags, and does nothing
 * while stopped or inactive. WindUp fills the meter and Charge drains the same meter, so its value
 * carries over from one to the other. Visibility switches activity on at once and off after a
 * delay, while afterimages run on their own repeating call.
 */
#include "game/actors/HoverCharger.h"

#include <cmath>

#include "api/math/Color.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kHoverFirstAfterimage = 0.2f;
constexpr float kHoverAfterimageInterval = 0.3f;
constexpr float kHoverAfterimageRise = 3.0f;
// Seconds off screen before it stops acting.
constexpr float kHoverGrace = 1.0f;
// The player wakes a hovering charger inside this horizontal distance.
constexpr float kHoverWakeReach = 64.0f;
constexpr float kHoverWobbleRate = 3.0f;
constexpr float kHoverWobblePhase = 1.5f;
constexpr float kHoverWobbleAside = 3.0f;
constexpr float kHoverMeterRate = 3.0f;
// The warning shows over the last fifth of the wind-up.
constexpr float kHoverWarningShare = 0.8f;
// The charge aims this far above the player.
constexpr float kHoverAimRise = 6.0f;
constexpr float kHoverChargeVolume = 0.5f;
} // namespace

void HoverCharger::Start()
{
    // The delay matters: SpawnAfterimage reads animator, which is fetched only on the next line.
    Invoke(Named(Text::kHoverAfterimageMethod), kHoverFirstAfterimage);
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    FindTarget();
}

void HoverCharger::FindTarget()
{
    // A target already set is kept; otherwise an object with the player tag must exist by now.
    if (target == nullptr)
        target = TolvaEngine::GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag))->get_transform();
}

void HoverCharger::SpawnAfterimage()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    Ref<TolvaEngine::GameObject> image =
        TolvaEngine::Object::Instantiate(afterimagePrefab, Vector3(p.x, p.y + kHoverAfterimageRise, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    const float w = animator->GetFloat(Named(Text::kHoverWobbleParameter));
    // Only red follows the wobble value, the sine Hover writes: 0 gives plain white, -0.5 takes
    // red to 0, and 0.5 raises it to 2.
    image->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(TolvaEngine::Color(w * 2.0f + 1.0f, 1.0f, 1.0f, 1.0f));
    // Each image books the next one, so the chain ends if the spawn removes the charger above.
    Invoke(Named(Text::kHoverAfterimageMethod), kHoverAfterimageInterval);
}

void HoverCharger::OnBecameVisible()
{
    active = true;
    deactivationPending = false;
}

void HoverCharger::OnBecameInvisible()
{
    deactivationPending = true;
    // The call is not cancelled when the charger returns; a cleared deactivationPending makes
    // FinishDeactivation leave it active.
    Invoke(Named(Text::kHoverDeactivationMethod), kHoverGrace);
}

void HoverCharger::FinishDeactivation()
{
    if (deactivationPending)
        active = false;
}

void HoverCharger::Update()
{
    if (stopped || !active)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (hovering)
        Hover(frameTime);
    else if (charging)
        Charge(frameTime);
    else
        WindUp(frameTime);
}

void HoverCharger::Hover(float frameTime)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The two moves below are not scaled by frameTime, so this test alone keeps them out of frames
    // it rejects. wobbleDivisor must not be 0; a larger one makes smaller steps.
    if (wobble && FrameHasTime())
    {
        animator->SetFloat(Named(Text::kHoverWobbleParameter), std::sin(wobbleAngle));
        // Steps of a frame, in its own space: a bob up and down and a sway along its facing.
        transform->Translate(Vector3::get_down() * (std::sin(wobbleAngle + kHoverWobblePhase) / wobbleDivisor));
        transform->Translate(Vector3::get_left() * ScaleX(transform) * (std::sin(wobbleAngle) / wobbleDivisor * kHoverWobbleAside));
        wobbleAngle = wobbleAngle + frameTime * kHoverWobbleRate;
    }
    const float x = transform->get_position().x;
    const float targetX = target->get_position().x;
    // Only horizontal distance counts, with both ends excluded: at x 100 the target wakes it
    // between 36 and 164. The next Update goes on to WindUp.
    if (x - kHoverWakeReach < targetX && targetX < x + kHoverWakeReach)
    {
        PlayNamedState(animator, Text::kHoverAlertState);
        hovering = false;
    }
}

void HoverCharger::Charge(float frameTime)
{
    get_transform()->Translate(chargeDirection * chargeSpeed * frameTime);
    // Drains at 1 a second what WindUp filled at 3, so a charge lasts about three times a wind-up
    // from empty. With chargeThreshold 6, the warning starts at 1.6 s, the launch comes at 2 s and
    // the charge runs about 6 s.
    meter = meter - frameTime;
    if (meter > 0.0f)
        return;
    FaceTarget();
    PlayNamedState(animator, Text::kHoverAlertState);
    charging = false;
}

void HoverCharger::WindUp(float frameTime)
{
    meter = meter + frameTime * kHoverMeterRate;
    if (meter >= chargeThreshold)
    {
        FaceTarget();
        const Vector3 aim = target->get_position();
        // Fixed at launch, so the charge keeps a straight line even if the target moves.
        // Normalizing it leaves the pace to chargeSpeed alone.
        chargeDirection = (Vector3(aim.x, aim.y + kHoverAimRise, 0.0f) - get_transform()->get_position()).get_normalized();
        PlayNamedState(animator, Text::kHoverChargeState);
        audioSource->PlayOneShot(chargeSound, kHoverChargeVolume);
        charging = true;
    }
    else if (meter >= chargeThreshold * kHoverWarningShare)
        PlayNamedState(animator, Text::kHoverWindUpState);
}

// Negative x scale toward a target on the right, whatever the sign before; z is flattened.
void HoverCharger::FaceTarget()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_localScale();
    const bool right = target->get_position().x > transform->get_position().x;
    // Taking the absolute value first makes repeated calls harmless: a scale of 2 or -2 becomes -2
    // for a target on the right. Equal x counts as left.
    transform->set_localScale(Vector3(right ? -std::fabs(s.x) : std::fabs(s.x), s.y, 0.0f));
}

void HoverCharger::WakeFromHover()
{
    // Without this test, a call during a wind-up or charge would replace the state being played.
    if (!hovering)
        return;
    PlayNamedState(animator, Text::kHoverAlertState);
    hovering = false;
}

// Plays the alert state whatever the charger is doing. charging and meter stay untouched, so a
// charge under way keeps moving.
void HoverCharger::ForceAlert()
{
    PlayNamedState(animator, Text::kHoverAlertState);
    hovering = false;
}
} // namespace Game
