#pragma once
// The level manager, on the object named "HUD": it runs the level's countdown, pauses and
// resumes with the mixer following, ends the level on time-up or at the goal, shows the results
// with a counted-up tally and continues to the next scene; it shows the player's and a foe's
// health as filled bars that flash when they change, the HUD face's mood, and plays the level's
// music cues.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSource.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/flow/HintEntry.h"
#include "game/flow/OptionsPanel.h"
#include "ui/core/Graphic.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace Game
{
class GameFlowManager;
class PlayerController;

class LevelManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelManager, TolvaEngine::MonoBehaviour)
public:
    LevelManager() {}

    using Images = cilnat::Array<cilnat::Ref<TolvaEngine::UI::Image>>;
    using Hints = cilnat::Array<cilnat::Ref<HintEntry>>;
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    CIL_FIELD(public, bool, finishOnGoal) = false;
    // The second hint style; its source carries the SpriteRenderer whose sprite the hints show.
    CIL_FIELD(public, bool, hintBFlag) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hintBSource);
    CIL_FIELD(public, int32_t, goalCount) = 0;
    CIL_FIELD(public, int32_t, goalTarget) = 0;
    // The collectible counter the player keeps.
    CIL_FIELD(public, bool, countCollectibles) = false;
    CIL_FIELD(public, int32_t, collectTarget) = 0;
    CIL_FIELD(public, int32_t, collectCount) = 0;
    // The first hint style, tested before the second.
    CIL_FIELD(public, bool, hintAFlag) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hintASource);
    // Seconds left while the timer runs.
    CIL_FIELD(public, bool, timerRunning) = false;
    CIL_FIELD(public, float, timeLeft) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, jingleClip);
    CIL_FIELD(public, bool, hurryStarted) = false;
    // What a completed level adds to the coins.
    CIL_FIELD(public, int32_t, collected) = 0;
    CIL_FIELD(public, bool, ended) = false;
    CIL_FIELD(public, bool, goalReached) = false;
    CIL_FIELD(public, bool, completed) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_FIELD(public, cilnat::Ref<PlayerController>, playerController);
    // Inset on very wide screens.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudFrame);
    // Filled images.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, healthBar);
    CIL_FIELD(public, int32_t, health) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeBar);
    // Pulse white and red in the last 10 s.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, timerTextA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, timerTextB);
    // Carries the HUD face's Animator.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, faceObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeIcon);
    // Parts of the shared HUD this level has nothing to show in (the foe's bar and portrait in a
    // level without foes), hidden at the start.
    CIL_FIELD(public, cilnat::Ref<Objects>, unusedHudParts);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, faceAnimator);
    // The face's idle-animation clock.
    CIL_FIELD(public, float, idleTimer) = 0.0f;
    CIL_FIELD(public, float, idlePeriod) = 0.0f;
    // Switched off while paused or once the level ends; the pad by its Button.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, controlC);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, controlA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, controlB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, controlPad);
    // Carries the Animator that bumps when the coins are shown.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, coinsLabelObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, coinsText);
    // Carries an AudioSource and an Animator.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pausePanel);
    // The level's options window; the level start restores its two sliders.
    CIL_FIELD(public, cilnat::Ref<OptionsPanel>, optionsPanel);
    CIL_FIELD(public, bool, paused) = false;
    // For a time scale of 0 and for any other.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, pausedMix);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, runningMix);
    // Found at start by its object's name; sits on the last shot icon.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, shotMarker);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, normalMix);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, alternateMix);
    CIL_FIELD(public, bool, normalMixOn) = true;
    // Shot icons beyond the weapon's shot count.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, emptyShotSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, resultsPanel);
    // totalShown starts at the coins the level began with.
    CIL_FIELD(public, int32_t, score) = 0;
    CIL_FIELD(public, int32_t, bonus) = 0;
    CIL_FIELD(public, int32_t, totalShown) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, statusText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, scoreText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, bonusText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, totalText);
    // Blinks once the goal is reached.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, goalBlinker);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, countClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, tallyDoneClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, tallyEndClip);
    CIL_FIELD(public, bool, tallyRunning) = false;
    // Stays set once pressed.
    CIL_FIELD(public, bool, skipTally) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, resultsAnimatorObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, scoreAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, bonusAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, totalAnimator);
    // A locked weapon slot; also the empty bonus of the results.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, refusedClip);
    // One per weapon of the flow manager's list, each with its new-weapon badge as first child.
    CIL_FIELD(public, cilnat::Ref<Images>, weaponSlots);
    // The current weapon's three shot icons.
    CIL_FIELD(public, cilnat::Ref<Images>, shotIcons);
    // Shown while any weapon is new.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, newBadge);
    // The player plays it at the goal.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, goalClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, timeUpClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, pauseClip);
    // Intro and loop of each music cue.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueDIntro);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueDLoop);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueAIntro);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueALoop);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueBIntro);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueBLoop);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueCIntro);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueCLoop);
    // Shown on wide screens.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, widePanel);
    CIL_FIELD(public, cilnat::Ref<Hints>, hintEntries);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, effectsSource);
    // Plays the music cues; a boss's end stops or pauses it.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, musicSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);
    CIL_FIELD(public, cilnat::Ref<GameFlowManager>, flow);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bossObject);
    // Set by ShowResults: a second report while the results are up does not tally them again.
    CIL_RUNTIME_FIELD(private, bool, resultsReported) = false;

    // Fits the view to the screen, hides the unused HUD parts, starts the level music, shows
    // the weapons, hints, audio levels and coins.
    CIL_METHOD(public, void, Start, ());
    // The timer, the goal blink and the face's idle animation.
    CIL_METHOD(public, void, Update, ());

    // The pause panel's weapon slots and the HUD's shot icons.
    CIL_METHOD(public, void, SelectWeapon, (int32_t index));
    CIL_METHOD(public, void, RefreshWeaponSlots, ());
    CIL_METHOD(public, void, RefreshShotIcons, ());
    CIL_METHOD(public, void, ShowCoins, ());
    CIL_METHOD(public, void, ShowHints, ());
    // Hint entry 1's fader starts its fade.
    CIL_METHOD(public, void, StartHintCoroutine, ());

    // Pause and the mixer.
    CIL_METHOD(public, void, TogglePause, ());
    CIL_METHOD(public, void, ApplyPauseMix, ());
    CIL_METHOD(public, void, ApplyNormalMix, ());
    CIL_METHOD(public, void, ApplyAlternateMix, ());

    // End of the level and the results.
    CIL_METHOD(public, void, TimeUp, ());
    CIL_METHOD(public, void, ClearLevel, ());
    CIL_METHOD(public, void, CountGoal, ());
    CIL_METHOD(public, void, ReachGoal, ());
    CIL_METHOD(public, void, FinishLevel, ());
    CIL_METHOD(public, void, ShowResults, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, RunTally, ());
    CIL_METHOD(public, void, OnContinuePressed, ());
    CIL_METHOD(public, void, ContinueToNextScene, ());

    // The HUD.
    CIL_METHOD(public, void, SetHealth, (int32_t value, bool healed, float maxHealth));
    // The object that carries the level-select map's manager.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelSelectScreen);

    // Plain shows the bar white; otherwise it shows value of maxValue in red. The icon shows the
    // portrait when one is given; an emptied bar without one hides the icon shortly after.
    CIL_METHOD(public, void, SetFoeHealth,
               (cilnat::Ref<TolvaEngine::Sprite> portrait, bool plain, float value, float maxValue));
    CIL_METHOD(public, void, HideFoeIcon, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashGraphic,
               (cilnat::Ref<TolvaEngine::UI::Graphic> target, TolvaEngine::Color colour));
    // Started by name beside a boss's bar intro.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FoeBarIntro, ());
    // Started by name by the stomp boss as its bar comes up and as its second phase begins.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, BossIntro, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, BossSecondPhase, ());

    // Music cues, each started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayCueA, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayCueB, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayCueC, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayCueD, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlayJingle, ());

private:
    // The view, the wide panel and the HUD frame for the screen's ratio.
    void FitScreen();
    // The controls on or off, in the order the pause and the end switch them.
    void SwitchControls(bool on);
    // Input locked for 50 s, no longer vulnerable, at rest.
    void FreezePlayer();
    // The fight is over: every foe (each carries a health script) and what it carries stand
    // where they are, their scripts and animators off, their sounds stopped, their bodies still.
    void HaltFoes();
    void PlayFace(const char* state);
    void ShowNumber(const cilnat::Ref<TolvaEngine::UI::Text>& text, int32_t value);
    // Intro, then loop; without an optional intro the loop starts at once.
    cilnat::Ref<System::Collections::IEnumerator> PlayIntroThenLoop(cilnat::Ref<TolvaEngine::AudioClip> intro,
                                                                     cilnat::Ref<TolvaEngine::AudioClip> loop, bool introOptional);
};
} // namespace Game
