#pragma once
// The two audio levels that the hub's audio settings and a level's options panel share: each a
// slider of mixer levels from -80 (silence) to 0 bound to a mixer parameter, with a percentage
// label and a mute toggle; every change is applied and saved at once.
#include <cstdint>

#include "api/audio/AudioMixer.h"
#include "api/objects/Object.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Text.h"

namespace Game::AudioLevels
{
// The percentage a level of -80 to 0 shows, halves to the even neighbour.
int32_t Percent(float level);

// One level's slider and what it drives.
struct Control
{
    const char* parameter;
    const char* setting;
    cilnat::Ref<TolvaEngine::UI::Text> label;
    cilnat::Ref<TolvaEngine::UI::Slider> slider;
    cilnat::Ref<TolvaEngine::UI::Toggle> toggle;
};

// The slider's value-changed handler: the mixer takes the value, the label the slider's
// percentage followed by the suffix, the value is saved, and the toggle is on exactly at the
// slider's minimum. The owner is the script the handler belongs to: nothing more happens once a
// call out has destroyed it.
void Apply(TolvaEngine::Object* owner, const cilnat::Ref<TolvaEngine::Audio::AudioMixer>& mixer, float value,
           const Control& control, const char* suffix);

// The toggle's value-changed handler: muting remembers the level and drops the slider to its
// minimum; un-muting restores a remembered level above the minimum. True when it un-muted.
bool ApplyMute(const cilnat::Ref<TolvaEngine::UI::Toggle>& toggle, const cilnat::Ref<TolvaEngine::UI::Slider>& slider,
               float& remembered);

// The slider takes the stored level (and runs its handler); one that does not read is logged
// and leaves the scene's.
void Restore(const char* setting, const cilnat::Ref<TolvaEngine::UI::Slider>& slider);
} // namespace Game::AudioLevels
