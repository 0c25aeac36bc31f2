/*
 * Feeds scripted touches to the input manager's mouse emulation and checks what comes out of each
 * frame: queued GUI events, mouse key states, mouse position and delta. A test edits the touch
 * list, calls Frame, which runs the emulation and drains the event queue into comparable
 * summaries, then calls EndFrame so that one-frame states do not leak into the next step. Touch
 * positions and GetMousePosition share one vertical direction, while GUI events carry y flipped
 * against the screen height. The later tests work on the event queue itself and on the shared
 * cursor record.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "objects/base/Object.h"
#include "player/PlayerTestSupport.h"
#include "player/input/Cursor.h"
#include "player/input/GUIEventManager.h"

namespace
{
struct EventSummary
{
    int32_t type;
    int32_t button;
    float x;
    float y;
    bool operator==(const EventSummary& o) const { return type == o.type && button == o.button && x == o.x && y == o.y; }
};

// Declared in the same namespace as EventSummary so that gtest's printer finds it by
// argument-dependent lookup; a failed vector comparison then shows fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const EventSummary& e)
{
    return out << "{type " << e.type << ", button " << e.button << ", at " << e.x << ", " << e.y << "}";
}

class TouchMouseTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        SetTouchInput(&m_Touches);
        SetScreenManager(&m_Screen);
        // The height gives the flip in all expected events: a touch at y 20 becomes 1000 - 20 =
        // 980.
        m_Screen.height = 1000;
    }
    // One frame: the touch processor's emulation, then the loop's frame end.
    std::vector<EventSummary> Frame(int32_t display = 0)
    {
        m_Input->SimulateMouseFromTouches(display);
        std::vector<EventSummary> events;
        InputEvent event;
        // Pops until the queue is empty, so each call returns only what its own emulation pass
        // queued.
        while (PopGUIEvent(event))
        {
            EXPECT_EQ(display, event.displayIndex);
            events.push_back({event.type, event.button, event.mousePosition[0], event.mousePosition[1]});
        }
        return events;
    }
    // NewFrame ends the one-frame edges such as GetKeyDown and GetKeyUp; without it the press of
    // one step would still show in the next.
    void EndFrame()
    {
        m_Input->NewFrame();
        ClearGUIEvents();
    }

    TestTouches m_Touches;
    TestScreen m_Screen;
};
} // namespace

TEST_F(TouchMouseTest, OneFingerPressesAndReleasesMouseButtonZero)
{
    m_Touches.Add(10.0f, 20.0f);
    EXPECT_EQ((std::vector<EventSummary>{{kGUIEventMouseMove, 0, 10.0f, 980.0f}, {kGUIEventMouseDown, 0, 10.0f, 980.0f}}),
              Frame());
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1")); // "mouse 0"
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_Input->GetMousePosition());
    // The delta equals the whole position because the mouse started at the origin.
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_Input->GetMouseDelta());
    EndFrame();

    // Held and moved: a drag.
    m_Touches.touches[0].position = Vector2f(14.0f, 20.0f);
    m_Touches.touches[0].phase = Touch::kMoved;
    // The button is already down, so a change of position comes as a drag and not as a move.
    EXPECT_EQ((std::vector<EventSummary>{{kGUIEventMouseDrag, 0, 14.0f, 980.0f}}), Frame());
    EXPECT_FALSE(m_Input->GetKeyDown(323));
    EXPECT_TRUE(m_Input->GetKey(323));
    EndFrame();

    // Lifted: up, then the second up at the largest float.
    m_Touches.touches[0].phase = Touch::kEnded;
    EXPECT_EQ((std::vector<EventSummary>{{kGUIEventMouseUp, 0, 14.0f, 980.0f}, {kGUIEventMouseUp, 0, FLT_MAX, FLT_MAX}}),
              Frame());
    // Ties the coordinates of the second up event to a number, not just to the macro.
    EXPECT_EQ(3.4028235e38f, FLT_MAX);
    EXPECT_FALSE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKeyUp(323));
    EndFrame();

    m_Touches.touches.clear();
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(m_Input->GetKeyUp(323));
}

TEST_F(TouchMouseTest, TheMouseIsTheAverageOfTheDirectTouches)
{
    m_Touches.Add(100.0f, 200.0f);
    m_Touches.Add(300.0f, 400.0f);
    Frame();
    // (100 + 300) / 2 = 200 and (200 + 400) / 2 = 300; each finger also holds its own mouse key,
    // 323 and 324.
    EXPECT_EQ(Vector2f(200.0f, 300.0f), m_Input->GetMousePosition());
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKey(324));
    EndFrame();

    // An indirect touch is neither summed nor counted in the average.
    m_Touches.Add(1000.0f, 1000.0f).touchType = Touch::kIndirect;
    Frame();
    EXPECT_EQ(Vector2f(200.0f, 300.0f), m_Input->GetMousePosition());
    EXPECT_EQ(Vector2f(), m_Input->GetMouseDelta());
    EXPECT_FALSE(m_Input->GetKey(325));
    EndFrame();

    // Only indirect touches: the mouse stays where it was.
    m_Touches.touches.erase(m_Touches.touches.begin(), m_Touches.touches.begin() + 2);
    Frame();
    EXPECT_EQ(Vector2f(200.0f, 300.0f), m_Input->GetMousePosition());
}

TEST_F(TouchMouseTest, ATwoFingerDragUsesButtonOne)
{
    m_Touches.Add(100.0f, 200.0f);
    m_Touches.Add(300.0f, 400.0f);
    EXPECT_EQ((std::vector<EventSummary>{{kGUIEventMouseMove, 0, 200.0f, 700.0f},
                                         {kGUIEventMouseDown, 0, 200.0f, 700.0f},
                                         {kGUIEventMouseDown, 1, 200.0f, 700.0f}}),
              Frame());
    EndFrame();
    m_Touches.touches[1].position = Vector2f(310.0f, 400.0f);
    // The average x is (100 + 310) / 2 = 205. Both buttons are held, yet a single drag comes, for
    // the higher one.
    EXPECT_EQ((std::vector<EventSummary>{{kGUIEventMouseDrag, 1, 205.0f, 700.0f}}), Frame());
}

TEST_F(TouchMouseTest, WithSimulationOffEventsComeButMouseKeysStay)
{
    m_Input->SetSimulateMouseWithTouches(false);
    m_Touches.Add(10.0f, 20.0f);
    // Two events for the press, a move and a down, and below two for the release; the position
    // follows the finger as well. Only the key states depend on the setting.
    EXPECT_EQ(2u, Frame().size());
    EXPECT_FALSE(m_Input->GetKey(323));
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_Input->GetMousePosition());
    EndFrame();
    m_Touches.touches[0].phase = Touch::kEnded;
    EXPECT_EQ(2u, Frame().size());
    EXPECT_FALSE(m_Input->GetKeyUp(323));
}

TEST_F(TouchMouseTest, AThirdFingerSetsMouseKeyTwoWithoutEvents)
{
    m_Touches.Add(100.0f, 200.0f);
    m_Touches.Add(300.0f, 400.0f);
    Frame();
    EndFrame();
    // The third finger lands on the average, so the mouse does not move.
    m_Touches.Add(200.0f, 300.0f);
    // (100 + 300 + 200) / 3 = 200 and (200 + 400 + 300) / 3 = 300, so no drag can hide among the
    // results.
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(m_Input->GetKey(325));
    EXPECT_TRUE(m_Input->GetKeyDown(325));
    EndFrame();
    // A canceled touch releases its key just as a lifted one does.
    m_Touches.touches[2].phase = Touch::kCanceled;
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(m_Input->GetKeyUp(325));
}

TEST_F(TouchMouseTest, ClickCountIsTheLargestTapCountOfTheActiveTouches)
{
    m_Touches.Add(10.0f, 20.0f).tapCount = 2;
    m_Touches.Add(30.0f, 20.0f).tapCount = 3;
    // The ended touch has the highest tap count but must not take part, which leaves the larger of
    // 2 and 3.
    m_Touches.Add(50.0f, 20.0f, Touch::kEnded).tapCount = 9;
    m_Input->SimulateMouseFromTouches(0);
    // Reads the queue in place, since Frame would drain it and its summaries carry no click count.
    ASSERT_GE(GetGUIEventCount(), 1u);
    EXPECT_EQ(3, GetGUIEvent(0)->clickCount);
    EXPECT_EQ(1.0f, GetGUIEvent(0)->pressure);
}

TEST_F(TouchMouseTest, TheQueueKeepsOrderAndFindsEventsByDisplay)
{
    InputEvent untouched(5);
    untouched.type = 42;
    // A pop from an empty queue fails and leaves the caller's event as it was, type and display
    // included.
    EXPECT_FALSE(PopGUIEvent(untouched));
    EXPECT_EQ(42, untouched.type);
    EXPECT_EQ(5, untouched.displayIndex);
    EXPECT_EQ(nullptr, GetGUIEvent(0));
    EXPECT_EQ(nullptr, FindLastGUIEventOfDisplay(0));

    for (int i = 0; i < 5; ++i)
    {
        InputEvent event(i % 2);
        event.type = i;
        // The string is a temporary that dies with this statement, so the event has to keep its
        // own copy of the name for the checks below.
        event.SetCommandName(("command " + std::to_string(i)).c_str());
        PushGUIEvent(event);
    }
    ASSERT_EQ(5u, GetGUIEventCount());
    // Types 0 to 4 went to displays 0, 1, 0, 1, 0, so the last of display 0 is type 4 and the last
    // of display 1 is type 3.
    EXPECT_EQ(4, FindLastGUIEventOfDisplay(0)->type);
    EXPECT_EQ(3, FindLastGUIEventOfDisplay(1)->type);
    EXPECT_EQ(nullptr, FindLastGUIEventOfDisplay(2));
    // Leaves types 0, 2, 3, 4, which puts type 2 at index 1. The second call is past the end and
    // must change nothing.
    EraseGUIEvent(1);
    EraseGUIEvent(100);
    ASSERT_EQ(4u, GetGUIEventCount());
    EXPECT_EQ(2, GetGUIEvent(1)->type);
    EXPECT_STREQ("command 2", GetGUIEvent(1)->commandName);
    EXPECT_EQ(nullptr, GetGUIEvent(4));

    InputEvent out;
    ASSERT_TRUE(PopGUIEvent(out));
    EXPECT_EQ(0, out.type);
    EXPECT_STREQ("command 0", out.commandName);
    ClearGUIEvents();
    EXPECT_EQ(0u, GetGUIEventCount());
}

TEST_F(TouchMouseTest, WithoutTheQueueEventsAreDropped)
{
    CleanupGUIEventManager();
    m_Touches.Add(10.0f, 20.0f);
    m_Input->SimulateMouseFromTouches(0);
    EXPECT_EQ(0u, GetGUIEventCount());
    EXPECT_TRUE(m_Input->GetKey(323));
    InitializeGUIEventManager();
}

TEST(Cursor, ATextureBecomesTheCurrentCursorAndNullChangesNothing)
{
    CursorRecord& record = GetCursorRecord();
    // The record is shared by all callers, so the test starts from a fresh one and leaves a fresh
    // one behind.
    record = CursorRecord();
    EXPECT_EQ(&record, &SetCursor(nullptr, Vector2f(1, 2)));
    EXPECT_FALSE(record.changed);
    EXPECT_EQ(0, record.current.textureInstanceID);

    // The record is checked for an instance ID only, so an object of another class can serve as
    // the texture.
    CountingNetworkManager* texture = MakePlayerObject<CountingNetworkManager>();
    SetCursor(texture, Vector2f(3, 4));
    EXPECT_TRUE(record.changed);
    EXPECT_EQ(texture->GetInstanceID(), record.requested.textureInstanceID);
    EXPECT_EQ(texture->GetInstanceID(), record.current.textureInstanceID);
    EXPECT_EQ(Vector2f(3, 4), record.current.hotspot);
    EXPECT_EQ(0, record.current.kind);
    DestroySingleObject(texture);
    record = CursorRecord();
}
