/*
 * Drives the cart in Update by the first mode that applies: moving, then finaleRun, then a
 * one-time stop sound. OnTriggerEnter2D halts the cart, pulls a lever or finishes the level, and
 * both driving modes share one drop timer. Board hides the rider object, shows the seat and hands
 * the camera to the cart; PlaceRider hides the seat and moves the rider to the exit point. Start
 * fetches the animator and audio source that the other methods use.
 */
#include "game/level/RideableCart.h"

#include "api/components/Camera.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "game/actors/PlayerController.h"
#include "game/camera/FollowCamera2D.h"
#include "game/flow/LevelManager.h"
#include "game/level/LeverLauncher.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kCartSideVolume = 0.5f;
// Finale drops appear this far behind the drop point.
constexpr float kFinaleDropShift = 25.0f;

// An exact test: a scale of -2 or -0.5 counts as facing positive x.
bool FacesNegativeX(const Ref<TolvaEngine::Transform>& transform) { return transform->get_localScale().x == -1.0f; }

void Mirror(const Ref<TolvaEngine::GameObject>& object)
{
    Ref<TolvaEngine::Transform> transform = object->get_transform();
    const Vector3 scale = transform->get_localScale();
    transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
}
} // namespace

void RideableCart::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

bool RideableCart::DropDue()
{
    dropTimer += TolvaEngine::Time::get_deltaTime();
    if (dropTimer < dropInterval)
        return false;
    // Restarting at zero discards the overshoot: with an interval of 1 and frames of 0.4 seconds,
    // a drop falls due at 1.2 seconds and the next one 1.2 seconds later.
    dropTimer = 0.0f;
    return true;
}

void RideableCart::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float step = speed * TolvaEngine::Time::get_deltaTime();
    if (moving)
    {
        const bool backwards = FacesNegativeX(transform);
        // Translate ignores the object's own scale, so a mirrored cart needs the negative step to
        // go the way it faces.
        transform->Translate(Vector3(backwards ? -step : step, 0.0f, 0.0f));
        if (!DropDue())
            return;
        lastDrop = TolvaEngine::Object::Instantiate(dropPrefab, dropPoint->get_position(), transform->get_rotation());
        if (backwards)
            Mirror(lastDrop);
    }
    else if (finaleRun)
    {
        transform->Translate(Vector3(-step, 0.0f, 0.0f));
        if (!finaleSoundPlayed)
        {
            PlayOwnOneShot(this, finaleStartSound, 1.0f);
            finaleSoundPlayed = true;
        }
        if (!DropDue())
            return;
        const Vector3 at = dropPoint->get_position();
        // The finale run heads toward negative x, so behind means a larger x: a drop point at x 10
        // places the drop at 35.
        Mirror(TolvaEngine::Object::Instantiate(dropPrefab, Vector3(at.x + kFinaleDropShift, at.y, 0.0f), transform->get_rotation()));
    }
    else if (stopSoundPending)
    {
        // Runs in the first frame with neither driving mode on. Stop silences the source before
        // the stop sound starts, and clearing the flag keeps later idle frames quiet.
        audioSource->Stop();
        audioSource->PlayOneShot(stopSound);
        stopSoundPending = false;
    }
}

void RideableCart::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_tag() == Named(Text::kCartStopTag))
    {
        if (finaleRun)
        {
            // On the finale run a stop trigger ends the level and returns, leaving moving and the
            // animation state untouched.
            FinishLevel();
            return;
        }
        moving = false;
        PlayNamedState(animator, Text::kCartStopState);
    }
    if (other->get_tag() == Named(Text::kLeverTag))
    {
        other->GetComponent<LeverLauncher>()->Pull();
        // The lever's sounds and states may end this cart's object.
        GAME_RETURN_IF_GONE();
        if (finaleRun)
            FinishLevel();
    }
}

void RideableCart::FinishLevel() { hudObject->GetComponent<LevelManager>()->FinishLevel(); }

void RideableCart::Board()
{
    // Switching the rider off can run scripts that destroy the cart, hence the test before its
    // fields are used again.
    rider->SetActive(false);
    GAME_RETURN_IF_GONE();
    if (riderSeat != nullptr)
    {
        riderSeat->SetActive(true);
        GAME_RETURN_IF_GONE();
    }
    PlayNamedState(animator, Text::kCartBoardState);
    PlayOwnOneShot(this, stopSound, 1.0f);
    TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>()->ReplaceTargets(get_transform());
}

void RideableCart::PlaceRider()
{
    if (riderSeat != nullptr)
    {
        riderSeat->SetActive(false);
        GAME_RETURN_IF_GONE();
    }
    rider->get_transform()->set_position(exitPoint->get_transform()->get_position());
    rider->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(true);
    rider->GetComponent<PlayerController>()->set_enabled(true);
}

void RideableCart::Engage()
{
    PlayNamedState(animator, Text::kCartEngageState);
    audioSource->PlayOneShot(engageSound, kCartSideVolume);
    engaged = true;
}

void RideableCart::Release()
{
    // Without a preceding Engage there is nothing to undo, so a repeated call plays no second
    // sound or animation.
    if (!engaged)
        return;
    PlayNamedState(animator, Text::kCartReleaseState);
    audioSource->PlayOneShot(releaseSound, kCartSideVolume);
    engaged = false;
}
} // namespace Game
