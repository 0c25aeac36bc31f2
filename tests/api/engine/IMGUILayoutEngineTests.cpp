// The automatic GUI layout over the real natives: cells and boxes and their four passes, the
// layout utility's owner records, passes and rect requests, and the layout front end, each
// test running its calls as the events of one GUI pass would.
#include <bit>
#include <cmath>
#include <cstdint>

#include "EngineTestWorld.h"
#include "IMGUITestSupport.h"

#include "api/assets/ScriptableObject.h"
#include "api/components/MonoBehaviour.h"
#include "api/imgui/GUIUtility.h"
#include "api/imgui/layout/GUIAutoLayout.h"
#include "api/imgui/layout/GUILayoutUtility.h"
#include "cilnat/RuntimeApi.h"
#include "imgui/GUIStyle.h"
#include "imgui/clip/GUIClip.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "imgui/state/GUIState.h"
#include "imgui/windows/GUIWindows.h"
#include "player/input/GUIEventManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ObjectServices.h"
#include "scripting/services/ScriptComponents.h"
#include "support/LogCapture.h"
#include "support/ManagedThread.h"

namespace EngineTests
{
namespace IMGUILayout
{
using namespace TolvaEngine;
using LayoutParams = Ref<GUILayoutParamArray>;

// ---- Stand-ins: the screen size, and counters around two style natives ------------------------
int32_t gScreenWidth = 1024;
// The size is held in variables so that a test can change the screen between layouts. SetUp puts
// 1024 x 768 back before each test, since the values outlive the test that changed them.
int32_t gScreenHeight = 768;
int32_t ScreenWidth() { return gScreenWidth; }
int32_t ScreenHeight() { return gScreenHeight; }

using CalcHeightFn = float (*)(void*, System::Object*, float);
// Holds the native that the wrapper below forwards to. It stays null until the registration
// callback of gNatives has run, so no style may be measured before that.
CalcHeightFn gRealCalcHeight = nullptr;
int32_t gCalcHeightCalls = 0;
// Forwarding keeps the measured heights real, while the counter shows whether a cell asked its
// style at all. SetUp zeroes the counter, so a test reads only its own calls.
float CountingCalcHeight(void* style, System::Object* content, float width)
{
    ++gCalcHeightCalls;
    return gRealCalcHeight(style, content, width);
}

using DrawFn = void (*)(void*, Rect*, System::Object*, int32_t, bool);
using CalcSizeFn = void (*)(void*, System::Object*, Vector2*, Vector2*);
CalcSizeFn gRealCalcSize = nullptr;
// Starts at a negative size, which no test expects, so it cannot be mistaken for the (0, 0)
// recorded when a request gives no maximums. SetUp does not reset it, so read it only after a
// measurement in the same test.
Vector2 gLastSizeConstraints(-1.0f, -1.0f);
// Notes the constraints before forwarding, so a test can see which maximums a content request
// passed on, and the result still comes from the real measurement.
void RecordingCalcSize(void* style, System::Object* content, Vector2* constraints, Vector2* result)
{
    gLastSizeConstraints = *constraints;
    gRealCalcSize(style, content, constraints, result);
}

DrawFn gRealDraw = nullptr;
int32_t gDrawCalls = 0;
void CountingDraw(void* style, Rect* position, System::Object* content, int32_t id, bool on)
{
    ++gDrawCalls;
    gRealDraw(style, position, content, id, on);
}

// Each real native is resolved before its wrapper is registered under the same name. In the other
// order the saved pointer could be the wrapper itself, which would then call itself without end.
// The two screen getters are replaced outright and need no saved pointer.
const TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Screen::get_width", reinterpret_cast<void*>(&ScreenWidth));
    ScriptingRegisterInternalCall("TolvaEngine.Screen::get_height", reinterpret_cast<void*>(&ScreenHeight));
    gRealCalcHeight = reinterpret_cast<CalcHeightFn>(RuntimeResolveInternalCall("TolvaEngine.GUIStyle::Internal_CalcHeight"));
    ScriptingRegisterInternalCall("TolvaEngine.GUIStyle::Internal_CalcHeight", reinterpret_cast<void*>(&CountingCalcHeight));
    gRealCalcSize = reinterpret_cast<CalcSizeFn>(
        RuntimeResolveInternalCall("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints"));
    ScriptingRegisterInternalCall("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
                                  reinterpret_cast<void*>(&RecordingCalcSize));
    gRealDraw = reinterpret_cast<DrawFn>(RuntimeResolveInternalCall("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2"));
    ScriptingRegisterInternalCall("TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", reinterpret_cast<void*>(&CountingDraw));
});

// The check the owner-record tests hand to SetGUILayoutOwnerCheck: an owner counts as existing
// while its instance ID still resolves to a loaded object, so a destroyed behaviour fails it from
// then on.
bool OwnerExists(int32_t instanceID) { return InstanceIDToLoadedObject(instanceID) != nullptr; }

::GUIStyle& NativeStyle(Ref<TolvaEngine::GUIStyle> style) { return *static_cast<::GUIStyle*>(style->m_NativeStyle); }

// Reads the rect the native window list holds for this ID in the current GUI state, not the
// layout's box, so a test can compare the two.
Rect GetWindowRectForTest(int32_t id)
{
    const Rectf r = GetWindowRect(GetCurrentGUIState(), id);
    return Rect(r.x, r.y, r.width, r.height);
}

// Compares within float rounding rather than exactly. A failure is reported here, not at the
// calling line, and does not stop the test, so the caller's later checks still run.
void ExpectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.get_x(), x);
    EXPECT_FLOAT_EQ(r.get_y(), y);
    EXPECT_FLOAT_EQ(r.get_width(), w);
    EXPECT_FLOAT_EQ(r.get_height(), h);
}

// The separate first argument makes an empty list impossible; a test that wants no parameters
// passes nullptr instead. The order of the arguments is kept, which matters where a later
// parameter overrides an earlier one.
template<class... P>
LayoutParams Params(Ref<GUILayoutParam> first, P... rest)
{
    Ref<GUILayoutParam> all[] = {first, rest...};
    LayoutParams params = GUILayoutParamArray::New(int32_t(sizeof...(P) + 1));
    for (int32_t i = 0; i < params->Length(); ++i)
        (*params)[i] = all[i];
    return params;
}

// The value is always boxed as a float, which suits the width and height kinds. The stretch kinds
// expect a boxed integer, so one built here raises an InvalidCastException when a cell applies it.
Ref<GUILayoutParam> Param(GUILayoutParamKind kind, float value)
{
    return cilnat::NewObject<GUILayoutParam>(kind, Ref<System::Object>(value));
}

// Drives the layout without the event dispatcher: SetUp supplies by hand the GUI state, current
// event, depth, control ID list and skin that a real pass would have, and each test then plays the
// events itself through Next and BeginOwnerLayout.
class IMGUILayoutTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The states must exist before anything below, since the clip state, depth, ID list and
        // window list all live in them.
        CreateGUIStates();
        GetGUIState(0)->clipState.mouseInsideVisibleArea = -1;
        InitializeGUIEventManager();
        SetGUIOwnerLayout(nullptr);
        Event::Internal_MakeMasterEventCurrent(0);
        // A depth of at least one marks the code as running inside a GUI pass. At zero, a request
        // for the rect of some content raises an ArgumentException.
        GetCurrentGUIState().guiDepth = 1;
        // The state only borrows this list, which belongs to the fixture, so TearDown clears the
        // pointer before the fixture goes away.
        GetCurrentGUIState().currentIDList = &m_IDs;
        m_Skin = ScriptableObject::CreateInstance<GUISkin>();
        // Every slot filled, as when a skin becomes current.
        m_Skin->BuildStyleCache();
        GUI::s_CurrentSkin = m_Skin;
        // Every test opens its owner's record first, which fills the current view.
        GUILayoutUtility::ownerStates->Clear();
        // The records sit in statics and outlive a test. Most tests use owner 7, so without
        // clearing both tables one test could find the tree that another had built.
        GUILayoutUtility::windowStates->Clear();
        gScreenWidth = 1024;
        gScreenHeight = 768;
        gCalcHeightCalls = gDrawCalls = 0;
    }
    // The order matters: the borrowed ID list is let go first, the window list is emptied while
    // the GUI state holding it still exists, and only then are the states destroyed.
    void TearDown() override
    {
        SetGUILayoutOwnerCheck(nullptr);
        GetCurrentGUIState().currentIDList = nullptr;
        GetCurrentGUIState().guiDepth = 0;
        GetCurrentGUIState().pixelsPerPoint = 1.0f;
        TolvaEngine::Object::DestroyImmediate(m_Skin, false);
        m_Skin = nullptr;
        // The windows the tests opened hold handles on their skin and style.
        GetGUIWindows().DestroyWindowList(GetCurrentGUIState().windowList);
        // The list has just been destroyed, so the pointer is cleared before DestroyGUIStates runs
        // over the same state.
        GetCurrentGUIState().windowList = nullptr;
        CleanupGUIEventManager();
        DestroyGUIStates();
        EngineTest::TearDown();
        ReleaseGUIModuleObjects();
    }
    // The next event of the pass; control IDs are matched again from the start.
    static void Next(int32_t type)
    {
        // Changes the type of the current event in place, so the event object stays the same
        // through a whole test. This alone starts no pass: the test calls BeginOwnerLayout
        // afterwards to select the tree and begin handing out its cells from the start.
        static_cast<InputEvent*>(Event::get_current()->m_NativeEvent)->type = type;
        if (GetCurrentGUIState().currentIDList != nullptr)
            GetCurrentGUIState().currentIDList->position = 0;
    }
    // A style with the same margin on every side (and optionally a padding).
    static Ref<TolvaEngine::GUIStyle> Style(int32_t margin, int32_t paddingLeft = 0, int32_t paddingRight = 0)
    {
        // A new style stretches in width: a 50 wide cell made with Style(0) ends up with a stretch
        // weight of 1. Tests that need exact sizes therefore turn stretching off on the native
        // record.
        Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
        NativeStyle(style).margin = RectOffsetValue{margin, margin, margin, margin};
        NativeStyle(style).padding.left = paddingLeft;
        NativeStyle(style).padding.right = paddingRight;
        return style;
    }
    // The height is fixed at 20, so tests of the width passes need not care about it, and the
    // heights they expect are sums of 20s, margins and padding.
    static Ref<GUILayoutCell> Cell(float minW, float maxW, Ref<TolvaEngine::GUIStyle> style)
    {
        return cilnat::NewObject<GUILayoutCell>(minW, maxW, 20.0f, 20.0f, style);
    }
    // Builds a box outside the layout utility, so no event or owner record is involved and the
    // test calls the passes itself. The list may be empty.
    static Ref<GUILayoutBox> Box(bool vertical, std::initializer_list<Ref<GUILayoutCell>> cells)
    {
        Ref<GUILayoutBox> box = cilnat::NewObject<GUILayoutBox>();
        box->vertical = vertical;
        for (const Ref<GUILayoutCell>& cell : cells)
            box->AddCell(cell);
        return box;
    }
    // Returns the active box, which is the root only while no other box is open. Between BeginBox
    // and EndBox it gives the inner box instead.
    static Ref<GUILayoutBox> Root() { return GUILayoutUtility::current->activeBox; }

    ControlIDList m_IDs;
    Ref<GUISkin> m_Skin;
};

// ---- Cells and boxes -------------------------------------------------------------------------
TEST_F(IMGUILayoutTest, RoundingGoesHalfToEven)
{
    // These checks compare values, so -0 and 0 count as equal here. The sign of a zero is checked
    // bit by bit in the test over the whole float range.
    const std::pair<float, float> cases[] = {{0.5f, 0.0f},  {1.5f, 2.0f}, {-1.5f, -2.0f}, {2.4f, 2.0f},
                                             {2.5f, 2.0f},  {3.5f, 4.0f}, {-2.5f, -2.0f}, {2.6f, 3.0f},
                                             {-2.6f, -3.0f}, {0.0f, 0.0f}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(LayoutRound(x), expected) << x;
}

// The domain's unload handler lets go of what the module's statics hold for the whole run
// (here the error style, the empty style and, through an owner record of the layout, a box's
// style), so the next collection finalises them and frees their native records. The objects
// are made and their handles read on temporary threads, so no copy of an address stays on
// this thread's stack for the conservative scan.
TEST_F(IMGUILayoutTest, TheUnloadHandlerLetsTheStaticsStylesBeCollected)
{
    uint32_t handles[3] = {};
    testsupport::OnTemporaryThread([&] {
        Ref<TolvaEngine::GUIStyle> error = cilnat::NewObject<TolvaEngine::GUIStyle>();
        Ref<TolvaEngine::GUIStyle> none = cilnat::NewObject<TolvaEngine::GUIStyle>();
        Ref<TolvaEngine::GUIStyle> boxed = cilnat::NewObject<TolvaEngine::GUIStyle>();
        GUISkin::s_ErrorStyle = error;
        TolvaEngine::GUIStyle::s_None = none;
        Ref<GUILayoutOwnerState> record = cilnat::NewObject<GUILayoutOwnerState>();
        // A new owner record already has an active box, so a style set on it is reached only
        // through the static table, the record and the box. That makes it the longest of the three
        // chains under test.
        record->activeBox->set_style(boxed);
        GUILayoutUtility::ownerStates->Set(987654, record);
        // Weak handles watch the styles without keeping them alive, so whether a style survives a
        // collection depends only on the statics.
        handles[0] = RuntimeApiGcHandleNewWeak(error.Get(), false);
        handles[1] = RuntimeApiGcHandleNewWeak(none.Get(), false);
        handles[2] = RuntimeApiGcHandleNewWeak(boxed.Get(), false);
    });
    auto alive = [](uint32_t handle) {
        bool found = false;
        testsupport::OnTemporaryThread([&] { found = RuntimeApiGcHandleGetTarget(handle) != nullptr; });
        return found;
    };
    // Collecting while the statics still hold the styles is the control step. Without it, styles
    // that died early for another reason would make the checks after the release pass for nothing.
    testsupport::CollectTwice();
    for (uint32_t handle : handles)
        EXPECT_TRUE(alive(handle)) << "held through a static";

    ReleaseGUIRunLongObjects();
    testsupport::CollectTwice();
    for (uint32_t handle : handles)
    {
        EXPECT_FALSE(alive(handle));
        // The handles are freed only after the last look at their targets; a freed handle can no
        // longer be asked about its object.
        RuntimeApiGcHandleFree(handle);
    }
}

// The rounding is done in float; it must give, bit for bit (the sign of zero included), the
// half-to-even rounding computed in double, for every float the layout can produce. Every
// float from 0.25 to 2^24 in size, of both signs, is compared; the smaller ones (all of which
// round to a zero) and the larger ones (integers already), NaN and the infinities in steps.
TEST_F(IMGUILayoutTest, FloatRoundingEqualsTheDoubleRuleOverTheWholeRange)
{
    // In the default rounding mode std::nearbyint sends ties to the even neighbour. Every float
    // converts to double exactly, and the rounded value fits a float again, so this reference adds
    // no error of its own.
    auto inDouble = [](float x) { return float(std::nearbyint(double(x))); };
    // Comparing bit patterns tells -0 from 0, which == does not.
    auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    uint64_t compared = 0, differing = 0;
    uint32_t firstDifference = 0;
    auto compare = [&](uint32_t pattern) {
        const float x = std::bit_cast<float>(pattern);
        const float got = LayoutRound(x), expected = inDouble(x);
        // A NaN can carry different payload bits, so any NaN is accepted where a NaN is expected.
        // All other values must match in every bit.
        const bool same = std::isnan(expected) ? std::isnan(got) : bits(got) == bits(expected);
        ++compared;
        // The counter is raised only on a mismatch, because && skips it otherwise, and its old
        // value is 0 just once. So firstDifference keeps the first failing pattern and differing
        // the total.
        if (!same && differing++ == 0)
            firstDifference = pattern;
    };
    // For positive floats the bit pattern grows with the value, so counting patterns up visits
    // every float between the two bounds. From 0x3E800000 to 0x4B800000 that is 218,103,808 steps
    // for each sign.
    const uint32_t quarter = bits(0.25f), top = bits(16777216.0f); // 2^24
    for (uint32_t sign : {0u, 0x80000000u})
    {
        for (uint32_t p = quarter; p <= top; ++p)
            compare(sign | p);
        for (uint32_t p = 0; p < quarter; p += 997)
            compare(sign | p);
        // The step of 997 does not land on infinity from this start, so the special values are
        // compared one by one afterwards. The sum cannot wrap around either, since the bound lies
        // far below the top of the 32-bit range.
        for (uint32_t p = top; p <= 0x7F800000u; p += 997)
            compare(sign | p);
        compare(sign | 0x7F800000u); // infinity
        compare(sign | 0x7FC00000u); // NaN
        compare(sign | 0u);          // zero
        compare(sign | 1u);          // the smallest denormal
    }
    // Guards against loops that ran short: zero differences would mean nothing if few values had
    // been compared.
    EXPECT_GT(compared, 2u * (top - quarter));
    EXPECT_EQ(differing, 0u) << "first at " << std::bit_cast<float>(firstDifference);
}

TEST_F(IMGUILayoutTest, HorizontalBoxOfTwoMarginedCellsMeasuresAndPlacesThem)
{
    // With margins of 4 the minimum is 50 + 4 + 50 = 104 and the maximum 100 + 4 + 100 = 204. The
    // outer margins are in neither sum: the unstyled box passes them on as its own margin.
    Ref<TolvaEngine::GUIStyle> margins = Style(4);
    Ref<GUILayoutCell> a = Cell(50, 100, margins), b = Cell(50, 100, margins);
    Ref<GUILayoutBox> box = Box(false, {a, b});
    box->ComputeWidths();
    // The inner gap of 4 counted once.
    EXPECT_EQ(box->childMinWidth, 104.0f);
    EXPECT_EQ(box->childMaxWidth, 204.0f);
    EXPECT_EQ(box->ownMargin->get_left(), 4);
    EXPECT_EQ(box->ownMargin->get_right(), 4);
    box->PlaceHorizontally(0.0f, 160.0f);
    // t = (160 - 104) / (204 - 104) = 0.56: 50 + 50 * 0.56 = 78.
    ExpectRect(Rect(a->rect.get_x(), 0, a->rect.get_width(), 0), 0, 0, 78, 0);
    // The second cell starts at 78 + 4 = 82 and ends at 82 + 78 = 160, so cells and gap fill the
    // given width exactly.
    ExpectRect(Rect(b->rect.get_x(), 0, b->rect.get_width(), 0), 82, 0, 78, 0);
}

TEST_F(IMGUILayoutTest, TheStretchingCellTakesAllOfTheSurplus)
{
    Ref<TolvaEngine::GUIStyle> plain = Style(0);
    Ref<GUILayoutCell> stretching = Cell(50, 50, plain);
    // The fixed width clears the stretch weight that the shared style would otherwise give, so two
    // cells of one style differ only by this parameter.
    Ref<GUILayoutCell> fixed = cilnat::NewObject<GUILayoutCell>(50.0f, 50.0f, 20.0f, 20.0f, plain,
                                                                Params(Param(GUILayoutParamKind::FixedWidth, 50.0f)));
    ASSERT_EQ(stretching->stretchWidth, 1);
    ASSERT_EQ(fixed->stretchWidth, 0);
    Ref<GUILayoutBox> box = Box(false, {stretching, fixed});
    box->ComputeWidths();
    // Both cells are already at their maximum of 50, so 300 leaves a surplus of 200. Only the
    // first cell has a stretch weight, so it grows to 50 + 200 = 250 and the fixed one follows at
    // x = 250.
    box->PlaceHorizontally(0.0f, 300.0f);
    EXPECT_EQ(stretching->rect.get_width(), 250.0f);
    EXPECT_EQ(fixed->rect.get_x(), 250.0f);
    EXPECT_EQ(fixed->rect.get_width(), 50.0f);
}

TEST_F(IMGUILayoutTest, AVerticalBoxPlacesMarginedChildrenAtItsXUnlessStyled)
{
    Ref<TolvaEngine::GUIStyle> leftMargin = Style(0);
    NativeStyle(leftMargin).margin.left = 4;
    struct Case
    {
        int32_t paddingLeft;
        bool styled;
        float expectedX;
    };
    // Unstyled: x - 4 + 4. Styled: x + max(4, padding left).
    const Case cases[] = {{0, false, 10.0f}, {2, true, 14.0f}, {6, true, 16.0f}};
    for (const Case& c : cases)
    {
        Ref<GUILayoutCell> a = Cell(30, 60, leftMargin), b = Cell(40, 60, leftMargin);
        Ref<GUILayoutBox> box = Box(true, {a, b});
        if (c.styled)
            box->set_style(Style(0, c.paddingLeft, 0));
        box->ComputeWidths();
        if (!c.styled)
        {
            EXPECT_EQ(box->ownMargin->get_left(), 4);
        }
        box->PlaceHorizontally(10.0f, 200.0f);
        // With the box placed at x = 10, the larger of margin and padding decides: padding 2 gives
        // 10 + 4 = 14 and padding 6 gives 10 + 6 = 16. The two are never added together.
        EXPECT_EQ(a->rect.get_x(), c.expectedX) << c.paddingLeft;
        EXPECT_EQ(b->rect.get_x(), c.expectedX) << c.paddingLeft;
    }
}

TEST_F(IMGUILayoutTest, AFixedWidthBoxTakesOverSideMarginsButKeepsTopAndBottomAsInsets)
{
    // Only the width is given, so just one of the two flags is set. Each pass looks at the flag of
    // the other axis, which is why the side margins and the top and bottom margins are treated
    // differently here.
    Ref<GUILayoutCell> child = Cell(30, 60, Style(3));
    Ref<GUILayoutBox> box = Box(true, {child});
    box->ApplyParams(Params(Param(GUILayoutParamKind::FixedWidth, 120.0f)));
    EXPECT_TRUE(box->widthParamSeen);
    EXPECT_FALSE(box->heightParamSeen);
    box->ComputeWidths();
    // The width pass reads the height flag: the children's side margins become the box's own.
    EXPECT_EQ(box->ownMargin->get_left(), 3);
    EXPECT_EQ(box->ownMargin->get_right(), 3);
    EXPECT_EQ(box->minWidth, 120.0f);
    box->ComputeHeights();
    // The height pass reads the width flag: top and bottom margins stay inside the box.
    EXPECT_EQ(box->ownMargin->get_top(), 0);
    EXPECT_EQ(box->ownMargin->get_bottom(), 0);
    // The child's 20 plus its margins of 3 above and below, now kept inside the box.
    EXPECT_EQ(box->minHeight, 26.0f);
}

TEST_F(IMGUILayoutTest, AnEmptyBoxMeasuresItsPaddingAndPlacesNothing)
{
    Ref<TolvaEngine::GUIStyle> padded = Style(0, 5, 7);
    NativeStyle(padded).padding.top = 2;
    NativeStyle(padded).padding.bottom = 3;
    Ref<GUILayoutBox> box = Box(true, {});
    box->set_style(padded);
    box->ComputeWidths();
    box->ComputeHeights();
    // Padding alone: 5 + 7 = 12 across, and 2 + 3 = 5 down. Minimum and maximum agree because
    // there is no child to make the size flexible.
    EXPECT_EQ(box->minWidth, 12.0f);
    EXPECT_EQ(box->maxWidth, 12.0f);
    EXPECT_EQ(box->minHeight, 5.0f);
    EXPECT_EQ(box->maxHeight, 5.0f);
    box->PlaceHorizontally(3.0f, 40.0f);
    box->PlaceVertically(4.0f, 50.0f);
    // Placement stores the position and size it was given, even though the box measured only 12 x
    // 5 and has no cells to place.
    ExpectRect(box->rect, 3, 4, 40, 50);
}

TEST_F(IMGUILayoutTest, AScrollBoxTooNarrowForItsContentGetsAHorizontalBar)
{
    Ref<GUIScrollBox> box = cilnat::NewObject<GUIScrollBox>();
    Ref<GUILayoutCell> content = cilnat::NewObject<GUILayoutCell>(300.0f, 300.0f, 50.0f, 50.0f, Style(0));
    box->AddCell(content);
    // The bar styles are set before the passes run, since the box takes the bars' thickness and
    // margins from them when it makes room.
    box->horizontalBarStyle = Style(0);
    NativeStyle(box->horizontalBarStyle).fixedHeight = 15.0f;
    NativeStyle(box->horizontalBarStyle).margin.top = 1;
    box->verticalBarStyle = Style(0);
    NativeStyle(box->verticalBarStyle).fixedWidth = 15.0f;

    box->ComputeWidths();
    EXPECT_EQ(box->contentMinWidth, 300.0f);
    // The 200 offered is less than the 300 the content needs, so the box turns its horizontal bar
    // on and lays the content out at 300. The box itself stays 200 wide.
    box->PlaceHorizontally(0.0f, 200.0f);
    EXPECT_TRUE(box->needsHorizontalBar);
    EXPECT_EQ(content->rect.get_width(), 300.0f);
    EXPECT_EQ(box->clientWidth, 300.0f);
    EXPECT_EQ(box->rect.get_width(), 200.0f);
    box->ComputeHeights();
    // 50 of content and 15 + 1 of bar.
    EXPECT_EQ(box->maxHeight, 66.0f);
    EXPECT_EQ(box->contentMinHeight, 50.0f);
    box->PlaceVertically(0.0f, 100.0f);
    // The bar takes 15 + 1 from the 100 given, which leaves 84 for the content. Its 50 fits in
    // that.
    EXPECT_EQ(box->clientHeight, 84.0f);
    EXPECT_EQ(box->rect.get_height(), 100.0f);
}

TEST_F(IMGUILayoutTest, AScrollBoxReportsAtMost32WideUnlessGivenAMinimum)
{
    // Zero stands for a box without any parameter, so the loop covers the cap and the explicit
    // minimum with the same content.
    for (const float minimum : {0.0f, 120.0f})
    {
        Ref<GUIScrollBox> box = cilnat::NewObject<GUIScrollBox>();
        box->AddCell(cilnat::NewObject<GUILayoutCell>(300.0f, 300.0f, 50.0f, 50.0f, Style(0)));
        if (minimum != 0.0f)
            box->ApplyParams(Params(Param(GUILayoutParamKind::MinWidth, minimum)));
        box->ComputeWidths();
        // Without a parameter the 300 wide content is reported as 32, so a scroll box can shrink
        // inside its parent; a given minimum of 120 replaces that figure. The true need is kept in
        // contentMinWidth either way.
        EXPECT_EQ(box->minWidth, minimum != 0.0f ? minimum : 32.0f);
        EXPECT_EQ(box->contentMinWidth, 300.0f);
    }
}

TEST_F(IMGUILayoutTest, AWrappingCellWithAFixedHeightNeverAsksItsStyle)
{
    Ref<TolvaEngine::GUIStyle> wrapping = Style(0);
    NativeStyle(wrapping).wordWrap = true;
    Ref<TolvaEngine::GUIContent> text = cilnat::NewObject<TolvaEngine::GUIContent>(Str("some words to wrap"));
    Ref<GUIWrappingCell> fixed = cilnat::NewObject<GUIWrappingCell>(
        wrapping, text, Params(Param(GUILayoutParamKind::FixedHeight, 33.0f)));
    // The content is a copy.
    EXPECT_NE(fixed->content.Get(), text.Get());
    text->set_caption(Str("changed"));
    EXPECT_EQ(Text(fixed->content->m_Caption), "some words to wrap");
    // The width has to be placed before the heights are computed, because the height of wrapped
    // text depends on the width it wraps in.
    fixed->PlaceHorizontally(0.0f, 40.0f);
    fixed->ComputeHeights();
    EXPECT_EQ(gCalcHeightCalls, 0);
    EXPECT_EQ(fixed->minHeight, 33.0f);
    EXPECT_EQ(fixed->maxHeight, 33.0f);

    // The same text and style without the fixed height must ask the style exactly once, which
    // shows that the count of zero above came from the parameter and not from a counter that never
    // moves.
    Ref<GUIWrappingCell> free = cilnat::NewObject<GUIWrappingCell>(wrapping, text, nullptr);
    free->PlaceHorizontally(0.0f, 40.0f);
    free->ComputeHeights();
    EXPECT_EQ(gCalcHeightCalls, 1);
    EXPECT_EQ(free->minHeight, free->maxHeight);
}

TEST_F(IMGUILayoutTest, RunningTheWidthPassTwiceClearsTheStretchWeight)
{
    Ref<GUILayoutBox> box = Box(true, {Cell(30, 60, Style(0))});
    // No maximum was given, so the first pass fills maxWidth from the child's 60. The pass writes
    // to a field that it also reads as input, and so cannot be repeated on the same tree without
    // changing the result.
    box->ComputeWidths();
    EXPECT_GT(box->stretchWidth, 0);
    EXPECT_EQ(box->maxWidth, 60.0f);
    // The maximum is filled now: the second pass takes it as given and stops stretching.
    box->ComputeWidths();
    EXPECT_EQ(box->stretchWidth, 0);
}

// The four passes in the order the utility runs them.
void RunLayoutPasses(const Ref<GUILayoutBox>& root, float width, float height)
{
    // Widths are placed before heights are computed, since a wrapping cell measures its height for
    // the width it was given. Computing both axes first would measure text against a width not yet
    // known.
    root->ComputeWidths();
    root->PlaceHorizontally(0.0f, width);
    root->ComputeHeights();
    root->PlaceVertically(0.0f, height);
}

// Writes through the RectOffset that the style hands out, so cells that already use the style see
// the new margins in their next pass without being told.
void SetMargin(const Ref<TolvaEngine::GUIStyle>& style, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    Ref<RectOffset> margin = style->get_margin();
    margin->set_left(left);
    margin->set_right(right);
    margin->set_top(top);
    margin->set_bottom(bottom);
}

TEST_F(IMGUILayoutTest, MarginsChangedBetweenLayoutsAreReadByTheNextPasses)
{
    // A column of two rows of two 50 x 20 cells, every edge margin different. Rows pass their
    // cells' margins outwards; the column is placed at its own height, so nothing stretches.
    Ref<TolvaEngine::GUIStyle> margined = Style(0);
    // Without this the cells would share the 300 given to the column, and the x positions would no
    // longer be 50 plus a gap.
    NativeStyle(margined).stretchWidth = false;
    auto row = [&] { return Box(false, {Cell(50, 50, margined), Cell(50, 50, margined)}); };
    Ref<GUILayoutBox> first = row(), second = row();
    Ref<GUILayoutBox> column = Box(true, {first, second});
    struct Case
    {
        int32_t left, right, top, bottom;
    };
    // For the first case the second cell sits at 50 + max(3, 5) = 55 and the second row at 20 +
    // max(7, 11) = 31. The all-zero case comes last, so a margin remembered from an earlier layout
    // would show up as a gap.
    for (const Case& c : {Case{3, 5, 7, 11}, Case{9, 2, 4, 6}, Case{0, 0, 0, 0}})
    {
        SetMargin(margined, c.left, c.right, c.top, c.bottom);
        column->ComputeWidths();
        column->PlaceHorizontally(0.0f, 300.0f);
        column->ComputeHeights();
        column->PlaceVertically(0.0f, column->minHeight);
        const Ref<GUILayoutCell> b = (*first->cells)[1];
        EXPECT_EQ(b->rect.get_x(), 50.0f + float(std::max(c.left, c.right))) << c.left;
        EXPECT_EQ(first->ownMargin->get_left(), c.left);
        EXPECT_EQ(first->ownMargin->get_bottom(), c.bottom);
        EXPECT_EQ(second->rect.get_y(), 20.0f + float(std::max(c.top, c.bottom))) << c.top;
        // A row passes its cells' top margin outwards, so the cell starts at the row's own y and
        // the margin counts only between the rows.
        EXPECT_EQ((*second->cells)[0]->rect.get_y(), second->rect.get_y());
    }
}

TEST_F(IMGUILayoutTest, NeighboursOfAnotherStyleOrClassBringTheirOwnMargins)
{
    // Runs of one style broken by another style, by a wrapping cell and by a box, along a row
    // and down a column: every gap is max(trailing margin before, leading margin after).
    Ref<TolvaEngine::GUIStyle> narrow = Style(0), wide = Style(0);
    // Leading and trailing edges differ, so a mix-up shows: narrow before wide gives max(2, 6) =
    // 6, while wide before narrow gives max(9, 1) = 9.
    SetMargin(narrow, 1, 2, 1, 2);
    SetMargin(wide, 6, 9, 6, 9);
    NativeStyle(narrow).stretchWidth = NativeStyle(wide).stretchWidth = false;
    Ref<TolvaEngine::GUIContent> text = cilnat::NewObject<TolvaEngine::GUIContent>(Str("w"));
    for (const bool vertical : {false, true})
    {
        // narrow, narrow, wide, narrow, wrapping (wide), narrow, box (of a narrow cell), narrow:
        // the gaps before each cell after the first.
        auto wrapping = [&] {
            // Both sizes are fixed at 20, so this cell takes the same room as its neighbours and
            // only its class and style differ.
            return cilnat::NewObject<GUIWrappingCell>(
                wide, text,
                Params(Param(GUILayoutParamKind::FixedWidth, 20.0f), Param(GUILayoutParamKind::FixedHeight, 20.0f)));
        };
        Ref<GUILayoutCell> cells[] = {Cell(20, 20, narrow), Cell(20, 20, narrow),   Cell(20, 20, wide),
                                      Cell(20, 20, narrow), wrapping(),             Cell(20, 20, narrow),
                                      Box(!vertical, {Cell(20, 20, narrow)}),       Cell(20, 20, narrow)};
        const float gaps[] = {2, 6, 9, 6, 9, 2, 2};
        Ref<GUILayoutBox> box = Box(vertical, {});
        for (const Ref<GUILayoutCell>& cell : cells)
            box->AddCell(cell);
        // Placed at their own sizes, so nothing stretches.
        box->ComputeWidths();
        // Given exactly its minimum, the box has neither surplus nor shortage to share out, so
        // positions depend on sizes and gaps alone.
        box->PlaceHorizontally(0.0f, box->minWidth);
        box->ComputeHeights();
        box->PlaceVertically(0.0f, box->minHeight);
        float expected = 0.0f;
        for (int32_t i = 0; i < 8; ++i)
        {
            // Each step adds the previous cell's 20 and the gap before this one, so the third cell
            // is expected at (20 + 2) + (20 + 6) = 48.
            if (i > 0)
                expected += 20.0f + gaps[i - 1];
            const Rect& r = cells[i]->rect;
            EXPECT_EQ(vertical ? r.get_y() : r.get_x(), expected) << vertical << " cell " << i;
        }
        // The box passes its first and last cells' outer margins outwards.
        EXPECT_EQ(vertical ? box->ownMargin->get_top() : box->ownMargin->get_left(), 1);
        EXPECT_EQ(vertical ? box->ownMargin->get_bottom() : box->ownMargin->get_right(), 2);
    }
}

TEST_F(IMGUILayoutTest, StyledBoxesInsetSpacersByTheirMarginsToo)
{
    // A styled row whose first cell is a spacer, and a styled column holding a cell and a
    // spacer; padding left 2. The spacer style is shared, so its margin is put back.
    Ref<TolvaEngine::GUIStyle> spacerStyle = GUILayoutUtility::get_spacerStyle();
    // The spacer style is shared by the whole layout utility, so its margin is saved here and put
    // back at the end, or later tests would inherit the change.
    const RectOffsetValue spacerMargin = NativeStyle(spacerStyle).margin;
    Ref<GUILayoutCell> rowSpacer = Cell(10, 10, spacerStyle), rowCell = Cell(40, 40, Style(0));
    Ref<GUILayoutBox> row = Box(false, {rowSpacer, rowCell});
    row->set_style(Style(0, 2, 0));
    Ref<GUILayoutCell> columnSpacer = Cell(10, 10, spacerStyle);
    Ref<GUILayoutBox> column = Box(true, {Cell(40, 40, Style(0)), columnSpacer});
    column->set_style(Style(0, 2, 0));
    for (const int32_t left : {6, 1})
    {
        NativeStyle(spacerStyle).margin.left = left;
        RunLayoutPasses(row, 200.0f, 20.0f);
        RunLayoutPasses(column, 200.0f, 40.0f);
        // The left inset is the larger of padding and margin: max(2, 6) = 6 in the first round and
        // max(2, 1) = 2 in the second. The cell after the 10 wide spacer therefore starts at 16,
        // then at 12.
        const float inset = float(std::max(2, left));
        // The row: left inset from the first cell; the spacer adds no gap before the next one.
        EXPECT_EQ(rowSpacer->rect.get_x(), inset) << left;
        EXPECT_EQ(rowCell->rect.get_x(), inset + 10.0f) << left;
        // The column insets every cell by its own margin.
        EXPECT_EQ(columnSpacer->rect.get_x(), inset) << left;
    }
    // Failed EXPECT checks do not leave the test, so this line is reached even then. An ASSERT
    // inside the loop above would skip it.
    NativeStyle(spacerStyle).margin = spacerMargin;
}

TEST_F(IMGUILayoutTest, AScrollBoxPlacingItsContentAgainAfterTheHeightsKeepsTheSideMargins)
{
    // Content 500 high in 100 with no bars yet: the vertical placement makes room for a bar and
    // places the widths again, which must use the left and right margins, not top and bottom.
    Ref<TolvaEngine::GUIStyle> margined = Style(0);
    SetMargin(margined, 3, 5, 7, 11);
    NativeStyle(margined).stretchWidth = false;
    Ref<GUILayoutCell> a = cilnat::NewObject<GUILayoutCell>(50.0f, 50.0f, 500.0f, 500.0f, margined);
    Ref<GUILayoutCell> b = cilnat::NewObject<GUILayoutCell>(50.0f, 50.0f, 500.0f, 500.0f, margined);
    Ref<GUIScrollBox> box = cilnat::NewObject<GUIScrollBox>();
    box->AddCell(Box(false, {a, b}));
    box->horizontalBarStyle = Style(0);
    box->verticalBarStyle = Style(0);
    NativeStyle(box->verticalBarStyle).fixedWidth = 15.0f;
    RunLayoutPasses(box, 300.0f, 100.0f);
    // The vertical bar needs 15, so the content gets 300 - 15 = 285. This is known only once the
    // heights are placed, which is why the widths are placed a second time.
    EXPECT_EQ(box->clientWidth, 285.0f);
    EXPECT_EQ(box->clientHeight, 500.0f);
    EXPECT_EQ(a->rect.get_x(), 0.0f);
    // 50 plus max(3, 5) gives 55. Reading the top and bottom margins by mistake would give 50 +
    // max(7, 11) = 61.
    EXPECT_EQ(b->rect.get_x(), 55.0f);
    EXPECT_EQ(b->rect.get_y(), 0.0f);
}

TEST_F(IMGUILayoutTest, ParametersOfTheWrongBoxedTypeRaiseInvalidCast)
{
    // A width must be boxed as a float. Unboxing does not convert numbers, so an integer 5 is
    // refused even though its value would fit.
    Ref<GUILayoutParam> intWidth = cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind::FixedWidth, Ref<System::Object>(int32_t(5)));
    EXPECT_EQ(Catch([&] { cilnat::NewObject<GUILayoutCell>(0.0f, 0.0f, 0.0f, 0.0f, Style(0), Params(intWidth)); }).className,
              "System.InvalidCastException");
    Ref<GUILayoutParam> floatStretch = Param(GUILayoutParamKind::StretchWidth, 1.0f);
    EXPECT_EQ(Catch([&] { cilnat::NewObject<GUILayoutCell>(0.0f, 0.0f, 0.0f, 0.0f, Style(0), Params(floatStretch)); }).className,
              "System.InvalidCastException");
    // Unknown kinds are skipped; a maximum below the minimum is raised to it.
    Ref<GUILayoutParam> unknown = cilnat::NewObject<GUILayoutParam>(GUILayoutParamKind(9), Ref<System::Object>(Str("x")));
    // The maximum of 10 is applied first and the minimum of 30 then lifts it to 30. The unknown
    // kind carries a string, which does no harm because its value is never unboxed.
    Ref<GUILayoutCell> cell = cilnat::NewObject<GUILayoutCell>(
        0.0f, 0.0f, 0.0f, 0.0f, Style(0),
        Params(unknown, Param(GUILayoutParamKind::MaxWidth, 10.0f), Param(GUILayoutParamKind::MinWidth, 30.0f)));
    EXPECT_EQ(cell->minWidth, 30.0f);
    EXPECT_EQ(cell->maxWidth, 30.0f);
    // Giving a width limit also clears the stretch weight that the style would have supplied.
    EXPECT_EQ(cell->stretchWidth, 0);
}

// ---- Layout utility --------------------------------------------------------------------------
TEST_F(IMGUILayoutTest, DuringUsedRequestsGetThePlaceholderWhileBoxesAreStillAdded)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    Next(kEventUsed);
    // During Used a size request adds no cell and returns the 1 x 1 placeholder, yet BeginBox
    // still adds its box and makes it active. The matching EndBox is needed there as in any other
    // event.
    ExpectRect(GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr), 0, 0, 1, 1);
    EXPECT_EQ(Root()->cells->Count(), 0);
    Ref<GUILayoutBox> box = GUILayoutUtility::BeginBox(Style(0), nullptr, System::TypeOps::Of<GUILayoutBox>());
    EXPECT_EQ(GUILayoutUtility::current->activeBox.Get(), box.Get());
    GUILayoutUtility::EndBox();
    EXPECT_EQ(Root()->cells->Count(), 1);
    ExpectRect(GUILayoutUtility::LastRect(), 0, 0, 1, 1);
}

TEST_F(IMGUILayoutTest, LastRectRightAfterABoxBeginsLogsAndGivesThePlaceholder)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUILayoutUtility::BeginBox(Style(0), nullptr, System::TypeOps::Of<GUILayoutBox>());
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    GUILayoutUtility::EndBox();
    // Runs the four passes over the recorded tree. The Repaint below then has to ask for the same
    // boxes and cells in the same order, since results are matched by position and not by name.
    GUILayoutUtility::LayoutScreen();
    Next(kEventRepaint);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUILayoutUtility::BeginBox(Style(0), nullptr, System::TypeOps::Of<GUILayoutBox>());
    // Clears earlier log entries, so the count below covers LastRect alone. No cell of the new box
    // has been handed out at this point, so there is no last one to report.
    Record().Clear();
    ExpectRect(GUILayoutUtility::LastRect(), 0, 0, 1, 1);
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_FALSE(Record().logs[0].text.empty());
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    ExpectRect(GUILayoutUtility::LastRect(), 0, 0, 10, 10);
    EXPECT_EQ(Record().logs.size(), 1u);
}

TEST_F(IMGUILayoutTest, TheLastCellRectFollowsTheCursorAndLogsPastTheEnd)
{
    // The event is set because the logged text names it; the last row expects the word Repaint.
    Next(kEventRepaint);
    Ref<GUILayoutCell> a = Cell(10, 10, Style(0)), b = Cell(30, 30, Style(0));
    Ref<GUILayoutBox> box = Box(true, {a, b});
    // The rects are written directly, so the test needs no layout pass and every side has a value
    // of its own.
    a->rect = Rect(1, 2, 3, 4);
    b->rect = Rect(5, 6, 7, 8);
    const struct
    {
        int32_t cursor;
        Rect expected;
        bool logs;
    } rows[] = {{1, Rect(1, 2, 3, 4), false}, {2, Rect(5, 6, 7, 8), false}, {3, Rect(0, 0, 1, 1), true}};
    for (const auto& row : rows)
    {
        Record().Clear();
        // The cursor is the index of the next cell, so the last one handed out is at cursor - 1.
        // With two cells, 2 still gives the second, while 3 points at an index past the end.
        box->cursor = row.cursor;
        const Rect last = box->LastCellRect();
        ExpectRect(last, row.expected.get_x(), row.expected.get_y(), row.expected.get_width(), row.expected.get_height());
        ASSERT_EQ(Record().logs.size(), row.logs ? 1u : 0u) << row.cursor;
        if (row.logs)
        {
            // The cursor, the number of cells and the event.
            for (const char* part : {"control 3's", "only 2 controls", "Repaint"})
                EXPECT_NE(Record().logs[0].text.find(part), std::string::npos) << Record().logs[0].text;
        }
    }
}

TEST_F(IMGUILayoutTest, AContentRequestMeasuresWithinItsMaximumsOrWrapsAndNeedsAPass)
{
    Ref<TolvaEngine::GUIContent> text = cilnat::NewObject<TolvaEngine::GUIContent>(Str("some words"));
    Ref<TolvaEngine::GUIStyle> plain = Style(0);
    Ref<TolvaEngine::GUIStyle> wrapping = Style(0);
    NativeStyle(wrapping).wordWrap = true;
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    // Later maximums win; other parameters do not constrain the measurement.
    ExpectRect(GUILayoutUtility::RectForContent(text, plain,
                                                Params(Param(GUILayoutParamKind::MaxWidth, 90.0f),
                                                       Param(GUILayoutParamKind::MinWidth, 5.0f),
                                                       Param(GUILayoutParamKind::MaxHeight, 12.0f),
                                                       Param(GUILayoutParamKind::MaxWidth, 60.0f))),
               0, 0, 1, 1);
    // Of the two maximum widths, 90 and then 60, the later one is passed on. The minimum width of
    // 5 leaves the measurement alone.
    EXPECT_EQ(gLastSizeConstraints.x, 60.0f);
    EXPECT_EQ(gLastSizeConstraints.y, 12.0f);
    GUILayoutUtility::RectForContent(text, plain, nullptr);
    // Without parameters both constraints are zero, which here means no limit.
    EXPECT_EQ(gLastSizeConstraints.x, 0.0f);
    EXPECT_EQ(gLastSizeConstraints.y, 0.0f);
    // Measured directly with the same constraints, so the check below does not depend on the font
    // or on fixed numbers.
    const Vector2 size = plain->CalcSizeWithConstraints(text, Vector2(0.0f, 0.0f));
    GUILayoutUtility::RectForContent(text, wrapping, nullptr);
    ASSERT_EQ(Root()->cells->Count(), 3);
    Ref<GUILayoutCell> measured = (*Root()->cells)[1];
    EXPECT_EQ(measured->GetClass(), cilnat::ClassOf<GUILayoutCell>());
    EXPECT_EQ(measured->minWidth, size.x);
    EXPECT_EQ(measured->maxWidth, size.x);
    EXPECT_EQ(measured->minHeight, size.y);
    EXPECT_EQ(measured->maxHeight, size.y);
    EXPECT_EQ((*Root()->cells)[2]->GetClass(), cilnat::ClassOf<GUIWrappingCell>());

    // Outside a GUI pass only the content form refuses.
    GetCurrentGUIState().guiDepth = 0;
    EXPECT_EQ(Catch([&] { GUILayoutUtility::RectForContent(text, plain, nullptr); }).className,
              "System.ArgumentException");
    // An empty class name from Catch means that nothing was raised.
    EXPECT_EQ(Catch([&] { GUILayoutUtility::RectForSize(10, 10, plain, nullptr); }).className, "");
    GetCurrentGUIState().guiDepth = 1;
    EXPECT_EQ(Root()->cells->Count(), 4);
}

TEST_F(IMGUILayoutTest, LayoutKindsPlaceTheRootWithinOrAcrossTheScreen)
{
    struct Case
    {
        // A plain function pointer, so the same loop can run either way of laying out the root.
        void (*layout)();
        int32_t width, height;
        float pixelsPerPoint;
        float expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {&GUILayoutUtility::LayoutScreen, 1024, 768, 1.0f, 800.0f, 20.0f},
        {&GUILayoutUtility::LayoutFullArea, 1024, 768, 1.0f, 1024.0f, 768.0f},
        {&GUILayoutUtility::LayoutFullArea, 2048, 1536, 2.0f, 1024.0f, 768.0f},
    };
    Ref<TolvaEngine::GUIStyle> plain = Style(0);
    // Keeps the content at 800 x 20 at most, so the two kinds give different roots: LayoutScreen
    // stops at the content's size, while LayoutFullArea fills the whole screen regardless.
    NativeStyle(plain).stretchWidth = false;
    NativeStyle(plain).stretchHeight = false;
    for (const Case& c : cases)
    {
        gScreenWidth = c.width;
        gScreenHeight = c.height;
        // The screen size is in pixels and the layout works in points, so 2048 x 1536 at a scale
        // of 2 gives the same 1024 x 768 as the case before.
        GetCurrentGUIState().pixelsPerPoint = c.pixelsPerPoint;
        Next(kEventLayout);
        GUILayoutUtility::BeginOwnerLayout(7);
        GUILayoutUtility::RectForSize(800, 20, plain, nullptr);
        c.layout();
        ExpectRect(Root()->rect, 0, 0, c.expectedWidth, c.expectedHeight);
    }
}

TEST_F(IMGUILayoutTest, AWindowKeepsItsNativePositionAndTakesItsContentsClampedSize)
{
    Ref<TolvaEngine::GUIStyle> plain = Style(0);
    NativeStyle(plain).stretchWidth = false;
    NativeStyle(plain).stretchHeight = false;
    std::vector<Rect> seen;
    // The body runs once for each event, so seen[0] holds the Layout placeholder and seen[1] the
    // rect worked out for Repaint.
    Ref<GUI::WindowFunction> body = GUI::WindowFunction::New([&](int32_t) {
        seen.push_back(GUILayoutUtility::RectForSize(200, 100, plain, nullptr));
    });
    // The window as the script's OnGUI opens it, then as the engine runs it.
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUIAutoLayout::WindowInLayout(4, Rect(30, 40, 500, 500), body, TolvaEngine::GUIContent::none, plain, nullptr);
    ExpectRect(GetWindowRectForTest(4), 30, 40, 500, 500);
    // Made by hand to play the engine's part: the test runs the window's body itself instead of
    // waiting for a dispatcher to do it.
    Ref<GUILayoutWindowRecord> record = cilnat::NewObject<GUILayoutWindowRecord>(body, Rect(30, 40, 500, 500), nullptr, plain);
    for (const int32_t type : {kEventLayout, kEventRepaint})
    {
        Next(type);
        // The true flag selects from the window records, which are kept apart from the behaviours'
        // records, so window 4 and an owner with ID 4 do not share a tree.
        GUILayoutUtility::SelectOwnerState(4, true);
        GUILayoutUtility::BeginWindowLayout(4, plain, nullptr);
        record->WindowBody(4);
        if (type == kEventLayout)
            GUILayoutUtility::LayoutScreen();
    }
    EXPECT_TRUE(Root()->windowRoot);
    // The position 30, 40 comes from the native window, while the size shrinks from 500 x 500 to
    // the 200 x 100 of the content. The native window must then hold the same rect.
    ExpectRect(Root()->rect, 30, 40, 200, 100);
    ExpectRect(GetWindowRectForTest(4), 30, 40, 200, 100);
    ASSERT_EQ(seen.size(), 2u);
    // The cell is at 0, 0 and not 30, 40, because rects inside a window are relative to the
    // window.
    ExpectRect(seen[1], 0, 0, 200, 100);
}

TEST_F(IMGUILayoutTest, AFreeBoxGivenMinAndMax300IsPlaced300Wide)
{
    // The content stretches across the area and would need 500.
    Ref<TolvaEngine::GUIStyle> plain = Style(0);
    for (const int32_t type : {kEventLayout, kEventRepaint})
    {
        Next(type);
        GUILayoutUtility::BeginOwnerLayout(7);
        // The area's rect fixes its width at 300, so the 500 wide request is cut to 300. The rect
        // handed back starts at 0, 0 since it is relative to the area, while the area itself keeps
        // 10, 20.
        GUIAutoLayout::BeginFixedArea(Rect(10, 20, 300, 50));
        const Rect cell = GUILayoutUtility::RectForSize(500, 20, plain, nullptr);
        GUIAutoLayout::EndFixedArea();
        if (type == kEventLayout)
            GUILayoutUtility::LayoutScreen();
        else
            ExpectRect(cell, 0, 0, 300, 20);
    }
    // A fixed area is a free box: it is recorded in windowsBox and not among the root's cells, so
    // it takes no room in the normal flow.
    Ref<GUILayoutBox> area = cilnat::Cast<GUILayoutBox>((*GUILayoutUtility::current->windowsBox->cells)[0]);
    ExpectRect(area->rect, 10, 20, 300, 50);
}

TEST_F(IMGUILayoutTest, TwoBehavioursKeepSeparateTrees)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(1);
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    Ref<GUILayoutBox> first = Root();
    GUILayoutUtility::BeginOwnerLayout(2);
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    EXPECT_EQ(Root()->cells->Count(), 2);
    Next(kEventRepaint);
    GUILayoutUtility::BeginOwnerLayout(1);
    // Beginning owner 1 again on Repaint finds the very box built during Layout, not an equal
    // copy, with its one cell untouched by the two requests made for owner 2.
    EXPECT_EQ(Root().Get(), first.Get());
    EXPECT_EQ(Root()->cells->Count(), 1);
}

TEST_F(IMGUILayoutTest, MoreRequestsThanRecordedRaiseArgumentExceptionAndEndThePass)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    GUILayoutUtility::LayoutScreen();
    Next(kEventRepaint);
    GUILayoutUtility::BeginOwnerLayout(7);
    // Uses up the one recorded cell, so the next request finds the cursor at 1 with only 1 cell
    // there.
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    // The exception object itself is kept, not just its name and message as Catch returns, because
    // EndGUIFromException has to be given it at the end.
    Ref<System::Exception> raised;
    try
    {
        GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        raised = wrapper.GetException();
    }
    ASSERT_NE(raised.Get(), nullptr);
    EXPECT_EQ(raised->GetClass()->fullName, "System.ArgumentException");
    const std::string message = Text(raised->_message);
    // The cursor, the number of cells and the event.
    for (const char* part : {"control 1's", "only 1 controls", "Repaint"})
        EXPECT_NE(message.find(part), std::string::npos) << message;
    // The pass ends as after any script error, not as an early exit.
    EXPECT_FALSE(GUIUtility::EndGUIFromException(raised));
}

TEST_F(IMGUILayoutTest, BoxMismatchAndForeignBoxTypesRaiseArgumentException)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    GUILayoutUtility::LayoutScreen();
    Next(kEventRepaint);
    GUILayoutUtility::BeginOwnerLayout(7);
    // The tree holds a plain cell at this position, and a cell cannot be reopened as a box, so
    // BeginBox raises instead of building a new one.
    const Raised mismatch =
        Catch([&] { GUILayoutUtility::BeginBox(Style(0), nullptr, System::TypeOps::Of<GUILayoutBox>()); });
    EXPECT_EQ(mismatch.className, "System.ArgumentException");
    EXPECT_NE(mismatch.message.find("Repaint"), std::string::npos) << mismatch.message;
    // The requested type must be the box class or derived from it. A plain cell is the base of
    // both and is refused, while the scroll box is accepted and created as its own class.
    EXPECT_EQ(Catch([] { GUILayoutUtility::CreateBoxOfType(System::TypeOps::Of<GUILayoutCell>()); }).className,
              "System.ArgumentException");
    EXPECT_EQ(GUILayoutUtility::CreateBoxOfType(System::TypeOps::Of<GUIScrollBox>())->GetClass(),
              cilnat::ClassOf<GUIScrollBox>());
}

// ---- Front end -------------------------------------------------------------------------------
TEST_F(IMGUILayoutTest, SpacesReserveAlongTheActiveBox)
{
    for (const bool vertical : {true, false})
    {
        Next(kEventLayout);
        GUILayoutUtility::BeginOwnerLayout(7);
        if (vertical)
            GUIAutoLayout::BeginColumn(nullptr);
        else
            GUIAutoLayout::BeginRow(nullptr);
        // A space has a size along the active box only: 10 high in a column, 10 wide in a row, and
        // a minimum of 0 across it. So it never makes the box thicker.
        GUIAutoLayout::AddSpace(10.0f);
        GUIAutoLayout::ElasticSpace();
        Ref<GUILayoutBox> box = GUILayoutUtility::current->activeBox;
        ASSERT_EQ(box->cells->Count(), 2);
        Ref<GUILayoutCell> space = (*box->cells)[0];
        Ref<GUILayoutCell> elastic = (*box->cells)[1];
        EXPECT_EQ(space->get_style().Get(), GUILayoutUtility::get_spacerStyle().Get());
        EXPECT_EQ(vertical ? space->minHeight : space->minWidth, 10.0f);
        EXPECT_EQ(vertical ? space->maxHeight : space->maxWidth, 10.0f);
        EXPECT_EQ(vertical ? space->minWidth : space->minHeight, 0.0f);
        // The weight dwarfs the 1 of an ordinary stretching cell, so nearly all of the surplus
        // goes to the elastic space.
        EXPECT_EQ(vertical ? elastic->stretchHeight : elastic->stretchWidth, 10000);
        // Also ends the column of the first round, as it closes whichever box is active.
        GUIAutoLayout::EndRow();
    }
}

TEST_F(IMGUILayoutTest, ARowDrawsItsBoxOnlyWithAStyleAndOnlyOnRepaint)
{
    Ref<TolvaEngine::GUIStyle> styled = Style(0);
    for (const int32_t type : {kEventLayout, kEventRepaint})
    {
        Next(type);
        GUILayoutUtility::BeginOwnerLayout(7);
        // Both events open the same two rows in the same order, styled one second, so the Repaint
        // finds each box where Layout recorded it.
        GUIAutoLayout::BeginRow(nullptr);
        GUIAutoLayout::EndRow();
        EXPECT_EQ(gDrawCalls, 0);
        GUIAutoLayout::BeginRow(TolvaEngine::GUIContent::none, styled, nullptr);
        GUIAutoLayout::EndRow();
        // The counter adds up over both events: still 0 after Layout, then 1 after Repaint, from
        // the styled row alone.
        EXPECT_EQ(gDrawCalls, type == kEventRepaint ? 1 : 0);
        if (type == kEventLayout)
            GUILayoutUtility::LayoutScreen();
    }
}

TEST_F(IMGUILayoutTest, EndFixedAreaDuringUsedChangesNothing)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    GUIAutoLayout::BeginFixedArea(Rect(0, 0, 100, 100));
    // The event is turned to Used while the area is open, as happens when a control inside it
    // takes the event. The counts are then read before EndFixedArea so that any pop would show.
    Next(kEventUsed);
    const int32_t boxes = GUILayoutUtility::current->boxStack->Count();
    const size_t clips = GetCurrentGUIState().clipState.entries.size();
    Ref<GUILayoutBox> active = GUILayoutUtility::current->activeBox;
    GUIAutoLayout::EndFixedArea();
    EXPECT_EQ(GUILayoutUtility::current->boxStack->Count(), boxes);
    EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), clips);
    EXPECT_EQ(GUILayoutUtility::current->activeBox.Get(), active.Get());
    // Back in Layout the same call closes the area for real, taking one box and one clip entry
    // away. This also balances the BeginFixedArea above.
    Next(kEventLayout);
    GUIAutoLayout::EndFixedArea();
    EXPECT_EQ(GUILayoutUtility::current->boxStack->Count(), boxes - 1);
    EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), clips - 1);
}

TEST_F(IMGUILayoutTest, ADefaultScrollAreaUsesTheSkinsStylesAndForcesNoBars)
{
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(7);
    // Catch turns an exception into a class name and message, so a style missing from the skin is
    // reported readably and the test stops before the cast below.
    const Raised begin = Catch([] { GUIAutoLayout::BeginScrollArea(Vector2(0, 0), nullptr); });
    ASSERT_EQ(begin.className, "") << begin.message;
    Ref<GUIScrollBox> box = cilnat::Cast<GUIScrollBox>(GUILayoutUtility::current->activeBox);
    // The styles are compared by identity: the box must hold the skin's own objects, not copies of
    // them.
    EXPECT_EQ(box->horizontalBarStyle.Get(), m_Skin->get_horizontalScrollbar().Get());
    EXPECT_EQ(box->verticalBarStyle.Get(), m_Skin->get_verticalScrollbar().Get());
    EXPECT_EQ(box->get_style().Get(), m_Skin->get_scrollView().Get());
    EXPECT_FALSE(box->needsHorizontalBar);
    EXPECT_FALSE(box->needsVerticalBar);
    EXPECT_TRUE(box->startAtOrigin);
    EXPECT_EQ(box->stretchWidth, 1);
    GUIAutoLayout::EndScrollArea();
    EXPECT_EQ(GUILayoutUtility::current->activeBox.Get(), Root().Get());
}

// ---- Owner records ---------------------------------------------------------------------------
TEST_F(IMGUILayoutTest, RecordsOfDestroyedBehavioursAndClosedWindowsGoAtTheNextLayout)
{
    // Purging needs this check to tell which behaviours still exist. TearDown removes it again, so
    // other tests of this fixture can use made-up owner IDs.
    SetGUILayoutOwnerCheck(&OwnerExists);
    const int32_t gone = NewGameObject("gone")->GetInstanceID();
    const int32_t live = NewGameObject("live")->GetInstanceID();
    const int32_t drawing = NewGameObject("drawing")->GetInstanceID();
    Next(kEventLayout);
    for (const int32_t id : {gone, live})
    {
        GUILayoutUtility::BeginOwnerLayout(id);
        GUILayoutUtility::RectForSize(10, 10, Style(0), nullptr);
    }
    // Keeps hold of the record and its root, so the end of the test can show that purging leaves a
    // living owner's tree in place instead of rebuilding it.
    Ref<GUILayoutOwnerState> liveRecord = GUILayoutUtility::SelectOwnerState(live, false);
    Ref<GUILayoutBox> liveRoot = liveRecord->activeBox;
    // A window record without a native window, and one with.
    GUILayoutUtility::SelectOwnerState(41, true);
    // Opens a native window for ID 42, and the next line adds its layout record. ID 41 has only a
    // record, which is what marks it as closed.
    GUI::Window(42, Rect(0, 0, 50, 50), GUI::WindowFunction::New([](int32_t) {}), TolvaEngine::GUIContent::none, Style(0));
    GUILayoutUtility::SelectOwnerState(42, true);

    DestroyImmediateChecked(InstanceIDToLoadedObject(gone), false);
    // A Repaint must not purge, so the destroyed owner's record is still there after it. Only the
    // Layout event that follows drops it, and it is another owner's pass that does so.
    Next(kEventRepaint);
    GUILayoutUtility::BeginOwnerLayout(drawing);
    EXPECT_TRUE(GUILayoutUtility::ownerStates->ContainsKey(gone));
    Next(kEventLayout);
    GUILayoutUtility::BeginOwnerLayout(drawing);
    EXPECT_FALSE(GUILayoutUtility::ownerStates->ContainsKey(gone));
    EXPECT_TRUE(GUILayoutUtility::ownerStates->ContainsKey(live));
    EXPECT_FALSE(GUILayoutUtility::windowStates->ContainsKey(41));
    EXPECT_TRUE(GUILayoutUtility::windowStates->ContainsKey(42));
    // The live owner's record and tree are the ones it built.
    Ref<GUILayoutOwnerState> after;
    ASSERT_TRUE(GUILayoutUtility::ownerStates->TryGetValue(live, after));
    EXPECT_EQ(after.Get(), liveRecord.Get());
    EXPECT_EQ(after->activeBox.Get(), liveRoot.Get());
    EXPECT_EQ(liveRoot->cells->Count(), 1);
}
} // namespace IMGUILayout
} // namespace EngineTests

namespace EngineTests
{
namespace IMGUILayoutRoundTrip
{
using namespace TolvaEngine;

// What the script's OnGUI saw, event by event.
struct LayoutGUIRecord
{
    // OnGUI adds one entry here and two to the rects for each event, so rects 0 and 1 belong to
    // the first event and 2 and 3 to the second.
    std::vector<int32_t> types;
    std::vector<Rect> rects;
    // Asks for one control more on the events after Layout than during it.
    bool extraRequest = false;
};
// A global, because the engine creates the script's instance and calls it; the tests pass settings
// in and read results back through it.
LayoutGUIRecord gLayoutGUI;

// A column of two 80 x 20 controls with a space of 10 between them.
class LayoutGUI : public TolvaEngine::MonoBehaviour
{
    // Registers the class with the scripting side as a MonoBehaviour, which lets the engine create
    // it by type and call its OnGUI.
    CIL_CLASS(LayoutGUI, TolvaEngine::MonoBehaviour)
public:
    CIL_FIELD(private, Ref<TolvaEngine::GUIStyle>, m_Style);
    LayoutGUI() {}
    CIL_METHOD(private, void, OnGUI, ())
    {
        // Made on the first event and kept for the later ones. Stretching is turned off so that
        // the 80 wide controls stay 80 wide.
        if (m_Style == nullptr)
        {
            m_Style = cilnat::NewObject<TolvaEngine::GUIStyle>();
            m_Style->set_stretchWidth(false);
        }
        const int32_t type = int32_t(Event::get_current()->get_type());
        gLayoutGUI.types.push_back(type);
        GUIAutoLayout::BeginColumn(nullptr);
        gLayoutGUI.rects.push_back(GUILayoutUtility::RectForSize(80, 20, m_Style, nullptr));
        GUIAutoLayout::AddSpace(10);
        gLayoutGUI.rects.push_back(GUILayoutUtility::RectForSize(80, 20, m_Style, nullptr));
        // Layout records two controls and a space. The additional request on a later event is
        // therefore the fourth and finds no cell, and the exception it raises leaves OnGUI before
        // EndColumn.
        if (gLayoutGUI.extraRequest && type != kEventLayout)
            GUILayoutUtility::RectForSize(80, 20, m_Style, nullptr);
        GUIAutoLayout::EndColumn();
    }
};

// Adds the class to the test image, without which AddComponentWithType would have no script class
// to attach.
const TestScripts gScripts([](cilnat::ImageBuilder& image) { image.Class<LayoutGUI>("", "LayoutGUI"); });

// Unlike the fixture above, this one brings up the whole GUI module and lets the dispatcher call
// the script, so owner selection and the layout passes are run by the engine code and not by the
// test.
class IMGUILayoutRoundTripTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The record is global, so it is replaced before each test; otherwise events, rects and
        // the extraRequest flag of the test before would carry over.
        gLayoutGUI = LayoutGUIRecord{};
        CreateIMGUIModule();
        SetGUIOwnerLayout(nullptr);
        SetGUILayoutOwnerCheck(&IMGUILayout::OwnerExists);
        Ref<TolvaEngine::GameObject> go = NewGameObject("Layout GUI");
        ::GameObject* native = static_cast<::GameObject*>(go->cachedPtr);
        ScriptingObjectPtr added = AddComponentWithType(
            *native, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<LayoutGUI>().Object()));
        ASSERT_NE(added, nullptr);
        // The instance ID of the added component, not of its game object, is the key under which
        // the layout keeps the owner's record.
        m_Owner = cilnat::Cast<TolvaEngine::Object>(Ref<System::Object>(reinterpret_cast<System::Object*>(added)))
                      ->GetInstanceID();
    }
    void TearDown() override
    {
        SetGUILayoutOwnerCheck(nullptr);
        CleanupIMGUIModule();
        EngineTest::TearDown();
        ReleaseGUIModuleObjects();
    }
    // Only one event is handed in, but the dispatcher sends a Layout before it, so a dispatched
    // Repaint reaches the script as Layout followed by Repaint.
    static void Dispatch(int32_t type)
    {
        InputEvent event(0);
        event.type = type;
        GetGUIEventDispatcher()->DoGUIEvent(event, true);
    }
    int32_t m_Owner = 0;
};

TEST_F(IMGUILayoutRoundTripTest, AScriptsColumnIsLaidOutAtLayoutAndHandedOutAtRepaint)
{
    LogCapture capture;
    Dispatch(kEventRepaint);
    EXPECT_FALSE(capture.Contains("Exception")) << capture.Text();
    ASSERT_EQ(gLayoutGUI.types, (std::vector<int32_t>{kEventLayout, kEventRepaint}));
    ASSERT_EQ(gLayoutGUI.rects.size(), 4u);
    // During Layout the sizes are not known yet, so the script gets the placeholder. The real
    // rects come with Repaint, the second control at y = 20 + 10 = 30.
    IMGUILayout::ExpectRect(gLayoutGUI.rects[0], 0, 0, 1, 1);
    IMGUILayout::ExpectRect(gLayoutGUI.rects[2], 0, 0, 80, 20);
    IMGUILayout::ExpectRect(gLayoutGUI.rects[3], 0, 30, 80, 20);
    EXPECT_TRUE(GUILayoutUtility::ownerStates->ContainsKey(m_Owner));
}

TEST_F(IMGUILayoutRoundTripTest, AnExtraRequestEndsThePassWithTheArgumentException)
{
    // Set before the dispatch, since the script reads it while its OnGUI runs.
    gLayoutGUI.extraRequest = true;
    LogCapture capture;
    Dispatch(kEventRepaint);
    // The column holds two controls and the space: the cursor, the count and the event.
    const char* const expected = "ArgumentException: Getting control 3's position in a group with only 3 controls when doing Repaint";
    // The exception does not reach the test: it ends the script's pass and arrives in the log,
    // which is why the log is searched.
    EXPECT_TRUE(capture.Contains(expected)) << capture.Text();
    // The next frame's passes run again from a fresh Layout, without an error.
    gLayoutGUI.extraRequest = false;
    LogCapture next;
    Dispatch(kEventRepaint);
    EXPECT_FALSE(next.Contains("Exception")) << next.Text();
    // With no extra request the last rect is the second control of the Repaint, again at y = 30,
    // so the broken pass left nothing behind that shifts the next one.
    IMGUILayout::ExpectRect(gLayoutGUI.rects.back(), 0, 30, 80, 20);
}

TEST_F(IMGUILayoutRoundTripTest, TheRecordOfADestroyedBehaviourGoesAtTheNextLayout)
{
    Dispatch(kEventRepaint);
    ASSERT_TRUE(GUILayoutUtility::ownerStates->ContainsKey(m_Owner));
    // Destroying the behaviour does not touch its layout record, which stays until a later Layout
    // event asks the owner check about it.
    DestroyImmediateChecked(InstanceIDToLoadedObject(m_Owner), false);
    // Another behaviour's Layout pass drops it.
    Ref<TolvaEngine::GameObject> go = NewGameObject("Other");
    ASSERT_NE(AddComponentWithType(*static_cast<::GameObject*>(go->cachedPtr),
                                     reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<LayoutGUI>().Object())),
              nullptr);
    Dispatch(kEventRepaint);
    EXPECT_FALSE(GUILayoutUtility::ownerStates->ContainsKey(m_Owner));
    // One record is left, that of the other behaviour, which its own Layout pass created.
    EXPECT_EQ(GUILayoutUtility::ownerStates->Count(), 1);
}
} // namespace IMGUILayoutRoundTrip
} // namespace EngineTests
