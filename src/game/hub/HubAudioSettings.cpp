// The hub's audio settings: two levels, each a slider bound to a mixer parameter, with a
// percentage label and a mute toggle; every change is applied and saved at once, and the
// hub's start restores both.
#include <cmath>
#include <string>

#include "api/logging/Debug.h"
#include "api/scenes/SceneManager.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "game/hub/HubController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"

namespace Game
{
using cilnat::Ref;
using System::String;

namespace
{
constexpr float kAudioSilence = -80.0f;
constexpr float kAudioToggleVolume = 0.5f;

void LogKitFailure(const char* prefix, const cilnat::CilnatExceptionWrapper& raised)
{
    std::string line = prefix;
    if (System::Exception* exception = raised.GetException(); exception != nullptr && exception->get_Message() != nullptr)
        line += exception->get_Message()->ToUtf8();
    TolvaEngine::Debug::LogError(String::New(line));
}

// The slider takes the stored level; one that does not read leaves the scene's.
void RestoreLevel(const char* setting, const Ref<TolvaEngine::UI::Slider>& slider)
{
    float level = 0.0f;
    try
    {
        if (!savekit::SaveKit::Exists(Named(setting)))
            return;
        level = savekit::SaveKit::Load<float>(Named(setting));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogKitFailure(Text::kLevelUnreadablePrefix, raised);
        return;
    }
    slider->set_value(level);
}

bool InHubScene()
{
    Ref<String> active = TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    return active != nullptr && active->ToUtf8() == Text::kHubScene;
}
} // namespace

int32_t HubController::LevelPercent(float level)
{
    const float percent = (level - kAudioSilence) / -kAudioSilence * 100.0f;
    return int32_t(std::nearbyint(double(percent)));
}

void HubController::ApplyLevel(float value, const char* parameter, const char* setting, Ref<TolvaEngine::UI::Text> label,
                               Ref<TolvaEngine::UI::Slider> slider, Ref<TolvaEngine::UI::Toggle> toggle)
{
    mixer->SetFloat(Named(parameter), value);
    label->set_text(Named((std::to_string(LevelPercent(slider->get_value())) + Text::kPercentSuffix).c_str()));
    try
    {
        savekit::SaveKit::Save(value, Named(setting));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogKitFailure(Text::kLevelUnwrittenPrefix, raised);
    }
    if (IsGone(this))
        return;
    toggle->set_isOn(slider->get_minValue() == value);
}

void HubController::OnLevelAChanged(float value)
{
    ApplyLevel(value, Text::kLevelAParameter, Text::kLevelASetting, levelLabelA, levelSliderA, muteToggleA);
}

void HubController::OnLevelBChanged(float value)
{
    ApplyLevel(value, Text::kLevelBParameter, Text::kLevelBSetting, levelLabelB, levelSliderB, muteToggleB);
}

// Muting remembers the level and drops the slider to its minimum; un-muting restores a level
// above the minimum.
void HubController::ApplyMute(Ref<TolvaEngine::UI::Toggle> toggle, Ref<TolvaEngine::UI::Slider> slider, float& remembered)
{
    if (toggle->get_isOn())
    {
        remembered = slider->get_value();
        slider->set_value(slider->get_minValue());
        return;
    }
    if (remembered != slider->get_minValue())
        slider->set_value(remembered);
}

void HubController::OnMuteAChanged()
{
    const bool unmuting = !muteToggleA->get_isOn();
    ApplyMute(muteToggleA, levelSliderA, savedLevelA);
    // Only level A clicks, and only when un-muted.
    if (unmuting && !IsGone(this))
        PlayToggleClip();
}

void HubController::OnMuteBChanged() { ApplyMute(muteToggleB, levelSliderB, savedLevelB); }

void HubController::PlayToggleClip() { audioSource->PlayOneShot(toggleClip, kAudioToggleVolume); }

void HubController::ApplySnapshotA()
{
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
    RestoreLevel(Text::kLevelASetting, levelSliderA);
    if (IsGone(this))
        return;
    RestoreLevel(Text::kLevelBSetting, levelSliderB);
}
} // namespace Game
