#pragma once
// A level's options window: three pages (the main page and two others) and the two shared audio
// levels with plain percentages on their labels, plus the switch to either of two snapshots.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Text.h"

namespace Game
{
class OptionsPanel : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(OptionsPanel, TolvaEngine::MonoBehaviour)
public:
    OptionsPanel() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixer>, mixer);
    // Played when a mute toggle is switched off, and by the page buttons.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, muteClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, clickClip);
    // Taken at start from the panel's own object when unset.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, snapshotB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, snapshotA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, levelLabelA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, levelLabelB);
    // Mixer levels from -80 (silence) to 0.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Slider>, levelSliderA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Slider>, levelSliderB);
    // On means muted.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, muteToggleA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, muteToggleB);
    // The levels the toggles muted; not kept across scene loads.
    CIL_FIELD(public, float, savedLevelA) = 0.0f;
    CIL_FIELD(public, float, savedLevelB) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, mainPage);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, secondPage);
    // The level screen's pause toggle, found at start by its object's name.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, pauseToggle);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, thirdPage);
    // Switched off by Back.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, pageToggle);
    CIL_FIELD(public, bool, secondShown) = false;
    CIL_FIELD(public, bool, thirdShown) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, ShowMainPage, ());
    CIL_METHOD(public, void, FlipSecondPage, ());
    CIL_METHOD(public, void, FlipThirdPage, ());
    CIL_METHOD(public, void, Back, ());
    CIL_METHOD(public, void, Close, ());
    CIL_METHOD(public, void, OnLevelAChanged, (float value));
    CIL_METHOD(public, void, OnLevelBChanged, (float value));
    CIL_METHOD(public, void, OnMuteAChanged, ());
    CIL_METHOD(public, void, OnMuteBChanged, ());
    CIL_METHOD(public, void, PlayMuteClick, ());
    CIL_METHOD(public, void, ApplySnapshotA, ());
    CIL_METHOD(public, void, ApplySnapshotB, ());

private:
    void PlayClick();
};
} // namespace Game
