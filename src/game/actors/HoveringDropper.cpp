/*
 * Each physics step counts down to the next drop, mirrors the flyer to face the player and pushes
 * its body toward a point above the player. Halt raises a flag that makes the step return at once,
 * and Resume, invoked by name on the partner, clears it.
 */
#include "game/actors/HoveringDropper.h"

#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDropperResumeDelay = 4.0f;
// Each resume sets the flyer this far lower.
constexpr float kDropperResumeDrop = -8.0f;
} // namespace

void HoveringDropper::Start()
{
    if (target != nullptr)
        return;
    if (Ref<GameObject> player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag)); player != nullptr)
        target = player->get_transform();
}

void HoveringDropper::FixedUpdate()
{
    if (stopped)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    dropTimer = dropTimer - TolvaEngine::Time::get_deltaTime();
    if (dropTimer <= 0.0f)
    {
        SpawnCopiesHere(this, dropPrefab, 1);
        GAME_RETURN_IF_GONE();
        // Refilled after the spawn, so the first drop comes at once and later ones an interval
        // apart.
        dropTimer = dropInterval;
    }
    const Vector3 player = target->get_position();
    const Vector3 own = transform->get_position();
    transform->set_localScale(player.x < own.x ? Vector3(-1.0f, 1.0f, 1.0f) : Vector3(1.0f, 1.0f, 1.0f));
    // At the aim point the heading is zero, and so is the force.
    const Vector3 aim(player.x, player.y + hoverHeight, 0.0f);
    // With a hoverHeight of 6 and the player at (10, 2), a flyer at (10, 18) aims at (10, 8) and
    // is pushed straight down.
    heading = (aim - own).get_normalized();
    body->AddForce(Vector2(heading.x, heading.y) * thrust);
}

void HoveringDropper::Halt()
{
    // Clears the speed built up by earlier pushes, or the flyer would drift on through the pause.
    body->set_velocity(Vector2(0.0f, 0.0f));
    partner->Invoke(Named(Text::kHoverResumeMethod), kDropperResumeDelay);
    stopped = true;
}

void HoveringDropper::Resume()
{
    SpawnCopiesHere(this, resumeEffectPrefab, 1);
    GAME_RETURN_IF_GONE();
    stopped = false;
    get_transform()->Translate(Vector3(0.0f, kDropperResumeDrop, 0.0f));
}
} // namespace Game
