#pragma once
// The animated screen shown while the next scene loads. The progress manager shows it once;
// from then on the show state's animation events play its cues, spawn its prop and, at the
// end, let the held scene load activate: the switch waits for the animation, however fast the
// load itself is.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "ui/core/Graphic.h"

namespace Game
{
class GameFlowManager;

class LoadingScreen : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LoadingScreen, TolvaEngine::MonoBehaviour)
public:
    LoadingScreen() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, firstCue);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, secondCue);
    // The prop appears 16 units left of the anchor.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnAnchor);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, anchorPrefab);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<GameFlowManager>, gameFlow);
    // The progress manager's progress image, faded out when the screen shows.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, fadedGraphic);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, ShowLoadingScreen, ());
    // Reached by the show state's animation events.
    CIL_METHOD(public, void, PlayFirstCue, ());
    CIL_METHOD(public, void, PlaySecondCue, ());
    CIL_METHOD(public, void, ActivateScene, ());
    CIL_METHOD(public, void, SpawnBesideAnchor, ());
};
} // namespace Game
