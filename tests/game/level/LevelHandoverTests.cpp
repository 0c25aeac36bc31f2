// What hands a level over to the game flow, in this process on the flow manager's world: the
// scene flow relay's level end and scene change, and the exit riser's rise, link and finish.
#include "flow/FlowTestWorld.h"

#include "api/audio/AudioSource.h"
#include "api/scenes/SceneManager.h"
#include "api/time/Time.h"
#include "game/flow/LevelManager.h"
#include "game/level/ExitRiser.h"
#include "game/level/ProceduralFloatAnimator.h"
#include "game/level/SceneFlowRelay.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::GameFlowManager;
using Game::SceneFlowRelay;

// Adds nothing to the flow world, because each test decides for itself whether a flow manager
// exists.
class SceneFlowRelayTest : public FlowTest
{
};

class ExitRiserTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The flow manager has to come first, as NewLevel stores m_Flow in the level it builds.
        m_Flow = NewFlowManager();
        m_Flow->levelManager = NewLevel();
    }

    // The HUD's level manager with what clearing the level needs: the player it freezes, its
    // panel under a hidden parent, the results title's text and animator and the score and total
    // texts.
    Ref<Game::LevelManager> NewLevel()
    {
        Ref<Game::LevelManager> level = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
        // The tests call its operations themselves.
        level->set_enabled(false);
        level->flow = m_Flow;
        level->player = NewGameObject("Player");
        level->player->AddComponent<TolvaEngine::Rigidbody2D>();
        level->playerController = AddPlayerController(level->player);
        Ref<TolvaEngine::GameObject> root = NewGameObject("ResultsRoot");
        level->resultsPanel = NewGameObject("Results");
        // Panel and parent both start inactive, so the panel becomes active in the hierarchy only
        // if the code under test turns on both.
        level->resultsPanel->get_transform()->SetParent(root->get_transform());
        root->SetActive(false);
        level->resultsPanel->SetActive(false);
        Ref<TolvaEngine::GameObject> title = NewGameObject("ResultsTitle");
        GiveAnimator(title);
        level->statusText = title->AddComponent<TolvaEngine::UI::Text>();
        level->scoreText = NewGameObject("Score")->AddComponent<TolvaEngine::UI::Text>();
        level->totalText = NewGameObject("Total")->AddComponent<TolvaEngine::UI::Text>();
        return level;
    }

    // A woken riser named so, with its source, animator and clips.
    Ref<Game::ExitRiser> NewRiser(const char* name)
    {
        // Built inactive so that the riser wakes at SetActive(true), when its source, animator and
        // clips are already in place. Waking it earlier would let it look for components that are
        // not there yet.
        Ref<TolvaEngine::GameObject> go = NewInactive(name, 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::AudioSource>();
        GiveAnimator(go);
        Ref<Game::ExitRiser> riser = go->AddComponent<Game::ExitRiser>();
        // Each sound gets its own clip object, so a test can tell by identity which one was
        // played.
        for (Ref<TolvaEngine::AudioClip>* clip : {&riser->linkSound, &riser->cueSound, &riser->riseSound})
            *clip = cilnat::NewObject<TolvaEngine::AudioClip>();
        go->SetActive(true);
        return riser;
    }

    Ref<Game::GameFlowManager> m_Flow;
};
} // namespace

TEST_F(SceneFlowRelayTest, EndLevelRunsTheFlowManagersLevelEnd)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    // The relay is never handed a flow manager, so the one made here must be the shared instance
    // it reaches.
    ASSERT_EQ(GameFlowManager::Instance.Get().Get(), flow.Get());
    flow->levelManager = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    ActiveSceneName() = "Level3";
    // Read after the active scene name is set, so the flow manager's current scene is Level3, the
    // level expected to be marked completed.
    flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
    Ref<SceneFlowRelay> relay = NewGameObject("Relay")->AddComponent<SceneFlowRelay>();
    // Drops whatever the setup sent, so the single message counted below comes from EndLevel.
    Record().messages.clear();
    relay->EndLevel();
    EXPECT_EQ(flow->progressLevel, 1);
    EXPECT_TRUE(flow->IsLevelCompleted(Str("Level3")));
    ASSERT_EQ(Record().messages.size(), 1u);
    EXPECT_EQ(Record().messages[0].first, "FinishLevel") << "the level manager is told to finish";
    // Ending the level records progress and tells the level manager, but loads no scene by itself.
    EXPECT_TRUE(SceneLoads().empty());
}

TEST_F(SceneFlowRelayTest, GoToDestinationSceneLoadsTheHubThroughTheFlowManager)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    // A non-zero value to start from, so the zero checked below shows that the scene change reset
    // it.
    flow->points = 7;
    Ref<SceneFlowRelay> relay = NewGameObject("Relay")->AddComponent<SceneFlowRelay>();
    relay->GoToDestinationScene();
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "Hub");
    EXPECT_TRUE(SceneLoads()[0].allowed) << "the hub is never held";
    EXPECT_EQ(flow->points, 0) << "the flow manager's own scene change ran";
    // Leaving for the hub does not count as finishing a level, so progress stays at zero.
    EXPECT_EQ(flow->progressLevel, 0);
}

TEST_F(SceneFlowRelayTest, WithoutAFlowManagerBothFailAtTheirCall)
{
    GameFlowManager::Instance = nullptr;
    Ref<SceneFlowRelay> relay = NewGameObject("Relay")->AddComponent<SceneFlowRelay>();
    EXPECT_EQ(EngineTests::Catch([&] { relay->EndLevel(); }).className, "System.NullReferenceException");
    EXPECT_EQ(EngineTests::Catch([&] { relay->GoToDestinationScene(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(SceneLoads().empty());
}
} // namespace GameTests

namespace GameTests
{
// The rise is a fixed step per Update and is not scaled by the frame time: 60 frames of 5 give 300
// at 1/60 s, and 50 frames of 5 give 250 at 0.02 s. Only a frame time of zero stops it.
TEST_F(ExitRiserTest, RisesItsStepEachFrameOnceStartedWhateverTheFrameTime)
{
    Ref<Game::ExitRiser> riser = NewRiser("Riser");
    ASSERT_NE(riser->animator.Get(), nullptr);
    const struct
    {
        float frameTime;
        int frames;
        float riseStep, rise;
    } rows[] = {{1.0f / 60.0f, 60, 5.0f, 300.0f}, {0.02f, 50, 5.0f, 250.0f}, {0.02f, 10, 2.5f, 25.0f},
                 // No time in the frames (the game paused): it holds still.
                 {0.0f, 60, 5.0f, 0.0f}};
    for (const auto& row : rows)
    {
        // One riser serves every row, so its started flag and its position are put back before
        // each.
        riser->rising = false;
        riser->riseStep = row.riseStep;
        riser->get_transform()->set_position(Vector3(7, 0, 0));
        TestTime::Delta() = row.frameTime;
        riser->Update();
        EXPECT_EQ(riser->get_transform()->get_position().y, 0.0f) << "idle until started";
        OneShots().clear();
        riser->StartRising();
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].clip, riser->riseSound.Get());
        // The rise sound plays at half volume, once, from StartRising and not from the updates.
        EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        for (int frame = 0; frame < row.frames; ++frame)
            riser->Update();
        EXPECT_NEAR(riser->get_transform()->get_position().y, row.rise, 1e-3f) << row.frames;
        EXPECT_EQ(riser->get_transform()->get_position().x, 7.0f);
    }
}

TEST_F(ExitRiserTest, TriggerLinkedStopsTheFloatAndPlaysTheLinkedStateAndCueSounds)
{
    Ref<Game::ExitRiser> riser = NewRiser("Riser");
    // Added after the riser woke and with no frame in between, so TriggerLinked cannot depend on a
    // reference taken on waking.
    Ref<Game::ProceduralFloatAnimator> floating = riser->get_gameObject()->AddComponent<Game::ProceduralFloatAnimator>();
    riser->linkedObject = NewGameObject("Passenger");
    Ref<TolvaEngine::Animator> linked = GiveAnimator(riser->linkedObject);
    PlayedStates().clear();
    OneShots().clear();
    riser->TriggerLinked();
    EXPECT_FALSE(floating->get_enabled());
    ASSERT_EQ(PlayedStates().size(), 1u);
    EXPECT_EQ(PlayedStates()[0].animator, linked.Get());
    EXPECT_EQ(PlayedStates()[0].stateHash, TolvaEngine::Animator::StringToHash(Str("RiserLinked")));
    riser->PlaySecondCue();
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0].clip, riser->linkSound.Get());
    EXPECT_EQ(OneShots()[1].clip, riser->cueSound.Get());

    // Without the float or the linked object the link fails where it needs them.
    Ref<Game::ExitRiser> bare = NewRiser("Bare");
    EXPECT_EQ(EngineTests::Catch([&] { bare->TriggerLinked(); }).className, "System.NullReferenceException");
    // With the float now present, the second failure comes from the missing linked object.
    bare->get_gameObject()->AddComponent<Game::ProceduralFloatAnimator>();
    EXPECT_EQ(EngineTests::Catch([&] { bare->TriggerLinked(); }).className, "System.NullReferenceException");
    // Still the two sounds from before: neither failed call got as far as its link sound.
    EXPECT_EQ(OneShots().size(), 2u);
}

// Two independent choices are crossed here. The riser's object name decides whether the level
// ends, and the active scene decides whether the results show. A DemoRiser on Level7 therefore
// shows results without adding progress.
TEST_F(ExitRiserTest, FinishEndsTheLevelUnlessExemptShowsResultsOnlyOnTheTallySceneAndHides)
{
    const struct
    {
        const char* name;
        const char* scene;
        bool levelEnds, results;
    } rows[] = {{"Riser", "Level4", true, false},
                {"Riser", "Level7", true, true},
                {"DemoRiser", "Level4", false, false},
                {"DemoRiser", "Level7", false, true}};
    // The flow manager is shared by the rows, so its progress adds up: 1, 2, 2, 2.
    int32_t progress = 0;
    TraceEachCase(rows, [&](const auto& row) {
        ActiveSceneName() = row.scene;
        // An earlier row may have shown the panel, so both it and its parent are hidden again;
        // otherwise a row expecting no results would see the old ones.
        m_Flow->levelManager->resultsPanel->get_transform()->get_parent()->get_gameObject()->SetActive(false);
        m_Flow->levelManager->resultsPanel->SetActive(false);
        Ref<Game::ExitRiser> riser = NewRiser(row.name);
        Record().messages.clear();
        riser->FinishExit();
        progress += row.levelEnds ? 1 : 0;
        EXPECT_EQ(m_Flow->progressLevel, progress) << "" << row.scene;
        EXPECT_EQ(Record().messages.size(), row.levelEnds ? 1u : 0u) << "the level manager is told to finish";
        // Checked through the hierarchy, since a panel switched on under a parent that is still
        // hidden would not be seen.
        EXPECT_EQ(m_Flow->levelManager->resultsPanel->get_activeInHierarchy(), row.results) << "" << row.scene;
        // The results there are a cleared level's, which stop its timer.
        EXPECT_EQ(m_Flow->levelManager->ended, row.results) << "" << row.scene;
        // Cleared by hand for the next row, because the same level manager is used throughout.
        m_Flow->levelManager->ended = false;
        EXPECT_FALSE(riser->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(riser->animator->get_enabled());
    });
}

TEST_F(ExitRiserTest, WithoutAFlowManagerOrHudTheFinishStopsAtThatStep)
{
    ActiveSceneName() = "Level7";
    Game::GameFlowManager::Instance = nullptr;
    Ref<Game::ExitRiser> riser = NewRiser("Riser");
    EXPECT_EQ(EngineTests::Catch([&] { riser->FinishExit(); }).className, "System.NullReferenceException");
    // Hiding comes after the level end, so a failure there leaves the riser active.
    EXPECT_TRUE(riser->get_gameObject()->get_activeSelf()) << "the rest of the finish does not run";
    // The exempt riser needs no flow manager, but the tally scene needs the HUD.
    Ref<Game::ExitRiser> exempt = NewRiser("DemoRiser");
    // The level manager still exists and is still referenced by m_Flow; only its object's name
    // changes. The failure that follows shows that the finish finds the HUD by name.
    m_Flow->levelManager->get_gameObject()->set_name(Str("NotTheHud"));
    EXPECT_EQ(EngineTests::Catch([&] { exempt->FinishExit(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(exempt->get_gameObject()->get_activeSelf());
    ActiveSceneName() = "Level4";
    // An empty class name means nothing was thrown. Away from the tally scene the exempt riser
    // needs neither the flow manager nor the HUD, so it finishes and hides.
    EXPECT_EQ(EngineTests::Catch([&] { exempt->FinishExit(); }).className, "");
    EXPECT_FALSE(exempt->get_gameObject()->get_activeSelf());
}
// The riser wakes under the player: the player's controller is held and it rides the riser up
// as its child, then stays where it was carried when the riser hides at the finish. A riser
// without a rider rises alone.
TEST_F(ExitRiserTest, TheRiderIsTakenAboardAsTheRiserWakesCarriedUpAndLetGoAtTheFinish)
{
    ActiveSceneName() = "Level4";
    Ref<TolvaEngine::GameObject> player = NewGameObject("Rider");
    player->get_transform()->set_position(Vector3(10, 20, 0));
    AddPlayerController(player);
    // The player's controller, its only script.
    Ref<TolvaEngine::MonoBehaviour> controller = player->GetComponent<TolvaEngine::MonoBehaviour>();
    // Assembled here rather than through NewRiser, because the rider and the step have to be set
    // before the object is activated.
    Ref<TolvaEngine::GameObject> go = NewInactive("Riser", 0, Vector3(12, 4, 0));
    go->AddComponent<TolvaEngine::AudioSource>();
    GiveAnimator(go);
    Ref<Game::ExitRiser> riser = go->AddComponent<Game::ExitRiser>();
    riser->riseStep = 3.0f;
    riser->rider = player;
    go->SetActive(true);
    riser->Start();
    EXPECT_TRUE(riser->carrying);
    EXPECT_FALSE(controller->get_enabled()) << "the rider cannot step off";
    EXPECT_EQ(player->get_transform()->get_parent().Get(), go->get_transform().Get());
    // The riser stands at y 4 and the player at y 20. Becoming a child keeps the world position,
    // so the player does not jump to the riser.
    EXPECT_EQ(player->get_transform()->get_position().y, 20.0f) << "taken aboard where it stands";
    riser->StartRising();
    for (int frame = 0; frame < 10; ++frame)
        riser->Update();
    // Ten updates of 3 add 30 to the starting 20. The rider moves only through its parent, so x
    // stays at 10.
    EXPECT_NEAR(player->get_transform()->get_position().y, 50.0f, 1e-3f) << "carried up with the riser";
    EXPECT_NEAR(player->get_transform()->get_position().x, 10.0f, 1e-3f);
    riser->FinishExit();
    EXPECT_FALSE(go->get_activeSelf());
    // The rider has to be detached by the time the riser is hidden, since a child of an inactive
    // object is inactive in the hierarchy too.
    EXPECT_EQ(player->get_transform()->get_parent().Get(), nullptr);
    EXPECT_TRUE(player->get_activeInHierarchy()) << "the hidden riser does not take the player with it";
    // Detaching also keeps the world position, so the player stays at the height it was carried
    // to.
    EXPECT_NEAR(player->get_transform()->get_position().y, 50.0f, 1e-3f);
    EXPECT_FALSE(riser->carrying);

    // NewRiser sets no rider, so Start must accept a null one and leave carrying false.
    Ref<Game::ExitRiser> alone = NewRiser("Alone");
    alone->Start();
    EXPECT_FALSE(alone->carrying);
}
} // namespace GameTests
