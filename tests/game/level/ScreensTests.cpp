// The loading screen, the title presentation, the result sign and the message relay in this
// process, on the flow test world (held scene loads and the active scene stood in for).
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "api/ui/CanvasRenderer.h"
#include "audio/clips/AudioClip.h"
#include "audio/sources/AudioSource.h"
#include "flow/FlowTestWorld.h"
#include "game/flow/LevelManager.h"
#include "game/level/LoadingScreen.h"
#include "game/level/ResultSign.h"
#include "game/level/TitleScreenDirector.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "graphics/sprites/Sprite.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::GameProgressManager;
using Game::LoadingScreen;
using Game::PersistentSaveManager;
using Game::ResultSign;
using Game::TitleScreenDirector;
using TolvaEngine::GameObject;

// Played states are recorded by hash, so expected names are hashed the same way before they are
// compared.
int32_t ScreensHash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// Picks one animator's states out of the shared record and keeps the order they were played in, so
// a test can compare the whole list and notice an extra or missing state.
std::vector<int32_t> ScreensStatesOf(const Ref<TolvaEngine::Animator>& animator)
{
    std::vector<int32_t> states;
    for (const PlayedState& played : PlayedStates())
        if (played.animator == animator.Get())
            states.push_back(played.stateHash);
    return states;
}

// Fixture for the screen tests. What the screens do is read from shared records (states played,
// sounds, scene loads, log lines), and the clip lengths come from a shared table. The managers are
// reached through static instances, so records and instances must not carry over from one test to
// the next.
class ScreensTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        PlayedStates().clear();
        ClipLengths().clear();
        // A static instance outlives the test that set it, so both are cleared before and after
        // each test. Several tests also rely on there being no manager at the start.
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        GameProgressManager::instance = nullptr;
        PersistentSaveManager::instance = nullptr;
        // Ids are kept instead of pointers: an object that has already been destroyed resolves to
        // null and is skipped, so nothing is destroyed twice. This runs before the base TearDown.
        for (int32_t id : m_Clips)
            if (::Object* clip = InstanceIDToLoadedObject(id))
                DestroySingleObject(clip);
        FlowTest::TearDown();
    }
    // A clip with an engine object behind it, reporting the length in seconds.
    Ref<TolvaEngine::AudioClip> Clip(const char* name, float seconds)
    {
        // The clip really holds 441 samples at 44100 Hz, which is 0.01 s. The length a test asks
        // for goes only into the ClipLengths table, keyed by the clip's address.
        Ref<TolvaEngine::AudioClip> clip = TolvaEngine::AudioClip::Create(Str(name), 441, 1, 44100, false);
        EXPECT_NE(clip.Get(), nullptr);
        if (clip != nullptr)
        {
            m_Clips.push_back(clip->GetInstanceID());
            ClipLengths()[clip.Get()] = seconds;
        }
        return clip;
    }
    // A sprite with an engine object behind it, which renderers keep.
    Ref<TolvaEngine::Sprite> EngineSprite()
    {
        ::Object* sprite = ::Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemTest, kCreateObjectDefault);
        // Sprites share the list with the clips, so TearDown destroys both in the same way.
        m_Clips.push_back(sprite->GetInstanceID());
        return Ref<TolvaEngine::Sprite>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sprite)));
    }
    // A progress manager whose progress image has a canvas renderer at full alpha.
    Ref<TolvaEngine::UI::Image> NewProgressImage()
    {
        Ref<GameObject> holder = NewGameObject("Progress");
        Ref<GameProgressManager> progress = holder->AddComponent<GameProgressManager>();
        Ref<GameObject> imageObject = NewRectTransform("ProgressImage")->get_gameObject();
        // A canvas renderer is added only when the object has none yet, so there is one to fade
        // and never a second one from here.
        if (imageObject->GetComponent<TolvaEngine::CanvasRenderer>() == nullptr)
            imageObject->AddComponent<TolvaEngine::CanvasRenderer>();
        progress->progressImage = imageObject->AddComponent<TolvaEngine::UI::Image>();
        return progress->progressImage;
    }
    Ref<LoadingScreen> NewLoadingScreen()
    {
        // The object stays inactive until the animator and the audio source are on it, so the
        // screen finds both when activation wakes it.
        Ref<GameObject> go = NewInactive("LoadingScreen", 0, Vector3(0, 0, 0));
        GiveAnimator(go);
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<LoadingScreen> screen = go->AddComponent<LoadingScreen>();
        go->SetActive(true);
        return screen;
    }
    // Reads the alpha on the canvas renderer, where the fade takes place, and not the image's own
    // colour. The image must have a canvas renderer.
    static float ShownAlpha(const Ref<TolvaEngine::UI::Image>& image) { return image->get_canvasRenderer()->GetColor().a; }
    // A label whose text is null reads as an empty string, so a comparison fails cleanly instead
    // of dereferencing null.
    static std::string Shown(const Ref<TolvaEngine::UI::Text>& text) { return text->get_text() != nullptr ? text->get_text()->ToUtf8() : ""; }

    std::vector<int32_t> m_Clips;   // engine objects made here: clips and sprites
};
} // namespace

// ---- Loading screen ----------------------------------------------------------------------------
TEST_F(ScreensTest, ShowingTheLoadingScreenLogsPlaysItsStateAndFadesTheProgressImageInScaledTimeTable)
{
    // The fade takes 0.5 s of scaled time. Thirteen frames of 0.02 s are 0.26 s and leave an alpha
    // near 0.48, within the tolerance of 0.5; thirty frames are 0.6 s and past the end, so the
    // alpha is 0. With a frame time of 0 the alpha stays at 1 however many frames pass.
    const struct
    {
        float delta;      // the scaled frame time: 0 at a time scale of 0
        float halfway;    // the alpha after 0.25 s of frames
        float end;        // after 0.6 s
    } rows[] = {{0.02f, 0.5f, 0.0f}, {0.0f, 1.0f, 1.0f}};
    for (const auto& row : rows)
    {
        Ref<TolvaEngine::UI::Image> image = NewProgressImage();
        image->get_canvasRenderer()->SetColor(TolvaEngine::Color(1, 1, 1, 1));
        Ref<LoadingScreen> screen = NewLoadingScreen();
        // The log is shared and keeps growing, so the test compares against the count before the
        // call and not against a fixed number.
        const size_t logs = Logged(3).size();
        TestTime::Delta() = row.delta;
        screen->ShowLoadingScreen();
        ASSERT_EQ(Logged(3).size(), logs + 1);
        EXPECT_EQ(Logged(3).back(), "Loading screen shown");
        EXPECT_EQ(ScreensStatesOf(screen->animator), std::vector<int32_t>{ScreensHash("LoadingShow")});
        // The field holds the base type, so the image pointer is cast to Graphic to compare like
        // with like.
        EXPECT_EQ(screen->fadedGraphic.Get(), static_cast<TolvaEngine::UI::Graphic*>(image.Get()));
        for (int frame = 0; frame < 13; ++frame)
            Step();
        EXPECT_NEAR(ShownAlpha(image), row.halfway, 0.08f) << row.delta;
        for (int frame = 0; frame < 17; ++frame)
            Step();
        EXPECT_NEAR(ShownAlpha(image), row.end, 1e-4f) << row.delta;
        // The next row makes its own manager and image. Dropping this row's instance and states
        // keeps the screen from fading the old image and the state list from holding two entries.
        GameProgressManager::instance = nullptr;
        PlayedStates().clear();
    }
    // The last row leaves the shared frame time at 0, so it is put back for whatever steps frames
    // next.
    TestTime::Delta() = 0.02f;
}

TEST_F(ScreensTest, ShowingWithoutAProgressImageFailsAfterTheLogLineAndPlaysNothing)
{
    Ref<LoadingScreen> screen = NewLoadingScreen();
    const size_t logs = Logged(3).size();
    // The three checks fix the order inside the call: the log line is written, then the missing
    // progress manager fails the call, and the animator has not been touched by then.
    EXPECT_EQ(EngineTests::Catch([&] { screen->ShowLoadingScreen(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Logged(3).size(), logs + 1);
    EXPECT_TRUE(ScreensStatesOf(screen->animator).empty());
}

TEST_F(ScreensTest, OnlyTheActivationEventLetsTheHeldSceneIn)
{
    Ref<Game::GameFlowManager> flow = NewFlowManager();
    Ref<LoadingScreen> screen = NewLoadingScreen();
    // The screen finds the flow manager by itself when it wakes, which is why the manager is made
    // first.
    ASSERT_EQ(screen->gameFlow.Get(), flow.Get());
    flow->StartCoroutine(flow->LoadSceneRoutine(Str("Level1")));
    ASSERT_EQ(SceneLoads().size(), 1u);
    // Without the event the load waits, however long it has been ready.
    RunFor(3.0f);
    // Three seconds of frames go by and the load is still held, so no timer lets it in. After the
    // event the same load is released and no second one is started.
    EXPECT_FALSE(SceneLoads()[0].allowed);
    screen->ActivateScene();
    EXPECT_TRUE(SceneLoads()[0].allowed);
    EXPECT_EQ(SceneLoads().size(), 1u);
    // The streamed message is evaluated only when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ScreensTest, TheCuesPlayTheirClipsAndThePropAppearsSixteenUnitsLeftOfTheAnchor)
{
    Ref<LoadingScreen> screen = NewLoadingScreen();
    screen->firstCue = Clip("First", 0.01f);
    screen->secondCue = Clip("Second", 0.01f);
    screen->PlayFirstCue();
    screen->PlaySecondCue();
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0].clip, screen->firstCue.Get());
    EXPECT_EQ(OneShots()[1].clip, screen->secondCue.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    EXPECT_EQ(OneShots()[1].volumeScale, 0.5f);

    screen->spawnAnchor = NewGameObject("Anchor");
    // The anchor's z of 3 is there to be dropped: from (100, 50, 3) the prop lands at (84, 50, 0),
    // with x less 16, y kept and z set to 0.
    screen->spawnAnchor->get_transform()->set_position(Vector3(100.0f, 50.0f, 3.0f));
    screen->anchorPrefab = NewGameObject("Prop");
    screen->SpawnBesideAnchor();
    // A clone is named after its prefab with (Clone) added, so this finds the copy and not the
    // object named Prop that it was made from.
    Ref<GameObject> prop = GameObject::Find(Str("Prop(Clone)"));
    ASSERT_NE(prop.Get(), nullptr);
    const Vector3 at = prop->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 84.0f);
    EXPECT_FLOAT_EQ(at.y, 50.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
}

// ---- Title ---------------------------------------------------------------------------------------
TEST_F(ScreensTest, TheTitleTapsCountSwapAndMoveTheStageOnlyWhileItWaitsTable)
{
    // The rows cross two independent conditions. With an animator of its own the director plays
    // TitleTap there. The stage plays StageTap only if it is in StageWaiting when the second tap
    // comes.
    const struct
    {
        bool ownAnimator;
        const char* stageState;
        std::vector<int32_t> ownStates;
        std::vector<int32_t> stageStates;   // after the stage's own state
    } rows[] = {
        {false, "StageWaiting", {}, {ScreensHash("StageTap")}},
        {true, "Elsewhere", {ScreensHash("TitleTap")}, {}},
    };
    for (const auto& row : rows)
    {
        PlayedStates().clear();
        // Inactive until the optional animator is in place, so that the director can pick it up at
        // startup.
        Ref<GameObject> go = NewInactive("Title", 0, Vector3(0, 0, 0));
        if (row.ownAnimator)
            GiveAnimator(go);
        Ref<TitleScreenDirector> director = go->AddComponent<TitleScreenDirector>();
        go->SetActive(true);
        director->Start();
        director->stageAnimator = GiveAnimator(NewGameObject("Stage"));
        // Playing the stage's state by hand is recorded as well. The stage's list therefore starts
        // with this entry, which is why one entry after the first tap means that nothing was
        // added, and why the later comparison skips the first.
        director->stageAnimator->Play(ScreensHash(row.stageState));
        director->revealOnTap = NewInactive("Reveal", 0, Vector3(0, 0, 0));
        director->hideOnTap = NewGameObject("Hide");

        director->Tap();
        EXPECT_EQ(director->tapCount, 1);
        EXPECT_FALSE(director->revealOnTap->get_activeSelf());
        EXPECT_TRUE(director->hideOnTap->get_activeSelf());
        if (row.ownAnimator)
        {
            // TitleTap is in the list after a single tap, so it belongs to the first tap and does
            // not wait for the swap.
            EXPECT_EQ(ScreensStatesOf(director->animator), row.ownStates);
        }
        std::vector<int32_t> stage = ScreensStatesOf(director->stageAnimator);
        EXPECT_EQ(stage.size(), 1u) << "the first tap leaves the stage";

        director->Tap();
        EXPECT_EQ(director->tapCount, 2);
        // The swap of the two objects comes with the second tap in both rows, whatever state the
        // stage is in.
        EXPECT_TRUE(director->revealOnTap->get_activeSelf()) << row.stageState;
        EXPECT_FALSE(director->hideOnTap->get_activeSelf()) << row.stageState;
        stage = ScreensStatesOf(director->stageAnimator);
        EXPECT_EQ(std::vector<int32_t>(stage.begin() + 1, stage.end()), row.stageStates) << row.stageState;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ScreensTest, TheStageMovesOnOnlyWhileItWaitsTable)
{
    const struct
    {
        const char* stageState;
        std::vector<int32_t> played;   // after the stage's own state
    } rows[] = {
        {"StageWaiting", {ScreensHash("StageNext")}},
        {"Elsewhere", {}},
    };
    for (const auto& row : rows)
    {
        PlayedStates().clear();
        // Start is not called here, so AdvanceStage has to work with nothing but the stage
        // animator set.
        Ref<TitleScreenDirector> director = NewGameObject("Title")->AddComponent<TitleScreenDirector>();
        director->stageAnimator = GiveAnimator(NewGameObject("Stage"));
        director->stageAnimator->Play(ScreensHash(row.stageState));
        director->AdvanceStage();
        const std::vector<int32_t> stage = ScreensStatesOf(director->stageAnimator);
        // Asserted, not just expected, because the next line steps past the first element and
        // needs it to exist.
        ASSERT_FALSE(stage.empty()) << row.stageState;
        EXPECT_EQ(std::vector<int32_t>(stage.begin() + 1, stage.end()), row.played) << row.stageState;
        EXPECT_EQ(director->tapCount, 0) << "moving the stage on is no tap";
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ScreensTest, EachCuePlaysItsSoundAtItsVolumeWithItsStateTable)
{
    Ref<GameObject> go = NewInactive("Cues", 0, Vector3(0, 0, 0));
    GiveAnimator(go);
    Ref<TitleScreenDirector> director = go->AddComponent<TitleScreenDirector>();
    go->SetActive(true);
    director->Start();
    director->sfxSource = go->AddComponent<TolvaEngine::AudioSource>();
    director->stageAnimator = GiveAnimator(NewGameObject("CueStage"));
    // Pointers to the nine fields let the loop fill them by number and let each row name its sound
    // by number. Sound n is at index n - 1.
    TitleScreenDirector::Clip* clips[] = {&director->cueSound1, &director->cueSound2, &director->cueSound3, &director->cueSound4, &director->cueSound5,
                                          &director->cueSound6, &director->cueSound7, &director->cueSound8, &director->cueSound9};
    for (int i = 0; i < 9; ++i)
        *clips[i] = Clip(("Cue" + std::to_string(i + 1)).c_str(), 0.1f);
    // Six methods play a sound alone. Sound 5 belongs to the title cue and 8 and 9 to the stage
    // cues, which also play a state. Cue 6 is the only one at full volume.
    const struct
    {
        void (TitleScreenDirector::*cue)();
        int sound;          // 1 to 9
        float volume;
        bool onStage;       // the state plays on the stage animator, else on the director's own
        const char* state;  // or null
    } rows[] = {
        {&TitleScreenDirector::PlayCue1, 1, 0.5f, false, nullptr},
        {&TitleScreenDirector::PlayCue2, 2, 0.5f, false, nullptr},
        {&TitleScreenDirector::PlayCue3, 3, 0.5f, false, nullptr},
        {&TitleScreenDirector::PlayCue4, 4, 0.5f, false, nullptr},
        {&TitleScreenDirector::PlayCue6, 6, 1.0f, false, nullptr},
        {&TitleScreenDirector::PlayCue7, 7, 0.5f, false, nullptr},
        {&TitleScreenDirector::PlayTitleCue, 5, 0.5f, false, "TitleCue"},
        {&TitleScreenDirector::PlayFirstStageCue, 8, 0.5f, true, "StageCueFirst"},
        {&TitleScreenDirector::PlaySecondStageCue, 9, 0.5f, true, "StageCueSecond"},
    };
    for (const auto& row : rows)
    {
        OneShots().clear();
        PlayedStates().clear();
        (director.Get()->*row.cue)();
        ASSERT_EQ(OneShots().size(), 1u) << row.sound;
        EXPECT_EQ(OneShots()[0].clip, clips[row.sound - 1]->Get()) << row.sound;
        EXPECT_EQ(OneShots()[0].volumeScale, row.volume) << row.sound;
        const std::vector<int32_t> expected = row.state != nullptr ? std::vector<int32_t>{ScreensHash(row.state)} : std::vector<int32_t>{};
        EXPECT_EQ(ScreensStatesOf(row.onStage ? director->stageAnimator : director->animator), expected) << row.sound;
        // Counts the states of all animators together, so a state played on the wrong animator, or
        // one played by a cue that should have none, fails here.
        EXPECT_EQ(PlayedStates().size(), expected.size()) << row.sound;
    }
    OneShots().clear();
    // Any clip can be passed to the shared player directly, and it then sounds at half volume.
    director->PlayCueSound(*clips[0]);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);

    // The prop: at the spawn point, turned half a turn about y.
    director->propSpawnPoint = NewGameObject("PropPoint");
    director->propSpawnPoint->get_transform()->set_position(Vector3(7.0f, 8.0f, 9.0f));
    director->propPrefab = NewGameObject("TitleProp");
    director->SpawnProp();
    Ref<GameObject> prop = GameObject::Find(Str("TitleProp(Clone)"));
    ASSERT_NE(prop.Get(), nullptr);
    const Vector3 at = prop->get_transform()->get_position();
    EXPECT_TRUE(at.x == 7.0f && at.y == 8.0f && at.z == 9.0f);
    const TolvaEngine::Quaternion turn = prop->get_transform()->get_rotation();
    // Half a turn about y is the quaternion (0, 1, 0, 0) or its negative, which is the same
    // rotation, so only the size of y is checked.
    EXPECT_NEAR(std::fabs(turn.y), 1.0f, 1e-5f);
}

TEST_F(ScreensTest, TheIntroPlaysOnceForItsLengthThenTheLoopTable)
{
    // The loop follows once the intro's length has passed: an intro of 0 s gives way on the first
    // frame, and one of 1 s after 50 frames of 0.02 s. One frame either way is accepted for float
    // steps.
    const struct
    {
        float introSeconds;
        int loopFrame;   // the first frame after the start that plays the loop
    } rows[] = {{0.0f, 1}, {1.0f, 50}};
    for (const auto& row : rows)
    {
        Ref<GameObject> go = NewGameObject("Music");
        Ref<TitleScreenDirector> director = go->AddComponent<TitleScreenDirector>();
        director->musicSource = go->AddComponent<TolvaEngine::AudioSource>();
        director->musicIntro = Clip("Intro", row.introSeconds);
        director->musicLoop = Clip("Loop", 0.01f);
        // The loop flag is read from the engine's own audio source, found through the instance id,
        // and not from the scripting wrapper.
        auto* music = static_cast<::AudioSource*>(InstanceIDToLoadedObject(director->musicSource->GetInstanceID()));
        director->StartCoroutine(director->PlayMusic());
        // No frame has been stepped yet: starting the coroutine runs it up to its first wait, so
        // the intro is already set and not looping.
        EXPECT_EQ(director->musicSource->get_clip().Get(), director->musicIntro.Get());
        EXPECT_FALSE(music->GetLoop());
        int frame = 0;
        // The limit of 200 frames ends the loop if the music never changes, and the frame check
        // below then fails.
        while (director->musicSource->get_clip().Get() != director->musicLoop.Get() && frame < 200)
        {
            Step();
            ++frame;
        }
        EXPECT_NEAR(frame, row.loopFrame, 1) << row.introSeconds;
        EXPECT_TRUE(music->GetLoop());
    }
}

TEST_F(ScreensTest, TheNewGameButtonAsksFirstUnlessItsLabelAlreadyShowsTheQuestion)
{
    Ref<Game::GameFlowManager> flow = NewFlowManager();
    Ref<GameObject> go = NewGameObject("Title");
    Ref<TitleScreenDirector> director = go->AddComponent<TitleScreenDirector>();
    director->Start();
    ASSERT_EQ(director->gameFlow.Get(), flow.Get());
    Ref<TolvaEngine::UI::Text> label = NewRectTransform("Label")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
    label->set_text(Str("New game"));
    // The label's text is what remembers the question. The first press only changes it to the
    // question and loads nothing; the second finds the question there and starts the game. A
    // different label therefore starts from its own text.
    director->ConfirmNewGame(label);
    EXPECT_EQ(Shown(label), "Sure?");
    EXPECT_TRUE(SceneLoads().empty());
    director->ConfirmNewGame(label);
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "NewGame");

    // A label showing the question from the start: the first press starts the game.
    SceneLoads().clear();
    Ref<TolvaEngine::UI::Text> asking = NewRectTransform("Asking")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
    asking->set_text(Str("Sure?"));
    director->ConfirmNewGame(asking);
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "NewGame");

    // Without a flow manager the question still shows; the answer finds nobody to start it.
    SceneLoads().clear();
    director->gameFlow = nullptr;
    Ref<TolvaEngine::UI::Text> orphan = NewRectTransform("Orphan")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
    // With no flow manager the first press still succeeds, as it only changes the text. The second
    // reaches for the manager and fails, and no load is recorded.
    director->ConfirmNewGame(orphan);
    EXPECT_EQ(Shown(orphan), "Sure?");
    EXPECT_EQ(EngineTests::Catch([&] { director->ConfirmNewGame(orphan); }).className, "System.NullReferenceException");
    EXPECT_TRUE(SceneLoads().empty());
}

TEST_F(ScreensTest, ContinueAsksTheFlowManagerToPlayAndDoesNothingWithoutOne)
{
    Ref<TitleScreenDirector> director = NewGameObject("Title")->AddComponent<TitleScreenDirector>();
    director->Start();
    // An empty class name means that nothing was thrown. The frames run afterwards show that no
    // load was merely put off either.
    EXPECT_EQ(EngineTests::Catch([&] { director->ContinueGame(); }).className, "");
    RunFor(0.1f);
    EXPECT_TRUE(SceneLoads().empty());

    // A manager that woke later is found at the press.
    Ref<Game::GameFlowManager> flow = NewFlowManager();
    // Start ran before any manager existed, so the press itself has to look for one and keep it.
    // The load then comes with the next frame.
    director->ContinueGame();
    EXPECT_EQ(director->gameFlow.Get(), flow.Get());
    EXPECT_TRUE(SceneLoads().empty()) << "invoked, not called";
    Step();
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "Intro");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// ---- Result sign and relay -------------------------------------------------------------------------
TEST_F(ScreensTest, TheSignShowsTheChosenSpriteAndOnlyTheFirstChoiceOpensTheMapTable)
{
    // Four separate sprites, so the one on show tells which choice was taken. Index 0 is the
    // sprite kept when no choice is set.
    Ref<TolvaEngine::Sprite> sprites[4] = {EngineSprite(), EngineSprite(), EngineSprite(), EngineSprite()};
    // The choices have an order: first before second, as in the last row, and second before third,
    // as in the top row. Only the first choice opens the map.
    const struct
    {
        bool first, second, third;
        int shown;   // index into sprites: 0 the scene's, 1 to 3 the choices
        bool opens;
    } rows[] = {
        {false, true, true, 2, false},
        {false, false, false, 0, false},
        {false, false, true, 3, false},
        {true, true, false, 1, true},
    };
    for (const auto& row : rows)
    {
        Ref<GameObject> holder = NewGameObject("Saves");
        Ref<PersistentSaveManager> saves = holder->AddComponent<PersistentSaveManager>();
        Ref<GameObject> hudObject = NewInactive("LevelHud", 0, Vector3(0, 0, 0));
        saves->hud = hudObject->AddComponent<Game::LevelManager>();
        saves->hud->levelSelectScreen = NewInactive("LevelSelect", 0, Vector3(0, 0, 0));
        // Opened, the map is refreshed by its manager.
        saves->hud->levelSelectScreen->AddComponent<Game::LevelSelectManager>();
        // Neither cover is handed to the sign, which has to find them itself. Both start active,
        // so finding them off later is the sign's doing.
        Ref<GameObject> mapCover = NewGameObject("MapCover");
        Ref<GameObject> resultCover = NewGameObject("ResultCover");

        Ref<GameObject> go = NewInactive("Sign", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        Ref<ResultSign> sign = go->AddComponent<ResultSign>();
        sign->firstChoice = row.first;
        sign->secondChoice = row.second;
        sign->thirdChoice = row.third;
        sign->shownSprite = sprites[0];
        sign->firstSprite = sprites[1];
        sign->secondSprite = sprites[2];
        sign->thirdSprite = sprites[3];
        go->SetActive(true);
        sign->Start();
        const size_t logs = Logged(3).size();
        sign->Show();
        ASSERT_GT(Logged(3).size(), logs);
        // The sign's line must be the first one written after the call, hence the index. More
        // lines may follow it, so the count is only required to have grown.
        EXPECT_EQ(Logged(3)[logs], "Result sign shown");
        EXPECT_EQ(go->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite().Get(), sprites[row.shown].Get());
        // The follow-up is due at 0.5 s. The two runs stop at 0.48 s and 0.52 s, one frame on each
        // side of it.
        RunFor(0.48f);
        EXPECT_TRUE(mapCover->get_activeSelf()) << "not before half a second";
        RunFor(0.04f);
        EXPECT_EQ(mapCover->get_activeSelf(), !row.opens) << row.shown;
        EXPECT_EQ(resultCover->get_activeSelf(), !row.opens) << row.shown;
        EXPECT_EQ(saves->hud->levelSelectScreen->get_activeSelf(), row.opens) << row.shown;
        EXPECT_EQ(saves->levelSelectObject.Get(), row.opens ? saves->hud->levelSelectScreen.Get() : nullptr);
        // The list holds its own references and is complete before the first object is destroyed,
        // so reading the map through saves is still valid here. Without this cleanup the next row
        // could find this row's covers, which have the same names.
        for (const Ref<GameObject>& made : {holder, hudObject, saves->hud->levelSelectScreen, mapCover, resultCover, go})
            TolvaEngine::Object::DestroyImmediate(made);
        PersistentSaveManager::instance = nullptr;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ScreensTest, TheSignsFailuresStopAtTheirStepAfterWhatCameBefore)
{
    // A first-choice sign without a renderer logs, fails and invokes no follow-up.
    Ref<ResultSign> bare = NewGameObject("BareSign")->AddComponent<ResultSign>();
    // Set so that the follow-up would be due if Show got that far. That none is pending afterwards
    // shows the failure came before it was scheduled.
    bare->firstChoice = true;
    const size_t logs = Logged(3).size();
    EXPECT_EQ(EngineTests::Catch([&] { bare->Show(); }).className, "System.NullReferenceException");
    ASSERT_EQ(Logged(3).size(), logs + 1);
    EXPECT_EQ(Logged(3).back(), "Result sign shown");
    EXPECT_FALSE(bare->IsInvoking(Str("ContinueToLevelSelect")));
    // Without a save manager the follow-up fails at its first step.
    PersistentSaveManager::instance = nullptr;
    // The follow-up is called directly, since Show cannot reach it on this sign.
    EXPECT_EQ(EngineTests::Catch([&] { bare->ContinueToLevelSelect(); }).className, "System.NullReferenceException");
    // Without the object it hides, the map has opened when the follow-up fails.
    Ref<PersistentSaveManager> saves = NewGameObject("Saves")->AddComponent<PersistentSaveManager>();
    saves->hud = NewInactive("LevelHud", 0, Vector3(0, 0, 0))->AddComponent<Game::LevelManager>();
    saves->hud->levelSelectScreen = NewInactive("LevelSelect", 0, Vector3(0, 0, 0));
    saves->hud->levelSelectScreen->AddComponent<Game::LevelSelectManager>();
    // Only MapCover is made, not ResultCover. The checks below then show the order of the steps:
    // the map cover goes off and the map opens before the missing object stops the call.
    Ref<GameObject> mapCover = NewGameObject("MapCover");
    EXPECT_EQ(EngineTests::Catch([&] { bare->ContinueToLevelSelect(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(mapCover->get_activeSelf());
    EXPECT_TRUE(saves->hud->levelSelectScreen->get_activeSelf());
    PersistentSaveManager::instance = nullptr;
}

TEST_F(ScreensTest, TheRelayBroadcastsItsMessageRequiringAReceiver)
{
    Ref<Game::MessageRelay> relay = NewGameObject("Relay")->AddComponent<Game::MessageRelay>();
    // The message record is shared, so the new entry is judged against the count before the call.
    const size_t before = EngineTests::Record().messages.size();
    relay->Relay();
    ASSERT_EQ(EngineTests::Record().messages.size(), before + 1);
    EXPECT_EQ(EngineTests::Record().messages.back().first, "OnRelay");
    // The record keeps the option as an integer, so the enum value is converted before the
    // comparison.
    EXPECT_EQ(EngineTests::Record().messages.back().second, int32_t(TolvaEngine::SendMessageOptions::RequireReceiver));
}
} // namespace GameTests
