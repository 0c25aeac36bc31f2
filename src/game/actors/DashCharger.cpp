/*
 * Steps through exclusive phases held in two flags: watching with both clear, flying with charging
 * set, drifting with recovering set. Update moves the charger and ends the flight, while
 * StartCharge is the only way from watching to flying and has Aim fix the point and direction.
 * Nothing in the class clears recovering, so a charger that has drifted does not charge again.
 */
#include "game/actors/DashCharger.h"

#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/actors/LevelHudLookup.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDasherChargeVolume = 0.5f;
constexpr float kDasherAlertVolume = 1.0f;
// The watch box's half width.
constexpr float kDasherReach = 60.0f;
// The charge aims this far above the player and ends this close to its point in x.
constexpr float kDasherAimRise = 10.0f;
constexpr float kDasherArrival = 10.0f;
constexpr float kDasherDriftShare = 0.5f;
constexpr int kDasherBurstPieces = 3;
} // namespace

void DashCharger::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void DashCharger::Update()
{
    if (!active || dead)
        return;
    if (target == nullptr)
    {
        target = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag))->get_transform();
        return;
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (charging)
    {
        const Vector2 step = chargeDirection * chargeSpeed * frameTime;
        transform->Translate(Vector3(step.x, step.y, 0.0f));
        // Read after the move, so arrival is judged at the new place. Height plays no part: for a
        // point at x 30 the flight ends between x 20 and 40, at whatever y.
        const float x = transform->get_position().x;
        if (chargePoint.x >= x - kDasherArrival && chargePoint.x <= x + kDasherArrival && !recovering)
        {
            PlayNamedState(animator, Text::kChargerStopState);
            charging = false;
            recovering = true;
        }
    }
    else if (recovering)
    {
        const Vector2 step = chargeDirection * (chargeSpeed * kDasherDriftShare) * frameTime;
        transform->Translate(Vector3(step.x, step.y, 0.0f));
    }
    else
    {
        // The wind-up plays every frame the player stays inside; its event starts the charge.
        const Vector3 own = transform->get_position();
        // With a verticalReach of 64, a charger at (100, 50) sees a player from x 40 to 160 and y
        // -14 to 114, edges included.
        const Vector3 player = target->get_position();
        if (player.x >= own.x - kDasherReach && player.x <= own.x + kDasherReach && player.y >= own.y - verticalReach &&
            player.y <= own.y + verticalReach)
            PlayNamedState(animator, Text::kChargerWindUpState);
    }
}

void DashCharger::StartCharge()
{
    // A repeated event must not aim again in flight, which would bend the path and replay the
    // sound.
    if (charging || recovering)
        return;
    Aim();
    PlayNamedState(animator, Text::kChargerChargeState);
}

void DashCharger::Aim()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 own = transform->get_position();
    const Vector3 player = target->get_position();
    // Sampled once, so the player can sidestep. From (0, 0) with the player at (30, 30) the point
    // is (30, 40) and the direction (0.6, 0.8).
    chargePoint = Vector2(player.x, player.y + kDasherAimRise);
    chargeDirection = (chargePoint - Vector2(own.x, own.y)).get_normalized();
    PlayOwnOneShot(this, chargeSound, kDasherChargeVolume);
    charging = true;
    // A scale x of exactly 1 faces negative x.
    const float s = ScaleX(transform);
    if (player.x > own.x && s == 1.0f)
        FlipScaleX(transform);
    else if (player.x < own.x && s == -1.0f)
        FlipScaleX(transform);
}

void DashCharger::Activate()
{
    if (target == nullptr)
        target = LevelHudFor(*this)->player->get_transform();
    active = true;
}

void DashCharger::Deactivate()
{
    active = false;
    // A charger still watching stays enabled, so a later Activate can resume it.
    if (charging || recovering)
        get_gameObject()->SetActive(false);
}

void DashCharger::Burst()
{
    if (burstPrefab != nullptr)
        SpawnCopiesHere(this, burstPrefab, kDasherBurstPieces);
}

void DashCharger::PlayAlertSound() { PlayOwnOneShot(this, alertSound, kDasherAlertVolume); }
} // namespace Game
