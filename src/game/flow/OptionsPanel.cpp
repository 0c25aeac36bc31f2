/*
 * Turns button and toggle events into page switches, mixer levels and snapshot changes for one
 * options window. Which page shows follows two flags, secondShown and thirdShown, that the flips
 * and the closing path keep between presses. Sound levels and muting are handed to AudioLevels
 * together with this panel's own labels, sliders and toggles. Calls that can run other scripts are
 * followed by a check that the panel still exists before its fields are used again.
 */
#include "game/flow/OptionsPanel.h"

#include "game/util/AudioLevels.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
namespace
{
constexpr float kOptionsClickVolume = 0.5f;

void ShowPage(const cilnat::Ref<TolvaEngine::GameObject>& page, bool shown) { page->SetActive(shown); }
} // namespace

void OptionsPanel::Start()
{
    // A source assigned beforehand wins; the panel's own object is only the fallback.
    if (audioSource == nullptr)
        audioSource = get_gameObject()->GetComponent<TolvaEngine::AudioSource>();
    if (cilnat::Ref<TolvaEngine::GameObject> found = TolvaEngine::GameObject::Find(Named(Text::kPauseToggleName)); found != nullptr)
        pauseToggle = found->GetComponent<TolvaEngine::UI::Toggle>();
}

void OptionsPanel::PlayClick() { audioSource->PlayOneShot(clickClip, kOptionsClickVolume); }

void OptionsPanel::ShowMainPage()
{
    if (mainPage != nullptr)
        ShowPage(mainPage, true);
    if (secondPage != nullptr)
        ShowPage(secondPage, false);
}

void OptionsPanel::FlipSecondPage()
{
    PlayClick();
    // Flipped first, so both choices below read the new state: from false to true, the main page
    // hides and the second one shows.
    secondShown = !secondShown;
    ShowPage(secondShown ? mainPage : secondPage, false);
    ShowPage(secondShown ? secondPage : mainPage, true);
    GAME_RETURN_IF_GONE();
    ShowPage(thirdPage, false);
}

void OptionsPanel::FlipThirdPage()
{
    PlayClick();
    // On the first press this is false, so the main page hides, the third shows and the flag ends
    // true.
    const bool wasShown = thirdShown;
    ShowPage(secondPage, false);
    ShowPage(mainPage, wasShown);
    ShowPage(thirdPage, !wasShown);
    GAME_RETURN_IF_GONE();
    thirdShown = !wasShown;
}

void OptionsPanel::Back()
{
    PlayClick();
    pageToggle->set_isOn(false);
    GAME_RETURN_IF_GONE();
    // The pages are set after the toggle, so the main page ends up shown whatever a handler of the
    // toggle did.
    ShowPage(secondPage, false);
    ShowPage(mainPage, true);
    ShowPage(thirdPage, false);
    GAME_RETURN_IF_GONE();
    thirdShown = false;
}

void OptionsPanel::Close()
{
    secondShown = false;
    pauseToggle->set_isOn(false);
    GAME_RETURN_IF_GONE();
    // Back clicks, restores the main page and clears thirdShown, so it must run before the object
    // is switched off.
    Back();
    GAME_RETURN_IF_GONE();
    get_gameObject()->SetActive(false);
}

void OptionsPanel::OnLevelAChanged(float value)
{
    AudioLevels::Apply(this, mixer, value, {Text::kLevelAParameter, Text::kLevelASetting, levelLabelA, levelSliderA, muteToggleA}, "");
}

void OptionsPanel::OnLevelBChanged(float value)
{
    AudioLevels::Apply(this, mixer, value, {Text::kLevelBParameter, Text::kLevelBSetting, levelLabelB, levelSliderB, muteToggleB}, "");
}

void OptionsPanel::OnMuteAChanged()
{
    // Only level A clicks, and only when un-muted.
    if (AudioLevels::ApplyMute(muteToggleA, levelSliderA, savedLevelA) && !IsGone(this))
        PlayMuteClick();
}

void OptionsPanel::OnMuteBChanged() { AudioLevels::ApplyMute(muteToggleB, levelSliderB, savedLevelB); }

void OptionsPanel::PlayMuteClick() { audioSource->PlayOneShot(muteClip, kOptionsClickVolume); }

void OptionsPanel::ApplySnapshotA() { snapshotA->TransitionTo(0.0f); }

void OptionsPanel::ApplySnapshotB() { snapshotB->TransitionTo(0.0f); }
} // namespace Game
