// The tutorial dialogue and the timed hint in this process, on the flow test world (its active
// scene's name stood in for) with the camera world's smoothed frame time.
#include <string>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/math/Color.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "camera/CameraTestWorld.h"
#include "flow/FlowTestWorld.h"
#include "game/actors/PlayerController.h"
#include "game/level/TimedHint.h"
#include "game/level/TutorialDialogue.h"
#include "support/ManagedRaise.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::PlayerController;
using Game::TimedHint;
using Game::TutorialDialogue;
using TolvaEngine::GameObject;

// The animator records keep states as hashes, so the tests hash the expected names in the same way
// before comparing.
int32_t TutorialHash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// Sets up dialogues whose references are complete, and reads back what they show, which scripts
// they hold off and how often they make the typing sound.
class TutorialTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        PlayedStates().clear();
        // The smoothed frame time is a separate setting from TestTime::Delta, so a test that wants
        // another frame length has to change both.
        CameraTestTime::Smooth() = 0.02f;
    }
    // A dialogue with every reference, not yet started; the three blocked scripts start enabled.
    Ref<TutorialDialogue> NewDialogue(std::vector<const char*> lines)
    {
        Ref<GameObject> go = NewGameObject("Tutorial");
        // The component is added before its references are filled in. This works because the world
        // starts it at the end of the frame, so a test must not step until this method has
        // returned.
        Ref<TutorialDialogue> dialogue = go->AddComponent<TutorialDialogue>();
        dialogue->movedObject = NewGameObject("Pointer");
        dialogue->dialogueImage = NewRectTransform("Panel")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        dialogue->lines = TutorialDialogue::Lines::New(int32_t(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i)
            (*dialogue->lines)[int32_t(i)] = Str(lines[i]);
        dialogue->speakerAnimator = GiveAnimator(NewGameObject("Speaker"));
        dialogue->dialogueText = NewRectTransform("Line")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
        dialogue->dialogueAudio = go->AddComponent<TolvaEngine::AudioSource>();
        dialogue->typeSound = cilnat::NewObject<TolvaEngine::AudioClip>();
        dialogue->firstTarget = NewGameObject("First")->get_transform();
        dialogue->secondTarget = NewGameObject("Second")->get_transform();
        // Audio sources stand in for the scripts to be blocked, as a behaviour with an enabled
        // flag is enough for that.
        dialogue->blockedScriptA = NewGameObject("A")->AddComponent<TolvaEngine::AudioSource>();
        dialogue->blockedScriptB = NewGameObject("B")->AddComponent<TolvaEngine::AudioSource>();
        dialogue->blockedScriptC = NewGameObject("C")->AddComponent<TolvaEngine::AudioSource>();
        return dialogue;
    }
    static std::string Shown(const Ref<TutorialDialogue>& dialogue) { return Text(dialogue->dialogueText->get_text()); }
    static std::vector<bool> Blocked(const Ref<TutorialDialogue>& d)
    {
        return {d->blockedScriptA->get_enabled(), d->blockedScriptB->get_enabled(), d->blockedScriptC->get_enabled()};
    }
    size_t TypedSounds(const Ref<TutorialDialogue>& d)
    {
        size_t count = 0;
        // A shot counts when both the clip and the volume match. Comparing the volume exactly is
        // fine because 0.125 has an exact float value.
        for (const OneShot& shot : OneShots())
            count += shot.clip == d->typeSound.Get() && shot.volumeScale == 0.125f;
        return count;
    }
};

// Runs hints in a scene where they stay, with the frames driven by hand so that their timers can
// be counted.
class HintTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        PlayedStates().clear();
        CameraTestTime::Smooth() = 0.02f;
        // Has to be set before NewHint, whose Start call decides by the scene name whether the
        // hint stays.
        ActiveSceneName() = "NewGame";
    }
    // A hint at alpha 0 over a player controller that is not awake.
    Ref<TimedHint> NewHint()
    {
        Ref<GameObject> go = NewGameObject("Hint");
        Ref<TimedHint> hint = go->AddComponent<TimedHint>();
        // An inactive player gets no frame updates, so the input flags keep the values the tests
        // write to them.
        hint->playerController = NewInactive("Player", 0, Vector3(0, 0, 0))->AddComponent<PlayerController>();
        hint->hintGraphic = NewRectTransform("HintImage")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        // RunHint reports the first frame with alpha above 0, so it depends on the hint beginning
        // fully transparent.
        hint->hintGraphic->set_color(TolvaEngine::Color(1, 1, 1, 0));
        hint->hintBehaviour = NewGameObject("HintGlow")->AddComponent<TolvaEngine::AudioSource>();
        hint->hintBehaviour->set_enabled(false);
        hint->hintAnimator = GiveAnimator(NewGameObject("HintPrompt"));
        // Called last, once the references are in place.
        hint->Start();
        return hint;
    }
    // Frames of Update and the end of frame; the first frame whose alpha left 0, or -1.
    int RunHint(const Ref<TimedHint>& hint, int frames)
    {
        int first = -1;
        // Stops early when the hint has been destroyed, since a reference to a destroyed object
        // compares equal to null.
        for (int frame = 1; frame <= frames && hint != nullptr; ++frame)
        {
            // Update is called by hand, once a frame. The frame counts in the tests, such as 10 s
            // / 0.02 s = 500, rest on this.
            hint->Update();
            Step();
            // The Step above may have destroyed the hint, so it is checked again before its colour
            // is read.
            if (first < 0 && hint != nullptr && hint->hintGraphic->get_color().a > 0.0f)
                first = frame;
        }
        return first;
    }
};
} // namespace

// ---- Tutorial ----------------------------------------------------------------------------------
TEST_F(TutorialTest, EachLineIsTypedACharacterAFrameWithTheCursorFromTheThirdOnTable)
{
    // The prefix is typed like the rest, so "ab" takes four frames and an empty line still takes
    // two. The speaker's state before the line decides what it plays first: wake from rest, talk
    // from idle; both rows finish with "SpeakerDone".
    const struct
    {
        const char* line;
        std::vector<std::string> frames;   // the text after each typed character
        const char* speakerState;          // the speaker's state before the line
        std::vector<const char*> played;   // the states the line plays on the speaker
    } rows[] = {
        // The prefix is "> ": the first two characters come without the cursor.
        {"ab", {">", "> ", "> a_", "> ab_"}, "SpeakerRest", {"SpeakerWake", "SpeakerDone"}},
        {"", {">", "> "}, "SpeakerIdle", {"SpeakerTalk", "SpeakerDone"}},
    };
    for (const auto& row : rows)
    {
        OneShots().clear();
        Ref<TutorialDialogue> dialogue = NewDialogue({row.line});
        // Puts the speaker in the row's starting state. The record is cleared straight afterwards
        // so that this call is not counted among the states the line plays.
        dialogue->speakerAnimator->Play(TutorialHash(row.speakerState));
        PlayedStates().clear();
        const size_t logs = Logged(3).size();
        // The world starts the dialogue at the end of this frame.
        Step();
        ASSERT_EQ(Logged(3).size(), logs + 1) << row.line;
        EXPECT_EQ(Logged(3).back(), "Typing the tutorial line");
        EXPECT_EQ(dialogue->dialogueImage->get_alphaHitTestMinimumThreshold(), 0.25f);
        EXPECT_TRUE(AnimatorRecordOf(dialogue->speakerAnimator.Get()).bools["Talking"]);
        // The Step that started the dialogue has already typed the first character, so the list
        // begins with it and the loop below starts at 1.
        std::vector<std::string> typed{Shown(dialogue)};
        for (size_t frame = 1; frame < row.frames.size(); ++frame)
        {
            Step();
            typed.push_back(Shown(dialogue));
        }
        EXPECT_EQ(typed, row.frames) << row.line;
        // One sound for each typed character, the prefix included: four for "ab" and two for the
        // empty line.
        EXPECT_EQ(TypedSounds(dialogue), row.frames.size()) << row.line;
        // One frame past the last character: the text stays as it is, and now the speaker stops
        // talking.
        Step();
        EXPECT_EQ(Shown(dialogue), row.frames.back()) << "the cursor stays last";
        EXPECT_FALSE(AnimatorRecordOf(dialogue->speakerAnimator.Get()).bools["Talking"]);
        std::vector<int32_t> played;
        for (const PlayedState& state : PlayedStates())
            if (state.animator == dialogue->speakerAnimator.Get())
                played.push_back(state.stateHash);
        std::vector<int32_t> expected;
        for (const char* state : row.played)
            expected.push_back(TutorialHash(state));
        EXPECT_EQ(played, expected) << row.line;
        // The stored line has the prefix but not the cursor, which belongs to the displayed text
        // alone.
        EXPECT_EQ(Text(dialogue->currentLine), std::string("> ") + row.line);
        TolvaEngine::Color colour = dialogue->dialogueText->get_color();
        EXPECT_TRUE(colour.r == 0.0f && colour.g == 1.0f && colour.b == 0.0f && colour.a == 1.0f);
        // Removes this row's dialogue so that it does not go on running during the next row's
        // frames.
        TolvaEngine::Object::DestroyImmediate(dialogue->get_gameObject());
    }
}

TEST_F(TutorialTest, TheStepsGoInOrderHoldingTheScriptsOffUntilTheEnd)
{
    Ref<TutorialDialogue> dialogue = NewDialogue({"a", "b", "c"});
    Ref<GameObject> go = dialogue->get_gameObject();
    Step();
    EXPECT_EQ(Blocked(dialogue), (std::vector<bool>{false, false, false}));
    // Something turns one back on: step 0 holds them off every frame.
    dialogue->blockedScriptB->set_enabled(true);
    dialogue->Update();
    EXPECT_EQ(Blocked(dialogue), (std::vector<bool>{false, false, false}));

    // Each call works from one step value only: SecondStep from 0, ThirdStep from 1 and
    // FinishTutorial from 2. Called at another value, as here at 0, they leave the step alone.
    dialogue->ThirdStep();
    dialogue->FinishTutorial();
    EXPECT_EQ(dialogue->step, 0) << "out of order: nothing";
    dialogue->SecondStep();
    EXPECT_EQ(dialogue->step, 1);
    // A repeated SecondStep and an early FinishTutorial must both leave the step at 1.
    dialogue->SecondStep();
    dialogue->FinishTutorial();
    EXPECT_EQ(dialogue->step, 1);
    dialogue->ThirdStep();
    EXPECT_EQ(dialogue->step, 2);
    EXPECT_EQ(Blocked(dialogue), (std::vector<bool>{false, false, false}));
    dialogue->FinishTutorial();
    EXPECT_EQ(dialogue->step, 3);
    EXPECT_EQ(Blocked(dialogue), (std::vector<bool>{true, true, true}));
    // The scripts come back on within FinishTutorial itself, but the object goes at the end of the
    // frame, so a Step is needed before the null check.
    Step();
    EXPECT_TRUE(go == nullptr) << "the dialogue is gone";
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(TutorialTest, TheMoveEasesInAndStopsJustShortOfTheTargetKeepingItsDepth)
{
    // Two lines are needed because SecondStep also types the line at index 1.
    Ref<TutorialDialogue> dialogue = NewDialogue({"a", "b"});
    dialogue->movedObject->get_transform()->set_position(Vector3(0.0f, 0.0f, 4.0f));
    // The target's depth of 9 differs from the object's 4, so the final check on z can tell
    // whether the depth was kept.
    dialogue->firstTarget->set_position(Vector3(100.0f, -50.0f, 9.0f));
    Step();
    // 0.021 s a frame: the frame that passes 1 s has t = 1.008, where the eased factor is 0.9998.
    TestTime::Delta() = 0.021f;
    CameraTestTime::Smooth() = 0.021f;
    dialogue->SecondStep();
    Ref<TolvaEngine::Transform> moved = dialogue->movedObject->get_transform();
    // The first step ran at the start: t = 0.021.
    const float t = 0.021f;
    // The move follows t * t * (3 - 2 * t). At t = 0.021 this is about 0.0013, so x has gone about
    // 0.13 of its 100 units.
    EXPECT_NEAR(moved->get_position().x, 100.0f * t * t * (3 - 2 * t), 1e-3f);
    for (int frame = 0; frame < 24; ++frame)
        Step();
    // One step at the call and 24 more make 25, so t = 0.525 and the eased factor is about 0.537,
    // just past the middle.
    const float half = 25 * 0.021f;
    EXPECT_NEAR(moved->get_position().x, 100.0f * half * half * (3 - 2 * half), 1e-2f);
    for (int frame = 0; frame < 30; ++frame)
        Step();
    // The last step has t = 48 x 0.021 = 1.008: the eased factor is 0.99981, and the move ends there.
    const Vector3 end = moved->get_position();
    // After 47 steps t is 0.987, still under 1, so a 48th step runs. The frames beyond it must not
    // move the object.
    const float last = 48 * 0.021f;
    const float eased = last * last * (3 - 2 * last);
    // The curve peaks at t = 1 and falls again beyond it, so passing 1 s leaves the object
    // slightly short of the target, at x of about 99.98.
    EXPECT_LT(eased, 1.0f);
    EXPECT_NEAR(end.x, 100.0f * eased, 1e-3f);
    EXPECT_NEAR(end.y, -50.0f * eased, 1e-3f);
    EXPECT_EQ(end.z, 4.0f);
    for (int frame = 0; frame < 5; ++frame)
        Step();
    EXPECT_EQ(moved->get_position().x, end.x) << "the move has ended";
    // SetUp resets the smoothed time but this fixture does not reset the frame time itself, so it
    // is put back here for later tests.
    TestTime::Delta() = 0.02f;
}

TEST_F(TutorialTest, TheThirdStepMovesOnToTheSecondTargetAndAShortListRaises)
{
    Ref<TutorialDialogue> dialogue = NewDialogue({"a", "b", "c"});
    dialogue->movedObject->get_transform()->set_position(Vector3(0.0f, 0.0f, 4.0f));
    dialogue->firstTarget->set_position(Vector3(10.0f, 0.0f, 0.0f));
    dialogue->secondTarget->set_position(Vector3(-20.0f, 30.0f, -7.0f));
    Step();
    dialogue->SecondStep();
    // 60 frames of 0.02 s are 1.2 s, which is longer than the one-second move.
    for (int frame = 0; frame < 60; ++frame)
        Step();
    Ref<TolvaEngine::Transform> moved = dialogue->movedObject->get_transform();
    const Vector3 first = moved->get_position();
    // The tolerance allows for a move that ends close to its target without being set exactly on
    // it.
    EXPECT_NEAR(first.x, 10.0f, 0.05f);
    dialogue->ThirdStep();
    for (int frame = 0; frame < 60; ++frame)
        Step();
    const Vector3 second = moved->get_position();
    EXPECT_NEAR(second.x, -20.0f, 0.1f);
    EXPECT_NEAR(second.y, 30.0f, 0.1f);
    // The depth is still the original 4 after two moves towards targets at depths 0 and -7.
    EXPECT_EQ(second.z, 4.0f);
    EXPECT_EQ(Text(dialogue->currentLine), "> c");
    EXPECT_TRUE(Errors().empty()) << Errors().front();

    // A list with fewer lines than the step: the typing raises the index error.
    Ref<TutorialDialogue> shortList = NewDialogue({"a"});
    // Sets the step directly: the typing then asks for index 1 of a list that holds index 0 alone.
    shortList->step = 1;
    // Creating the enumerator runs none of the typing, so the error comes from the first MoveNext,
    // and that is the call wrapped in the catch.
    Ref<System::Collections::IEnumerator> typing = shortList->TypeLine();
    EXPECT_EQ(EngineTests::Catch([&] { typing->MoveNext(); }).className, "System.IndexOutOfRangeException");
}

// ---- Timed hint ----------------------------------------------------------------------------------
TEST_F(HintTest, OutsideItsTwoScenesTheHintRemovesItself)
{
    // The first-play scene leads to the hub.
    for (const char* scene : {"NewGame", "Hub", "Destination", "Title"})
    {
        ActiveSceneName() = scene;
        Ref<TimedHint> hint = NewHint();
        // A hint that removes itself is gone once the frame has ended, so the check waits for one
        // Step.
        Step();
        const bool stays = std::string(scene) == "NewGame" || std::string(scene) == "Hub";
        EXPECT_EQ(hint != nullptr, stays) << scene;
        if (hint != nullptr)
            TolvaEngine::Object::DestroyImmediate(hint->get_gameObject());
    }
}

TEST_F(HintTest, AfterTenSecondsTheHintFadesInOverOneSecond)
{
    Ref<TimedHint> hint = NewHint();
    int first = -1, full = -1;
    // The limit of 600 frames ends the loop even if the fade never finishes; full then stays -1
    // and the checks below fail.
    for (int frame = 1; frame <= 600 && full < 0; ++frame)
    {
        hint->Update();
        Step();
        const float alpha = hint->hintGraphic->get_color().a;
        if (first < 0 && alpha > 0.0f)
            first = frame;
        if (alpha >= 1.0f)
            full = frame;
    }
    // The timer counts down 0.02 a frame from 10, then the fade starts on the next Update.
    EXPECT_NEAR(first, 501, 2);
    EXPECT_TRUE(hint->hintBehaviour->get_enabled());
    // One second of smoothed frame time, the step that reaches it included.
    EXPECT_NEAR(full - first, 49, 1);
    TolvaEngine::Color colour = hint->hintGraphic->get_color();
    EXPECT_TRUE(colour.r == 1.0f && colour.g == 1.0f && colour.b == 1.0f && colour.a == 1.0f);
}

TEST_F(HintTest, ThePlayerMovingFirstClearsTheHintForGood)
{
    for (bool left : {true, false})
    {
        Ref<TimedHint> hint = NewHint();
        // 100 frames are 2 s, well inside the ten-second countdown, so the player moves before the
        // hint has appeared.
        RunHint(hint, 100);
        (left ? hint->playerController->inputLeft : hint->playerController->inputRight) = true;
        hint->Update();
        EXPECT_TRUE(hint->hidden);
        // Compares the whole colour, so red, green and blue must be zero as well as alpha.
        EXPECT_TRUE(hint->hintGraphic->get_color() == TolvaEngine::Color::get_clear());
        hint->playerController->inputLeft = hint->playerController->inputRight = false;
        // 700 frames are 14 s, longer than the first countdown, so a timer that was still running
        // would show the hint. Releasing the input does not bring it back.
        EXPECT_EQ(RunHint(hint, 700), -1) << "never fades in while not triggered";
        EXPECT_FALSE(hint->hintBehaviour->get_enabled());
        TolvaEngine::Object::DestroyImmediate(hint->get_gameObject());
    }
}

TEST_F(HintTest, APromptReArmsAHiddenHintForFiveSecondsAndUpRemovesIt)
{
    // Hides the hint through a move first, because this test is about a prompt that comes after
    // hiding.
    Ref<TimedHint> hint = NewHint();
    hint->playerController->inputRight = true;
    hint->Update();
    hint->playerController->inputRight = false;
    ASSERT_TRUE(hint->hidden);
    RunHint(hint, 50);
    hint->ShowPrompt();
    EXPECT_EQ(hint->hintTimer, 5.0f);
    EXPECT_TRUE(hint->triggered);
    EXPECT_EQ(AnimatorRecordOf(hint->hintAnimator.Get()).state, TutorialHash("HintPrompt"));
    // 100 frames use up 2 of the 5 seconds. The second prompt must leave the remaining 3 s alone
    // and play no state, which the play count from just before it shows.
    RunHint(hint, 100);
    const size_t played = PlayedStates().size();
    hint->ShowPrompt();
    EXPECT_NEAR(hint->hintTimer, 3.0f, 0.03f) << "a second prompt changes nothing";
    EXPECT_EQ(PlayedStates().size(), played);
    // 3 s / 0.02 s is 150 frames, and the fade shows on the next one, 151.
    const int first = RunHint(hint, 200);
    EXPECT_NEAR(first, 151, 2) << "5 s after the prompt";
    // The object is kept in its own reference so that its removal can be checked after the hint
    // has gone.
    Ref<GameObject> go = hint->get_gameObject();
    hint->playerController->inputUp = true;
    hint->Update();
    Step();
    EXPECT_TRUE(go == nullptr);
}

TEST_F(HintTest, AStayHiddenHintDoesNotComeBackAfterThePrompt)
{
    Ref<TimedHint> hint = NewHint();
    // Set before the player moves, so it is already in force when the hint is hidden.
    hint->stayHidden = true;
    hint->playerController->inputLeft = true;
    hint->Update();
    hint->playerController->inputLeft = false;
    hint->ShowPrompt();
    // 400 frames are 8 s, beyond the five seconds after which a prompt would otherwise bring the
    // hint back.
    EXPECT_EQ(RunHint(hint, 400), -1);
}
} // namespace GameTests
