// The level manager in this process: the countdown and its last ten seconds, the goal, the
// end of the level, the results tally and what continuing loads, and the HUD's bars, flashes
// and face.
#include "FlowTestWorld.h"
#include "input/InputTestNatives.h"

#include <algorithm>

#include "api/events/EventCallback.h"
#include "api/math/Color.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "api/transforms/RectTransform.h"
#include "audio/clips/AudioClip.h"
#include "audio/sources/AudioSource.h"
#include "camera/camera/Camera.h"
#include "game/actors/PlayerController.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/LevelManager.h"
#include "graphics/sprites/Sprite.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/ShellScriptServices.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/controls/Button.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::LevelManager;
using TolvaEngine::Color;

// The tests drive the level by hand: they call Update on it themselves, and Step moves the rest of
// the world on, so an Update and a Step together make one frame. One flow manager is made for a
// test and shared by the levels its rows build, so a row that depends on points or coins must set
// them first.
class LevelManagerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Flow = NewFlowManager();
    }
    void TearDown() override
    {
        // The clips are kept by ID and not by pointer. A clip that has already gone is looked up
        // as null and skipped, where a stored pointer would dangle. They are destroyed before the
        // base takes the world down.
        for (int32_t id : m_Clips)
            if (::Object* clip = InstanceIDToLoadedObject(id))
                DestroySingleObject(clip);
        FlowTest::TearDown();
    }

    // A clip with an engine object behind it (an empty one: its length is 0).
    Ref<TolvaEngine::AudioClip> NewClip()
    {
        // The engine object is produced first and its script wrapper is taken from it, so the
        // wrapper tests as set. The recorded ID is how TearDown finds the clip again.
        auto* clip = static_cast<::AudioClip*>(::Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
        m_Clips.push_back(clip->GetInstanceID());
        return Ref<TolvaEngine::AudioClip>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(clip)));
    }
    Ref<TolvaEngine::GameObject> Ui(const char* name) { return NewGameObject(name); }
    Ref<TolvaEngine::UI::Text> NewText(const char* name) { return Ui(name)->AddComponent<TolvaEngine::UI::Text>(); }

    // The level manager on "HUD" with every reference the timer, the results and the HUD use;
    // the player has a controller, a body and an animator.
    Ref<LevelManager> NewLevel()
    {
        Ref<TolvaEngine::GameObject> hudObject = NewGameObject("HUD");
        Ref<LevelManager> level = hudObject->AddComponent<LevelManager>();
        // Disabled, so the engine never starts it: the tests call its messages themselves.
        level->set_enabled(false);
        level->effectsSource = hudObject->AddComponent<TolvaEngine::AudioSource>();
        level->musicSource = Ui("Music")->AddComponent<TolvaEngine::AudioSource>();
        level->flow = m_Flow;
        level->player = NewGameObject("Player");
        level->playerController = AddPlayerController(level->player);
        // The velocity starts away from zero so that a test can see the end of the level bring the
        // player to a stop.
        level->player->AddComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(3.0f, -2.0f));
        GiveAnimator(level->player);
        level->timerTextA = NewText("TimerA");
        level->timerTextB = NewText("TimerB");
        level->healthBar = Ui("HealthBar")->AddComponent<TolvaEngine::UI::Image>();
        level->foeBar = Ui("FoeBar")->AddComponent<TolvaEngine::UI::Image>();
        level->foeIcon = Ui("FoeIcon")->AddComponent<TolvaEngine::UI::Image>();
        level->faceAnimator = GiveAnimator(Ui("Face"));
        level->controlA = Ui("ControlA")->AddComponent<TolvaEngine::UI::Image>();
        level->controlB = Ui("ControlB")->AddComponent<TolvaEngine::UI::Image>();
        level->controlC = Ui("ControlC")->AddComponent<TolvaEngine::UI::Image>();
        level->controlPad = Ui("Pad");
        level->controlPad->AddComponent<TolvaEngine::UI::Button>();
        level->goalBlinker = Ui("GoalBlinker")->AddComponent<TolvaEngine::UI::Image>();
        Ref<TolvaEngine::GameObject> resultsRoot = Ui("ResultsRoot");
        level->resultsPanel = Ui("Results");
        // The results panel and its parent are both off. Showing the results therefore has to
        // switch on the parent as well, and the tally test checks that through
        // get_activeInHierarchy.
        level->resultsPanel->get_transform()->SetParent(resultsRoot->get_transform());
        resultsRoot->SetActive(false);
        level->resultsPanel->SetActive(false);
        GiveAnimator(Ui("ResultsTitle"));
        level->resultsAnimatorObject = Ui("ResultsPanelSteps");
        GiveAnimator(level->resultsAnimatorObject);
        level->statusText = NewText("Status");
        level->scoreText = NewText("Score");
        level->bonusText = NewText("Bonus");
        level->totalText = NewText("Total");
        level->scoreAnimator = GiveAnimator(Ui("ScoreBump"));
        level->bonusAnimator = GiveAnimator(Ui("BonusBump"));
        level->totalAnimator = GiveAnimator(Ui("TotalBump"));
        // Addresses of the fields, so the loop fills the level itself and not copies. Every field
        // gets a clip of its own, which lets Count tell one sound from another by its pointer.
        for (Ref<TolvaEngine::AudioClip>* clip : {&level->countClip, &level->tallyDoneClip, &level->tallyEndClip, &level->refusedClip,
                                                  &level->timeUpClip, &level->pauseClip, &level->jingleClip})
            *clip = NewClip();
        level->pausePanel = Ui("PausePanel");
        level->pausePanel->AddComponent<TolvaEngine::AudioSource>();
        GiveAnimator(level->pausePanel);
        level->pausePanel->SetActive(false);
        // Four separate snapshots, so a recorded transition shows by its pointer which mix was
        // asked for.
        for (Ref<TolvaEngine::Audio::AudioMixerSnapshot>* mix : {&level->pausedMix, &level->runningMix, &level->normalMix, &level->alternateMix})
            *mix = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        // Start is not run on this level unless a test calls it, so the two shaders it would look
        // up are put in by hand. The health flash needs both: one while it lasts, the other
        // afterwards.
        level->flashShader = TolvaEngine::Shader::Find(Str("Game/SpriteFlash"));
        level->normalShader = TolvaEngine::Shader::Find(Str("Sprites/Default"));
        return level;
    }

    // Counts the clip at exactly half volume, so a clip played at another volume is missed and a
    // count checks the loudness too. Pass the size of OneShots() noted earlier as from to leave
    // out older sounds.
    static size_t Count(System::Object* clip, size_t from = 0)
    {
        size_t count = 0;
        for (size_t i = from; i < OneShots().size(); ++i)
            count += OneShots()[i].clip == clip && OneShots()[i].volumeScale == 0.5f;
        return count;
    }
    // There is no mark here: the whole record is searched. A test that needs a fresh count clears
    // PlayedStates() or asks about an animator made for that row.
    static size_t Plays(const Ref<TolvaEngine::Animator>& animator, const char* state)
    {
        const int32_t hash = TolvaEngine::Animator::StringToHash(Str(state));
        size_t count = 0;
        for (const PlayedState& played : PlayedStates())
            count += played.animator == animator.Get() && played.stateHash == hash;
        return count;
    }
    // Frames of the test's frame time with Update, until the seconds have gone.
    void Play(const Ref<LevelManager>& level, float seconds)
    {
        // The small slack absorbs rounding in the summed frame times. Without it a clock that
        // lands a hair under the end would run one frame too many. With frames of 0.02 s, 0.1 s is
        // five frames. Zero seconds runs none.
        const float end = TestTime::Now() + seconds - 1e-4f;
        while (TestTime::Now() < end)
        {
            // Update comes before Step, so the level sees the clock as it stood at the start of
            // the frame.
            level->Update();
            Step();
        }
    }

    Ref<Game::GameFlowManager> m_Flow;
    std::vector<int32_t> m_Clips;
};
} // namespace

TEST_F(LevelManagerTest, ThePauseKeysPauseAndResumeWithTheMixAndTheControlsTable)
{
    // The keys pressed on successive frames, then what the level shows.
    constexpr int32_t kEscape = 27;
    constexpr int32_t kP = 112;
    const struct
    {
        std::vector<int32_t> presses;
        bool paused;
    } rows[] = {{{kP, kP}, false}, {{kEscape}, true}, {{kEscape, kP}, false}, {{kP, kEscape, kP}, true}};
    for (const auto& row : rows)
    {
        // The time scale is global and a row that ends paused leaves it at 0, so it is put back
        // before the next level is built.
        TestTime::Scale() = 1.0f;
        Ref<LevelManager> level = NewLevel();
        // A hundred seconds is far more than these few frames, which keeps anything tied to idling
        // from adding its own states or sounds.
        level->idlePeriod = 100.0f;
        level->idleTimer = 100.0f;
        SnapshotTransitions().clear();
        const size_t sounds = OneShots().size();
        for (int32_t key : row.presses)
        {
            // The key is down for a single Update. The second Update, with no key down, shows that
            // the new state holds and does not flip back. Both run even while the time scale is 0,
            // since the test calls them directly.
            TestKeys::Down() = {key};
            level->Update();
            TestKeys::Down().clear();
            level->Update();
            Step();
        }
        // Presses alternate between pausing and resuming, so integer division gives the resumes:
        // {P, Escape, P} pauses, resumes and pauses again, and 3 / 2 is 1. Either key may undo
        // what the other did.
        const size_t resumes = row.presses.size() / 2;
        EXPECT_EQ(level->paused, row.paused) << row.presses.size();
        EXPECT_EQ(TestTime::Scale(), row.paused ? 0.0f : 1.0f);
        // One transition for a press, no more: the frame without a key adds none.
        ASSERT_EQ(SnapshotTransitions().size(), row.presses.size());
        EXPECT_EQ(SnapshotTransitions().back(), (row.paused ? level->pausedMix : level->runningMix).Get());
        for (const Ref<TolvaEngine::Behaviour>& control : {level->controlA, level->controlB, level->controlC})
            EXPECT_EQ(control->get_enabled(), !row.paused);
        EXPECT_EQ(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable(), !row.paused);
        EXPECT_TRUE(level->pausePanel->get_activeSelf()) << "shown by the first pause; the close state hides it";
        // The pause clip and the Close state belong to resuming. A row with the single Escape
        // press expects neither.
        EXPECT_EQ(Count(level->pauseClip.Get(), sounds), resumes);
        EXPECT_EQ(Plays(level->pausePanel->GetComponent<TolvaEngine::Animator>(), "Close"), resumes);
        // The HUD object and the level on it go at once, so the next row's level is not joined by
        // this one. The other objects NewLevel made, such as the player and the bars, are not its
        // children and stay.
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelManagerTest, TheMixSwitchesBetweenNormalAndAlternate)
{
    Ref<LevelManager> level = NewLevel();
    EXPECT_TRUE(level->normalMixOn);
    SnapshotTransitions().clear();
    level->ApplyAlternateMix();
    EXPECT_FALSE(level->normalMixOn);
    level->ApplyNormalMix();
    EXPECT_TRUE(level->normalMixOn);
    // Comparing the whole list shows that each call makes exactly one transition, the alternate
    // mix first and then the normal one.
    EXPECT_EQ(SnapshotTransitions(), (std::vector<System::Object*>{level->alternateMix.Get(), level->normalMix.Get()}));
}

TEST_F(LevelManagerTest, TheLastTenSecondsPulseTheTimerTextsAndStartTheHurryCueOnceTable)
{
    Ref<LevelManager> level = NewLevel();
    level->timerRunning = true;
    level->idlePeriod = 100.0f;
    level->idleTimer = 100.0f;
    // The frame time is fixed because the rows add it to the time left: Update takes one frame
    // off, so 10.5 + 0.02 before the call becomes 10.5 after it.
    TestTime::Delta() = 0.02f;
    // The clock before the frame, the seconds left after it, the colour and the jingles so far.
    const struct
    {
        float now;
        float left;
        bool red;
        size_t jingles;
    } rows[] = {{0.3f, 10.5f, false, 0}, {0.3f, 10.0f, true, 1}, {0.1f, 9.9f, false, 1}, {0.6f, 9.5f, true, 1},
                {0.8f, 9.0f, false, 1}, {1.4f, 8.0f, true, 1}, {1.9f, 0.5f, false, 1}};
    // One level runs through all the rows, so their order matters and the jingle column is a
    // running total. The first two rows share the clock at 0.3 and differ in the time left: 10.5
    // is still white, 10.0 is red and starts the jingle. After that the colour follows the place
    // within the second: red at 0.3, 0.4 and 0.6, white at 0.1, 0.8 and 0.9.
    for (const auto& row : rows)
    {
        TestTime::Now() = row.now;
        level->timeLeft = row.left + TestTime::Delta();
        level->Update();
        Step();
        const Color expected = row.red ? Color::get_red() : Color::get_white();
        EXPECT_TRUE(level->timerTextA->get_color() == expected) << row.now << " " << row.left;
        EXPECT_TRUE(level->timerTextB->get_color() == expected) << row.now << " " << row.left;
        EXPECT_EQ(Count(level->jingleClip.Get()), row.jingles) << row.left;
        // hurryStarted is the flag that keeps the cue from starting again in the later rows, where
        // the time left is still under ten seconds.
        EXPECT_EQ(level->hurryStarted, row.jingles > 0);
    }
    // The last row leaves half a second, so the level must not have ended by itself.
    EXPECT_FALSE(level->ended);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelManagerTest, TheTimeRunsOutOnceAndNotAfterTheLevelWasClearedAndTheTextsStopPulsing)
{
    for (bool clearedFirst : {false, true})
    {
        Ref<LevelManager> level = NewLevel();
        level->timerRunning = true;
        // Marked as already started, so the hurry jingle does not come in: the time left is well
        // inside the last ten seconds.
        level->hurryStarted = true;
        level->timeLeft = 0.03f;
        // The texts red as a pulse leaves them.
        level->timerTextA->set_color(Color::get_red());
        // Clearing ends the level before the clock does. The time left is still 0.03 s, so the
        // frames that follow would run it out if an ended level went on counting.
        if (clearedFirst)
            level->ClearLevel();
        // The mark is taken after clearing, so the counts below cover the frames from here on.
        const size_t sounds = OneShots().size();
        // With frames of 0.02 s the first Update leaves 0.01 s and the second goes below zero; the
        // frames after that would show a second time-up.
        Play(level, 0.1f);
        EXPECT_TRUE(level->ended);
        EXPECT_EQ(Count(level->timeUpClip.Get(), sounds), clearedFirst ? 0u : 1u) << clearedFirst;
        EXPECT_EQ(Text(level->statusText->get_text()), clearedFirst ? "LEVEL CLEAR" : "TIME UP");
        EXPECT_TRUE(level->resultsPanel->get_activeSelf());
        EXPECT_TRUE(level->playerController->inputLocked);
        EXPECT_EQ(level->playerController->lockTimer, 50.0f);
        EXPECT_FALSE(level->playerController->vulnerable);
        EXPECT_TRUE(level->player->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity() == Vector2(0.0f, 0.0f));
        // The texts stop pulsing once the level has ended: they keep the colour the end found
        // (red when cleared at once, white from the frame that pulsed before the time ran out),
        // through both halves of the pulse.
        const Color found = level->timerTextA->get_color();
        EXPECT_TRUE(found == (clearedFirst ? Color::get_red() : Color::get_white()));
        for (float now : {0.3f, 0.8f, 1.7f})
        {
            TestTime::Now() = now;
            level->Update();
            EXPECT_TRUE(level->timerTextA->get_color() == found) << clearedFirst << now;
        }
        EXPECT_EQ(Count(level->timeUpClip.Get(), sounds), clearedFirst ? 0u : 1u) << "the time-up runs once";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelManagerTest, TheGoalIsReachedAtItsTargetAndFinishesOnlyWhenAskedTable)
{
    for (bool finishOnGoal : {false, true})
    {
        Ref<LevelManager> level = NewLevel();
        level->goalTarget = 3;
        level->finishOnGoal = finishOnGoal;
        // The flag is checked before the count, so it is seen false after 0, 1 and 2 goals and
        // true once the third has been counted.
        for (int32_t goal = 1; goal <= 3; ++goal)
        {
            EXPECT_FALSE(level->goalReached) << goal;
            level->CountGoal();
        }
        EXPECT_TRUE(level->goalReached);
        // Reaching the goal and completing the level are two states. Without finishOnGoal the goal
        // is marked reached while the controls, the player's input and the pause button stay as
        // they were, and no Victory state is played.
        EXPECT_EQ(level->completed, finishOnGoal);
        EXPECT_EQ(level->controlA->get_enabled(), !finishOnGoal);
        EXPECT_EQ(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable(), !finishOnGoal);
        EXPECT_EQ(level->playerController->inputLocked, finishOnGoal);
        EXPECT_EQ(Plays(level->player->GetComponent<TolvaEngine::Animator>(), "Victory"), finishOnGoal ? 1u : 0u);
        // The blinker follows the half-second pulse once the goal is reached.
        TestTime::Now() = 0.3f;
        // Both rows go through this check, so the blinker keeps pulsing even after the level has
        // been completed.
        level->Update();
        EXPECT_TRUE(level->goalBlinker->get_enabled());
        TestTime::Now() = 0.8f;
        level->Update();
        EXPECT_FALSE(level->goalBlinker->get_enabled());
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
}

TEST_F(LevelManagerTest, TheTallyCountsTheScoreByOneAndTheBonusByTenAtMostTable)
{
    // From a shown total of 100, the first row adds its 3 points one at a time (101, 102, 103) and
    // then its bonus of 20 in tens (113, 123). The second has no points and ends on the remainder:
    // 110, 120, then 5 more for 125. The third has no bonus and stops at 102.
    const struct
    {
        int32_t points;
        int32_t collected;
        std::vector<int32_t> totals;
    } rows[] = {{3, 20, {101, 102, 103, 113, 123}}, {0, 25, {110, 120, 125}}, {2, 0, {101, 102}}};
    for (const auto& row : rows)
    {
        Ref<LevelManager> level = NewLevel();
        m_Flow->points = row.points;
        m_Flow->coins = 100;
        level->totalShown = 100;
        level->collected = row.collected;
        level->completed = row.collected > 0;
        const size_t sounds = OneShots().size();
        level->ShowResults();
        EXPECT_TRUE(level->resultsPanel->get_activeInHierarchy());
        // The flow manager is settled at once and the tally is for show. In the first row it
        // already holds 120 coins and 23 points while the text still reads 100, so a tally that is
        // cut short loses nothing.
        EXPECT_EQ(m_Flow->coins, 100 + row.collected);
        EXPECT_EQ(m_Flow->points, row.points + row.collected);
        EXPECT_EQ(Text(level->totalText->get_text()), "100");
        EXPECT_TRUE(level->tallyRunning);
        std::vector<int32_t> totals;
        int32_t last = level->totalShown;
        // The cap of 200 frames makes a tally that does not finish fail the check below instead of
        // hanging the test.
        for (int frame = 0; frame < 200 && level->tallyRunning; ++frame)
        {
            Step();
            // A total is noted when it has changed, since a step may span several frames. Two
            // steps in a single frame would leave a gap in the list, so the comparison also shows
            // that a frame adds one step at most.
            if (level->totalShown != last)
                totals.push_back(last = level->totalShown);
        }
        EXPECT_FALSE(level->tallyRunning);
        EXPECT_EQ(totals, row.totals) << row.points << " " << row.collected;
        // One counting sound and one Bump go with each step: five in the first row, three in the
        // second, two in the third.
        EXPECT_EQ(Count(level->countClip.Get(), sounds), row.totals.size());
        EXPECT_EQ(Text(level->totalText->get_text()), std::to_string(row.totals.back()));
        EXPECT_EQ(Text(level->scoreText->get_text()), "0");
        EXPECT_EQ(Plays(level->totalAnimator, "Bump"), row.totals.size());
        // Nothing to add: the refusal and a red bonus.
        EXPECT_EQ(Count(level->refusedClip.Get(), sounds), row.collected == 0 ? 1u : 0u);
        EXPECT_EQ(level->bonusText->get_color() == Color::get_red(), row.collected == 0);
        // Time for the closing sounds to play. The two counts below still start from the mark
        // taken before ShowResults, so they cover the whole tally and not just these 0.4 s.
        RunFor(0.4f);
        EXPECT_EQ(Count(level->tallyDoneClip.Get(), sounds), 2u);
        EXPECT_EQ(Count(level->tallyEndClip.Get(), sounds), 1u);
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelManagerTest, ContinuingDuringTheTallySkipsToItsEndAndKeepsThePanel)
{
    Ref<LevelManager> level = NewLevel();
    m_Flow->points = 40;
    level->collected = 30;
    level->completed = true;
    level->ShowResults();
    RunFor(1.0f);
    Step();
    // An assertion, not an expectation: the press has to land in the middle of the tally. After
    // the tally's end the same press would lead on to the next scene.
    ASSERT_TRUE(level->tallyRunning);
    const int32_t counted = level->totalShown;
    EXPECT_GT(counted, 0);
    // The press raises a flag and nothing else. The running tally acts on it in the next frame,
    // which is why a Step comes before the totals are checked.
    level->OnContinuePressed();
    EXPECT_TRUE(level->skipTally);
    Step();
    EXPECT_FALSE(level->tallyRunning);
    // The 40 points and the bonus of 30 in full, whatever had been counted when the press came.
    EXPECT_EQ(level->totalShown, 70);
    EXPECT_EQ(Text(level->totalText->get_text()), "70");
    EXPECT_EQ(Text(level->bonusText->get_text()), "0");
    EXPECT_TRUE(level->resultsPanel->get_activeSelf());
    // The press is used up by the skip: no scene load has been asked for, and the panel stays up
    // so the player can read the totals.
    EXPECT_TRUE(SceneLoads().empty());
}

TEST_F(LevelManagerTest, ContinuingReloadsAnUnfinishedTrainingAndOtherwiseLoadsTheHubTable)
{
    // Training is loaded again when it was not completed. Failing an ordinary level still leads to
    // the hub, as the third row shows.
    const struct
    {
        const char* scene;
        bool completed;
        const char* next;
    } rows[] = {{"Training", false, "Training"}, {"Training", true, "Hub"}, {"Level4", false, "Hub"}, {"Level4", true, "Hub"}};
    for (const auto& row : rows)
    {
        // The record of scene loads outlives a row, and the checks below use exact sizes and
        // positions in it.
        SceneLoads().clear();
        ActiveSceneName() = row.scene;
        Ref<LevelManager> level = NewLevel();
        level->completed = row.completed;
        Ref<TolvaEngine::Animator> panel = level->resultsAnimatorObject->GetComponent<TolvaEngine::Animator>();
        // First press: the first panel state, then the next scene a second later.
        level->OnContinuePressed();
        EXPECT_EQ(Plays(panel, "ResultsFirst"), 1u);
        EXPECT_TRUE(SceneLoads().empty()) << row.scene;
        // The second before the load, plus a little more so that the frame on which it falls due
        // is included.
        RunFor(1.02f);
        ASSERT_EQ(SceneLoads().size(), 1u) << row.scene << row.completed;
        EXPECT_EQ(SceneLoads()[0].scene, row.next);
        // From the first panel state a press goes on to the second and loads at once.
        level->OnContinuePressed();
        EXPECT_EQ(Plays(panel, "ResultsSecond"), 1u);
        // There is no frame between the press and this check, so the load was asked for within the
        // press itself. The level is still here to be pressed again because a load is recorded and
        // the scene is not replaced.
        ASSERT_EQ(SceneLoads().size(), 2u);
        EXPECT_EQ(SceneLoads()[1].scene, row.next);
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
}

TEST_F(LevelManagerTest, TheHealthBarFillsFlashesOnACopyAndShowsTheFaceTable)
{
    const Color heal(0.2f, 1.0f, 0.4f, 1.0f);
    // The health is out of 16. 12 fills 0.75 of the bar and shows the good face, 8 fills half and
    // shows the medium one, 3 fills 0.1875 and shows the low one. Healing to 12 shows the healed
    // face in place of the good one, and at 0 no face is played.
    const struct
    {
        int32_t health;
        bool healed;
        const char* face;
    } rows[] = {{8, false, "FaceMedium"}, {12, true, "FaceHealed"}, {12, false, "FaceGood"}, {3, false, "FaceLow"}, {0, false, nullptr}};
    for (const auto& row : rows)
    {
        Ref<LevelManager> level = NewLevel();
        level->playerController->healColor = heal;
        // A grey that is neither white nor the heal colour, so the flash and the return to the old
        // colour can both be seen.
        const Color before(0.5f, 0.5f, 0.5f, 1.0f);
        level->healthBar->set_color(before);
        // The material before the flash. The flash swaps the shader, and doing that on a shared
        // material would change every graphic drawn with it, so the bar must have a copy of its
        // own by the time the shader changes.
        Ref<TolvaEngine::Material> shared = level->healthBar->get_material();
        // Cleared because the check below counts the states of any animator, not just the face's.
        PlayedStates().clear();
        level->SetHealth(row.health, row.healed, 16.0f);
        EXPECT_FLOAT_EQ(level->healthBar->get_fillAmount(), float(row.health) / 16.0f);
        EXPECT_EQ(level->health, row.health);
        EXPECT_TRUE(level->healthBar->get_color() == (row.healed ? heal : Color::get_white())) << row.health << row.healed;
        Ref<TolvaEngine::Material> copy = level->healthBar->get_material();
        EXPECT_NE(copy.Get(), shared.Get());
        EXPECT_EQ(copy->get_shader().Get(), level->flashShader.Get());
        // Faces of the face animator only; the healed flash leaves the mood alone.
        ASSERT_EQ(PlayedStates().size(), row.face != nullptr ? 1u : 0u) << row.health;
        if (row.face != nullptr)
        {
            EXPECT_EQ(Plays(level->faceAnimator, row.face), 1u) << row.health;
        }
        // One frame ends the flash: the colour and the ordinary shader come back, but on the copy,
        // which the bar keeps.
        Step();
        EXPECT_TRUE(level->healthBar->get_color() == before);
        EXPECT_EQ(copy->get_shader().Get(), level->normalShader.Get());
        EXPECT_EQ(level->healthBar->get_material().Get(), copy.Get()) << "the copy stays";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
}

TEST_F(LevelManagerTest, ADefeatedFoeEmptiesItsBarTurnsRedAndHidesAnIconWithoutADefeatedPortraitLater)
{
    Ref<LevelManager> level = NewLevel();
    Ref<TolvaEngine::Sprite> portrait = NewSprite();
    level->foeIcon->set_sprite(portrait);
    // Switched off first, so the check below shows that SetFoeHealth turns the icon on again.
    level->foeIcon->set_enabled(false);
    level->SetFoeHealth(nullptr, false, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(level->foeBar->get_fillAmount(), 0.0f);
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_white()) << "the flash first";
    EXPECT_TRUE(level->foeIcon->get_enabled());
    Step();
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_red());
    // Together with the next wait this brackets the hiding at about half a second: the icon is
    // still on after one frame and 0.4 s, and gone 0.12 s later.
    RunFor(0.4f);
    EXPECT_TRUE(level->foeIcon->get_enabled());
    RunFor(0.12f);
    EXPECT_FALSE(level->foeIcon->get_enabled());
    // The icon is disabled and its sprite left alone, so the portrait is there again when the icon
    // is next enabled.
    EXPECT_EQ(level->foeIcon->get_sprite().Get(), portrait.Get());

    // A foe beaten with a defeated portrait (one with its engine object) keeps it on show.
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(4), int32_t(4));
    // Made through Create because it must have an engine object behind it. A sprite without one
    // tests as unset, and the icon would be hidden as if no defeated portrait had been given.
    Ref<TolvaEngine::Sprite> defeated = TolvaEngine::Sprite::Create(texture, TolvaEngine::Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100.0f);
    level->foeIcon->set_enabled(true);
    level->SetFoeHealth(defeated, false, 0.0f, 5.0f);
    RunFor(0.6f);
    EXPECT_TRUE(level->foeIcon->get_enabled()) << "the defeated portrait was hidden";
    EXPECT_EQ(level->foeIcon->get_sprite().Get(), defeated.Get());
    // The test made these two itself and lets them go itself, the sprite before the texture it was
    // cut from.
    TolvaEngine::Object::DestroyImmediate(defeated);
    TolvaEngine::Object::DestroyImmediate(texture);

    // A plain bar is white with no flash, and a living foe keeps its icon.
    level->foeIcon->set_enabled(true);
    level->SetFoeHealth(nullptr, true, 3.0f, 5.0f);
    // Longer than the half second after which a beaten foe's icon goes, so an icon still on means
    // that no hiding was pending.
    RunFor(0.6f);
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_white());
    EXPECT_TRUE(level->foeIcon->get_enabled());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
TEST_F(LevelManagerTest, TheCuesPlayTheirIntroThenLoopAndJinglesLeaveThePitchAtOnePointOneTable)
{
    Ref<LevelManager> level = NewLevel();
    // 22050 samples at 44100 a second are half a second, the time the first row allows the intro.
    Ref<TolvaEngine::AudioClip> intro = TolvaEngine::AudioClip::Create(Str("Intro"), 22050, 1, 44100, false);
    ASSERT_NE(intro.Get(), nullptr);
    // This clip does not come from NewClip, so its ID is added by hand for TearDown to find.
    m_Clips.push_back(intro->GetInstanceID());
    Ref<TolvaEngine::AudioClip> loop = NewClip();
    level->cueAIntro = intro;
    level->cueALoop = loop;
    level->cueBLoop = loop;
    // The engine's source behind the script component, read directly for the loop flag and the
    // pitch.
    auto* music = static_cast<::AudioSource*>(InstanceIDToLoadedObject(level->musicSource->GetInstanceID()));
    const struct
    {
        const char* cue;
        float introFor;
    } rows[] = {{"PlayCueA", 0.5f}, {"PlayCueB", 0.0f}};
    for (const auto& row : rows)
    {
        // A coroutine runs up to its first wait inside this call, so the clip can be checked with
        // no frame in between. Cue B has no intro here and is on its loop straight away.
        level->StartCoroutine(Str(row.cue));
        if (row.introFor > 0.0f)
        {
            EXPECT_EQ(level->musicSource->get_clip().Get(), intro.Get()) << row.cue;
            EXPECT_FALSE(music->GetLoop());
            // The intro's time and a little more, after which the source must have moved to the
            // loop clip with looping on.
            RunFor(row.introFor + 0.02f);
        }
        EXPECT_EQ(level->musicSource->get_clip().Get(), loop.Get()) << row.cue;
        EXPECT_TRUE(music->GetLoop()) << row.cue;
    }

    // Played twice to show that the pitch is set to 1.1 and not raised by 0.1 each time: a second
    // jingle that added to it would leave 1.2.
    for (int jingle = 1; jingle <= 2; ++jingle)
    {
        SourceCalls().clear();
        level->StartCoroutine(Str("PlayJingle"));
        ASSERT_FALSE(SourceCalls().empty());
        // The first thing asked of a source is to pause, before the jingle's own changes.
        EXPECT_EQ(SourceCalls()[0].call, "Pause");
        EXPECT_EQ(Count(level->jingleClip.Get()), size_t(jingle));
        Step();
        EXPECT_FLOAT_EQ(music->GetPitch(), 1.1f) << jingle;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The cues with an optional intro play it when it is set; the closing cue says so first; the
// jingle rings once at half volume; a good health with no face to show
// it warns instead.
TEST_F(LevelManagerTest, TheOtherCuesPlayTheirIntroWhenSetAndAFaceMissingIsWarnedOfTable)
{
    Ref<LevelManager> level = NewLevel();
    Ref<TolvaEngine::AudioClip> intro = TolvaEngine::AudioClip::Create(Str("Intro"), 22050, 1, 44100, false);
    ASSERT_NE(intro.Get(), nullptr);
    m_Clips.push_back(intro->GetInstanceID());
    Ref<TolvaEngine::AudioClip> loopB = NewClip(), loopC = NewClip(), loopD = NewClip();
    level->cueBIntro = intro;
    level->cueBLoop = loopB;
    level->cueCLoop = loopC;
    level->cueDIntro = intro;
    level->cueDLoop = loopD;
    auto* music = static_cast<::AudioSource*>(InstanceIDToLoadedObject(level->musicSource->GetInstanceID()));
    // Cue C is left without an intro and must go to its loop at once, while B and D play theirs
    // first. The three loops are different clips, so a cue that picked another's loop would be
    // caught.
    const struct
    {
        const char* cue;
        bool intro;
        TolvaEngine::AudioClip* loop;
        const char* line;
    } rows[] = {{"PlayCueB", true, loopB.Get(), nullptr}, {"PlayCueC", false, loopC.Get(), nullptr},
                {"PlayCueD", true, loopD.Get(), "Playing the closing music"}};
    for (const auto& row : rows)
    {
        // The log is shared by the whole test, so the number of lines is noted before the cue and
        // the new ones are counted from there.
        const size_t logs = Logged(3).size();
        level->StartCoroutine(Str(row.cue));
        const std::vector<std::string> lines = Logged(3);
        EXPECT_EQ(lines.size() - logs, row.line != nullptr ? 1u : 0u) << row.cue;
        // The size is checked again because the expectation above does not stop the test, and
        // without a new line the index would run past the end.
        if (row.line != nullptr && lines.size() > logs)
        {
            EXPECT_EQ(lines[logs], row.line);
        }
        if (row.intro)
        {
            EXPECT_EQ(level->musicSource->get_clip().Get(), intro.Get()) << row.cue;
            EXPECT_FALSE(music->GetLoop()) << row.cue;
            // The test world's clips report no length: the loop follows on the next frame.
            Step();
        }
        EXPECT_EQ(level->musicSource->get_clip().Get(), row.loop) << row.cue;
        EXPECT_TRUE(music->GetLoop()) << row.cue;
    }

    const size_t sounds = OneShots().size();
    level->StartCoroutine(Str("PlayJingle"));
    // Exactly one new sound right after the call. It is an assertion because the next lines read
    // the last entry.
    ASSERT_EQ(OneShots().size(), sounds + 1);
    EXPECT_EQ(OneShots().back().clip, level->jingleClip.Get());
    EXPECT_EQ(OneShots().back().volumeScale, 0.5f);

    level->faceAnimator = nullptr;
    const size_t warnings = Logged(2).size();
    // 12 of 16 is the case that shows the good face. With no animator the level logs one warning
    // and carries on; the Step below then lets the flash on the bar finish.
    level->SetHealth(12, false, 16.0f);
    ASSERT_EQ(Logged(2).size(), warnings + 1);
    EXPECT_EQ(Logged(2).back(), "The HUD has no face animator");
    Step();
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

namespace
{
// The screen the level starts on, and the resolutions the scripts asked it for.
class LevelStartScreen : public NullScreenManager
{
public:
    // The size reported is whatever the test has set. It does not follow a requested resolution.
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    void RequestResolution(int32_t w, int32_t h, bool fullScreen, int32_t rate) override
    {
        // Full screen is stored as 1 or 0 so that a request fits a list of integers: {960, 640, 1,
        // 0} is 960 by 640, full screen, rate 0.
        requests.push_back({w, h, fullScreen ? 1 : 0, rate});
    }
    int32_t width = 1334, height = 750;
    std::vector<std::vector<int32_t>> requests;
};
// One object for the whole run, like the device below, so SetUp has to put their fields back
// before a test uses them.
LevelStartScreen gLevelStartScreen;

class LevelStartDevice : public NullShellScriptServices
{
public:
    core::string GetDeviceModel() override { return model; }
    core::string model;
};
LevelStartDevice gLevelStartDevice;

// The level with everything its start uses: a main camera, the wide panel and the HUD frame, the
// shot marker, two weapons ("W00" with one shot, "W10", new, with two) with their slots and
// badges, three shot icons 10 apart, the coins, two hint entries with their faders, the options
// panel with its sliders wired to their handlers, and the music cue A.
class LevelStartTest : public LevelManagerTest
{
protected:
    void SetUp() override
    {
        LevelManagerTest::SetUp();
        gLevelStartScreen.width = 1334;
        gLevelStartScreen.height = 750;
        gLevelStartScreen.requests.clear();
        gLevelStartDevice.model.clear();
        // Installed after the fields are reset, so the level does not meet the size or model an
        // earlier test left.
        SetScreenManager(&gLevelStartScreen);
        SetShellScriptServices(&gLevelStartDevice);
    }
    void TearDown() override
    {
        for (int32_t id : m_Icons)
            if (::Object* icon = InstanceIDToLoadedObject(id))
                DestroySingleObject(icon);
        // UseScreen changes this global as well, so the width is put back here for the tests that
        // follow.
        TestInput::screenWidth = 800;
        LevelManagerTest::TearDown();
        // Unset after the base has taken the world down, so objects that ask for the screen or the
        // device while they go still find them.
        SetShellScriptServices(nullptr);
        SetScreenManager(nullptr);
    }
    // The width is held in two places, the screen manager and the test input, and they have to
    // agree. Set it through this method and not on the screen alone.
    void UseScreen(int32_t width, int32_t height)
    {
        gLevelStartScreen.width = width;
        gLevelStartScreen.height = height;
        TestInput::screenWidth = width;
    }

    // A sprite with an engine object behind it: one that tests as set.
    Ref<TolvaEngine::Sprite> NewIcon()
    {
        auto* sprite = static_cast<::Sprite*>(::Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemTest, kCreateObjectDefault));
        m_Icons.push_back(sprite->GetInstanceID());
        return Ref<TolvaEngine::Sprite>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sprite)));
    }

    // Adds to NewLevel what Start looks for, but does not call Start, so a test can still change
    // the level first. It can be called again within a test, as the tables do.
    Ref<LevelManager> NewReadyLevel()
    {
        ::GameObject* cameraObject = CreateGameObjectWithComponents("Main Camera", true, {"Transform", "Camera"});
        m_Made.push_back(cameraObject->GetInstanceID());
        cameraObject->SetTag(kMainCameraTag);
        m_Camera = cameraObject->QueryComponent<::Camera>();

        Ref<LevelManager> level = NewLevel();
        level->widePanel = Ui("WidePanel");
        // Hidden beforehand, so a panel found showing was switched on by Start.
        level->widePanel->SetActive(false);
        m_Frame = NewRectTransform("HudFrame");
        level->hudFrame = m_Frame->get_gameObject();
        // No field is given this object: Start has to find the marker by its name, so the name
        // must stay as it is.
        NewGameObject("ShotMarker");
        level->faceObject = level->faceAnimator->get_gameObject();
        // An empty intro has no length, so the loop takes over on the next frame.
        level->cueAIntro = NewClip();
        level->cueALoop = NewClip();
        level->coinsText = NewText("Coins");
        level->coinsLabelObject = Ui("CoinsLabel");
        GiveAnimator(level->coinsLabelObject);
        level->emptyShotSprite = NewSprite();

        Ref<Game::WeaponShot> first = Weapon(m_Flow, 0, 0)->GetComponent<Game::WeaponShot>();
        Ref<Game::WeaponShot> second = Weapon(m_Flow, 1, 0)->GetComponent<Game::WeaponShot>();
        first->isNew = false;
        first->shotCount = 1;
        first->icon = NewIcon();
        // An icon that tests as unset leaves its slot's sprite.
        second->icon = NewSprite();
        second->isNew = true;
        second->shotCount = 2;
        for (const Ref<Game::WeaponShot>& weapon : {first, second})
        {
            // Four sprites for a weapon, of which the tests expect numbers 1 and up for its shots:
            // one shot shows sprite 1, two show 1 and 2.
            weapon->shotSprites = cilnat::Array<Ref<TolvaEngine::Sprite>>::New(4);
            for (int32_t i = 0; i < 4; ++i)
                (*weapon->shotSprites)[i] = NewSprite();
        }
        // The list is refilled so that an index means the same weapon everywhere: 0 is the old one
        // in the player's hands, 1 the new one.
        m_Flow->weapons->Clear();
        m_Flow->weapons->Add(first->get_gameObject());
        m_Flow->weapons->Add(second->get_gameObject());
        level->playerController->weapon = first;
        level->newBadge = Ui("NewBadge");
        level->newBadge->SetActive(false);
        level->weaponSlots = LevelManager::Images::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<TolvaEngine::UI::Image> slot = Ui(("Slot" + std::to_string(i)).c_str())->AddComponent<TolvaEngine::UI::Image>();
            Ref<TolvaEngine::GameObject> badge = Ui(("Badge" + std::to_string(i)).c_str());
            // The badge is the slot's first child, and the tests reach it as child 0. Another
            // child added before it would break them.
            badge->get_transform()->SetParent(slot->get_transform());
            badge->SetActive(false);
            (*level->weaponSlots)[i] = slot;
        }
        level->shotIcons = LevelManager::Images::New(3);
        // The icons stand at x = 10, 20 and 30, so the marker's position tells which of them it
        // was put on.
        for (int32_t i = 0; i < 3; ++i)
        {
            (*level->shotIcons)[i] = Ui(("ShotIcon" + std::to_string(i)).c_str())->AddComponent<TolvaEngine::UI::Image>();
            (*level->shotIcons)[i]->get_transform()->set_position(Vector3(10.0f * float(i + 1), 5.0f, 0.0f));
        }

        level->hintEntries = LevelManager::Hints::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Game::HintEntry> entry = cilnat::NewObject<Game::HintEntry>();
            entry->text = NewText(("HintText" + std::to_string(i)).c_str());
            entry->text->set_text(Str("hint"));
            entry->image = Ui(("HintImage" + std::to_string(i)).c_str())->AddComponent<TolvaEngine::UI::Image>();
            entry->fader = Ui(("HintFader" + std::to_string(i)).c_str())->AddComponent<Game::ColorFader>();
            // The fader works on the text and image of its own entry. White to red makes the fade
            // plain to see, and keeps the two entries from being mixed up.
            entry->fader->graphicA = entry->text;
            entry->fader->graphicB = entry->image;
            entry->fader->fromColor = Color::get_white();
            entry->fader->toColor = Color::get_red();
            (*level->hintEntries)[i] = entry;
        }
        // The address of the field decides the object's name, so the two sources can share the
        // loop. Their sprites are separate objects, which lets a test tell which hint was used.
        for (Ref<TolvaEngine::GameObject>* source : {&level->hintASource, &level->hintBSource})
        {
            *source = Ui(source == &level->hintASource ? "HintA" : "HintB");
            (*source)->AddComponent<TolvaEngine::SpriteRenderer>()->set_sprite(NewSprite());
        }

        Ref<Game::OptionsPanel> options = Ui("Options")->AddComponent<Game::OptionsPanel>();
        options->mixer = cilnat::NewObject<TolvaEngine::Audio::AudioMixer>();
        options->levelLabelA = NewText("LabelA");
        options->levelLabelB = NewText("LabelB");
        using LevelCall = TolvaEngine::Events::EventCallback1<float>;
        // Range first, then the value, and the handlers after the loop: -10 goes in without a call
        // to the mixer. The value differs from the stored levels the tests save, so a slider that
        // was not updated shows.
        for (Ref<TolvaEngine::UI::Slider>* slider : {&options->levelSliderA, &options->levelSliderB})
        {
            *slider = Ui(slider == &options->levelSliderA ? "SliderA" : "SliderB")->AddComponent<TolvaEngine::UI::Slider>();
            (*slider)->set_minValue(-80.0f);
            (*slider)->set_maxValue(0.0f);
            (*slider)->set_value(-10.0f);
        }
        options->muteToggleA = Ui("MuteA")->AddComponent<TolvaEngine::UI::Toggle>();
        options->muteToggleB = Ui("MuteB")->AddComponent<TolvaEngine::UI::Toggle>();
        options->levelSliderA->get_onValueChanged()->AddListener(LevelCall::New(options, &Game::OptionsPanel::OnLevelAChanged));
        options->levelSliderB->get_onValueChanged()->AddListener(LevelCall::New(options, &Game::OptionsPanel::OnLevelBChanged));
        level->optionsPanel = options;
        return level;
    }
    static Rectf ViewportOf(::Camera* camera) { return camera->GetNormalizedViewportRect(); }
    static std::vector<System::Object*> Sprites(const Ref<LevelManager>& level)
    {
        std::vector<System::Object*> shown;
        for (int32_t i = 0; i < 3; ++i)
            shown.push_back((*level->shotIcons)[i]->get_sprite().Get());
        return shown;
    }

    ::Camera* m_Camera = nullptr;
    Ref<TolvaEngine::RectTransform> m_Frame;
    std::vector<int32_t> m_Icons;
};
} // namespace

TEST_F(LevelStartTest, TheStartFitsTheViewToTheScreenAndAsksSmallDevicesForTheirResolutionTable)
{
    // The screen, the device, then whether the wide panel shows, the viewport, whether the HUD
    // frame is inset (offsets (75, 0) and (-75, 0): 150 narrower, centred) and the resolution
    // asked.
    const struct
    {
        int32_t width, height;
        const char* model;
        bool wide;
        Rectf viewport;
        bool inset;
        std::vector<std::vector<int32_t>> requests;
    } rows[] = {
        {2436, 1125, "", true, Rectf(0.156f, 0.25f, 0.687f, 0.75f), true, {}},
        {1920, 1080, "iPhone4,1", true, Rectf(0.08f, 0.25f, 0.84f, 0.75f), false, {}},
        {1024, 768, "iPhone3,1", false, Rectf(0.0f, 0.0f, 1.0f, 1.0f), false, {{960, 640, 1, 0}}},
        {1334, 750, "", true, Rectf(0.08f, 0.25f, 0.84f, 0.75f), false, {}},
    };
    // Width over height tells the rows apart. 2436x1125 is about 2.17 and gets the narrowest view
    // and the inset frame, 1920x1080 and 1334x750 are both about 1.78 and share a viewport, and
    // 1024x768 is 1.33 and keeps the full one. The reduced views are centred (0.08 + 0.84 leaves
    // 0.08 on the right) and leave the bottom quarter free.
    for (const auto& row : rows)
    {
        UseScreen(row.width, row.height);
        gLevelStartDevice.model = row.model;
        gLevelStartScreen.requests.clear();
        Ref<LevelManager> level = NewReadyLevel();
        // A size and position that the inset would not produce, so a frame left alone can be told
        // from one that was moved.
        m_Frame->set_sizeDelta(Vector2(40.0f, 30.0f));
        m_Frame->set_anchoredPosition(Vector2(5.0f, 6.0f));
        level->Start();
        const std::string label = std::to_string(row.width) + "x" + std::to_string(row.height);
        EXPECT_EQ(level->widePanel->get_activeSelf(), row.wide) << label;
        const Rectf viewport = ViewportOf(m_Camera);
        EXPECT_NEAR(viewport.x, row.viewport.x, 1e-6f) << label;
        EXPECT_NEAR(viewport.y, row.viewport.y, 1e-6f) << label;
        EXPECT_NEAR(viewport.width, row.viewport.width, 1e-6f) << label;
        EXPECT_NEAR(viewport.height, row.viewport.height, 1e-6f) << label;
        const Vector2 size = m_Frame->get_sizeDelta();
        const Vector2 at = m_Frame->get_anchoredPosition();
        EXPECT_TRUE(size == (row.inset ? Vector2(-150.0f, 0.0f) : Vector2(40.0f, 30.0f))) << label << " " << size.x << " " << size.y;
        EXPECT_TRUE(at == (row.inset ? Vector2(0.0f, 0.0f) : Vector2(5.0f, 6.0f))) << label << " " << at.x << " " << at.y;
        // Of the two device models, iPhone3,1 asks for a smaller resolution and iPhone4,1 does
        // not. The two rows without a model ask for nothing.
        EXPECT_EQ(gLevelStartScreen.requests, row.requests) << label;
        // What the start also found.
        EXPECT_EQ(level->flow.Get(), m_Flow.Get());
        EXPECT_EQ(level->flashShader.Get(), TolvaEngine::Shader::Find(Str("Game/SpriteFlash")).Get());
        EXPECT_EQ(level->normalShader.Get(), TolvaEngine::Shader::Find(Str("Sprites/Default")).Get());
        EXPECT_EQ(level->shotMarker.Get(), TolvaEngine::GameObject::Find(Str("ShotMarker"))->get_transform().Get());
        EXPECT_EQ(level->effectsSource.Get(), level->GetComponent<TolvaEngine::AudioSource>().Get());
        EXPECT_EQ(level->musicSource->get_clip().Get(), level->cueAIntro.Get()) << "the level music starts";
        Step();
        EXPECT_EQ(level->musicSource->get_clip().Get(), level->cueALoop.Get()) << "and loops after its empty intro";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelStartTest, TheStartShowsTheWeaponsShotsCoinsAndStoredAudioLevels)
{
    // The levels are stored before the level is built and started, since Start is what reads them.
    savekit::SaveKit::Save(-30.0f, Str("settings.sav?tag=levelA"));
    savekit::SaveKit::Save(-80.0f, Str("settings.sav?tag=levelB"));
    m_Flow->coins = 42;
    Ref<LevelManager> level = NewReadyLevel();
    const Ref<TolvaEngine::Sprite> kept = NewSprite();
    (*level->weaponSlots)[1]->set_sprite(kept);
    // Cleared after the level is built, so the two records hold what Start did and nothing from
    // the set-up.
    MixerCalls().clear();
    PlayedStates().clear();
    level->Start();

    // The second weapon is new: its badge and the shared one show; a slot shows its weapon's
    // icon when the icon is set.
    EXPECT_TRUE(level->newBadge->get_activeSelf());
    EXPECT_FALSE((*level->weaponSlots)[0]->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE((*level->weaponSlots)[1]->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_EQ((*level->weaponSlots)[0]->get_sprite().Get(), (*m_Flow->weapons)[0]->GetComponent<Game::WeaponShot>()->icon.Get());
    EXPECT_EQ((*level->weaponSlots)[1]->get_sprite().Get(), kept.Get());
    // One shot: its sprite, then the empty one twice; the marker on the first icon.
    Ref<Game::WeaponShot> first = level->playerController->weapon;
    EXPECT_EQ(Sprites(level), (std::vector<System::Object*>{(*first->shotSprites)[1].Get(), level->emptyShotSprite.Get(), level->emptyShotSprite.Get()}));
    EXPECT_TRUE(level->shotMarker->get_position() == Vector3(10.0f, 5.0f, 0.0f));

    EXPECT_EQ(Text(level->coinsText->get_text()), "42");
    // The shown total starts from the coins already owned, so a later tally counts on from 42 and
    // not from 0.
    EXPECT_EQ(level->totalShown, 42);
    EXPECT_EQ(Plays(level->coinsLabelObject->GetComponent<TolvaEngine::Animator>(), "Bump"), 1u);

    // The stored levels reach the sliders, and their handlers run.
    EXPECT_EQ(level->optionsPanel->levelSliderA->get_value(), -30.0f);
    EXPECT_EQ(level->optionsPanel->levelSliderB->get_value(), -80.0f);
    // On a range of -80 to 0, a level of -30 is 50 / 80 or 62.5 percent, shown as 62. The lowest
    // level, -80, is shown as 0 and turns its mute toggle on.
    EXPECT_EQ(Text(level->optionsPanel->levelLabelA->get_text()), "62");
    EXPECT_EQ(Text(level->optionsPanel->levelLabelB->get_text()), "0");
    EXPECT_FALSE(level->optionsPanel->muteToggleA->get_isOn());
    EXPECT_TRUE(level->optionsPanel->muteToggleB->get_isOn());
    // One call for each slider, A before B. Turning on mute B adds no third call.
    ASSERT_EQ(MixerCalls().size(), 2u);
    EXPECT_EQ(MixerCalls()[0].parameter, "LevelA");
    EXPECT_EQ(MixerCalls()[0].value, -30.0f);
    EXPECT_EQ(MixerCalls()[1].parameter, "LevelB");
    EXPECT_EQ(MixerCalls()[1].value, -80.0f);
    const std::vector<std::string> lines = Logged(3);
    // rfind with a start position of 0 can match at the very beginning only, so this counts the
    // lines with that prefix. The ratio after it is left open.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("The main camera's aspect ratio is ", 0) == 0; }),
              1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Without its coin text the HUD says so before the count fails to show.
TEST_F(LevelStartTest, WithoutACoinTextShowingTheCoinsWarnsAndThenFails)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->flow = m_Flow;
    level->coinsText = nullptr;
    const size_t warnings = Logged(2).size();
    // CallMessage hands back the name of the exception that came out of the message, so the test
    // can go on and find the warning logged before it.
    EXPECT_EQ(CallMessage(level.Get(), "ShowCoins"), "System.NullReferenceException");
    ASSERT_EQ(Logged(2).size(), warnings + 1);
    EXPECT_EQ(Logged(2).back(), "The HUD has no coin text");
}

// A level with nothing for a part of the shared HUD (the way home has no foe for the foe's bar
// and portrait) names the part, and the start hides it; the other levels name none and keep it.
TEST_F(LevelStartTest, TheStartHidesTheHudPartsTheLevelHasNoUseForTable)
{
    const struct
    {
        const char* name;
        bool listed;   // the level names the foe's bar and portrait as unused
        bool withEmptySlot;
    } rows[] = {
        {"no list", false, false},
        {"the foe's parts listed", true, false},
        {"the foe's parts and an empty entry", true, true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<LevelManager> level = NewReadyLevel();
        Ref<TolvaEngine::GameObject> frame = NewGameObject("FoeFrame");
        // The bar hangs under the frame, and hiding the frame is enough to hide it. The bar's own
        // flags do not change then, so the check asks whether it is active in the hierarchy, while
        // the icon, listed directly, is checked by its own flag.
        level->foeBar->get_transform()->SetParent(frame->get_transform());
        if (row.listed)
        {
            // With an empty slot the list is the frame, null and the icon. The null sits in the
            // middle, so Start has to step over it to reach the icon; stopping there would leave
            // the icon showing.
            level->unusedHudParts = LevelManager::Objects::New(row.withEmptySlot ? 3 : 2);
            (*level->unusedHudParts)[0] = frame;
            (*level->unusedHudParts)[row.withEmptySlot ? 2 : 1] = level->foeIcon->get_gameObject();
        }
        level->Start();
        EXPECT_EQ(level->foeBar->get_isActiveAndEnabled(), !row.listed);
        EXPECT_EQ(level->foeIcon->get_gameObject()->get_activeSelf(), !row.listed);
        EXPECT_TRUE(level->healthBar->get_gameObject()->get_activeSelf()) << "the player's own bar stays";
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
        // The frame is not a child of the HUD object, so it is destroyed separately, or the next
        // case would find a second one.
        TolvaEngine::Object::DestroyImmediate(frame);
    });
}

TEST_F(LevelStartTest, WithoutStoredLevelsTheSlidersKeepTheirsAndNoHandlerRuns)
{
    Ref<LevelManager> level = NewReadyLevel();
    MixerCalls().clear();
    level->Start();
    // The -10 from NewReadyLevel. Nothing was saved in this test, so Start has no value to set,
    // and without a change the handlers stay quiet.
    EXPECT_EQ(level->optionsPanel->levelSliderA->get_value(), -10.0f);
    EXPECT_EQ(level->optionsPanel->levelSliderB->get_value(), -10.0f);
    EXPECT_TRUE(MixerCalls().empty());
}

// An ended level shows its results: neither the pause button nor the keys pause over them, but
// a level paused as it ended is still let go.
TEST_F(LevelStartTest, AnEndedLevelDoesNotPauseOverItsResults)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->Start();
    TestTime::Scale() = 1.0f;
    level->pausePanel->SetActive(false);
    level->ended = true;
    // The refused toggle leaves no trace: the flag, the time scale and the panel are all as
    // before.
    level->TogglePause();
    EXPECT_FALSE(level->paused);
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_FALSE(level->pausePanel->get_activeSelf());

    level->ended = false;
    level->TogglePause();
    ASSERT_TRUE(level->paused);
    level->ended = true;
    // The level had ended while paused, with the time scale at 0. Refusing this toggle as well
    // would leave the game frozen behind the results, so ending blocks the way into a pause but
    // not the way out.
    level->TogglePause();
    EXPECT_FALSE(level->paused);
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The options opened over the pause panel close when the level resumes (the pause key while
// they are up), and a pause opens without them.
TEST_F(LevelStartTest, ResumingClosesTheOptionsOpenOverThePause)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->Start();
    TestTime::Scale() = 1.0f;
    Ref<TolvaEngine::GameObject> options = level->optionsPanel->get_gameObject();
    level->TogglePause();
    ASSERT_TRUE(level->paused);
    options->SetActive(true);
    level->TogglePause();
    EXPECT_FALSE(level->paused);
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_FALSE(options->get_activeSelf()) << "the options stayed up over the running level";
    // A second pause after the options were closed: it must open the pause panel without bringing
    // them back.
    level->TogglePause();
    EXPECT_TRUE(level->paused);
    EXPECT_FALSE(options->get_activeSelf());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelStartTest, WeaponSlotsRefuseWhatIsNotThereAndAPickResumesWithTheNewShotsTable)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->Start();
    TestTime::Scale() = 1.0f;
    // Picking a weapon is done from the pause panel, so the level is paused first. The refusals
    // below must leave it that way.
    level->TogglePause();
    ASSERT_TRUE(level->paused);
    Ref<TolvaEngine::Animator> panel = level->pausePanel->GetComponent<TolvaEngine::Animator>();

    // Slots beyond the list, or before it: the refusal only, still paused, the weapon kept.
    for (int32_t slot : {2, 7, -1})
    {
        // The list holds two weapons, so 2 is the first slot past its end and -1 lies before its
        // start. A single new sound in total means that the refusal is not joined by the closing
        // sound.
        const size_t sounds = OneShots().size();
        PlayedStates().clear();
        SnapshotTransitions().clear();
        level->SelectWeapon(slot);
        ASSERT_EQ(OneShots().size(), sounds + 1) << slot;
        EXPECT_EQ(Count(level->refusedClip.Get(), sounds), 1u) << slot;
        EXPECT_TRUE(level->paused);
        EXPECT_EQ(TestTime::Scale(), 0.0f);
        EXPECT_TRUE(PlayedStates().empty());
        EXPECT_TRUE(SnapshotTransitions().empty());
        EXPECT_EQ(level->playerController->weapon.Get(), (*m_Flow->weapons)[0]->GetComponent<Game::WeaponShot>().Get());
    }

    // The new weapon: the player takes it, its badge and the shared one go, the panel closes and
    // the level runs on with the normal mix.
    SnapshotTransitions().clear();
    const size_t sounds = OneShots().size();
    level->SelectWeapon(1);
    Ref<Game::WeaponShot> second = (*m_Flow->weapons)[1]->GetComponent<Game::WeaponShot>();
    EXPECT_EQ(level->playerController->weapon.Get(), second.Get());
    EXPECT_FALSE(second->isNew);
    EXPECT_FALSE(level->newBadge->get_activeSelf());
    EXPECT_FALSE((*level->weaponSlots)[1]->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(level->paused);
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_GE(Plays(panel, "Close"), 1u);
    EXPECT_GE(Count(level->pauseClip.Get(), sounds), 1u);
    EXPECT_EQ(Count(level->refusedClip.Get(), sounds), 0u);
    ASSERT_FALSE(SnapshotTransitions().empty());
    // The last transition is the one that counts. Resuming by key ends on the running mix, but a
    // pick has to end on the normal one.
    EXPECT_EQ(SnapshotTransitions().back(), level->normalMix.Get());
    EXPECT_TRUE(level->controlA->get_enabled());
    EXPECT_TRUE(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable());
    // Two shots: sprites 1 and 2, then the empty one; the marker on the second icon.
    EXPECT_EQ(Sprites(level), (std::vector<System::Object*>{(*second->shotSprites)[1].Get(), (*second->shotSprites)[2].Get(), level->emptyShotSprite.Get()}));
    // Two shots put the marker on the second icon, at x = 20. With the first weapon's single shot
    // it stood at 10.
    EXPECT_TRUE(level->shotMarker->get_position() == Vector3(20.0f, 5.0f, 0.0f));
    // Running on: the next frame does not pause again.
    level->Update();
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelStartTest, TheHintsShowTheTextAndSpriteOfTheirStyleAndTheSecondFadesInTwoSecondsLaterTable)
{
    // Flag A wins when both are set. With neither, the entry keeps the text it came with and its
    // image has no sprite, which the null source stands for.
    const struct
    {
        bool a, b;
        const char* text;
        const char* source;
    } rows[] = {{true, true, "BEST", "HintA"}, {false, true, "-", "HintB"}, {false, false, "hint", nullptr}};
    for (const auto& row : rows)
    {
        Ref<LevelManager> level = NewReadyLevel();
        level->hintAFlag = row.a;
        level->hintBFlag = row.b;
        level->Start();
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Game::HintEntry> entry = (*level->hintEntries)[i];
            EXPECT_EQ(Text(entry->text->get_text()), row.text) << i;
            Ref<TolvaEngine::Sprite> expected;
            if (row.source != nullptr)
                expected = TolvaEngine::GameObject::Find(Str(row.source))->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite();
            EXPECT_EQ(entry->image->get_sprite().Get(), expected.Get()) << row.text << i;
        }
        // The second entry's fader (of duration 0) turns its graphics red once 2 s have gone.
        Ref<Game::HintEntry> fading = (*level->hintEntries)[1];
        // The two waits bracket the delay: at 1.9 s the text is still white, at 2.1 s the fader
        // has run. Its duration is 0, so there is no blend to catch in between.
        RunFor(1.9f);
        EXPECT_TRUE(fading->text->get_color() == Color::get_white()) << row.text;
        RunFor(0.2f);
        EXPECT_TRUE(fading->text->get_color() == Color::get_red()) << row.text;
        EXPECT_TRUE(fading->image->get_color() == Color::get_red()) << row.text;
        EXPECT_TRUE((*level->hintEntries)[0]->text->get_color() == Color::get_white()) << "only the second fades";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelStartTest, TheTimeRunningOutTellsThePlayerOnce)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->Start();
    level->timerRunning = true;
    level->timeLeft = 0.05f;
    EngineTests::Record().messages.clear();
    // The limit passes early in these 0.2 s. The Updates that follow are there to show a message
    // sent a second time.
    Play(level, 0.2f);
    size_t told = 0;
    for (const auto& message : EngineTests::Record().messages)
        told += message.first == "TimeUpDeath" && message.second == 1;
    EXPECT_EQ(told, 1u);
    EXPECT_TRUE(level->ended);
}

// A player knocked out with time left stops the clock: the limit passing afterwards neither
// tells the player the time ran out nor turns the end screen into "TIME UP", however often the
// death reports the end again.
TEST_F(LevelStartTest, AKnockOutStopsTheClockAndTheEndScreenStaysKnockedOut)
{
    Ref<LevelManager> level = NewReadyLevel();
    level->Start();
    level->timerRunning = true;
    level->timeLeft = 0.1f;
    EngineTests::Record().messages.clear();
    // Called with 0.1 s left on a running timer, which makes it a knock-out. It stops the timer,
    // and that is what keeps the frames below from running the time down.
    level->TimeUp();
    EXPECT_FALSE(level->timerRunning);
    Play(level, 0.3f);
    // A second report after more time has gone than was left. The status must stay as the first
    // report set it.
    level->TimeUp();
    EXPECT_EQ(Text(level->statusText->get_text()), "KNOCKED OUT");
    // Nothing was taken off: the clock still shows the time at which the player went down.
    EXPECT_FLOAT_EQ(level->timeLeft, 0.1f);
    for (const auto& message : EngineTests::Record().messages)
        EXPECT_NE(message.first, "TimeUpDeath");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace GameTests

namespace GameTests
{
// The end screen says why the level ended: "TIME UP" once the timer ran out, "KNOCKED OUT" for a
// player beaten with time left (or in a level without a timer), and the log line says the same;
// either way the pause button greys out. Reported twice (a death's clip and its landing both
// report), the results are tallied once.
TEST_F(LevelManagerTest, TheEndScreenSaysWhyAndTheResultsAreTalliedOnce)
{
    // It takes a running timer and no time left to read TIME UP. The last row also has 0 left, but
    // its timer is not running, so it counts as a knock-out.
    const struct
    {
        bool timerRunning;
        float timeLeft;
        const char* status;
        const char* log;
    } rows[] = {{true, 0.0f, "TIME UP", "The time ran out"},
                {true, -0.1f, "TIME UP", "The time ran out"},
                {true, 30.0f, "KNOCKED OUT", "The player was knocked out"},
                {false, 0.0f, "KNOCKED OUT", "The player was knocked out"}};
    for (const auto& row : rows)
    {
        Ref<LevelManager> level = NewLevel();
        // The points are set for every row because the flow manager is shared by all four levels.
        m_Flow->points = 2;
        level->timerRunning = row.timerRunning;
        level->timeLeft = row.timeLeft;
        const size_t logsBefore = Logged(3).size();
        level->TimeUp();
        EXPECT_EQ(Text(level->statusText->get_text()), row.status) << row.timeLeft;
        const std::vector<std::string> logs = Logged(3);
        ASSERT_EQ(logs.size(), logsBefore + 1) << row.timeLeft;
        EXPECT_EQ(logs.back(), row.log) << row.timeLeft;
        EXPECT_TRUE(level->ended);
        // The pause button greys out as on a win, the touch controls go off with it.
        EXPECT_FALSE(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable()) << row.status;
        EXPECT_FALSE(level->controlA->get_enabled()) << row.status;
        level->ShowResults();
        // The second call must neither start another tally nor add the points again: a total of 4
        // below would mean they were counted twice.
        level->ShowResults();
        EXPECT_TRUE(level->tallyRunning);
        for (int frame = 0; frame < 200 && level->tallyRunning; ++frame)
            Step();
        EXPECT_EQ(level->totalShown, 2) << "the two points are counted once";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace GameTests
