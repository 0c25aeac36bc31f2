#include "game/level/TitleScreenDirector.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/flow/GameFlowManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::Animator;

namespace
{
constexpr float kTitleCueVolume = 0.5f;
constexpr float kTitleLoudCueVolume = 1.0f;
constexpr float kTitlePropTurn = 180.0f;
} // namespace

void TitleScreenDirector::Start()
{
    animator = GetComponent<Animator>();
    gameFlow = GameFlowManager::Instance;
}

void TitleScreenDirector::PlayCue1() { PlayCueSound(cueSound1); }
void TitleScreenDirector::PlayCue2() { PlayCueSound(cueSound2); }
void TitleScreenDirector::PlayCue3() { PlayCueSound(cueSound3); }
void TitleScreenDirector::PlayCue4() { PlayCueSound(cueSound4); }
void TitleScreenDirector::PlayCue6() { sfxSource->PlayOneShot(cueSound6, kTitleLoudCueVolume); }
void TitleScreenDirector::PlayCue7() { PlayCueSound(cueSound7); }
void TitleScreenDirector::PlayCueSound(Clip clip) { sfxSource->PlayOneShot(clip, kTitleCueVolume); }

void TitleScreenDirector::PlayTitleCue()
{
    PlayNamedState(animator, Text::kTitleCueState);
    PlayCueSound(cueSound5);
}

void TitleScreenDirector::PlayFirstStageCue()
{
    PlayNamedState(stageAnimator, Text::kFirstStageCueState);
    PlayCueSound(cueSound8);
}

void TitleScreenDirector::PlaySecondStageCue()
{
    PlayNamedState(stageAnimator, Text::kSecondStageCueState);
    PlayCueSound(cueSound9);
}

void TitleScreenDirector::SpawnProp()
{
    TolvaEngine::Object::Instantiate(propPrefab, propSpawnPoint->get_transform()->get_position(),
                                     TolvaEngine::Quaternion::Euler(0.0f, kTitlePropTurn, 0.0f));
}

bool TitleScreenDirector::StageWaiting() { return stageAnimator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kStageWaitingState)); }

void TitleScreenDirector::Tap()
{
    ++tapCount;
    if (tapCount == 1)
    {
        if (animator != nullptr)
            PlayNamedState(animator, Text::kTitleTapState);
        return;
    }
    revealOnTap->SetActive(true);
    // Scripts woken by the reveal may have destroyed the director.
    GAME_RETURN_IF_GONE();
    hideOnTap->SetActive(false);
    GAME_RETURN_IF_GONE();
    if (StageWaiting())
        PlayNamedState(stageAnimator, Text::kStageTapState);
}

void TitleScreenDirector::AdvanceStage()
{
    if (StageWaiting())
        PlayNamedState(stageAnimator, Text::kStageNextState);
}

void TitleScreenDirector::ContinueGame()
{
    if (gameFlow == nullptr)
        gameFlow = GameFlowManager::Instance;
    if (gameFlow != nullptr)
        gameFlow->Invoke(Named(Text::kContinueGameMethod), 0.0f);
}

void TitleScreenDirector::ConfirmNewGame(Ref<TolvaEngine::UI::Text> label)
{
    Ref<String> shown = label->get_text();
    if (shown == nullptr || !String::CilEquals(shown.Get(), Named(Text::kNewGameConfirmText).Get()))
    {
        label->set_text(Named(Text::kNewGameConfirmText));
        return;
    }
    gameFlow->NewGame();
}

Ref<System::Collections::IEnumerator> TitleScreenDirector::MusicIntroThenLoop()
{
    Ref<TolvaEngine::AudioSource> source = musicSource;
    source->set_clip(musicIntro);
    source->set_loop(false);
    source->Play();
    co_yield WaitFor(source->get_clip()->get_length());
    source->set_clip(musicLoop);
    source->set_loop(true);
    source->Play();
}
} // namespace Game
