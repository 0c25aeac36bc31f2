/*
 * Runs one level from its HUD setup to its results panel. Start takes the flow manager, the player
 * and the shaders that later calls rely on, then fills the HUD; Update drives the countdown, the
 * blinking, the idle faces and the pause. The end is kept in two flags: completed marks a win and
 * comes from FinishLevel, while ended marks that the results are due and comes from TimeUp or
 * ClearLevel. ShowResults books the bonus with the flow manager and starts RunTally, which only
 * moves the numbers on show. OnContinuePressed then hands the next scene load to the flow manager,
 * which outlives this level.
 */
#include "game/flow/LevelManager.h"

#include <string>

#include "api/components/Camera.h"
#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Random.h"
#include "api/math/Rect.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/platform/Screen.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/scenes/SceneManager.h"
#include "api/time/Time.h"
#include "api/transforms/RectTransform.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Number.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/PlayerController.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/GameFlowManager.h"
#include "game/util/AudioLevels.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"
#include "ui/controls/Button.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Animator;
using TolvaEngine::AudioClip;
using TolvaEngine::Color;
using TolvaEngine::Mathf;
using TolvaEngine::Time;

namespace
{
// Seconds left from which Update plays the jingle and pulses the timer's colour.
constexpr float kLevelHurryTime = 10.0f;
constexpr float kLevelVolume = 0.5f;
constexpr float kLevelFrozenFor = 50.0f;
// Bonus counted per tally step; the score goes down by one per step instead.
constexpr int32_t kLevelBonusStep = 10;
constexpr float kLevelTallyStart = 1.0f;
constexpr float kLevelTallyStep = 0.0001f;
constexpr float kLevelTallyDoneGap = 0.1f;
constexpr float kLevelTallyEndGap = 0.25f;
constexpr float kLevelFlashLength = 0.01f;
constexpr float kLevelFoeIconDelay = 0.5f;
constexpr float kLevelPanelDelay = 1.0f;
constexpr float kLevelJinglePitch = 1.1f;
constexpr float kLevelPauseMixTime = 0.001f;
constexpr float kLevelNormalMixTime = 0.1f;
constexpr float kLevelAlternateMixTime = 1.0f;
// Screens at least this wide for their height get the wide panel; the wider ones the inset too.
constexpr float kLevelWideRatio = 1.7f;
constexpr float kLevelVeryWideRatio = 2.0f;
constexpr float kLevelFrameInset = 75.0f;
constexpr int32_t kLevelSmallScreenWidth = 960;
constexpr int32_t kLevelSmallScreenHeight = 640;
constexpr float kLevelHintDelay = 2.0f;
// RefreshShotIcons walks this many icons, so shotIcons needs at least three entries.
constexpr int32_t kLevelShotIconCount = 3;
// The hint whose fader starts once the hints are shown.
constexpr int32_t kLevelFadingHint = 1;

void BumpBoth(const Ref<Animator>& first, const Ref<Animator>& second)
{
    PlayNamedState(first, Text::kBumpState);
    PlayNamedState(second, Text::kBumpState);
}

// Compares the whole name of the scene active at the moment of the call; a scene without a name
// matches nothing.
bool LevelSceneIs(const char* name)
{
    Ref<System::String> active = TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    return active != nullptr && active->ToUtf8() == name;
}

// The rounded ping-pong of twice the clock: 0 and 1 alternate every half second.
float LevelHalfSecondPulse() { return Mathf::Round(Mathf::PingPong(2.0f * Time::get_time(), 1.0f)); }
} // namespace

void LevelManager::Start()
{
    // This may be null when no GameFlowManager has woken: RefreshWeaponSlots then leaves the slots
    // alone and ShowCoins shows no total.
    flow = GameFlowManager::Instance;
    playerController = player->GetComponent<PlayerController>();
    Ref<TolvaEngine::Camera> camera = TolvaEngine::Camera::get_main();
    TolvaEngine::Debug::Log(System::Concat(Named(Text::kCameraAspectLogPrefix), System::Single::ToString(camera->get_aspect())));
    Ref<System::String> model = TolvaEngine::SystemInfo::get_deviceModel();
    // The device text may stand anywhere in the model name, so variants of the model match as
    // well.
    if (model != nullptr && model->ToUtf8().find(Text::kSmallScreenDevice) != std::string::npos)
        TolvaEngine::Screen::SetResolution(kLevelSmallScreenWidth, kLevelSmallScreenHeight, true);
    FitScreen();
    // Switching objects on or starting coroutines can run other scripts, which may destroy this
    // manager. The check after such calls ends the method before it goes on with a manager that is
    // gone.
    GAME_RETURN_IF_GONE();
    // The array may be missing and its entries may be empty; both are passed over.
    for (int32_t i = 0; unusedHudParts != nullptr && i < unusedHudParts->Length(); ++i)
        if (Ref<TolvaEngine::GameObject> part = (*unusedHudParts)[i]; part != nullptr)
            part->SetActive(false);
    // FlashGraphic swaps between these two shaders, so they are looked up once here rather than at
    // each hit.
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    // RefreshShotIcons, reached through RefreshWeaponSlots below, moves this marker, so it has to
    // be found first.
    shotMarker = TolvaEngine::GameObject::Find(Named(Text::kShotMarkerName))->get_transform();
    effectsSource = GetComponent<TolvaEngine::AudioSource>();
    StartCoroutine(Named(Text::kPlayCueAMethod));
    GAME_RETURN_IF_GONE();
    faceAnimator = faceObject->GetComponent<Animator>();
    RefreshWeaponSlots();
    GAME_RETURN_IF_GONE();
    ShowHints();
    GAME_RETURN_IF_GONE();
    // Each restored slider runs the panel's value-changed handler.
    Ref<OptionsPanel> options = optionsPanel;
    AudioLevels::Restore(Text::kLevelASetting, options->levelSliderA);
    GAME_RETURN_IF_GONE();
    AudioLevels::Restore(Text::kLevelBSetting, options->levelSliderB);
    GAME_RETURN_IF_GONE();
    ShowCoins();
}

// Sorts the screen into three classes by width over height. 1024 by 768 gives 1.33 and changes
// nothing; 1920 by 1080 gives 1.78 and gets the wide panel with the 0.84 wide view; 2400 by 1080
// gives 2.22 and gets the narrower view and the inset frame too.
void LevelManager::FitScreen()
{
    // Both sides are cast because whole-number division would turn 1920 by 1080 into 1 and miss
    // the wide limit.
    const float ratio = float(TolvaEngine::Screen::get_width()) / float(TolvaEngine::Screen::get_height());
    if (ratio < kLevelWideRatio)
        return;
    widePanel->SetActive(true);
    GAME_RETURN_IF_GONE();
    Ref<TolvaEngine::Camera> camera = TolvaEngine::Camera::get_main();
    if (ratio >= kLevelVeryWideRatio)
    {
        // Fractions of the screen: the view runs from 0.156 to 0.843 across and from 0.25 up to
        // the top edge, so the bottom quarter stays outside it.
        camera->set_rect(TolvaEngine::Rect(0.156f, 0.25f, 0.687f, 0.75f));
        Ref<TolvaEngine::RectTransform> frame = hudFrame->GetComponent<TolvaEngine::RectTransform>();
        frame->set_lowerLeftOffset(TolvaEngine::Vector2(kLevelFrameInset, 0.0f));
        // Negative, so that the right side moves inwards as the left one does.
        frame->set_upperRightOffset(TolvaEngine::Vector2(-kLevelFrameInset, 0.0f));
    }
    else
        camera->set_rect(TolvaEngine::Rect(0.08f, 0.25f, 0.84f, 0.75f));
}

// Slot i shows entry i of the flow manager's weapon list, so weaponSlots must have at least as
// many entries as that list. Slots beyond the list keep their look.
void LevelManager::RefreshWeaponSlots()
{
    if (flow != nullptr)
        for (int32_t i = 0; i < flow->weapons->Count(); ++i)
        {
            Ref<WeaponShot> weapon = (*flow->weapons)[i]->GetComponent<WeaponShot>();
            Ref<TolvaEngine::UI::Image> slot = (*weaponSlots)[i];
            // Marks are only switched on here; SelectWeapon takes them off once the weapon is
            // chosen.
            if (weapon->isNew)
            {
                newBadge->SetActive(true);
                GAME_RETURN_IF_GONE();
                slot->get_transform()->GetChild(0)->get_gameObject()->SetActive(true);
                GAME_RETURN_IF_GONE();
            }
            // A weapon without an icon leaves the slot's present sprite in place.
            if (weapon->icon != nullptr)
                slot->set_sprite(weapon->icon);
        }
    RefreshShotIcons();
}

// Draws the current weapon's shots. With a shotCount of 2, icons 0 and 1 get shotSprites 1 and 2,
// icon 2 gets the empty sprite and the marker moves onto icon 1. Entry 0 of shotSprites is not
// used here.
void LevelManager::RefreshShotIcons()
{
    Ref<WeaponShot> weapon = playerController->weapon;
    for (int32_t i = 0; i < kLevelShotIconCount; ++i)
        (*shotIcons)[i]->set_sprite(i < weapon->shotCount ? (*weapon->shotSprites)[i + 1] : emptyShotSprite);
    // Needs a shotCount of at least 1 and no greater than the number of icons, since the marker
    // sits on the last filled one.
    shotMarker->set_position((*shotIcons)[weapon->shotCount - 1]->get_transform()->get_position());
}

// The index is a position in the flow manager's weapon list, not a weapon set number. Expects the
// pause panel to be open, because TogglePause flips the clock instead of setting it.
void LevelManager::SelectWeapon(int32_t index)
{
    // A slot without a weapon (or no slot at all) is refused.
    if (index < 0 || index >= flow->weapons->Count())
    {
        effectsSource->PlayOneShot(refusedClip, kLevelVolume);
        return;
    }
    playerController->SelectWeapon(index);
    GAME_RETURN_IF_GONE();
    pausePanel->GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(pauseClip, kLevelVolume);
    TogglePause();
    GAME_RETURN_IF_GONE();
    PlayNamedState(pausePanel->GetComponent<Animator>(), Text::kPanelCloseState);
    Ref<WeaponShot> weapon = (*flow->weapons)[index]->GetComponent<WeaponShot>();
    if (weapon->isNew)
    {
        // The flag sits on the weapon object in the flow manager's list, which outlives the level,
        // so the slots of the next level do not mark this weapon again.
        weapon->isNew = false;
        newBadge->SetActive(false);
        GAME_RETURN_IF_GONE();
        (*weaponSlots)[index]->get_transform()->GetChild(0)->get_gameObject()->SetActive(false);
        GAME_RETURN_IF_GONE();
    }
    // Reads the player's current weapon, so it has to follow the selection above.
    RefreshShotIcons();
    paused = false;
    // TogglePause has already asked for a mix of its own; this request comes after it.
    ApplyNormalMix();
}

void LevelManager::ShowCoins()
{
    if (coinsText == nullptr)
        TolvaEngine::Debug::LogWarning(Named(Text::kNoCoinsTextWarning));
    if (flow == nullptr)
        return;
    // The tally counts up from this number. AddCoins raises the flow manager's coins during play
    // but not this one: starting with 100 and picking up 30, the flow manager holds 130 while this
    // stays at 100, and RunTally then adds the 30 in view of the player.
    totalShown = flow->coins;
    ShowNumber(coinsText, flow->coins);
    PlayNamedState(coinsLabelObject->GetComponent<Animator>(), Text::kBumpState);
}

// Gives every entry the same text and image. The A flag wins when both flags are set; with
// neither, the entries keep what they already hold.
void LevelManager::ShowHints()
{
    for (int32_t i = 0; i < hintEntries->Length(); ++i)
    {
        Ref<HintEntry> entry = (*hintEntries)[i];
        if (hintAFlag)
        {
            entry->text->set_text(Named(Text::kHintAText));
            entry->image->set_sprite(hintASource->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite());
        }
        else if (hintBFlag)
        {
            entry->text->set_text(Named(Text::kHintBText));
            entry->image->set_sprite(hintBSource->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite());
        }
    }
    Invoke(Named(Text::kStartHintCoroutineMethod), kLevelHintDelay);
}

// Uses entry 1, so hintEntries needs at least two entries.
void LevelManager::StartHintCoroutine() { (*hintEntries)[kLevelFadingHint]->fader->StartFade(); }

void LevelManager::Update()
{
    if (timerRunning)
    {
        timeLeft -= Time::get_deltaTime();
        // TimeUp sets ended, which keeps this branch from running again on the following frames.
        if (timeLeft <= 0.0f && !ended)
        {
            // The player's own time-up death, once it has one.
            TellOwnScripts(player, Text::kTimeUpDeathMessage);
            GAME_RETURN_IF_GONE();
            // The time-up clip plays on this same source, so the stop has to come before it.
            musicSource->Stop();
            musicSource->PlayOneShot(timeUpClip, kLevelVolume);
            TimeUp();
            GAME_RETURN_IF_GONE();
        }
        // A level that has ended, won or lost, no longer hurries the player.
        else if (timeLeft <= kLevelHurryTime && !ended && !completed)
        {
            // Update comes through here each frame of the last ten seconds; the flag lets the
            // jingle start once.
            if (!hurryStarted)
            {
                StartCoroutine(Named(Text::kPlayJingleMethod));
                GAME_RETURN_IF_GONE();
                hurryStarted = true;
            }
            // The pulse is exactly 0 or 1, so the text switches between plain white and plain red
            // with no shades between.
            const Color shown = Color::Lerp(Color::get_white(), Color::get_red(), LevelHalfSecondPulse());
            timerTextA->set_color(shown);
            timerTextB->set_color(shown);
        }
    }
    if (goalReached)
        goalBlinker->set_enabled(LevelHalfSecondPulse() != 0.0f);

    idleTimer -= Time::get_deltaTime();
    // Once per idlePeriod an even draw decides whether a face plays at all. Health 1 to 5 then
    // draws between two low faces, 6 to 10 has one face, and 0 or 11 and more have none. The timer
    // restarts whatever the draw gave.
    if (idleTimer <= 0.0f)
    {
        if (TolvaEngine::Random::Range(0, 2) == 0)
        {
            if (health >= 1 && health <= 5)
                PlayFace(TolvaEngine::Random::Range(0, 2) == 0 ? Text::kFaceIdleLowAState : Text::kFaceIdleLowBState);
            else if (health >= 6 && health <= 10)
                PlayFace(Text::kFaceIdleMidState);
        }
        idleTimer = idlePeriod;
    }

    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::Escape) || TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::P))
    {
        TogglePause();
        GAME_RETURN_IF_GONE();
    }
    if (paused)
    {
        // Set on every paused frame, not just at the toggle, so a script that restarts the clock
        // or hides the panel is overruled. Resuming therefore has to clear paused as well as the
        // time scale.
        Time::set_timeScale(0.0f);
        pausePanel->SetActive(true);
    }
}

void LevelManager::SwitchControls(bool on)
{
    controlA->set_enabled(on);
    controlB->set_enabled(on);
    controlPad->GetComponent<TolvaEngine::UI::Button>()->set_interactable(on);
    controlC->set_enabled(on);
}

// The clock flips on its own value while the panel and controls follow paused, so the two must
// agree on entry: paused is true exactly when the time scale is 0. A pause still open when the
// level ends can be closed, but no new one can be opened.
void LevelManager::TogglePause()
{
    // Once the level has ended its results are up: a pause would cover them and stop their tally.
    if (ended && !paused)
        return;
    Time::set_timeScale(Time::get_timeScale() == 0.0f ? 1.0f : 0.0f);
    if (paused)
    {
        pausePanel->GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(pauseClip, kLevelVolume);
        PlayNamedState(pausePanel->GetComponent<Animator>(), Text::kPanelCloseState);
        // The options open over the pause panel close with it: a key that resumes the level
        // would otherwise leave them up over the running play.
        if (optionsPanel != nullptr)
            optionsPanel->get_gameObject()->SetActive(false);
        GAME_RETURN_IF_GONE();
        SwitchControls(true);
        paused = false;
    }
    else
    {
        pausePanel->SetActive(true);
        GAME_RETURN_IF_GONE();
        SwitchControls(false);
        paused = true;
    }
    ApplyPauseMix();
}

// Chooses by the time scale and not by paused, so a caller changes the clock first.
void LevelManager::ApplyPauseMix()
{
    (Time::get_timeScale() == 0.0f ? pausedMix : runningMix)->TransitionTo(kLevelPauseMixTime);
}

void LevelManager::ApplyNormalMix()
{
    normalMixOn = true;
    normalMix->TransitionTo(kLevelNormalMixTime);
}

void LevelManager::ApplyAlternateMix()
{
    normalMixOn = false;
    alternateMix->TransitionTo(kLevelAlternateMixTime);
}

// Clearing the velocity stops a body in motion, which a lock on the input alone would not do.
// FinishLevel makes the same changes itself.
void LevelManager::FreezePlayer()
{
    playerController->lockTimer = kLevelFrozenFor;
    playerController->inputLocked = true;
    playerController->vulnerable = false;
    player->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(TolvaEngine::Vector2(0.0f, 0.0f));
}

// Serves both kinds of defeat. With the timer running and timeLeft at -0.01 the text says time-up;
// with 12 seconds left, or in a level whose timer never ran, it says knocked out. A second call
// logs nothing more but sets the text and the panel again.
void LevelManager::TimeUp()
{
    // A player beaten with time left is not told that the time ran out, and its clock stops
    // there: the limit passing later does not turn the knock-out into a time-up.
    const bool outOfTime = timerRunning && timeLeft <= 0.0f;
    if (!ended)
    {
        TolvaEngine::Debug::Log(Named(outOfTime ? Text::kTimeUpLog : Text::kKnockedOutLog));
        ended = true;
    }
    if (!outOfTime)
        timerRunning = false;
    statusText->set_text(Named(outOfTime ? Text::kTimeUpText : Text::kKnockedOutText));
    FreezePlayer();
    // The pause does nothing over the results: its button greys out as it does on a win.
    SwitchControls(false);
    HaltFoes();
    // Only the panel comes up here; the tally waits for a call of ShowResults.
    resultsPanel->SetActive(true);
}

// Stops everything on objects that carry either health script, children included. An object with
// both scripts is handled twice, which changes nothing, as each step can be repeated.
void LevelManager::HaltFoes()
{
    for (Ref<System::Type> health : {System::TypeOps::Of<Damageable>(), System::TypeOps::Of<EnemyHealth>()})
    {
        Ref<System::Array> found = TolvaEngine::Object::FindObjectsOfType(health);
        for (int32_t i = 0; i < found->Length(); ++i)
        {
            Ref<TolvaEngine::Component> script = Ref<TolvaEngine::Component>::FromObject(found->At<System::Object*>(i));
            if (script == nullptr)
                continue;
            Ref<TolvaEngine::GameObject> foe = script->get_gameObject();
            // Disabled scripts still run their coroutines and invokes: those stop first.
            Ref<cilnat::Array<Ref<TolvaEngine::MonoBehaviour>>> scripts = foe->GetComponentsInChildren<TolvaEngine::MonoBehaviour>();
            for (int32_t k = 0; k < scripts->Length(); ++k)
            {
                (*scripts)[k]->StopAllCoroutines();
                (*scripts)[k]->CancelInvoke();
                (*scripts)[k]->set_enabled(false);
            }
            Ref<cilnat::Array<Ref<Animator>>> animators = foe->GetComponentsInChildren<Animator>();
            for (int32_t k = 0; k < animators->Length(); ++k)
                (*animators)[k]->set_enabled(false);
            // Stopped, not switched off: what plays on them later is only not heard.
            Ref<cilnat::Array<Ref<TolvaEngine::AudioSource>>> sources = foe->GetComponentsInChildren<TolvaEngine::AudioSource>();
            for (int32_t k = 0; k < sources->Length(); ++k)
                (*sources)[k]->Stop();
            // Bodies out of the simulation stay where they are instead of falling or drifting on
            // behind the results.
            Ref<cilnat::Array<Ref<TolvaEngine::Rigidbody2D>>> bodies = foe->GetComponentsInChildren<TolvaEngine::Rigidbody2D>();
            for (int32_t k = 0; k < bodies->Length(); ++k)
                (*bodies)[k]->set_simulated(false);
        }
    }
}

// Ends a won level. FinishLevel must have run before it, because ShowResults pays the bonus only
// when completed is set.
void LevelManager::ClearLevel()
{
    // Update would hold a paused level's clock at 0, and the tally's waits would not run out.
    if (paused)
    {
        TogglePause();
        GAME_RETURN_IF_GONE();
    }
    if (!ended)
    {
        TolvaEngine::Debug::Log(Named(Text::kLevelClearedLog));
        ended = true;
    }
    statusText->set_text(Named(Text::kLevelClearedText));
    FreezePlayer();
    resultsPanel->SetActive(true);
    GAME_RETURN_IF_GONE();
    ShowResults();
}

void LevelManager::CountGoal()
{
    ++goalCount;
    // The test is for equality: with a target of 3 the third call reaches the goal and a fourth
    // does nothing, so FinishLevel is not run again from here.
    if (goalCount != goalTarget)
        return;
    goalReached = true;
    if (finishOnGoal)
        FinishLevel();
}

// Reaches the goal at once, whatever the count. Without finishOnGoal the level plays on and Update
// starts the goal's blinking.
void LevelManager::ReachGoal()
{
    goalReached = true;
    if (finishOnGoal)
        FinishLevel();
}

// Marks the win and plays the victory state without showing results or setting ended; that is left
// to ClearLevel. The completed flag also silences the hurry warning, earns the bonus and lets the
// training scene lead on to the hub.
void LevelManager::FinishLevel()
{
    completed = true;
    playerController->lockTimer = kLevelFrozenFor;
    playerController->inputLocked = true;
    SwitchControls(false);
    playerController->vulnerable = false;
    player->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(TolvaEngine::Vector2(0.0f, 0.0f));
    // The name is compared whole, so a level numbered 10 or above does not pass for the first.
    const std::string firstLevel = std::string(Text::kLevelScenePrefix) + "1";
    PlayNamedState(player->GetComponent<Animator>(), LevelSceneIs(firstLevel.c_str()) ? Text::kVictoryFirstState : Text::kVictoryState);
}

void LevelManager::ShowNumber(const Ref<TolvaEngine::UI::Text>& text, int32_t value)
{
    text->set_text(Named(std::to_string(value).c_str()));
}

void LevelManager::ShowResults()
{
    // Results that are up are not tallied again: a death reports them from its clip and again
    // from the landing that follows.
    if (resultsReported && resultsPanel->get_activeInHierarchy())
        return;
    // The guard above needs this flag besides the panel's visibility: TimeUp and ClearLevel show
    // the panel before calling for results, and visibility alone would then skip the tally.
    resultsReported = true;
    // A panel under a switched-off parent stays inactive in the hierarchy, so the parent goes on
    // too.
    resultsPanel->get_transform()->get_parent()->get_gameObject()->SetActive(true);
    GAME_RETURN_IF_GONE();
    resultsPanel->SetActive(true);
    GAME_RETURN_IF_GONE();
    PlayNamedState(TolvaEngine::GameObject::Find(Named(Text::kResultsTitleName))->GetComponent<Animator>(), Text::kResultsIntroState);
    // Read before the bonus is added to the points, or the tally would count the bonus twice. With
    // 100 coins at the start, 30 points and 20 collected, score is 30 and bonus 20, the flow
    // manager ends with 150 coins and totalShown climbs from 100 to the same 150.
    score = flow->points;
    if (completed)
    {
        bonus = collected;
        ShowNumber(bonusText, bonus);
        flow->points += collected;
        flow->coins += collected;
        // The bonus the panel shows is the player's even if the game quits before the hub.
        flow->KeepWonProgress();
    }
    ShowNumber(scoreText, score);
    ShowNumber(totalText, totalShown);
    StartCoroutine(Named(Text::kRunTallyMethod));
}

// Moves score and then bonus into the total on show. The flow manager already holds both amounts,
// so a tally cut short costs the player nothing.
Ref<IEnumerator> LevelManager::RunTally()
{
    // Set ahead of the first wait, so a press of continue during that second asks for a skip
    // instead of leaving the scene.
    tallyRunning = true;
    co_yield WaitFor(kLevelTallyStart);
    while (score > 0)
    {
        // A skip moves all that is left in one go and ends the loop without a wait. The flag stays
        // set, so the bonus loop below is skipped through as well.
        if (skipTally)
        {
            BumpBoth(scoreAnimator, totalAnimator);
            totalShown += score;
            score = 0;
        }
        else
        {
            --score;
            ++totalShown;
            effectsSource->PlayOneShot(countClip, kLevelVolume);
            ShowNumber(scoreText, score);
            ShowNumber(totalText, totalShown);
            BumpBoth(scoreAnimator, totalAnimator);
            co_yield WaitFor(kLevelTallyStep);
            continue;
        }
        ShowNumber(scoreText, score);
        ShowNumber(totalText, totalShown);
    }
    // A lost level with no bonus gets the refusal sound and a red bonus text.
    if (score == 0 && !completed && bonus <= 0)
    {
        effectsSource->PlayOneShot(refusedClip, kLevelVolume);
        bonusText->set_color(Color::get_red());
    }
    while (bonus > 0)
    {
        if (skipTally)
        {
            BumpBoth(bonusAnimator, totalAnimator);
            totalShown += bonus;
            bonus = 0;
        }
        else
        {
            // The last step counts only what is left.
            const int32_t step = bonus < kLevelBonusStep ? bonus : kLevelBonusStep;
            // A bonus of 25 goes in steps of 10, 10 and 5, so it lands on 0 and never below.
            bonus -= step;
            totalShown += step;
            effectsSource->PlayOneShot(countClip, kLevelVolume);
            ShowNumber(bonusText, bonus);
            ShowNumber(totalText, totalShown);
            BumpBoth(bonusAnimator, totalAnimator);
            co_yield WaitFor(kLevelTallyStep);
            continue;
        }
        ShowNumber(bonusText, bonus);
        ShowNumber(totalText, totalShown);
    }
    // Cleared before the closing sounds, so continue already works while they play.
    tallyRunning = false;
    effectsSource->PlayOneShot(tallyDoneClip, kLevelVolume);
    co_yield WaitFor(kLevelTallyDoneGap);
    effectsSource->PlayOneShot(tallyDoneClip, kLevelVolume);
    co_yield WaitFor(kLevelTallyEndGap);
    effectsSource->PlayOneShot(tallyEndClip, kLevelVolume);
}

// During the tally a press only asks for the skip. Afterwards the panel's animator state decides:
// from the first state the second is played and the scene load starts at once, from the second the
// load just starts, and from any other the first is played and the load follows a second later.
void LevelManager::OnContinuePressed()
{
    if (tallyRunning)
    {
        skipTally = true;
        return;
    }
    Ref<Animator> panel = resultsAnimatorObject->GetComponent<Animator>();
    TolvaEngine::AnimatorStateInfo state = panel->GetCurrentAnimatorStateInfo(0);
    if (state.IsName(Named(Text::kResultsFirstState)))
    {
        PlayNamedState(panel, Text::kResultsSecondState);
        ContinueToNextScene();
    }
    else if (state.IsName(Named(Text::kResultsSecondState)))
        ContinueToNextScene();
    else
    {
        PlayNamedState(panel, Text::kResultsFirstState);
        Invoke(Named(Text::kContinueToNextSceneMethod), kLevelPanelDelay);
    }
}

// A training level that was not won starts over; everything else returns to the hub.
void LevelManager::ContinueToNextScene()
{
    const char* next = LevelSceneIs(Text::kTrainingScene) && !completed ? Text::kTrainingScene : Text::kHubScene;
    // Started on the flow manager because it survives the scene change, while a coroutine of this
    // object would end with the level. LoadSceneRoutine lets the hub activate by itself but holds
    // other scenes until AllowSceneActivation is called.
    flow->StartCoroutine(Named(Text::kLoadSceneRoutineMethod), Named(next));
}

void LevelManager::PlayFace(const char* state) { PlayNamedState(faceAnimator, state); }

// Healing shows its own face and flash colour and skips the bands below. Otherwise 11 and more
// gives the good face, 6 to 10 the medium, 1 to 5 the low, and 0 leaves the face to others. For
// example, 12 of 15 fills the bar to 0.8 with the good face. The maximum must not be 0.
void LevelManager::SetHealth(int32_t value, bool healed, float maxHealth)
{
    healthBar->set_fillAmount(float(value) / maxHealth);
    // Update picks the idle faces from this value.
    health = value;
    if (healed)
    {
        PlayFace(Text::kFaceHealedState);
        StartCoroutine(FlashGraphic(healthBar, playerController->healColor));
        return;
    }
    StartCoroutine(FlashGraphic(healthBar, Color::get_white()));
    GAME_RETURN_IF_GONE();
    if (value >= 11)
    {
        if (faceAnimator == nullptr)
            TolvaEngine::Debug::LogWarning(Named(Text::kNoFaceWarning));
        else
            PlayFace(Text::kFaceGoodState);
    }
    else if (value >= 6)
        PlayFace(Text::kFaceMediumState);
    else if (value >= 1)
        PlayFace(Text::kFaceLowState);
}

// A plain call turns the bar white and leaves its fill as it was. A null portrait keeps the sprite
// on show, and with no health left it also has the icon hidden half a second later.
void LevelManager::SetFoeHealth(Ref<TolvaEngine::Sprite> portrait, bool plain, float value, float maxValue)
{
    if (plain)
        foeBar->set_color(Color::get_white());
    else
    {
        foeBar->set_fillAmount(value / maxValue);
        // Comes before the flash, because FlashGraphic puts back the colour it finds when it
        // starts.
        foeBar->set_color(Color::get_red());
        StartCoroutine(FlashGraphic(foeBar, Color::get_white()));
        GAME_RETURN_IF_GONE();
    }
    if (!foeIcon->get_isActiveAndEnabled())
        foeIcon->set_enabled(true);
    if (portrait != nullptr)
        foeIcon->set_sprite(portrait);
    // A beaten foe's defeated portrait stays on show beside its empty bar.
    if (value <= 0.0f && portrait == nullptr)
        Invoke(Named(Text::kHideFoeIconMethod), kLevelFoeIconDelay);
}

void LevelManager::HideFoeIcon() { foeIcon->set_enabled(false); }

Ref<IEnumerator> LevelManager::FlashGraphic(Ref<TolvaEngine::UI::Graphic> target, Color colour)
{
    const Color remembered = target->get_color();
    // The shader is swapped on a copy, since other graphics may share the material and would flash
    // along. The copy stays on the graphic afterwards, with the normal shader.
    Ref<TolvaEngine::Material> copy = cilnat::NewObject<TolvaEngine::Material>(target->get_material());
    target->set_material(copy);
    copy->set_shader(flashShader);
    target->set_color(colour);
    co_yield WaitFor(kLevelFlashLength);
    copy->set_shader(normalShader);
    target->set_color(remembered);
}

// These three finish at once, so starting them is valid and has no effect.
Ref<IEnumerator> LevelManager::FoeBarIntro() { co_return; }
Ref<IEnumerator> LevelManager::BossIntro() { co_return; }
Ref<IEnumerator> LevelManager::BossSecondPhase() { co_return; }

// Plays the intro once and then the loop without end. With introOptional set, a missing intro goes
// straight to the loop.
Ref<IEnumerator> LevelManager::PlayIntroThenLoop(Ref<AudioClip> intro, Ref<AudioClip> loop, bool introOptional)
{
    musicSource->Stop();
    if (intro != nullptr || !introOptional)
    {
        musicSource->set_clip(intro);
        // The source may still be looping from an earlier cue, which would repeat the intro.
        musicSource->set_loop(false);
        musicSource->Play();
        // A missing intro that the cue needs fails here, once the source has started.
        co_yield WaitFor(intro->get_length());
    }
    musicSource->set_clip(loop);
    musicSource->set_loop(true);
    musicSource->Play();
}

Ref<IEnumerator> LevelManager::PlayCueA() { return PlayIntroThenLoop(cueAIntro, cueALoop, false); }

Ref<IEnumerator> LevelManager::PlayCueB() { return PlayIntroThenLoop(cueBIntro, cueBLoop, true); }

Ref<IEnumerator> LevelManager::PlayCueC() { return PlayIntroThenLoop(cueCIntro, cueCLoop, true); }

// A plain function that returns the routine, so the log line is written on the call itself, before
// the music changes.
Ref<IEnumerator> LevelManager::PlayCueD()
{
    TolvaEngine::Debug::Log(Named(Text::kCueDLog));
    return PlayIntroThenLoop(cueDIntro, cueDLoop, false);
}

Ref<IEnumerator> LevelManager::PlayJingle()
{
    // Paused rather than stopped, so the music resumes where it was. The jingle goes through the
    // other source and is not held by this pause.
    musicSource->Pause();
    effectsSource->PlayOneShot(jingleClip, kLevelVolume);
    co_yield WaitFor(jingleClip->get_length());
    // The music goes on a tenth faster and higher after the jingle; nothing here sets the pitch
    // back.
    musicSource->set_pitch(kLevelJinglePitch);
    musicSource->UnPause();
}
} // namespace Game
