/*
 * Ties a slider, its mute toggle, a mixer parameter and a saved setting together. Restore and
 * ApplyMute only move the slider; its change handler is then what reaches Apply, which does the
 * mixing, labelling and saving. Apply sets the toggle last, from the value it was given.
 */
#include "game/util/AudioLevels.h"

#include <cmath>
#include <string>

#include "api/logging/Debug.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace Game::AudioLevels
{
using cilnat::Ref;
using System::String;

namespace
{
constexpr float kAudioSilence = -80.0f;

// An exception may carry no message; the prefix is then logged alone.
void LogKitFailure(const char* prefix, const cilnat::CilnatExceptionWrapper& raised)
{
    std::string line = prefix;
    if (System::Exception* exception = raised.GetException(); exception != nullptr && exception->get_Message() != nullptr)
        line += exception->get_Message()->ToUtf8();
    TolvaEngine::Debug::LogError(String::New(line));
}
} // namespace

int32_t Percent(float level)
{
    // A level of -20 gives 60 / 80 * 100 = 75, and -70 gives 12.5, which rounds to 12.
    const float percent = (level - kAudioSilence) / -kAudioSilence * 100.0f;
    return int32_t(std::nearbyint(double(percent)));
}

void Apply(TolvaEngine::Object* owner, const Ref<TolvaEngine::Audio::AudioMixer>& mixer, float value, const Control& control,
           const char* suffix)
{
    mixer->SetFloat(Named(control.parameter), value);
    control.label->set_text(Named((std::to_string(Percent(control.slider->get_value())) + suffix).c_str()));
    // A kit that cannot start (damaged game data, said once by the kit) keeps no level.
    if (savekit::SaveKitTypeRegistry::Started())
    {
        try
        {
            savekit::SaveKit::Save(value, Named(control.setting));
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            LogKitFailure(Text::kLevelUnwrittenPrefix, raised);
        }
    }
    if (IsGone(owner))
        return;
    control.toggle->set_isOn(control.slider->get_minValue() == value);
}

bool ApplyMute(const Ref<TolvaEngine::UI::Toggle>& toggle, const Ref<TolvaEngine::UI::Slider>& slider, float& remembered)
{
    if (toggle->get_isOn())
    {
        // Must be read before the slider drops: from -20 it keeps -20, and un-muting returns
        // there. Muting at the minimum remembers the minimum, so un-muting then leaves the slider
        // alone.
        remembered = slider->get_value();
        slider->set_value(slider->get_minValue());
        return false;
    }
    if (remembered != slider->get_minValue())
        slider->set_value(remembered);
    return true;
}

void Restore(const char* setting, const Ref<TolvaEngine::UI::Slider>& slider)
{
    float level = 0.0f;
    if (!savekit::SaveKitTypeRegistry::Started())
        return;
    try
    {
        // A setting never saved is no error; the slider keeps its value and nothing is logged.
        if (!savekit::SaveKit::Exists(Named(setting)))
            return;
        level = savekit::SaveKit::Load<float>(Named(setting));
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        LogKitFailure(Text::kLevelUnreadablePrefix, raised);
        return;
    }
    // Outside the try, so an exception from the slider's handler is not reported as an unreadable
    // level.
    slider->set_value(level);
}
} // namespace Game::AudioLevels
