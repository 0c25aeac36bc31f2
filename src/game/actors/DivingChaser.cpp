/*
 * Runs a one-way sequence of hanging, diving and chasing, held in the flags diving and chasing.
 * Dive starts it, called by Update when the player comes into reach or by TryDive and OnRelay from
 * outside, and Update carries it on from there. Dive checks neither flag itself, so its callers
 * must make sure that both are clear and that player is set.
 */
#include "game/actors/DivingChaser.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
// The player triggers the dive within this much to either side, at or below the diver.
constexpr float kDiverReach = 60.0f;
// The dive ends this high above the player.
constexpr float kDiverChaseHeight = 10.0f;
// The perch is left this far above the diver, turned upside down.
constexpr float kDiverPerchRise = 18.0f;
constexpr float kDiverPerchTurn = 180.0f;
constexpr float kDiverDiveVolume = 1.0f;
// The sound played by the event is half as loud as the one Dive plays itself.
constexpr float kDiverDiveEventVolume = 0.5f;
constexpr float kDiverAccentVolume = 0.25f;
} // namespace

void DivingChaser::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void DivingChaser::Start()
{
    if (player == nullptr)
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
}

void DivingChaser::Update()
{
    // Out of view everything halts, a dive in mid-air included, and goes on from the same place
    // when seen again.
    if (!visible)
        return;
    if (player == nullptr)
    {
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
        return;
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 own = transform->get_position();
    const Vector3 target = player->get_transform()->get_position();
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (diving)
    {
        if (own.y <= target.y + kDiverChaseHeight)
        {
            chasing = true;
            PlayNamedState(animator, Text::kDiverChaseState);
            diving = false;
        }
        // The turning frame still falls its full step.
        transform->Translate(Vector3(0.0f, -diveSpeed * frameTime, 0.0f));
    }
    else if (chasing)
    {
        // Tested only here, so a stop that arrives during the dive lets the fall finish and
        // freezes the chase before its first step.
        if (stopped)
            return;
        // Only y changes, and MoveTowards does not overshoot: at a chaseSpeed of 10, a frame of
        // 0.02 seconds closes at most 0.2 of the gap.
        transform->set_position(Vector3::MoveTowards(own, Vector3(own.x, target.y, own.z), chaseSpeed * frameTime));
        // The facing was settled in Dive and is not updated here, so a diver that passes the
        // player flies on the same way.
        const Vector3 forward = ScaleX(transform) != 1.0f ? Vector3::get_right() : Vector3::get_left();
        transform->Translate(forward * (forwardSpeed * frameTime));
    }
    else if (target.x <= own.x + kDiverReach && target.x >= own.x - kDiverReach && target.y <= own.y)
        Dive();
}

void DivingChaser::Dive()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 own = transform->get_position();
    // The perch is placed from the position before the fall begins; Update moves the diver only
    // afterwards.
    TolvaEngine::Object::Instantiate(perchPrefab, Vector3(own.x, own.y + kDiverPerchRise, 0.0f),
                                     TolvaEngine::Quaternion::Euler(0.0f, 0.0f, kDiverPerchTurn));
    GAME_RETURN_IF_GONE();
    PlayOwnOneShot(this, diveSound, kDiverDiveVolume);
    PlayOwnOneShot(this, accentSound, kDiverAccentVolume);
    PlayNamedState(animator, Text::kDiverDiveState);
    diving = true;
    // A scale x of exactly 1 faces negative x; a player straight below turns nothing.
    const float targetX = player->get_transform()->get_position().x;
    const float s = ScaleX(transform);
    if ((targetX > own.x && s == 1.0f) || (targetX < own.x && s == -1.0f))
        FlipScaleX(transform);
}

void DivingChaser::TryDive()
{
    // Without this test a repeated event would leave a second perch and restart the fall.
    if (!diving && !chasing)
        Dive();
}

void DivingChaser::OnRelay()
{
    if (player == nullptr)
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    // With no player found the relay is dropped, because Dive reads the player's position. A dive
    // begun out of view starts falling only once visible is set.
    if (player != nullptr)
        TryDive();
}

void DivingChaser::PlayExtraState() { PlayNamedState(animator, Text::kDiverExtraState); }

void DivingChaser::PlayAccentSound()
{
    if (visible)
        PlayOwnOneShot(this, accentSound, kDiverAccentVolume);
}

void DivingChaser::PlayDiveSound()
{
    if (visible)
        PlayOwnOneShot(this, diveSound, kDiverDiveEventVolume);
}
} // namespace Game
