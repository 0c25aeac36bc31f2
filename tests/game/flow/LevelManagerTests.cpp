// The level manager in this process: the countdown and its last ten seconds, the goal, the
// end of the level, the results tally and what continuing loads, and the HUD's bars, flashes
// and face.
#include "FlowTestWorld.h"

#include "api/math/Color.h"
#include "api/rendering/Material.h"
#include "api/rendering/Shader.h"
#include "audio/clips/AudioClip.h"
#include "audio/sources/AudioSource.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/controls/Button.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::LevelManager;
using TolvaEngine::Color;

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
        for (int32_t id : m_Clips)
            if (::Object* clip = InstanceIDToLoadedObject(id))
                DestroySingleObject(clip);
        FlowTest::TearDown();
    }

    // A clip with an engine object behind it (an empty one: its length is 0).
    Ref<TolvaEngine::AudioClip> NewClip()
    {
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
        level->effectsSource = hudObject->AddComponent<TolvaEngine::AudioSource>();
        level->musicSource = Ui("Music")->AddComponent<TolvaEngine::AudioSource>();
        level->flow = m_Flow;
        level->player = NewGameObject("Player");
        level->playerController = level->player->AddComponent<Game::PlayerController>();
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
        for (Ref<TolvaEngine::AudioClip>* clip : {&level->countClip, &level->tallyDoneClip, &level->tallyEndClip, &level->refusedClip,
                                                  &level->timeUpClip, &level->pauseClip, &level->jingleClip})
            *clip = NewClip();
        level->pausePanel = Ui("PausePanel");
        level->pausePanel->AddComponent<TolvaEngine::AudioSource>();
        GiveAnimator(level->pausePanel);
        level->pausePanel->SetActive(false);
        for (Ref<TolvaEngine::Audio::AudioMixerSnapshot>* mix : {&level->pausedMix, &level->runningMix, &level->normalMix, &level->alternateMix})
            *mix = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        level->flashShader = TolvaEngine::Shader::Find(Str("Game/SpriteFlash"));
        level->normalShader = TolvaEngine::Shader::Find(Str("Sprites/Default"));
        return level;
    }

    static size_t Count(System::Object* clip, size_t from = 0)
    {
        size_t count = 0;
        for (size_t i = from; i < OneShots().size(); ++i)
            count += OneShots()[i].clip == clip && OneShots()[i].volumeScale == 0.5f;
        return count;
    }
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
        const float end = TestTime::Now() + seconds - 1e-4f;
        while (TestTime::Now() < end)
        {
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
        TestTime::Scale() = 1.0f;
        Ref<LevelManager> level = NewLevel();
        level->idlePeriod = 100.0f;
        level->idleTimer = 100.0f;
        SnapshotTransitions().clear();
        const size_t sounds = OneShots().size();
        for (int32_t key : row.presses)
        {
            TestKeys::Down() = {key};
            level->Update();
            TestKeys::Down().clear();
            level->Update();
            Step();
        }
        const size_t resumes = row.presses.size() / 2;
        EXPECT_EQ(level->paused, row.paused) << row.presses.size();
        EXPECT_EQ(TestTime::Scale(), row.paused ? 0.0f : 1.0f);
        ASSERT_EQ(SnapshotTransitions().size(), row.presses.size());
        EXPECT_EQ(SnapshotTransitions().back(), (row.paused ? level->pausedMix : level->runningMix).Get());
        for (const Ref<TolvaEngine::Behaviour>& control : {level->controlA, level->controlB, level->controlC})
            EXPECT_EQ(control->get_enabled(), !row.paused);
        EXPECT_EQ(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable(), !row.paused);
        EXPECT_TRUE(level->pausePanel->get_activeSelf()) << "shown by the first pause; the close state hides it";
        EXPECT_EQ(Count(level->pauseClip.Get(), sounds), resumes);
        EXPECT_EQ(Plays(level->pausePanel->GetComponent<TolvaEngine::Animator>(), "Close"), resumes);
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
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
    EXPECT_EQ(SnapshotTransitions(), (std::vector<System::Object*>{level->alternateMix.Get(), level->normalMix.Get()}));
}

TEST_F(LevelManagerTest, TheLastTenSecondsPulseTheTimerTextsAndStartTheHurryCueOnceTable)
{
    Ref<LevelManager> level = NewLevel();
    level->timerRunning = true;
    level->idlePeriod = 100.0f;
    level->idleTimer = 100.0f;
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
        EXPECT_EQ(level->hurryStarted, row.jingles > 0);
    }
    EXPECT_FALSE(level->ended);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelManagerTest, TheTimeRunsOutOnceAndNotAfterTheLevelWasCleared)
{
    for (bool clearedFirst : {false, true})
    {
        Ref<LevelManager> level = NewLevel();
        level->timerRunning = true;
        level->hurryStarted = true;
        level->timeLeft = 0.03f;
        if (clearedFirst)
            level->ClearLevel();
        const size_t sounds = OneShots().size();
        Play(level, 0.1f);
        EXPECT_TRUE(level->ended);
        EXPECT_EQ(Count(level->timeUpClip.Get(), sounds), clearedFirst ? 0u : 1u) << clearedFirst;
        EXPECT_EQ(Text(level->statusText->get_text()), clearedFirst ? "LEVEL CLEAR" : "TIME UP");
        EXPECT_TRUE(level->resultsPanel->get_activeSelf());
        EXPECT_TRUE(level->playerController->inputLocked);
        EXPECT_EQ(level->playerController->lockTimer, 50.0f);
        EXPECT_FALSE(level->playerController->vulnerable);
        EXPECT_TRUE(level->player->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity() == Vector2(0.0f, 0.0f));
        // The texts keep pulsing once the level has ended: red from a quarter to three quarters of each second.
        for (float now : {0.3f, 0.8f, 1.7f})
        {
            TestTime::Now() = now;
            level->Update();
            EXPECT_TRUE(level->timerTextA->get_color() == (now < 1.0f && now > 0.5f ? Color::get_white() : Color::get_red()))
                << clearedFirst << now;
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
        for (int32_t goal = 1; goal <= 3; ++goal)
        {
            EXPECT_FALSE(level->goalReached) << goal;
            level->CountGoal();
        }
        EXPECT_TRUE(level->goalReached);
        EXPECT_EQ(level->completed, finishOnGoal);
        EXPECT_EQ(level->controlA->get_enabled(), !finishOnGoal);
        EXPECT_EQ(level->controlPad->GetComponent<TolvaEngine::UI::Button>()->get_interactable(), !finishOnGoal);
        EXPECT_EQ(level->playerController->inputLocked, finishOnGoal);
        EXPECT_EQ(Plays(level->player->GetComponent<TolvaEngine::Animator>(), "Victory"), finishOnGoal ? 1u : 0u);
        // The blinker follows the half-second pulse once the goal is reached.
        TestTime::Now() = 0.3f;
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
        EXPECT_EQ(m_Flow->coins, 100 + row.collected);
        EXPECT_EQ(m_Flow->points, row.points + row.collected);
        EXPECT_EQ(Text(level->totalText->get_text()), "100");
        EXPECT_TRUE(level->tallyRunning);
        std::vector<int32_t> totals;
        int32_t last = level->totalShown;
        for (int frame = 0; frame < 200 && level->tallyRunning; ++frame)
        {
            Step();
            if (level->totalShown != last)
                totals.push_back(last = level->totalShown);
        }
        EXPECT_FALSE(level->tallyRunning);
        EXPECT_EQ(totals, row.totals) << row.points << " " << row.collected;
        EXPECT_EQ(Count(level->countClip.Get(), sounds), row.totals.size());
        EXPECT_EQ(Text(level->totalText->get_text()), std::to_string(row.totals.back()));
        EXPECT_EQ(Text(level->scoreText->get_text()), "0");
        EXPECT_EQ(Plays(level->totalAnimator, "Bump"), row.totals.size());
        // Nothing to add: the refusal and a red bonus.
        EXPECT_EQ(Count(level->refusedClip.Get(), sounds), row.collected == 0 ? 1u : 0u);
        EXPECT_EQ(level->bonusText->get_color() == Color::get_red(), row.collected == 0);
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
    ASSERT_TRUE(level->tallyRunning);
    const int32_t counted = level->totalShown;
    EXPECT_GT(counted, 0);
    level->OnContinuePressed();
    EXPECT_TRUE(level->skipTally);
    Step();
    EXPECT_FALSE(level->tallyRunning);
    EXPECT_EQ(level->totalShown, 70);
    EXPECT_EQ(Text(level->totalText->get_text()), "70");
    EXPECT_EQ(Text(level->bonusText->get_text()), "0");
    EXPECT_TRUE(level->resultsPanel->get_activeSelf());
    EXPECT_TRUE(SceneLoads().empty());
}

TEST_F(LevelManagerTest, ContinuingReloadsAnUnfinishedTrainingAndOtherwiseLoadsTheHubTable)
{
    const struct
    {
        const char* scene;
        bool completed;
        const char* next;
    } rows[] = {{"Training", false, "Training"}, {"Training", true, "Hub"}, {"Level4", false, "Hub"}, {"Level4", true, "Hub"}};
    for (const auto& row : rows)
    {
        SceneLoads().clear();
        ActiveSceneName() = row.scene;
        Ref<LevelManager> level = NewLevel();
        level->completed = row.completed;
        Ref<TolvaEngine::Animator> panel = level->resultsAnimatorObject->GetComponent<TolvaEngine::Animator>();
        // First press: the first panel state, then the next scene a second later.
        level->OnContinuePressed();
        EXPECT_EQ(Plays(panel, "ResultsFirst"), 1u);
        EXPECT_TRUE(SceneLoads().empty()) << row.scene;
        RunFor(1.02f);
        ASSERT_EQ(SceneLoads().size(), 1u) << row.scene << row.completed;
        EXPECT_EQ(SceneLoads()[0].scene, row.next);
        // From the first panel state a press goes on to the second and loads at once.
        level->OnContinuePressed();
        EXPECT_EQ(Plays(panel, "ResultsSecond"), 1u);
        ASSERT_EQ(SceneLoads().size(), 2u);
        EXPECT_EQ(SceneLoads()[1].scene, row.next);
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
}

TEST_F(LevelManagerTest, TheHealthBarFillsFlashesOnACopyAndShowsTheFaceTable)
{
    const Color heal(0.2f, 1.0f, 0.4f, 1.0f);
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
        const Color before(0.5f, 0.5f, 0.5f, 1.0f);
        level->healthBar->set_color(before);
        Ref<TolvaEngine::Material> shared = level->healthBar->get_material();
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
        Step();
        EXPECT_TRUE(level->healthBar->get_color() == before);
        EXPECT_EQ(copy->get_shader().Get(), level->normalShader.Get());
        EXPECT_EQ(level->healthBar->get_material().Get(), copy.Get()) << "the copy stays";
        TolvaEngine::Object::DestroyImmediate(level->get_gameObject());
    }
}

TEST_F(LevelManagerTest, ADefeatedFoeEmptiesItsBarTurnsRedAndHidesTheIconLater)
{
    Ref<LevelManager> level = NewLevel();
    Ref<TolvaEngine::Sprite> portrait = NewSprite();
    level->foeIcon->set_sprite(portrait);
    level->foeIcon->set_enabled(false);
    level->SetFoeHealth(nullptr, false, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(level->foeBar->get_fillAmount(), 0.0f);
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_white()) << "the flash first";
    EXPECT_TRUE(level->foeIcon->get_enabled());
    Step();
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_red());
    RunFor(0.4f);
    EXPECT_TRUE(level->foeIcon->get_enabled());
    RunFor(0.12f);
    EXPECT_FALSE(level->foeIcon->get_enabled());
    EXPECT_EQ(level->foeIcon->get_sprite().Get(), portrait.Get());

    // A plain bar is white with no flash, and a living foe keeps its icon.
    level->foeIcon->set_enabled(true);
    level->SetFoeHealth(nullptr, true, 3.0f, 5.0f);
    RunFor(0.6f);
    EXPECT_TRUE(level->foeBar->get_color() == Color::get_white());
    EXPECT_TRUE(level->foeIcon->get_enabled());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
TEST_F(LevelManagerTest, TheCuesPlayTheirIntroThenLoopAndJinglesLeaveThePitchAtOnePointOneTable)
{
    Ref<LevelManager> level = NewLevel();
    Ref<TolvaEngine::AudioClip> intro = TolvaEngine::AudioClip::Create(Str("Intro"), 22050, 1, 44100, false);
    ASSERT_NE(intro.Get(), nullptr);
    m_Clips.push_back(intro->GetInstanceID());
    Ref<TolvaEngine::AudioClip> loop = NewClip();
    level->cueAIntro = intro;
    level->cueALoop = loop;
    level->cueBLoop = loop;
    auto* music = static_cast<::AudioSource*>(InstanceIDToLoadedObject(level->musicSource->GetInstanceID()));
    const struct
    {
        const char* cue;
        float introFor;
    } rows[] = {{"PlayCueA", 0.5f}, {"PlayCueB", 0.0f}};
    for (const auto& row : rows)
    {
        level->StartCoroutine(Str(row.cue));
        if (row.introFor > 0.0f)
        {
            EXPECT_EQ(level->musicSource->get_clip().Get(), intro.Get()) << row.cue;
            EXPECT_FALSE(music->GetLoop());
            RunFor(row.introFor + 0.02f);
        }
        EXPECT_EQ(level->musicSource->get_clip().Get(), loop.Get()) << row.cue;
        EXPECT_TRUE(music->GetLoop()) << row.cue;
    }

    for (int jingle = 1; jingle <= 2; ++jingle)
    {
        SourceCalls().clear();
        level->StartCoroutine(Str("PlayJingle"));
        ASSERT_FALSE(SourceCalls().empty());
        EXPECT_EQ(SourceCalls()[0].call, "Pause");
        EXPECT_EQ(Count(level->jingleClip.Get()), size_t(jingle));
        Step();
        EXPECT_FLOAT_EQ(music->GetPitch(), 1.1f) << jingle;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace GameTests
