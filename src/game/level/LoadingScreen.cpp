/*
 * Fades the progress image out, starts the show animation, and then answers that animation's
 * events with sounds, a spawned prop and the release of the held scene load. The flow manager is
 * looked up on waking and, if it was not there yet, once more when the scene is to be activated.
 */
#include "game/level/LoadingScreen.h"

#include "api/audio/AudioSource.h"
#include "api/logging/Debug.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/flow/GameFlowManager.h"
#include "game/progress/GameProgressManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "ui/core/Image.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Animator;

namespace
{
constexpr float kLoadingCueVolume = 0.5f;
constexpr float kLoadingFadeSeconds = 0.5f;
constexpr float kLoadingAnchorOffset = 16.0f;
} // namespace

void LoadingScreen::Awake()
{
    animator = GetComponent<Animator>();
    gameFlow = GameFlowManager::Instance;
}

// Needs the progress manager's instance and its progress image to exist already, as both are used
// directly.
void LoadingScreen::ShowLoadingScreen()
{
    TolvaEngine::Debug::Log(Named(Text::kLoadingScreenShownText));
    Ref<TolvaEngine::UI::Image> progressImage = GameProgressManager::instance->progressImage;
    fadedGraphic = progressImage->get_gameObject()->GetComponent<TolvaEngine::UI::Graphic>();
    // In scaled time: a paused game leaves the progress image as it is.
    fadedGraphic->FadeAlpha(0.0f, kLoadingFadeSeconds, false);
    // From here the animation drives the rest: without this state no event would reach
    // ActivateScene.
    PlayNamedState(animator, Text::kLoadingShowState);
}

void LoadingScreen::PlayFirstCue() { PlayOwnOneShot(this, firstCue, kLoadingCueVolume); }

void LoadingScreen::PlaySecondCue() { PlayOwnOneShot(this, secondCue, kLoadingCueVolume); }

void LoadingScreen::ActivateScene()
{
    // A manager that woke after this screen is found now.
    if (gameFlow == nullptr)
        gameFlow = GameFlowManager::Instance;
    gameFlow->AllowSceneActivation();
}

// Only the anchor's x and y count; the prop is placed at depth 0 without rotation. An anchor at
// (100, 20) puts it at (84, 20).
void LoadingScreen::SpawnBesideAnchor()
{
    const TolvaEngine::Vector3 anchor = spawnAnchor->get_transform()->get_position();
    TolvaEngine::Object::Instantiate(anchorPrefab, TolvaEngine::Vector3(anchor.x - kLoadingAnchorOffset, anchor.y, 0.0f),
                                     TolvaEngine::Quaternion::get_identity());
}
} // namespace Game
