#pragma once
// The title scene's presentation. Its clips and UI events call the small operations here: cue
// sounds (some with a state on its own animator or on the stage's), a prop, the music (an
// intro once, then a loop), a tap that first plays a state and later swaps two objects and
// moves the stage on, the continue button, and a new-game button that asks before it starts.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Text.h"

namespace Game
{
class GameFlowManager;

class TitleScreenDirector : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TitleScreenDirector, TolvaEngine::MonoBehaviour)
public:
    using Clip = cilnat::Ref<TolvaEngine::AudioClip>;

    TitleScreenDirector() {}

    CIL_FIELD(public, Clip, cueSound1);
    CIL_FIELD(public, Clip, cueSound2);
    CIL_FIELD(public, Clip, cueSound3);
    CIL_FIELD(public, Clip, cueSound4);
    CIL_FIELD(public, Clip, cueSound5);
    CIL_FIELD(public, Clip, cueSound6);
    CIL_FIELD(public, Clip, cueSound7);
    CIL_FIELD(public, Clip, cueSound8);
    CIL_FIELD(public, Clip, cueSound9);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, propSpawnPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, propPrefab);
    CIL_FIELD(public, int32_t, tapCount) = 0;
    // Shown and hidden by the second and every later tap.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, revealOnTap);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hideOnTap);
    CIL_FIELD(public, cilnat::Ref<GameFlowManager>, gameFlow);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, sfxSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, musicSource);
    // The animator of another scene object: the stage the taps move on.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, stageAnimator);
    CIL_FIELD(public, Clip, musicLoop);
    CIL_FIELD(public, Clip, musicIntro);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ()) {}

    // Reached by animation and UI events.
    CIL_METHOD(public, void, PlayCue1, ());
    CIL_METHOD(public, void, PlayCue2, ());
    CIL_METHOD(public, void, PlayCue3, ());
    CIL_METHOD(public, void, PlayCue4, ());
    CIL_METHOD(public, void, PlayCue6, ());
    CIL_METHOD(public, void, PlayCue7, ());
    CIL_METHOD(public, void, PlayCueSound, (Clip clip));
    CIL_METHOD(public, void, PlayTitleCue, ());
    CIL_METHOD(public, void, PlayFirstStageCue, ());
    CIL_METHOD(public, void, PlaySecondStageCue, ());
    CIL_METHOD(public, void, SpawnProp, ());
    CIL_METHOD(public, void, Tap, ());
    CIL_METHOD(public, void, AdvanceStage, ());
    CIL_METHOD(public, void, ContinueGame, ());
    // The first press shows the confirm text on the label; a press while it shows it starts
    // the new game.
    CIL_METHOD(public, void, ConfirmNewGame, (cilnat::Ref<TolvaEngine::UI::Text> label));
    // A new MusicIntroThenLoop; the scene data starts it.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayMusic, ()) { return MusicIntroThenLoop(); }
    // The intro once, then the loop.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, MusicIntroThenLoop, ());

private:
    bool StageWaiting();
};
} // namespace Game
