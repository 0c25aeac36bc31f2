/*
 * Flies a boss around a list of waypoints for each phase and draws an attack whenever its timer
 * runs out. NextWaypoint starts MoveTo, which calls NextWaypoint again on arrival, so the route is
 * a chain of coroutines. CheckPhase breaks the chain by raising busy; ResumeFlight, called by
 * ClearAfterSlam from Update, lowers it and starts the chain again. Defeat stops the boss's own
 * coroutines and pending invokes before it sets the time scale, places the reward and throws the
 * defeat piece.
 */
#include "game/actors/WaypointBoss.h"

#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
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
// A flight's 1 of progress takes 4 s of smoothed frame time.
constexpr float kWaypointFlightRate = 0.25f;
constexpr float kWaypointSpeedFactor = 3.0f;
// Phase changes below these shares of the health, strictly.
constexpr float kWaypointPhaseOneShare = 0.66f;
constexpr float kWaypointPhaseTwoShare = 0.33f;
constexpr float kWaypointFollowUpDelay = 1.0f;
// The cleanup after a slam waits until the boss is less than this far above the player.
constexpr float kWaypointClearHeight = 48.0f;
// The same attack at most twice in a row.
constexpr int32_t kWaypointMaxRepeats = 1;
constexpr float kWaypointRevealPause = 0.1f;
constexpr float kWaypointSlowStart = 0.1f;
constexpr float kWaypointSlowHold = 0.1f;
constexpr float kWaypointDefeatShake = 1.0f;
constexpr float kWaypointDefeatShakeTime = 0.12f;
constexpr float kWaypointDefeatVolume = 0.5f;

// Eases from 0 to 1 with no speed at either end.
float SmootherStep(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
} // namespace

void WaypointBoss::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    bodyCollider = GetComponent<TolvaEngine::Collider2D>();
    damageable = GetComponent<Damageable>();
    // The last block's position is not kept.
    for (int32_t i = 0; i + 1 < floorBlocks->Length(); ++i)
        (*floorPositions)[i] = (*floorBlocks)[i]->get_transform()->get_position();
    // Once inactive, the object gets no Update and can start no coroutine of its own, which is why
    // the entrance runs on another behaviour.
    get_gameObject()->SetActive(false);
}

void WaypointBoss::Update()
{
    if (defeated || waitingToStart || busy)
    {
        if (!BossDefeat::UpdateFall(*this, bodyCollider))
            return;
    }
    else
    {
        // Counts only while none of the three flags is set, so a phase change pauses the interval
        // without resetting it.
        attackTimer += TolvaEngine::Time::get_deltaTime();
        if (attackTimer >= attackInterval)
            DrawAttack();
        GAME_RETURN_IF_GONE();
    }
    // Tested in the busy state too, because this cleanup is what clears busy again.
    if (!slamCleared && get_transform()->get_position().y - player->get_transform()->get_position().y < kWaypointClearHeight)
        ClearAfterSlam();
}

void WaypointBoss::DrawAttack()
{
    // Two attacks in phase 0, three later.
    const int32_t k = TolvaEngine::Mathf::Clamp(phase, 0, 1);
    int32_t c = Random::Range(0, k + 2);
    // The counter rises with each draw, not just with repeats. Counting from 0, draws of 0 and 1
    // bring it to 2, so another 1 becomes 0 in phase 0 and 2 in later phases.
    if (c == lastAttack && repeatCount > kWaypointMaxRepeats)
    {
        repeatCount = 0;
        c = c + 1 > k + 1 ? 0 : c + 1;
    }
    if (c == 0)
        PlayNamedState(animator, Text::kFlyingFirstAttackState);
    else if (c == 1)
        PlayNamedState(animator, Text::kFlyingSecondAttackState);
    else
    {
        PlayNamedState(animator, Text::kFlyingThirdAttackState);
        SetAllActive(thirdAttackObjects, true);
    }
    attackTimer = 0.0f;
    lastAttack = c;
    repeatCount += 1;
}

void WaypointBoss::ClearAfterSlam()
{
    SetAllActive(phaseOneRestoreObjects, false);
    SetAllActive(phaseOneShowObjects, false);
    if (Ref<GameObject> gate = GameObject::Find(Named(Text::kFlyingGateName)); gate != nullptr)
    {
        Spawn(puffPrefab, gate->get_transform()->get_position());
        GAME_RETURN_IF_GONE();
        TolvaEngine::Object::Destroy(gate);
    }
    ResumeFlight();
    slamCleared = true;
}

void WaypointBoss::ResumeFlight()
{
    // Must be lowered before the next flight starts: MoveTo tests it within its first step and
    // would end there.
    busy = false;
    damageable->knockbackOnHit = false;
    damageable->invulnerable = false;
    NextWaypoint();
}

void WaypointBoss::NextWaypoint()
{
    waitingToStart = false;
    Points list = PhaseWaypoints();
    if (list == nullptr)
        return;
    // With four waypoints, 3 is followed by 0. The index is kept across phases, and the same test
    // brings it back when the new list is shorter. A list needs at least one waypoint.
    waypointIndex += 1;
    if (waypointIndex > list->Length() - 1)
        waypointIndex = 0;
    const Vector3 to = (*list)[waypointIndex]->get_position();
    StartCoroutine(MoveTo(to.x, to.y, to.z));
}

// Null for a phase past 2, which ends the route in NextWaypoint. CheckPhase uses the result
// untested, having made sure that the phase is 0 or 1.
WaypointBoss::Points WaypointBoss::PhaseWaypoints() const
{
    if (phase == 0)
        return phaseZeroWaypoints;
    if (phase == 1)
        return phaseOneWaypoints;
    if (phase == 2)
        return phaseTwoWaypoints;
    return nullptr;
}

Ref<IEnumerator> WaypointBoss::MoveTo(float x, float y, float z)
{
    const Vector3 from = get_transform()->get_position();
    const Vector3 to(x, y, z);
    Vector3 previous = from;
    float elapsed = 0.0f;
    const float duration = 1.0f;
    while (elapsed < 1.0f)
    {
        elapsed += TolvaEngine::Time::get_smoothDeltaTime() * kWaypointFlightRate;
        // Progress 0.25 gives about 0.10 of the way, 0.5 gives half. The last step can run past 1,
        // and Lerp then holds it at the target.
        const Vector3 at = Vector3::Lerp(from, to, SmootherStep(elapsed / duration));
        get_transform()->set_position(at);
        // Signed: this is the change in distance from the world origin, not the length of the
        // step, so flying toward the origin gives a negative value.
        mountAnimator->SetFloat(Named(Text::kFlyingSpeedParameter), (at.get_magnitude() - previous.get_magnitude()) * kWaypointSpeedFactor);
        previous = at;
        // Tested after the move, so a flight takes one step even when it is stopped at once.
        if (waitingToStart || defeated || busy)
            co_return;
        co_yield nullptr;
    }
    if (damageable->invulnerable)
        damageable->invulnerable = false;
    // busy is set here only if it rose during the wait after the last step, as the loop's test
    // catches it earlier. The route then stops, and the phase picks the follow-up.
    if (!busy)
    {
        NextWaypoint();
        co_return;
    }
    if (phase == 2)
        Invoke(Named(Text::kFlyingArmsFollowUp), kWaypointFollowUpDelay);
    else if (phase == 1)
    {
        Spawn(warningPrefab, sideObjectA->get_transform()->get_position());
        GAME_CO_RETURN_IF_GONE();
        Spawn(warningPrefab, sideObjectB->get_transform()->get_position());
        GAME_CO_RETURN_IF_GONE();
        Invoke(Named(Text::kFlyingPhaseOneFollowUp), kWaypointFollowUpDelay);
    }
}

void WaypointBoss::CheckPhase()
{
    const float health = damageable->health;
    const float maxHealth = damageable->maxHealth;
    // With 100 health, phase 1 begins below 66 and phase 2 below 33. One call advances one phase
    // at most: a hit from 70 to 20 in phase 0 gives phase 1, and phase 2 waits for the next call.
    const bool toPhaseOne = health < maxHealth * kWaypointPhaseOneShare && phase == 0;
    if (!toPhaseOne && !(health < maxHealth * kWaypointPhaseTwoShare && phase == 1))
        return;
    if (toPhaseOne)
        damageable->knockbackOnHit = true;
    // Back over the waypoint it was last sent to, in the list of the phase it leaves; the
    // flight stops after its first step.
    const Vector3 to = (*PhaseWaypoints())[waypointIndex]->get_position();
    StartCoroutine(MoveTo(to.x, to.y, to.z));
    GAME_RETURN_IF_GONE();
    damageable->invulnerable = true;
    PlayNamedState(animator, Text::kFlyingPhaseState);
    // Raised after the flight has started, whose first step would otherwise end on it. It also
    // ends the flight already under way and holds off attacks until ResumeFlight.
    busy = true;
    if (toPhaseOne)
    {
        // The behaviour's object (the familiar) may have been beaten already.
        if (phaseOneBehaviour != nullptr && phaseOneBehaviour->get_enabled())
            phaseOneBehaviour->set_enabled(false);
        phase = 1;
        return;
    }
    phase = 2;
}

Ref<IEnumerator> WaypointBoss::SlowMotion()
{
    float elapsed = 0.0f;
    const float duration = 1.0f;
    TolvaEngine::Time::set_timeScale(kWaypointSlowStart);
    // The wait runs on scaled time: 0.1 s at a scale of 0.1 is about a second on the clock.
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kWaypointSlowHold);
    while (true)
    {
        if (elapsed >= 1.0f)
        {
            TolvaEngine::Time::set_timeScale(1.0f);
            co_return;
        }
        elapsed += TolvaEngine::Time::get_smoothDeltaTime() * kWaypointFlightRate;
        const float t = elapsed / duration;
        // Squaring keeps the start slow: halfway, t * t is 0.25 and the scale 0.325. The progress
        // itself runs on scaled time, so the return to normal takes well over 4 s on the clock.
        const float scale = TolvaEngine::Mathf::Lerp(kWaypointSlowStart, 1.0f, t * t);
        TolvaEngine::Time::set_timeScale(scale);
        musicSource->set_pitch(scale);
        // Left where it is: the defeat's recovery takes over.
        if (waitingToStart || defeated)
            co_return;
        co_yield nullptr;
    }
}

void WaypointBoss::BeginEntrance(Ref<TolvaEngine::MonoBehaviour> runner) { runner->StartCoroutine(Entrance()); }

Ref<IEnumerator> WaypointBoss::Entrance()
{
    for (int32_t i = 0; i < revealedParts->Length(); ++i)
    {
        (*revealedParts)[i]->SetActive(true);
        GAME_CO_RETURN_IF_GONE();
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kWaypointRevealPause);
    }
}

void WaypointBoss::Defeat()
{
    // Nothing else changes unless both clears succeed; the second is not tried when the first
    // returns false.
    if (!BossDefeat::ClearTagged(*this, Text::kHazardTag,
                                 {Text::kFlyingHazardFirst, Text::kFlyingHazardSecond, Text::kFlyingHazardThird}, blastPrefab) ||
        !BossDefeat::ClearTagged(*this, Text::kEnemyTag, {Text::kFlyingMinionName, Text::kFlyingGateName}, blastPrefab))
        return;
    // Has to come before the time scale is set below: a running SlowMotion would overwrite it in
    // its next step.
    EndAttacks();
    GAME_RETURN_IF_GONE();
    Shake(kWaypointDefeatShake, kWaypointDefeatShakeTime);
    Ref<TolvaEngine::Transform> mount = mountAnimator->get_transform();
    TolvaEngine::Object::Instantiate(puffPrefab, mount->get_position(), TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    mount->get_gameObject()->SetActive(false);
    GAME_RETURN_IF_GONE();
    damageable->hud->musicSource->Stop();
    player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));

    get_gameObject()->set_tag(Named(Text::kDefeatedTag));
    defeated = true;
    GetComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(BossDefeat::kGravity);

    BossDefeat::ShowOverlay(defeatOverlay);

    TolvaEngine::Time::set_timeScale(BossDefeat::kSlowMotion);
    PlayNamedState(animator, Text::kBossDefeatState);
    PlayOnSelf(defeatSound);
    Ref<GameObject> piece = BossDefeat::LaunchPiece(*this, defeatPiecePrefab);
    if (piece == nullptr)
        return;
    TolvaEngine::Object::Instantiate(rewardPrefab, rewardPoint->get_position(), TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    // Thrown away from the player; a player level with the boss counts as on its right.
    BossDefeat::Throw(*this, piece, player->get_transform()->get_position().x < get_transform()->get_position().x);
}

void WaypointBoss::EndAttacks()
{
    // Ends flights and any SlowMotion run by this behaviour; the entrance belongs to its runner
    // and goes on.
    StopAllCoroutines();
    // Drops the follow-ups MoveTo has scheduled, which could otherwise still fire after the
    // defeat.
    CancelInvoke();
    // A boss without side objects has none to take away.
    for (const Ref<GameObject>& side : {sideObjectA, sideObjectB})
    {
        if (side == nullptr)
            continue;
        side->SetActive(false);
        GAME_RETURN_IF_GONE();
    }
}

Ref<IEnumerator> WaypointBoss::DeathExplosions()
{
    // Not a coroutine itself: it hands this boss's prefabs, sounds and collider to the shared
    // sequence, and the caller has to run the returned enumerator.
    return BossDefeat::Explosions(Ref<TolvaEngine::MonoBehaviour>(this), {blastPrefab, puffPrefab, sparkPrefab, blastTint}, finalSound,
                                  flyOffSound, bodyCollider);
}

void WaypointBoss::ReportMissingHud()
{
    if (!defeated)
        return;
    if (damageable == nullptr)
        TolvaEngine::Debug::Log(Named(Text::kMissingBossHealthText));
    else if (damageable->hud == nullptr)
        TolvaEngine::Debug::Log(Named(Text::kMissingBossHudText));
}

void WaypointBoss::PlayOnHealth(const Ref<TolvaEngine::AudioClip>& clip)
{
    damageable->audioSource->PlayOneShot(clip, kWaypointDefeatVolume);
}

void WaypointBoss::PlayOnSelf(const Ref<TolvaEngine::AudioClip>& clip)
{
    PlayOwnOneShot(this, clip, kWaypointDefeatVolume);
}

void WaypointBoss::Shake(float magnitude, float duration)
{
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(magnitude, duration);
}

Ref<GameObject> WaypointBoss::Spawn(const Ref<GameObject>& prefab, Vector3 at)
{
    Ref<GameObject> spawned = TolvaEngine::Object::Instantiate(prefab, at, get_transform()->get_rotation());
    // Creating the object can run code that removes this boss; null comes back then, and callers
    // test for that before they go on.
    return IsGone(this) ? nullptr : spawned;
}

void WaypointBoss::SetAllActive(const Objects& objects, bool active)
{
    // An empty array does nothing; the array and its entries must be set.
    for (int32_t i = 0; i < objects->Length(); ++i)
        (*objects)[i]->SetActive(active);
}
} // namespace Game
