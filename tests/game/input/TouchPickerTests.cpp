// The touch pickers on a scene built here: the touch camera (a screen pixel over 1/100 of a
// world unit), the touch target box centred under pixel (200, 200) and 200 pixels wide, a box
// of another name with a touch target under (500, 200), and a plain box under (800, 200).
// Touch sequences run one picker's Update a frame; the targets record what they were told.
#include "GameTestWorld.h"
#include "InputTestNatives.h"

#include "api/components/Camera.h"
#include "cilnat/Registration.h"
#include "game/input/TouchPickers.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::TouchPhase;

// One list for all targets, since the engine creates them and a test cannot hand them its own. It
// keeps the order of calls across targets, and SetUp and each row of the sequence table clear it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Notes each call as the object's name and the operation, such as "TouchTarget.Began". The two
// extra hooks are noted as well, so the exact lists in the tables also show that no picker calls
// them there.
class RecordingTouchTarget : public TolvaEngine::MonoBehaviour, public Game::ITouchTarget
{
    CIL_CLASS(RecordingTouchTarget, TolvaEngine::MonoBehaviour, Game::ITouchTarget)
public:
    RecordingTouchTarget() {}
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraFirst, ()) { note("ExtraFirst"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchBegan, ()) { note("Began"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchEnded, ()) { note("Ended"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchMoved, ()) { note("Moved"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationary, ()) { note("Stationary"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchBeganOff, ()) { note("BeganOff"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchEndedOff, ()) { note("EndedOff"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchMovedOff, ()) { note("MovedOff"); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchStationaryOff, ()) { note("StationaryOff"); }
    // The direction is cut to a whole number: 1 gives "H1", -1 gives "H-1" and a swipe that was
    // none gives "H0".
    CIL_OVERRIDE_METHOD(public, void, OnSwipeHorizontal, (float direction)) { note("H" + std::to_string(int(direction))); }
    CIL_OVERRIDE_METHOD(public, void, OnSwipeVertical, (float direction)) { note("V" + std::to_string(int(direction))); }
    CIL_OVERRIDE_METHOD(public, void, OnTouchExtraLast, ()) { note("ExtraLast"); }

private:
    void note(const std::string& call) { Calls().push_back(get_gameObject()->get_name()->ToUtf8() + "." + call); }
};

// Registers the class with the scripting image so that AddComponent can create it. It is at file
// scope to be in place before the tests run.
const EngineTests::TestScripts gTargets([](cilnat::ImageBuilder& image) { image.Class<RecordingTouchTarget>("", "RecordingTouchTarget"); });

enum class Picker
{
    Base,
    Swipe,
    TimedSwipe
};

// The time is the clock's absolute value for the frame, not a step, and the touches replace those
// of the frame before.
struct Frame
{
    float time;
    std::vector<TolvaEngine::Touch> touches;
};

// Puts the finger last with a default of 0, so that rows name it just when a second finger or
// another id matters.
TolvaEngine::Touch T(TouchPhase phase, float x, float y, int32_t finger = 0) { return TestInput::MakeTouch(finger, x, y, phase); }

// Builds a fresh scene for each test; the test makes its own picker and drives it by setting the
// clock and the touches. Boxes need a touch target on them to be told anything, and the third box
// has none.
class PickerTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestInput::Reset();
        Calls().clear();
        // The settings' defaults let a ray cast from inside a collider hit it, as pickers need.
        UseDefaultPhysics2DSettings();
        NewGameObject(Game::Text::kTouchCameraName)->AddComponent<TolvaEngine::Camera>();
        // The centre (2, 2) and the size (2, 2) cover pixels 100 to 300 both ways, so (250, 250)
        // still hits the box while (900, 900) misses all three. "Other" covers 400 to 600 across
        // and "Plain" 700 to 900.
        NewBox(Game::Text::kTouchTargetName, 0, Vector3(2.0f, 2.0f, 0.0f), Vector2(2.0f, 2.0f))->get_gameObject()->AddComponent<RecordingTouchTarget>();
        NewBox("Other", 0, Vector3(5.0f, 2.0f, 0.0f), Vector2(2.0f, 2.0f))->get_gameObject()->AddComponent<RecordingTouchTarget>();
        NewBox("Plain", 0, Vector3(8.0f, 2.0f, 0.0f), Vector2(2.0f, 2.0f));
    }
    void TearDown() override
    {
        TestInput::Reset();
        GameTest::TearDown();
    }
    Ref<TolvaEngine::MonoBehaviour> NewPicker(Picker kind)
    {
        Ref<TolvaEngine::GameObject> go = NewGameObject("Picker");
        Ref<TolvaEngine::MonoBehaviour> picker;
        switch (kind)
        {
        case Picker::Base: picker = go->AddComponent<Game::TouchPicker>(); break;
        case Picker::Swipe: picker = go->AddComponent<Game::SwipePicker>(); break;
        case Picker::TimedSwipe: picker = go->AddComponent<Game::TimedSwipePicker>(); break;
        }
        // The swipe picker is used without a Start. The timed one needs it, as Start sets its
        // allowed deviation.
        if (kind != Picker::Swipe)
        {
            EXPECT_EQ(CallMessage(picker.Get(), "Start"), "");
        }
        return picker;
    }
    // Sets the clock and the touches before each Update, so the picker sees both as belonging to
    // that frame. No update may raise.
    static void Run(const Ref<TolvaEngine::MonoBehaviour>& picker, const std::vector<Frame>& frames, const std::string& row)
    {
        for (const Frame& frame : frames)
        {
            TestTime::Now() = frame.time;
            TestInput::touches = frame.touches;
            EXPECT_EQ(CallMessage(picker.Get(), "Update"), "") << row;
        }
    }
};
} // namespace

// The lists are compared whole, so a row fails on a missing call, an extra one or a wrong order.
TEST_F(PickerTest, TouchSequencesTable)
{
    // The usual first frame: finger 0 lands on the middle of the target at time 0, and later
    // positions in the rows are read as moves from (200, 200).
    const Frame began{0.0f, {T(TouchPhase::Began, 200.0f, 200.0f)}};
    struct Row
    {
        const char* name;
        Picker picker;
        std::vector<Frame> frames;
        std::vector<std::string> calls;
    };
    // The swipe picker reports the phase, then the swipe, then an end, all in one frame: a move to
    // (250, 250) is (50, 50), and as x is not greater than y it gives V1. At (240, 240) neither
    // axis passes 40, hence H0. The timed picker judges each axis by itself, so a quick end at
    // (230, 230) gives both H1 and V1, while an end 6 seconds after the landing gives zeros. Its
    // sideways move to 189 swipes once; the next move finds both directions disarmed and is
    // reported as a plain move.
    const Row rows[] = {
        {"the base picker reports each phase on the target",
         Picker::Base,
         {began, {0.1f, {T(TouchPhase::Moved, 210.0f, 200.0f)}}, {0.2f, {T(TouchPhase::Stationary, 210.0f, 200.0f)}},
          {0.3f, {T(TouchPhase::Ended, 210.0f, 200.0f)}}},
         {"TouchTarget.Began", "TouchTarget.Moved", "TouchTarget.Stationary", "TouchTarget.Ended"}},
        {"the base picker takes a target of any name", Picker::Base, {{0.0f, {T(TouchPhase::Began, 500.0f, 200.0f)}}}, {"Other.Began"}},
        {"a cancelled touch calls nothing (base)", Picker::Base, {{0.0f, {T(TouchPhase::Canceled, 200.0f, 200.0f)}}}, {}},
        {"a cancelled touch calls nothing (swipe)", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Canceled, 200.0f, 200.0f)}}}, {"TouchTarget.Began"}},
        {"a cancelled touch calls nothing (timed)", Picker::TimedSwipe, {began, {0.1f, {T(TouchPhase::Canceled, 200.0f, 200.0f)}}}, {"TouchTarget.Began"}},
        {"the swipe pickers ignore another name, even for the selected finger",
         Picker::Swipe,
         {began, {0.1f, {T(TouchPhase::Moved, 500.0f, 200.0f)}}, {0.2f, {T(TouchPhase::Began, 500.0f, 200.0f, 1)}}},
         {"TouchTarget.Began"}},
        {"the timed picker ignores another name", Picker::TimedSwipe, {{0.0f, {T(TouchPhase::Began, 500.0f, 200.0f)}}}, {}},
        {"swipe (40, 40) is no swipe",
         Picker::Swipe,
         {began, {0.1f, {T(TouchPhase::Moved, 240.0f, 240.0f)}}},
         {"TouchTarget.Began", "TouchTarget.Moved", "TouchTarget.H0", "TouchTarget.Ended"}},
        {"swipe (50, 50) is vertical",
         Picker::Swipe,
         {began, {0.1f, {T(TouchPhase::Moved, 250.0f, 250.0f)}}},
         {"TouchTarget.Began", "TouchTarget.Moved", "TouchTarget.V1", "TouchTarget.Ended"}},
        {"swipe picker moved off the target drives the selection",
         Picker::Swipe,
         {began, {0.1f, {T(TouchPhase::Stationary, 900.0f, 900.0f)}}, {0.2f, {T(TouchPhase::Ended, 200.0f, 900.0f)}}},
         {"TouchTarget.Began", "TouchTarget.Stationary", "TouchTarget.V1", "TouchTarget.Ended"}},
        {"timed: 11 left and 2 up swipes left",
         Picker::TimedSwipe,
         {began, {0.1f, {T(TouchPhase::Moved, 189.0f, 202.0f)}}, {0.2f, {T(TouchPhase::Moved, 150.0f, 200.0f)}}},
         {"TouchTarget.Began", "TouchTarget.Moved", "TouchTarget.H-1", "TouchTarget.Moved"}},
        {"timed: an end after 5 s reports 0 for armed directions",
         Picker::TimedSwipe,
         {began, {6.0f, {T(TouchPhase::Ended, 230.0f, 200.0f)}}},
         {"TouchTarget.Began", "TouchTarget.H0", "TouchTarget.V0", "TouchTarget.Ended"}},
        {"timed: a quick end swipes horizontally",
         Picker::TimedSwipe,
         {began, {0.5f, {T(TouchPhase::Ended, 230.0f, 230.0f)}}},
         {"TouchTarget.Began", "TouchTarget.H1", "TouchTarget.V1", "TouchTarget.Ended"}},
        {"timed: off the target after a began on it",
         Picker::TimedSwipe,
         {began, {0.1f, {T(TouchPhase::Moved, 900.0f, 900.0f)}}, {0.2f, {T(TouchPhase::Ended, 900.0f, 900.0f)}},
          {0.3f, {T(TouchPhase::Moved, 900.0f, 900.0f)}}},
         {"TouchTarget.Began", "TouchTarget.MovedOff", "TouchTarget.EndedOff"}},
        {"the base picker's finger stays 64: no off-target calls",
         Picker::Base,
         {began, {0.1f, {T(TouchPhase::Moved, 900.0f, 900.0f)}}, {0.2f, {T(TouchPhase::Ended, 900.0f, 900.0f)}}},
         {"TouchTarget.Began"}},
        {"a touch beginning off every target reaches nothing",
         Picker::TimedSwipe,
         {{0.0f, {T(TouchPhase::Began, 900.0f, 900.0f)}}, {0.1f, {T(TouchPhase::Moved, 950.0f, 900.0f)}},
          {0.2f, {T(TouchPhase::Ended, 950.0f, 900.0f)}}},
         {}},
    };
    TraceEachCase(rows, [&](const Row& row) {
        Calls().clear();
        // Each row has a new picker, so no selection, finger or armed direction is carried over
        // from the row before.
        Ref<TolvaEngine::MonoBehaviour> picker = NewPicker(row.picker);
        Run(picker, row.frames, row.name);
        EXPECT_EQ(Calls(), row.calls);
        picker->get_gameObject()->SetActive(false);
    });
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

// Looks at the pickers' own fields, which explain rows of the table: the selection, the finger
// kept for off-target calls and the armed directions.
TEST_F(PickerTest, SelectionFingerAndArming)
{
    // A collider without a touch target clears the selection.
    Ref<Game::TouchPicker> picker = cilnat::As<Game::TouchPicker>(NewPicker(Picker::Base));
    Run(picker, {{0.0f, {T(TouchPhase::Began, 200.0f, 200.0f)}}}, "select");
    EXPECT_NE(picker->selectedTarget, nullptr);
    // The second finger lands on the plain box. The selection is dropped and the static current
    // finger becomes 1, but the base picker's own fingerId stays at 64.
    Run(picker, {{0.1f, {T(TouchPhase::Began, 800.0f, 200.0f, 1)}}}, "clear");
    EXPECT_EQ(picker->selectedTarget, nullptr);
    EXPECT_EQ(picker->fingerId, 64);
    EXPECT_EQ(Game::TouchPicker::currentFingerId, 1);

    // The timed picker's first move of 11 left and 2 up disarms both directions.
    Ref<Game::TimedSwipePicker> timed = cilnat::As<Game::TimedSwipePicker>(NewPicker(Picker::TimedSwipe));
    // Start overwrites this with 5, so a value set on the component beforehand does not last.
    timed->maxDeviation = 1.0f;
    EXPECT_EQ(CallMessage(timed.Get(), "Start"), "");
    EXPECT_EQ(timed->maxDeviation, 5.0f);
    // The move is (-11, 2). It fires the horizontal swipe, which uses up that direction, and its
    // 11 sideways is more than the deviation of 5, which rules out the vertical one.
    Run(timed, {{0.0f, {T(TouchPhase::Began, 200.0f, 200.0f, 3)}}, {0.1f, {T(TouchPhase::Moved, 189.0f, 202.0f, 3)}}}, "arming");
    EXPECT_EQ(timed->fingerId, 3);
    EXPECT_FALSE(timed->horizontalArmed);
    EXPECT_FALSE(timed->verticalArmed);
    // The length is that of the whole move and not of one axis: the root of 121 + 4, about 11.18.
    EXPECT_NEAR(timed->swipeLength, std::sqrt(11.0f * 11.0f + 4.0f), 1e-4f);
}

TEST_F(PickerTest, WithoutTheTouchCameraATouchFailsTheFrameAndTheNextFrameTriesAgain)
{
    // The camera is renamed, not destroyed, so that the same one can be found again later in the
    // test.
    Ref<TolvaEngine::GameObject> camera = TolvaEngine::GameObject::Find(System::String::New(Game::Text::kTouchCameraName));
    ASSERT_NE(camera, nullptr);
    camera->set_name(System::String::New("Elsewhere"));
    Ref<TolvaEngine::MonoBehaviour> picker = NewPicker(Picker::Swipe);
    // A frame without touches looks for nothing.
    TestInput::touches = {};
    EXPECT_EQ(CallMessage(picker.Get(), "Update"), "");
    // The first touch fails, and the frame's later touches are not processed.
    TestInput::touches = {T(TouchPhase::Began, 200.0f, 200.0f), T(TouchPhase::Began, 200.0f, 200.0f, 1)};
    // The camera is looked up by name while a touch is handled. The exception from the first touch
    // leaves Update before the second is reached, so neither is recorded.
    EXPECT_EQ(CallMessage(picker.Get(), "Update"), "System.NullReferenceException");
    EXPECT_TRUE(Calls().empty());
    camera->set_name(System::String::New(Game::Text::kTouchCameraName));
    // The same two touches are still set. The failed lookup was not remembered, so both now land
    // on the target, in the order of the list.
    EXPECT_EQ(CallMessage(picker.Get(), "Update"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TouchTarget.Began", "TouchTarget.Began"}));
}

// The logs tell apart evaluations that look alike from the outside: which branch was taken, and
// the distance it was based on.
TEST_F(PickerTest, TheSwipePickersLogTheirEvaluationsTable)
{
    const Frame began{0.0f, {T(TouchPhase::Began, 200.0f, 200.0f)}};
    struct Row
    {
        const char* name;
        Picker picker;
        std::vector<Frame> frames;
        std::vector<std::string> logs;
    };
    // The two timed end lines both give the length of the whole move: from (200, 200) to (230,
    // 200) each says 30, though nothing moved vertically. In the sideways row, 12 to the left
    // fires the horizontal swipe and, being more than 5, also leaves the vertical lane, so two
    // lines follow from one move.
    const Row rows[] = {
        {"a move that is no swipe logs the delta and no swipe", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Moved, 210.0f, 200.0f)}}}, {"(10.0, 0.0)40", "No swipe"}},
        {"a move that swipes logs only the delta", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Moved, 250.0f, 210.0f)}}}, {"(50.0, 10.0)40"}},
        {"an end that swipes sideways logs the delta and the direction",
         Picker::Swipe,
         {began, {0.1f, {T(TouchPhase::Ended, 150.0f, 210.0f)}}},
         {"(-50.0, 10.0)40", "Swipe direction: -1"}},
        {"an end that swipes up logs only the delta", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Ended, 210.0f, 250.0f)}}}, {"(10.0, 50.0)40"}},
        {"an end that is no swipe logs no swipe", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Ended, 210.0f, 200.0f)}}}, {"No swipe"}},
        {"off the target nothing is logged", Picker::Swipe, {began, {0.1f, {T(TouchPhase::Moved, 900.0f, 900.0f)}}}, {}},
        {"timed: a sideways move swipes and leaves the other lane",
         Picker::TimedSwipe,
         {began, {0.1f, {T(TouchPhase::Moved, 188.0f, 200.0f)}}},
         {"Horizontal swipe while moving: 12", "Swipe left its lane by more than 5"}},
        {"timed: a quick end reports both lanes", Picker::TimedSwipe, {began, {0.5f, {T(TouchPhase::Ended, 230.0f, 200.0f)}}},
         {"Horizontal swipe at the end: 30", "Vertical swipe at the end: 30"}},
        {"timed: an end off the target after a began on it",
         Picker::TimedSwipe,
         {began, {0.5f, {T(TouchPhase::Ended, 200.0f, 900.0f)}}},
         {"Horizontal swipe at the end: 700", "Vertical swipe at the end: 700"}},
    };
    TraceEachCase(rows, [&](const Row& row) {
        Ref<TolvaEngine::MonoBehaviour> picker = NewPicker(row.picker);
        // The log grows over the rows and is not cleared, so each row compares only the lines
        // after this point. Counting after NewPicker leaves out anything logged while the picker
        // was made.
        const size_t before = Logged(3).size();
        Run(picker, row.frames, row.name);
        // Kept in one variable so that both iterators below belong to the same vector.
        const std::vector<std::string> all = Logged(3);
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()), row.logs);
        picker->get_gameObject()->SetActive(false);
    });
}
} // namespace GameTests
