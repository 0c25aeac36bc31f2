// GUI windows through event dispatch: stacking and focus, removal of windows not shown, moved
// rects, routing of mouse events, nested window calls, exceptions in window functions and
// the managed references held for one event only.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "graphics/textures/Texture2D.h"
#include "imgui/GUIDrawTestSupport.h"
#include "imgui/GUIStyle.h"
#include "imgui/GUITestSupport.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "imgui/windows/GUIWindows.h"
#include "support/LogCapture.h"

namespace
{
// Handles on stand-in managed objects: numbered, and counted while live.
class CountingHandles : public ScriptingHandleServices
{
public:
    // The object argument is ignored, and strong and weak handles go into the same set. Its size
    // therefore counts outstanding references, not distinct objects: two handles on one object
    // count as two.
    uint64_t NewStrongHandle(MonoObject*) override { return Add(); }
    uint64_t NewWeakHandle(MonoObject*) override { return Add(); }
    MonoObject* GetHandleTarget(uint64_t) override { return nullptr; }
    // Erasing a handle that is not in the set does nothing, so freeing twice leaves the count as
    // it was.
    void FreeHandle(uint64_t handle) override { live.erase(handle); }
    void ClearCachedNativePointer(MonoObject*) override {}
    std::set<uint64_t> live;

private:
    uint64_t Add()
    {
        // The counter is raised before it is used, so the first handle is 1 and 0 is not handed
        // out. Numbers are not reused after a free.
        live.insert(++m_Next);
        return m_Next;
    }
    uint64_t m_Next = 0;
};

// What the stand-in managed objects point at.
int gFunction, gSkin, gStyle;
// The address of an int serves as a non-null pointer with its own identity. It must not be
// dereferenced as a MonoObject, and the handle services above never do so.
MonoObject* Managed(int& object) { return reinterpret_cast<MonoObject*>(&object); }

struct WindowCall
{
    int32_t id;
    Rectf rect;
};

// Each test changes the window table or the callbacks, sends events through the dispatcher, and
// then checks the window list and the log. The behaviour declares its windows again whenever its
// onGUI runs, so edits to the members take effect from the next Send.
class GUIWindowTest : public GUIModuleFixture
{
protected:
    void SetUp() override
    {
        GUIModuleFixture::SetUp();
        SetGUIWindowService(nullptr);
        SetScriptingHandleServices(&m_Handles);
        m_Behaviour = MakeGUIBehaviour("A", true);
        // The lambda reads windows, windowStyle and duringOnGUI when it runs, not when it is set.
        // The entry in returned is overwritten on every run, so it holds the rect from the latest
        // call. duringOnGUI comes after the window calls and can therefore refer to windows
        // declared in the same run.
        m_Behaviour->onGUI = [this](GUITestBehaviour& behaviour) {
            GUIState& state = GetCurrentGUIState();
            for (const WindowCall& call : windows)
                returned[call.id] = DoWindow(state, call.id, behaviour.GetInstanceID(), call.rect, Managed(gFunction),
                                             GUIContent(), Managed(gStyle), windowStyle, Managed(gSkin), false);
            if (duringOnGUI)
                duringOnGUI(state);
        };
    }
    void TearDown() override
    {
        // The base teardown goes first, while the handle services are still registered. They are
        // then unregistered before m_Handles is destroyed along with the fixture.
        GUIModuleFixture::TearDown();
        SetScriptingHandleServices(nullptr);
    }
    // Dispatches an input event with the mouse at (x, y).
    int32_t Send(int32_t type, float x, float y)
    {
        InputEvent event(0);
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        GetGUIEventDispatcher()->DoGUIEvent(event, type != kEventRepaint);
        // The type is read back after dispatch, so a change made to the event while it was handled
        // shows in the result.
        return event.type;
    }
    // The list pointer is dereferenced without a check, so an event that declares windows must
    // have been sent first.
    GUIWindowList& List() { return *GetGUIEventDispatcher()->GetFocusRecord(0).windowList; }
    // Ids run from front to back: index 0 is the frontmost window.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        for (const GUIWindow* window : List().windows)
            ids.push_back(window->id);
        return ids;
    }
    std::vector<std::string> WindowLog()
    {
        std::vector<std::string> lines;
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        // It drops other log entries, such as "endFromException". Kept lines read "window
        // id:type", where type 0 is a press, 1 a release, 3 a drag, 7 a repaint and 8 a layout.
        for (const std::string& line : GUILog())
            if (line.rfind("window ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    CountingHandles m_Handles;
    GUITestBehaviour* m_Behaviour = nullptr;
    // The rects overlap between 50 and 100 on both axes, and the tests pick their mouse positions
    // from this: (20, 20) is in window 1 only, (120, 120) in window 2 only, (70, 70) in both and
    // (400, 400) in neither.
    std::vector<WindowCall> windows{{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}};
    std::map<int32_t, Rectf> returned;
    std::function<void(GUIState&)> duringOnGUI;
    const GUIStyle* windowStyle = nullptr;
};

TEST_F(GUIWindowTest, ClickingAWindowBehindFocusesItAndBringsItToTheFrontAtOnce)
{
    Send(kEventLayout, 0, 0);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), Order());
    EXPECT_EQ(-1, List().focusedWindow);

    GUILog().clear();
    // (120, 120) is only inside window 2, behind window 1.
    Send(kEventMouseDown, 120, 120);
    EXPECT_EQ((std::vector<int32_t>{2, 1}), Order());
    EXPECT_EQ(2, List().focusedWindow);
    // Window 2's function had the press in the same event (after the layout pass ran both).
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8", "window 2:0"}), WindowLog());

    // Focusing by call does not reorder.
    duringOnGUI = [](GUIState& state) { FocusWindow(state, 1); };
    Send(kEventKeyDown, 0, 0);
    EXPECT_EQ(1, List().focusedWindow);
    EXPECT_EQ((std::vector<int32_t>{2, 1}), Order());
    // The depth follows the position in the list, so after the reorder window 2 has depth 0 and
    // window 1 has depth 1.
    EXPECT_EQ(0, List().windows[0]->depth);
    EXPECT_EQ(1, List().windows[1]->depth);
}

TEST_F(GUIWindowTest, AWindowNotShownIsRemovedAtTheNextLayoutWithItsFocus)
{
    Send(kEventMouseDown, 120, 120);
    ASSERT_EQ(2, List().focusedWindow);
    // Window 2 is the last entry, so onGUI stops declaring it. Its absence from the next layout is
    // what removes it and resets the focus to -1.
    windows.pop_back();
    Send(kEventLayout, 0, 0);
    EXPECT_EQ((std::vector<int32_t>{1}), Order());
    EXPECT_EQ(-1, List().focusedWindow);
}

// Calls the window functions directly on the state, without dispatching an event. The returned x
// goes 5, then 70 after the move, then 5 again, because the first call after the move uses up the
// moved rect and the next one takes the caller's rect again.
TEST_F(GUIWindowTest, AMovedWindowKeepsTheMovedRectForExactlyOneCall)
{
    GUIState& state = State();
    const Rectf given(5, 5, 50, 50), moved(70, 80, 50, 50);
    const auto call = [&] { return DoWindow(state, 9, 0, given, nullptr, GUIContent(), nullptr, nullptr, nullptr, false); };
    EXPECT_FLOAT_EQ(5.0f, call().x);
    MoveWindow(state, 9, moved);
    EXPECT_FLOAT_EQ(70.0f, GetWindowRect(state, 9).x);
    EXPECT_FLOAT_EQ(70.0f, call().x);
    EXPECT_FLOAT_EQ(5.0f, call().x);
    // A move to the same rect is no move.
    MoveWindow(state, 9, given);
    MoveWindow(state, 9, given);
    EXPECT_FALSE(FindWindow(*state.windowList, 9)->moved);
    // Unknown windows: nothing moves, the rect is empty.
    MoveWindow(state, 4, moved);
    EXPECT_FLOAT_EQ(0.0f, GetWindowRect(state, 4).width);
    GetGUIWindows().DestroyWindowList(state.windowList);
    // Cleared so that the last lookup meets a state with no list at all, rather than a pointer to
    // the destroyed one. The rect is then empty, as for an unknown id.
    state.windowList = nullptr;
    EXPECT_FLOAT_EQ(0.0f, GetWindowRect(state, 9).width);
}

TEST_F(GUIWindowTest, DragsAndReleasesWithAHotControlGoToTheFocusedWindow)
{
    calls.onWindow = [](int32_t id) {
        // The window function also runs for the layout pass, so the type is checked to take the
        // hot control on the press alone. 99 is just a nonzero id.
        if (id == 1 && GetCurrentGUIState().currentEvent->type == kEventMouseDown)
            SetHotControl(99);
    };
    Send(kEventMouseDown, 20, 20);
    ASSERT_EQ(1, List().focusedWindow);
    ASSERT_EQ(99, GetHotControl());
    GUILog().clear();
    // Outside every window.
    Send(kEventMouseDrag, 400, 400);
    Send(kEventMouseUp, 400, 400);
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8", "window 1:3", "window 1:8", "window 2:8", "window 1:1"}),
              WindowLog());
    // Without a hot control the mouse decides: nothing there.
    SetHotControl(0);
    GUILog().clear();
    Send(kEventMouseDrag, 400, 400);
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8"}), WindowLog());
}

TEST_F(GUIWindowTest, AWindowCallInsideAWindowFunctionIsRefused)
{
    LogCapture capture;
    // Starts out nonzero so that the zeros checked below must come from the refused call's return
    // value.
    Rectf nested(1, 1, 1, 1);
    calls.onWindow = [&](int32_t id) {
        if (id == 1)
            nested = DoWindow(GetCurrentGUIState(), 5, 0, Rectf(0, 0, 30, 30), nullptr, GUIContent(), nullptr, nullptr,
                              nullptr, false);
    };
    Send(kEventLayout, 0, 0);
    EXPECT_TRUE(capture.Contains(kGUIWindowInsideWindowMessage));
    EXPECT_FLOAT_EQ(0.0f, nested.x);
    EXPECT_FLOAT_EQ(0.0f, nested.width);
    EXPECT_EQ(nullptr, FindWindow(List(), 5));
}

TEST_F(GUIWindowTest, AnExceptionInAWindowFunctionIsOfferedAndItsStateUnwound)
{
    LogCapture capture;
    // The exception comes after onWindow has run, so the clip pushed there is still open when the
    // function fails. The unwinding has to remove it, or the clip stack would not be empty at the
    // end.
    calls.raiseInWindow = true;
    calls.onWindow = [](int32_t) {
        GUIState& state = GetCurrentGUIState();
        // Left pushed by the throwing function.
        GUIClipPush(state.clipState, *state.currentEvent, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    };
    Send(kEventMouseDown, 20, 20);
    EXPECT_NE(GUILog().end(), std::find(GUILog().begin(), GUILog().end(), "endFromException"));
    // Not handled: logged without a context object.
    ASSERT_FALSE(calls.loggedExceptionIDs.empty());
    EXPECT_EQ(0, calls.loggedExceptionIDs.back());
    EXPECT_FALSE(capture.Contains(kGUIClipUnbalancedMessage));
    EXPECT_EQ(0, State().guiDepth);
    EXPECT_EQ(nullptr, State().currentIDList);
    EXPECT_TRUE(State().clipState.entries.empty());
}

TEST_F(GUIWindowTest, ManagedReferencesLiveForOneEventAndRepaintDrawsBackToFront)
{
    size_t liveInWindow = 0;
    // Overwritten on each window function call, so the count from the last one remains. Two
    // windows with a function, a style and a skin each give 2 x 3 = 6; handles piling up across
    // the passes of one event would give more.
    calls.onWindow = [&](int32_t) { liveInWindow = m_Handles.live.size(); };
    Send(kEventMouseDown, 20, 20);
    // Three per window while the event runs, none after it.
    EXPECT_EQ(6u, liveInWindow);
    EXPECT_TRUE(m_Handles.live.empty());

    GUILog().clear();
    Send(kEventRepaint, 20, 20);
    // Window 1 is in front (clicked), so it is drawn last.
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8", "window 2:7", "window 1:7"}), WindowLog());
    EXPECT_TRUE(m_Handles.live.empty());
    EXPECT_TRUE(GetGUISharedState().hoverAllowed);
}

TEST_F(GUIWindowTest, RepaintDrawsEachWindowsBackgroundWithTheFocusedOneOn)
{
    RecordingGUITextureDrawing quads;
    Texture2D* normal = MakeTestTexture(8, 8);
    Texture2D* on = MakeTestTexture(8, 8);
    GUIStyle style;
    // The style refers to its backgrounds by instance ID, so both textures have to stay alive
    // until the repaint has been checked.
    style.states[GUIStyle::kNormal].background = normal->GetInstanceID();
    style.states[GUIStyle::kOnNormal].background = on->GetInstanceID();
    windowStyle = &style;
    Send(kEventMouseDown, 20, 20);
    EXPECT_TRUE(quads.quads.empty());
    // The mouse is outside both windows, so the choice between the two backgrounds rests on focus
    // and not on hover.
    Send(kEventRepaint, 400, 400);
    // Back to front: window 2, then window 1, which has the focus.
    ASSERT_EQ(2u, quads.quads.size());
    ExpectGUIRect(Rectf(50, 50, 100, 100), quads.quads[0].arguments.screenRect, "window 2");
    EXPECT_EQ(normal, quads.quads[0].arguments.texture);
    ExpectGUIRect(Rectf(0, 0, 100, 100), quads.quads[1].arguments.screenRect, "window 1");
    EXPECT_EQ(on, quads.quads[1].arguments.texture);
    DestroySingleObject(normal);
    DestroySingleObject(on);
}

TEST_F(GUIWindowTest, AWindowFunctionThatDestroysItsOwnerIsSurvived)
{
    calls.onWindow = [this](int32_t id) {
        // The null check keeps a later run of window 1's function from destroying the behaviour a
        // second time.
        if (id == 1 && m_Behaviour != nullptr)
        {
            DestroySingleObject(m_Behaviour);
            m_Behaviour = nullptr;
        }
    };
    Send(kEventLayout, 0, 0);
    EXPECT_EQ(nullptr, m_Behaviour);
    // Both windows had their turn; the next layout of the same event, without their owner's
    // calls, drops them.
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8"}), WindowLog());
    EXPECT_TRUE(List().windows.empty());
    Send(kEventLayout, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"window 1:8", "window 2:8"}), WindowLog());
}
} // namespace

namespace
{
// After a press on window 1 (focused, in front), which window function an event reaches.
struct RoutingRow
{
    // Printed when a check fails, to tell which row it was.
    const char* what;
    int32_t type;
    float x, y;
    int32_t window; // 0: none
};

TEST_F(GUIWindowTest, EventsGoToTheWindowUnderTheMouseOrTheFocusedOneByType)
{
    const RoutingRow rows[] = {
        {"wheel over the window behind", kEventScrollWheel, 120, 120, 2},
        {"wheel where both overlap", kEventScrollWheel, 70, 70, 1},
        {"drag update outside every window", kEventDragUpdated, 400, 400, 0},
        {"drag perform over the window behind", kEventDragPerform, 120, 120, 2},
        {"drag exit over the window behind", kEventDragExited, 120, 120, 2},
        {"move without a hot control", kEventMouseMove, 120, 120, 2},
        {"key goes to the focused window wherever the mouse is", kEventKeyDown, 120, 120, 1},
        {"key release likewise", kEventKeyUp, 400, 400, 1},
    };
    for (const RoutingRow& row : rows)
    {
        // Pressing again for each row puts window 1 back in front with the focus, whatever the
        // previous row did.
        Send(kEventMouseDown, 20, 20);
        ASSERT_EQ(1, List().focusedWindow) << row.what;
        GUILog().clear();
        Send(row.type, row.x, row.y);
        // Both windows first run for layout, then at most one gets the event itself. A wheel at
        // (70, 70) adds a line for window 1, the front one of the two there. A row with window 0
        // expects the layout lines alone.
        std::vector<std::string> expected{"window 1:8", "window 2:8"};
        if (row.window != 0)
            expected.push_back("window " + std::to_string(row.window) + ":" + std::to_string(row.type));
        EXPECT_EQ(expected, WindowLog()) << row.what;
    }
}

TEST_F(GUIWindowTest, DuringRepaintOnlyTheWindowUnderTheMouseMayShowHover)
{
    // Gives window 1 the focus and the front place, so the result for window 2 below shows that
    // hover follows the mouse and not the focus.
    Send(kEventMouseDown, 20, 20);
    std::map<int32_t, bool> hoverInWindow;
    std::map<int32_t, int32_t> mouseUsedInWindow;
    calls.onWindow = [&](int32_t id) {
        // Layout runs the window functions too; their values would mix with those of the repaint.
        if (GetCurrentGUIState().currentEvent->type != kEventRepaint)
            return;
        hoverInWindow[id] = GetGUISharedState().hoverAllowed;
        mouseUsedInWindow[id] = GetCurrentGUIState().mouseUsed;
    };
    // Starts as true so that the first expectation, false, can only come from a value recorded
    // during the repaint.
    bool hoverOutside = true;
    duringOnGUI = [&](GUIState& state) {
        if (state.currentEvent->type == kEventRepaint)
            hoverOutside = GetGUISharedState().hoverAllowed;
    };

    // (120, 120) is inside window 2 only.
    Send(kEventRepaint, 120, 120);
    EXPECT_FALSE(hoverOutside);
    EXPECT_FALSE(hoverInWindow[1]);
    EXPECT_TRUE(hoverInWindow[2]);
    EXPECT_NE(0, mouseUsedInWindow[2]);
    // The permission is narrowed per window while drawing and is back to true once the event is
    // over.
    EXPECT_TRUE(GetGUISharedState().hoverAllowed);

    // Away from every window, GUI outside them hovers and no window does.
    hoverInWindow.clear();
    Send(kEventRepaint, 400, 400);
    EXPECT_TRUE(hoverOutside);
    EXPECT_FALSE(hoverInWindow[1]);
    EXPECT_FALSE(hoverInWindow[2]);
}
} // namespace
