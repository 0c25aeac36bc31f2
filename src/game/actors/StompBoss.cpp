/*
 * Runs a boss as a set of flags that Update reads while the boss is visible and not paused: it
 * picks the next action when none is in progress, then moves the body or counts down the stunned
 * window. An action starts an animator state, and the methods called by name from such states do
 * the work and clear or set the flags that let the next choice happen. The stunned window and the
 * defeat both share the global time scale, which RecoverTimeScale brings back to 1. Spawning or
 * killing an object can end the boss itself, so such calls are followed by a test that leaves the
 * method before members are used again.
 */
#include "game/actors/StompBoss.h"

#include <algorithm>
#include <cmath>

#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"
#include "game/level/ResultSign.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Time;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kStompVolume = 0.5f;
// A shake of strength s lasts s / 8 seconds; no shake is weaker than 1.
constexpr float kStompMinShake = 1.0f;
constexpr float kStompShakeTime = 0.125f;
constexpr float kStompLeapGravity = 12.5f;
constexpr float kStompLeapRise = 100.0f;
constexpr float kStompHopRise = 50.0f;
// The time scale set by Defeat, from which RecoverTimeScale climbs back to 1.
constexpr float kStompSlowMotion = 0.25f;
// The defeated boss stops sliding below this speed.
constexpr float kStompSlideStop = 1.5f;
constexpr float kStompSlideSpeed = 50.0f;
constexpr float kStompFinishSummonDelay = 0.75f;
constexpr float kStompFirePause = 1.0f;
// Where fire, shots and the second phase's effect leave the boss, forward of and above it.
constexpr float kStompFireAhead = 24.0f;
constexpr float kStompFireRise = 32.0f;
constexpr float kStompShotAhead = 16.0f;
constexpr float kStompShootShake = 0.5f;
constexpr float kStompEffectRise = 52.0f;
constexpr float kStompLowHealthShare = 0.1f;
constexpr float kStompSmokeAside = 24.0f;
// Half of one shake: ShakeAndSmoke waits this long after the step out and again after the step
// back.
constexpr float kStompShakeStepTime = 0.03f;
} // namespace

void StompBoss::Start()
{
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    animator = GetComponent<TolvaEngine::Animator>();
    if (body == nullptr)
        body = GetComponent<TolvaEngine::Rigidbody2D>();
    damageable = GetComponent<Damageable>();
    // Looked up once and later used without a null test, so an object of this name must exist when
    // the boss starts.
    pursuitTarget = GameObject::Find(Named(Text::kPickupTargetName));
}

void StompBoss::FixedUpdate()
{
    // Not updated on the ground, so the last airborne speed can still be read after a landing has
    // changed the body's velocity.
    if (!grounded)
        verticalSpeed = body->get_velocity().y;
}

void StompBoss::Update()
{
    // Tested before visible and paused, so the slow motion of the defeat still recovers when the
    // boss is off screen or was beaten during a pause.
    if (defeated)
    {
        UpdateDefeated();
        return;
    }
    if (!visible || paused)
        return;
    // The choice counts taunts and starts states a frame at a time: a paused frame chooses nothing.
    if (!vulnerable && !charging && !entering && FrameHasTime())
        UpdateActionChoice();
    UpdateMovement();
}

void StompBoss::UpdateDefeated()
{
    // One frame only: the slide's end comes from StopSlide afterwards.
    if (sliding)
    {
        Ref<TolvaEngine::Rigidbody2D> ownBody = GetComponent<TolvaEngine::Rigidbody2D>();
        const float vx = ownBody->get_velocity().x;
        slideDustDistance += Time::get_deltaTime() * 0.5f * vx;
        if (slideDustDistance >= slideDustInterval)
        {
            Spawn(rubblePrefabC, get_transform()->get_position());
            GAME_RETURN_IF_GONE();
            slideDustDistance = 0.0f;
        }
        if (vx >= -kStompSlideStop && vx <= kStompSlideStop)
        {
            defeatCover->GetComponent<TolvaEngine::Renderer>()->set_enabled(false);
            PlayNamedState(animator, Text::kStompSlideEndState);
            PlayClip(impactSound);
            ShakeScreen(1.0f);
            ownBody->set_velocity(Vector2(0.0f, 0.0f));
        }
        sliding = false;
    }
    RecoverTimeScale();
}

// With tauntsPerCycle at 2, the first phase plays two taunts and then starts a jump sequence. The
// acting flag holds the choice between taunts, and StartCharge clears it but sets charging, which
// holds the choice in Update instead.
void StompBoss::UpdateActionChoice()
{
    if (phase == 0)
    {
        if (acting || jumping)
            return;
        if (tauntCount < tauntsPerCycle)
        {
            tauntCount += 1;
            PlayNamedState(animator, Text::kStompTauntState);
            acting = true;
            return;
        }
        // Kept as the target of the sequence's final jump, so the boss comes back to where the
        // sequence began.
        homePosition = get_transform()->get_position();
        jumpCount = 0;
        // Must be set before the call below, which returns at once when no jump is under way.
        jumping = true;
        JumpToNextTarget();
        tauntCount = 0;
        return;
    }
    if (acting || jumping || firing || bombPairActive)
        return;
    // Fire goes first: SpitFire raises fireCount, which opens the way to the taunts and the bomb
    // pair.
    if (fireCount == 0)
    {
        PlayNamedState(animator, Text::kStompFireState);
        firing = true;
    }
    else if (tauntCount < tauntsPerCycle)
    {
        tauntCount += 1;
        PlayNamedState(animator, Text::kStompTauntTwoState);
        acting = true;
    }
    else
    {
        // Reset even when bombs are still alive, so the boss taunts through another full cycle
        // before it looks at minionCount again.
        tauntCount = 0;
        if (minionCount == 0)
        {
            PlayNamedState(animator, Text::kStompSummonPairState);
            bombPairActive = true;
        }
    }
}

void StompBoss::UpdateMovement()
{
    const float dt = Time::get_deltaTime();
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (grounded && vulnerable)
    {
        // The pitch follows the time scale, so the looped music slows down and speeds up with the
        // slow motion.
        audioSource->set_pitch(Time::get_timeScale());
        // The isPlaying test keeps the clip from starting over in each frame of the window.
        if (!audioSource->get_isPlaying() && phase == 0)
        {
            audioSource->set_loop(true);
            audioSource->set_clip(stunnedMusic);
            audioSource->Play();
        }
        vulnerableTimer -= dt;
        // The window ends when its time is up or when a quarter of the maximum health has been
        // lost since the hit. With maxHealth 200 and healthAtHit 120 it goes on above 70 and ends
        // at 70.
        const bool goesOn = vulnerableTimer > 0.0f && damageable->health > healthAtHit - 0.25f * damageable->maxHealth;
        if (!goesOn)
        {
            PlayPhaseState(Text::kStompRecoverState, Text::kStompRecoverTwoState);
            audioSource->Stop();
            // A stun during the entrance only ends the entrance; otherwise the boss goes straight
            // back to jumping.
            if (entering)
                entering = false;
            else
            {
                jumping = true;
                JumpToNextTarget();
            }
            vulnerable = false;
            // Ends the time in which the body can be hurt, together with the vulnerable flag; the
            // two change together here.
            damageable->invulnerable = true;
        }
        RecoverTimeScale();
        return;
    }
    // A window that damage ended early leaves the slow motion short of 1: it recovers on.
    if (!vulnerable && stunSlowMotion)
        RecoverTimeScale();
    if (grounded && charging)
    {
        // An x scale of 1 means facing left, so the charge goes toward negative x. The move is in
        // world space, so the boss's own rotation does not bend it.
        const float step = chargeSpeed * dt;
        transform->Translate(Vector3(transform->get_localScale().x == 1.0f ? -step : step, 0.0f, 0.0f), TolvaEngine::Space::World);
    }
    else if (!grounded)
    {
        const Vector3 p = transform->get_position();
        // Only x is steered: the target's y is the boss's own, which leaves rise and fall to the
        // rigid body. MoveTowards stops at the target, so the boss does not fly past it.
        const Vector2 to = Vector2::MoveTowards(Vector2(p.x, p.y), Vector2(jumpTarget.x, p.y), airSpeed * dt);
        transform->set_position(Vector3(to.x, to.y, 0.0f));
    }
}

void StompBoss::RecoverTimeScale()
{
    const float ts = Time::get_timeScale();
    if (ts < 1.0f)
    {
        // The step grows with the scale itself: from 0.25 with a delta of 0.02 it goes to 0.26. A
        // scale of exactly 0 would therefore stay at 0.
        Time::set_timeScale(ts + ts * 2.0f * Time::get_deltaTime());
        return;
    }
    // The last step can overshoot, for example from 0.99 to about 1.03, and the next call brings
    // it back to exactly 1 before the flag is cleared.
    if (ts > 1.0f)
        Time::set_timeScale(1.0f);
    stunSlowMotion = false;
}

void StompBoss::BeginEntrance(Ref<TolvaEngine::MonoBehaviour>) { PlayEntrance(); }

// The target is a snapshot taken per jump, not followed in the air. With jumpsPerSequence at 3,
// jumpCount 0 to 2 aims at where the pursuit target stands now, 3 aims at homePosition, and
// anything higher keeps the old target.
void StompBoss::JumpToNextTarget()
{
    if (!jumping)
        return;
    // Past the sequence's last landing (a stun's end) the boss jumps at the old target again.
    if (jumpCount <= jumpsPerSequence)
        jumpTarget = jumpCount == jumpsPerSequence ? homePosition : pursuitTarget->get_transform()->get_position();
    // A new sequence may begin in the frame of the landing that ended the last one, while the
    // jump state still shows and the landing state is asked for.
    RestartNamedState(animator, phase == 1 ? Text::kStompJumpTwoState : Text::kStompJumpState);
}

void StompBoss::Leap()
{
    // Let go in a stun (see the header): the boulder, held still on the boss's head, would
    // keep it from rising and so from ever landing.
    if (vulnerable)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    SpawnUpright(leapEffect, transform->get_position());
    GAME_RETURN_IF_GONE();
    body->set_gravityScale(kStompLeapGravity);
    body->set_drag(0.0f);
    // Spreads the distance over leapDuration, so near and far targets take equally long: 185 units
    // in 1.85 seconds give 100 units per second. The duration is a divisor and must be above zero.
    airSpeed = std::fabs(get_transform()->get_position().x - jumpTarget.x) / leapDuration;
    body->set_velocity(Vector2(0.0f, kStompLeapRise));
    PlayRandomClip(attackSounds);
    grounded = false;
}

// Sets no airSpeed, so while the boss is in the air UpdateMovement keeps steering toward
// jumpTarget with whatever speed the field already holds.
void StompBoss::Hop()
{
    body->set_gravityScale(kStompLeapGravity);
    body->set_drag(0.0f);
    body->set_velocity(Vector2(0.0f, kStompHopRise));
    PlayRandomClip(attackSounds);
    grounded = false;
    SpawnUpright(hopEffect, get_transform()->get_position());
    GAME_RETURN_IF_GONE();
    carriedObject->get_transform()->SetParent(nullptr);
}

void StompBoss::StartCharge()
{
    if (vulnerable)
        return;
    PlayClip(chargeSound);
    charging = true;
    // Clearing acting ends the taunt's hold on the choice; charging, set just before, takes over
    // that hold, so no new action slips in between.
    acting = false;
    PlayPhaseState(Text::kStompChargeState, Text::kStompChargeTwoState);
}

void StompBoss::SummonMinion()
{
    // The count is full from the last summon until FinishSummon resets it; a further call in that
    // time does nothing.
    if (vulnerable || summonCount == summonsPerCycle)
        return;
    summonCount += 1;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // One object serves the whole cycle: with summonsPerCycle at 3, the first call draws and
    // creates it, and the second and third only relay to it again.
    if (summoned == nullptr)
    {
        const int32_t pick = Random::Range(0, summonPrefabs->Length());
        summoned = TolvaEngine::Object::Instantiate((*summonPrefabs)[pick], spawnPoint->get_position(), transform->get_rotation());
        GAME_RETURN_IF_GONE();
        if (transform->get_localScale().x == -1.0f)
        {
            Ref<TolvaEngine::Transform> copy = summoned->get_transform();
            // Mirrors the copy to match a boss that faces right, by negating the copy's own x
            // scale.
            copy->set_localScale(Vector3(-copy->get_localScale().x, transform->get_localScale().y, 0.0f));
        }
    }
    summoned->GetComponent<MessageRelay>()->Relay();
    GAME_RETURN_IF_GONE();
    const bool facesOne = get_transform()->get_localScale().x == 1.0f;
    Spawn(facesOne ? summonEffect : summonEffectFlipped, get_transform()->get_position());
    GAME_RETURN_IF_GONE();
    PlayClip(landSound);
    ShakeScreen(1.0f);
    Invoke(Named(Text::kStompFinishSummonMethod), kStompFinishSummonDelay);
}

void StompBoss::FinishSummon()
{
    const bool cycleDone = summonCount == summonsPerCycle;
    if (cycleDone)
    {
        // Dropping the reference makes the next cycle's first summon draw a new prefab; the object
        // itself is not destroyed here.
        summoned = nullptr;
        summonCount = 0;
    }
    // In a stunned window the stunned state stays; the cycle's count is kept (or closed, above),
    // so that the next taunt summons on instead of finding its cycle full and standing for good.
    if (vulnerable)
        return;
    if (cycleDone)
        PlayPhaseState(Text::kStompSummonEndState, Text::kStompSummonEndTwoState);
    else
        // The taunt that summoned still shows: it plays again from its start, to summon again.
        RestartNamedState(animator, phase == 1 ? Text::kStompTauntTwoState : Text::kStompTauntState);
}

void StompBoss::PauseFor(float seconds)
{
    // Update returns early while this is set, so the choice, the movement and the stunned window's
    // countdown all stand still until ResumeAfterPause.
    paused = true;
    Invoke(Named(Text::kStompResumeMethod), seconds);
}

void StompBoss::ResumeAfterPause()
{
    // The end of the pause is also the end of the bomb pair: bombs still alive after bombPause
    // seconds are killed here.
    if (bombPairActive)
    {
        if (!KillBombPair())
            return;
        bombPairActive = false;
    }
    paused = false;
}

// Can be called with one or both bombs already gone. False means that the boss itself went while a
// bomb died, so the caller must return without touching its members.
bool StompBoss::KillBombPair()
{
    for (Ref<GameObject> bomb : {bombA, bombB})
    {
        // A bomb the player already beat is not killed again: its burst counted it.
        if (bomb == nullptr)
            continue;
        Ref<Damageable> health = bomb->GetComponentInChildren<Damageable>();
        if (health->isDead)
            continue;
        health->Die(nullptr, nullptr);
        GAME_RETURN_IF_GONE(false);
    }
    return true;
}

void StompBoss::SummonBombPair()
{
    if (vulnerable)
        return;
    const Vector3 at = bombSpawnPoint->get_position();
    bombA = TolvaEngine::Object::Instantiate(bombPrefabA, at, TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    bombB = TolvaEngine::Object::Instantiate(bombPrefabB, at, TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    Spawn(smokePrefab, at);
    GAME_RETURN_IF_GONE();
    PlayRandomClip(attackSounds);
    // Counted only once both bombs exist. Each burst lowers the count, and UpdateActionChoice asks
    // for a new pair only when it is back at 0.
    minionCount += 2;
    PauseFor(bombPause);
}

void StompBoss::SpitFire()
{
    if (vulnerable)
        return;
    const Vector3 p = get_transform()->get_position();
    // Subtracting the scaled offset puts the fire on the side the boss charges toward: at x 100
    // with scale 1 it appears at 76, with scale -1 at 124.
    const Vector3 at(p.x - kStompFireAhead * get_transform()->get_localScale().x, p.y + kStompFireRise, 0.0f);
    SpawnUpright(firePrefab, at);
    GAME_RETURN_IF_GONE();
    SpawnUpright(smokePrefab, at);
    GAME_RETURN_IF_GONE();
    PlayRandomClip(attackSounds);
    fireCount += 1;
    // The choice is free again from here, but the pause set below still holds it back for a
    // second.
    firing = false;
    PauseFor(kStompFirePause);
}

void StompBoss::Shoot()
{
    PlayClip(shootSound);
    ShakeScreen(kStompShootShake);
    const Vector3 p = get_transform()->get_position();
    const float facing = get_transform()->get_localScale().x;
    Ref<GameObject> shot = SpawnUpright(projectilePrefab, Vector3(p.x + kStompShotAhead * facing, p.y, 0.0f));
    if (IsGone(this) || shot == nullptr)
        return;
    if (facing == 1.0f)
        shot->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
}

void StompBoss::DropPhaseTwoEffect()
{
    if (phase != 1)
        return;
    const Vector3 p = get_transform()->get_position();
    const int32_t r1 = Random::Range(-16, 16);
    const int32_t r2 = Random::Range(-8, 8);
    Spawn(phaseTwoEffect, Vector3(p.x + float(r1), p.y + kStompEffectRise + float(r2), 0.0f));
}

void StompBoss::GuardLowHealth()
{
    // With maxHealth 200 the shield goes up below 20; at exactly 20 the boss can still be hurt.
    // This only raises the shield and does not lower it when health is higher.
    if (damageable->health < damageable->maxHealth * kStompLowHealthShare)
        damageable->invulnerable = true;
}

void StompBoss::EndEntrance() { entering = false; }

void StompBoss::PlayEntrance() { PlayNamedState(animator, Text::kStompEntranceState); }

void StompBoss::PlaySound(Ref<TolvaEngine::AudioClip> clip) { PlayClip(clip); }

void StompBoss::DestroySelf() { TolvaEngine::Object::Destroy(get_gameObject()); }

void StompBoss::ShowBossHud()
{
    hudPartA->SetActive(true);
    GAME_RETURN_IF_GONE();
    hudPartB->SetActive(true);
    GAME_RETURN_IF_GONE();
    // Started on the hud component, not on the boss, so the intro runs as that component's
    // coroutine.
    damageable->hud->StartCoroutine(Named(Text::kHudBossIntroMethod));
}

Ref<IEnumerator> StompBoss::ShakeAndSmoke(int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
    {
        get_transform()->Translate(Vector3(1.0f, 0.0f, 0.0f), TolvaEngine::Space::World);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kStompShakeStepTime);
        get_transform()->Translate(Vector3(-1.0f, 0.0f, 0.0f), TolvaEngine::Space::World);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kStompShakeStepTime);
    }
    const Vector3 c = carriedObject->get_transform()->get_position();
    SpawnUpright(smokePrefab, Vector3(c.x - kStompSmokeAside, c.y, 0.0f));
    GAME_CO_RETURN_IF_GONE();
    SpawnUpright(smokePrefab, Vector3(c.x + kStompSmokeAside, c.y, 0.0f));
}

// A strength of 0.5 is raised to 1 and lasts 0.125 seconds; a strength of 4 lasts 0.5 seconds.
// Needs a main camera that carries a ShakeEffect.
void StompBoss::ShakeScreen(float strength)
{
    const float m = std::max(strength, kStompMinShake);
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(m, m * kStompShakeTime);
}

void StompBoss::OnChildDefeated()
{
    // Only the weak spot is hittable in the second phase; without this the boss could not be
    // beaten once that phase began.
    if (defeated || phase != 1 || weakSpot == nullptr)
        return;
    Ref<Damageable> spot = weakSpot->GetComponent<Damageable>();
    // Other children can report their defeat too, so the weak spot's own health decides.
    if (spot == nullptr || !spot->isDead)
        return;
    damageable->Die(nullptr, nullptr);
    GAME_RETURN_IF_GONE();
    // No shot took the body's last health, and the body was shielded while its weak spot
    // fought: the beaten body's bar is emptied here, with the beaten portrait.
    damageable->invulnerable = false;
    damageable->UpdateHealthBar();
}

void StompBoss::Defeat()
{
    // Set first, because the kills below can call back into the boss, and OnChildDefeated must
    // then see it as already beaten.
    defeated = true;
    // Drops the pending end of a pause as well, which is why the bomb pair has to be killed below
    // instead of waiting for ResumeAfterPause.
    CancelInvoke();
    PlayNamedState(animator, Text::kStompDefeatedState);
    if (bombPairActive)
    {
        if (!KillBombPair())
            return;
        bombPairActive = false;
    }
    Ref<cilnat::Array<Ref<GameObject>>> grounds = GameObject::FindGameObjectsWithTag(Named(Text::kGroundTag));
    for (int32_t i = 0; i < grounds->Length(); ++i)
    {
        Ref<GameObject> ground = (*grounds)[i];
        if (ground == nullptr || ground->get_name() != Named(Text::kCrumblingGroundName))
            continue;
        const Vector3 at = ground->get_transform()->get_position();
        TolvaEngine::Object::Destroy(ground);
        // False means the boss went while the rubble spawned, so the rest of the defeat is
        // skipped.
        if (!ScatterRubble(at))
            return;
    }
    GameObject::Find(Named(Text::kStompCompanionName))->GetComponentInChildren<Damageable>()->Die(nullptr, nullptr);
    GAME_RETURN_IF_GONE();
    // Stopped before the defeat sounds below, which play through this same source.
    audioSource->Stop();
    hudObject->GetComponent<LevelManager>()->musicSource->Pause();

    Ref<TolvaEngine::Transform> cover = defeatCover->get_transform();
    defeatCover->GetComponent<TolvaEngine::Renderer>()->set_enabled(true);
    cover->set_position(TolvaEngine::Camera::get_main()->get_transform()->get_position());
    // Detached so that it stays over the camera's view while the boss slides off. It then no
    // longer goes away with the boss, so OnDestroy has to hide it.
    cover->SetParent(nullptr);

    get_gameObject()->set_tag(Named(Text::kDefeatedTag));
    Time::set_timeScale(kStompSlowMotion);
    PlayClip(defeatSoundA);
    PlayClip(impactSound);
    PlayClip(defeatSoundB);
    // Away from the pursuit target.
    Ref<TolvaEngine::Transform> transform = get_transform();
    const bool targetLeft = pursuitTarget->get_transform()->get_position().x < transform->get_position().x;
    // With the target at x 40 and the boss at 100, the scale is 1 and the speed +50: the boss
    // faces the target and slides backward away from it. An equal x counts as the target being on
    // the right.
    transform->set_localScale(Vector3(targetLeft ? 1.0f : -1.0f, 1.0f, 0.0f));
    body->set_velocity(Vector2(targetLeft ? kStompSlideSpeed : -kStompSlideSpeed, 0.0f));
}

void StompBoss::StopSlide()
{
    // Lets the stop happen once, so a repeated call does not replay the sound and the shake.
    if (!slideStopPending)
        return;
    defeatCover->GetComponent<TolvaEngine::Renderer>()->set_enabled(false);
    PlayClip(impactSound);
    ShakeScreen(1.0f);
    body->set_velocity(Vector2(0.0f, 0.0f));
    slideStopPending = false;
}

void StompBoss::OnDestroy()
{
    // A boss removed without being beaten leaves the cover alone. The cover is a separate object
    // by now and may already be gone, hence the null test.
    if (!defeated || defeatCover == nullptr)
        return;
    if (Ref<TolvaEngine::Renderer> cover = defeatCover->GetComponent<TolvaEngine::Renderer>(); cover != nullptr)
        cover->set_enabled(false);
}

void StompBoss::PlayPhaseState(const char* first, const char* second) { PlayNamedState(animator, phase == 1 ? second : first); }

void StompBoss::PlayClip(const Ref<TolvaEngine::AudioClip>& clip) { audioSource->PlayOneShot(clip, kStompVolume); }

// Relies on the upper bound being exclusive, since the result is used as an index; the array must
// hold at least one clip.
void StompBoss::PlayRandomClip(const Clips& clips) { PlayClip((*clips)[Random::Range(0, clips->Length())]); }

// A null result does not mean that nothing was spawned: the copy may exist while the boss is gone,
// and the caller must then stop.
Ref<GameObject> StompBoss::Spawn(const Ref<GameObject>& prefab, Vector3 at)
{
    Ref<GameObject> copy = TolvaEngine::Object::Instantiate(prefab, at, get_transform()->get_rotation());
    return IsGone(this) ? nullptr : copy;
}

Ref<GameObject> StompBoss::SpawnUpright(const Ref<GameObject>& prefab, Vector3 at)
{
    Ref<GameObject> copy = TolvaEngine::Object::Instantiate(prefab, at, TolvaEngine::Quaternion::get_identity());
    return IsGone(this) ? nullptr : copy;
}

// The offsets are drawn anew for each piece and never go below the point: for a point at (100,
// 20), pieces land between x 92 and 108 and between y 20 and 36.
bool StompBoss::ScatterRubble(Vector3 at)
{
    for (const Ref<GameObject>& piece : {rubblePrefabA, rubblePrefabB, rubblePrefabC})
    {
        const int32_t dx = Random::Range(-8, 8);
        const int32_t dy = Random::Range(0, 16);
        Spawn(piece, Vector3(at.x + float(dx), at.y + float(dy), 0.0f));
        GAME_RETURN_IF_GONE(false);
    }
    PlayRandomClip(rubbleSounds);
    return true;
}
} // namespace Game
