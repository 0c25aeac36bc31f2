// The hub's audio settings: the two shared audio levels, with a percent sign on their labels;
// the hub's start restores both.
#include "api/scenes/SceneManager.h"
#include "game/hub/HubController.h"
#include "game/util/AudioLevels.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::String;

namespace
{
constexpr float kAudioToggleVolume = 0.5f;

bool InHubScene()
{
    Ref<String> active = TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    // A scene without a name counts as not being the hub.
    return active != nullptr && active->ToUtf8() == Text::kHubScene;
}
} // namespace

void HubController::OnLevelAChanged(float value)
{
    AudioLevels::Apply(this, mixer, value, {Text::kLevelAParameter, Text::kLevelASetting, levelLabelA, levelSliderA, muteToggleA},
                       Text::kPercentSuffix);
}

void HubController::OnLevelBChanged(float value)
{
    AudioLevels::Apply(this, mixer, value, {Text::kLevelBParameter, Text::kLevelBSetting, levelLabelB, levelSliderB, muteToggleB},
                       Text::kPercentSuffix);
}

void HubController::OnMuteAChanged()
{
    // The result is kept first and the controller checked afterwards, because moving the slider
    // can run other handlers before the clip is played.
    const bool unmuting = AudioLevels::ApplyMute(muteToggleA, levelSliderA, savedLevelA);
    // Only level A clicks, and only when un-muted.
    if (unmuting && !IsGone(this))
        PlayToggleClip();
}

// The same muting as level A with its own saved level; the result is dropped, so no clip plays.
void HubController::OnMuteBChanged() { AudioLevels::ApplyMute(muteToggleB, levelSliderB, savedLevelB); }

void HubController::PlayToggleClip() { audioSource->PlayOneShot(toggleClip, kAudioToggleVolume); }

void HubController::ApplySnapshotA()
{
    // Inside the hub scene the call does nothing; elsewhere the snapshot takes over at once, with
    // a transition time of zero.
    if (!InHubScene())
        snapshotA->TransitionTo(0.0f);
}

void HubController::ApplySnapshotB()
{
    if (!InHubScene())
        snapshotB->TransitionTo(0.0f);
}

void HubController::LoadLevels()
{
    AudioLevels::Restore(Text::kLevelASetting, levelSliderA);
    // Restoring the first slider can run its change handler, so the controller is checked again
    // before its second slider is used.
    GAME_RETURN_IF_GONE();
    AudioLevels::Restore(Text::kLevelBSetting, levelSliderB);
}
} // namespace Game
