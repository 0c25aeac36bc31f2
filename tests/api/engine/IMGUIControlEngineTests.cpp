// The GUI module's controls, texture drawing, containers and slider handler over the real
// natives: each test runs GUI calls as one GUI pass would, one event at a time.
#include "EngineTestWorld.h"
#include "IMGUITestSupport.h"

#include <cmath>

#include "api/imgui/SliderHandler.h"
#include "api/imgui/GUIUtility.h"
#include "api/assets/ScriptableObject.h"
#include "api/ui/Graphics.h"
#include "imgui/GUIStyle.h"
#include "imgui/clip/GUIClip.h"
#include "imgui/draw/GUIDrawing.h"
#include "imgui/state/GUIState.h"
#include "player/input/GUIEventManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "support/LogCapture.h"

namespace EngineTests
{
namespace IMGUIControls
{
using namespace TolvaEngine;

// ---- The auto-repeat clock, moved by hand ----------------------------------------------------
int64_t gNowTicks = 0;
// Replaces the real time for auto-repeat. Time stands still until a test advances it, so 249 ms
// and 250 ms can be told apart exactly.
System::DateTime ManualNow() { return System::DateTime::FromTicks(gNowTicks); }
// A tick is 100 ns, so 250 ms adds 2,500,000 ticks. The cast widens the number before the
// multiplication.
void AdvanceMilliseconds(int32_t ms) { gNowTicks += int64_t(ms) * System::TimeSpan::TicksPerMillisecond; }

// ---- Texture draws, recorded -----------------------------------------------------------------
struct DrawRecord
{
    // The rectangle on screen after the scale mode has been applied, which may be smaller than the
    // one passed to DrawTexture.
    Rect screenRect;
    // The part of the texture that is shown, in fractions of its size: (0, 0, 1, 1) is the whole
    // texture.
    Rect sourceRect;
    // Material and texture are kept as plain pointers, which the tests compare for identity.
    System::Object* material;
    System::Object* texture;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
};
std::vector<DrawRecord> gDraws;
// Takes the place of the native draw and does not forward to it. It copies the fields because the
// argument block belongs to the caller and may be gone once the call returns.
void RecordDrawTexture(Internal_DrawTextureArguments* arguments)
{
    gDraws.push_back(DrawRecord{arguments->screenRect, arguments->sourceRect, arguments->mat.Get(),
                                arguments->texture.Get(), arguments->borderWidths, arguments->cornerRadiuses});
}
const TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Graphics::Internal_DrawTexture", reinterpret_cast<void*>(&RecordDrawTexture));
});

::GUIStyle& NativeStyle(Ref<TolvaEngine::GUIStyle> style) { return *static_cast<::GUIStyle*>(style->m_NativeStyle); }

// Compares each part within 0.0001, since the rectangles come out of float divisions and
// multiplications.
void ExpectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.get_x(), x, 1e-4f);
    EXPECT_NEAR(r.get_y(), y, 1e-4f);
    EXPECT_NEAR(r.get_width(), w, 1e-4f);
    EXPECT_NEAR(r.get_height(), h, 1e-4f);
}

// Sets up by hand what a GUI pass would provide: GUI state, current event, ID list, depth and
// skin. A test calls Next to shape the event, calls the control, then reads the result, the hot
// control and the event type. An interaction over several events is a series of such pairs, with
// the value fed back by the test.
class IMGUIControlTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the skin and styles made below are engine objects and need
        // the running world.
        EngineTest::SetUp();
        CreateGUIStates();
        GetGUIState(0)->clipState.mouseInsideVisibleArea = -1;
        InitializeGUIEventManager();
        SetGUIOwnerLayout(&m_Layout);
        // Every test starts from the same instant, however far an earlier one moved the clock.
        gNowTicks = System::DateTime::Create(2026, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Local).Ticks();
        SetGUIRepeatClock(&ManualNow);
        gDraws.clear();
        // Makes the master event the current one. It is the event that Next rewrites and the
        // controls mark as used.
        Event::Internal_MakeMasterEventCurrent(0);
        // A depth above zero counts as being inside a GUI pass. At zero the controls raise
        // ArgumentException.
        GetCurrentGUIState().guiDepth = 1;
        // The state now points into the fixture object, so TearDown has to clear this before the
        // fixture goes away.
        GetCurrentGUIState().currentIDList = &m_IDs;
        m_Skin = ScriptableObject::CreateInstance<GUISkin>();
        GUI::s_CurrentSkin = m_Skin;
        // Arrows 10 points long, both orientations.
        for (const char* arrow : {"horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton"})
            NativeStyle(m_Skin->GetStyle(Str(arrow))).fixedWidth = 10.0f;
        for (const char* arrow : {"verticalscrollbarupbutton", "verticalscrollbardownbutton"})
            NativeStyle(m_Skin->GetStyle(Str(arrow))).fixedHeight = 10.0f;
        // Both bars are 10 points thick, which the scroll area tests count on: one bar cuts a
        // 100-point side down to 90.
        NativeStyle(Horizontal()).fixedHeight = 10.0f;
        NativeStyle(Vertical()).fixedWidth = 10.0f;
    }
    void TearDown() override
    {
        // A test may end in the middle of a press, for instance after a failed ASSERT. Releasing
        // the control here keeps that press out of the next test.
        SetHotControl(0);
        GetCurrentGUIState().currentIDList = nullptr;
        GetCurrentGUIState().guiDepth = 0;
        // The clock, like the ID list above and the layout below, is detached before the GUI
        // states are destroyed, so nothing is left pointing into this fixture.
        SetGUIRepeatClock(nullptr);
        SetGUIOwnerLayout(nullptr);
        // The engine objects a test made (skins hold native styles), and the GUI materials.
        m_MadeObjects.push_back(m_Skin);
        // Skins hold native styles, so the objects are destroyed while the GUI states and the
        // engine world still exist.
        for (Ref<TolvaEngine::Object>& made : m_MadeObjects)
            TolvaEngine::Object::DestroyImmediate(made, false);
        m_MadeObjects.clear();
        m_Skin = nullptr;
        ForgetGUIMaterials();
        CleanupGUIEventManager();
        DestroyGUIStates();
        EngineTest::TearDown();
        ReleaseGUIModuleObjects();
    }
    // The next event of the pass: its type and pointer; the control IDs are matched again
    // from the start, as at the start of a GUI call.
    static InputEvent& Next(int32_t type, float x = 0.0f, float y = 0.0f)
    {
        // This is the live native event and not a copy, so a caller can set more fields on the
        // returned reference, as the wheel test does with mouseDelta.
        InputEvent& event = *static_cast<InputEvent*>(Event::get_current()->m_NativeEvent);
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        // Clears the movement left by the event before. Without this a wheel test's delta would
        // still be there on the layout event that follows it.
        event.mouseDelta[0] = event.mouseDelta[1] = 0.0f;
        // The clip stack re-expresses the pointer from its screen position at every pop.
        GUIClipState& clip = GetCurrentGUIState().clipState;
        clip.absoluteMouse = clip.previousAbsoluteMouse = Vector2f(x, y);
        clip.mouseInsideVisibleArea = -1;
        // Rewinding lets a repeated call get the same control ID as on the previous event. With a
        // new ID, a release would not match the hot control taken by the press.
        if (GetCurrentGUIState().currentIDList != nullptr)
            GetCurrentGUIState().currentIDList->position = 0;
        return event;
    }
    // Reads the native field directly. A control that consumed the event leaves kEventUsed here,
    // while an ignored event keeps the type given to Next.
    static int32_t CurrentType() { return static_cast<InputEvent*>(Event::get_current()->m_NativeEvent)->type; }
    Ref<TolvaEngine::GUIStyle> Horizontal() { return m_Skin->GetStyle(Str("horizontalscrollbar")); }
    Ref<TolvaEngine::GUIStyle> Vertical() { return m_Skin->GetStyle(Str("verticalscrollbar")); }
    // How many control IDs the call takes: without an ID list every request takes a new one.
    template<class F>
    static int32_t CountControlIDs(F call)
    {
        ControlIDList* list = GetCurrentGUIState().currentIDList;
        // With the list detached, the shared counter moves once for each request, so its
        // difference before and after the call is the number of IDs taken.
        GetCurrentGUIState().currentIDList = nullptr;
        const int32_t before = GetGUISharedState().nextControlID;
        call();
        // Puts the list back so that later events of the test go on matching their IDs.
        GetCurrentGUIState().currentIDList = list;
        return GetGUISharedState().nextControlID - before;
    }

    // Notes an engine object for destruction in TearDown and hands it back, so it can wrap the
    // expression that creates the object.
    template<class T>
    Ref<T> Made(Ref<T> object)
    {
        m_MadeObjects.push_back(object);
        return object;
    }

    RecordingOwnerLayout m_Layout;
    // Lives as long as the test, because the IDs stored on one event are matched on the next.
    ControlIDList m_IDs;
    Ref<GUISkin> m_Skin;
    std::vector<Ref<TolvaEngine::Object>> m_MadeObjects;
};

// ---- Basic controls --------------------------------------------------------------------------
TEST_F(IMGUIControlTest, ScrollbarResultsStayInsideTheirRange)
{
    struct Case
    {
        float value, size, low, high, expected;
    };
    // The upper limit is the high end less the size: 95 with size 10 in 0..100 becomes 90.
    // Swapping the ends changes nothing. With size 150 that limit is 100 - 150 = -50, so 30 passes
    // the lower test and drops to -50, while -5 is below 0 and becomes 0.
    const Case cases[] = {
        {95.0f, 10.0f, 0.0f, 100.0f, 90.0f},  {50.0f, 10.0f, 0.0f, 100.0f, 50.0f},  {-3.0f, 10.0f, 0.0f, 100.0f, 0.0f},
        {95.0f, 10.0f, 100.0f, 0.0f, 90.0f},  {-3.0f, 10.0f, 100.0f, 0.0f, 0.0f},   {40.0f, 10.0f, 100.0f, 0.0f, 40.0f},
        // A thumb larger than the range: the lower bound is tested first.
        {0.0f, 150.0f, 0.0f, 100.0f, -50.0f}, {30.0f, 150.0f, 0.0f, 100.0f, -50.0f}, {-5.0f, 150.0f, 0.0f, 100.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The pointer is far outside the bar and no button is pressed, so any change in the value
        // comes from the clamping alone.
        Next(kEventMouseMove, 500.0f, 500.0f);
        const float result = GUI::HorizontalScrollbar(Rect(0, 0, 120, 20), c.value, c.size, c.low, c.high, Horizontal());
        EXPECT_EQ(result, c.expected) << c.value << " size " << c.size << " " << c.low << ".." << c.high;
    }
}

TEST_F(IMGUIControlTest, ScrollbarArrowsStepOnPressThenRepeatAfter250AndEvery30Milliseconds)
{
    for (const bool reversed : {false, true})
    {
        const float low = reversed ? 100.0f : 0.0f, high = reversed ? 0.0f : 100.0f;
        // The left arrow moves towards the low end, so it subtracts 10 in 0..100 and adds 10 when
        // the ends are swapped.
        const float step = reversed ? 10.0f : -10.0f; // the left arrow
        const Rect rect(0, 0, 120, 20);
        float value = 50.0f;
        // Runs the whole bar for one event with the pointer on the left arrow, x 0 to 10, and
        // feeds the result back as a script would.
        auto event = [&](int32_t type) {
            Next(type, 5.0f, 10.0f);
            value = GUI::HorizontalScrollbar(rect, value, 10.0f, low, high, Horizontal());
        };
        event(kEventMouseDown);
        EXPECT_EQ(value, 50.0f) << "the press only takes the hot control";
        event(kEventRepaint);
        EXPECT_EQ(value, 50.0f + step) << "one step at the press";
        // Steps are counted from the press, including the first. The advances add up to 100, 249,
        // 250, 260, 280, 309 and 310 ms, so steps fall at 250, 280 and 310 and not one millisecond
        // sooner. Four steps in the reversed bar end at 90, exactly its upper limit.
        const struct
        {
            int32_t advance;
            int32_t steps;
        } timeline[] = {{100, 1}, {149, 1}, {1, 2}, {10, 2}, {20, 3}, {29, 3}, {1, 4}};
        for (const auto& t : timeline)
        {
            AdvanceMilliseconds(t.advance);
            event(kEventRepaint);
            EXPECT_EQ(value, 50.0f + float(t.steps) * step) << "after +" << t.advance << " ms";
        }
        event(kEventMouseUp);
        EXPECT_EQ(GetHotControl(), 0);
    }
}

TEST_F(IMGUIControlTest, VerticalScrollbarArrowsSitAtTheTopAndTheBottom)
{
    const Rect rect(0, 0, 20, 120);
    struct Case
    {
        float y, expected;
    };
    for (const Case c : {Case{5.0f, 40.0f}, Case{115.0f, 60.0f}, Case{60.0f, 50.0f}})
    {
        float value = 50.0f;
        Next(kEventMouseDown, 10.0f, c.y);
        value = GUI::VerticalScrollbar(rect, value, 10.0f, 0.0f, 100.0f, Vertical());
        // The press takes the hot control, and the arrow's step comes with this repaint. Both
        // calls are needed before the value changes.
        Next(kEventRepaint, 10.0f, c.y);
        value = GUI::VerticalScrollbar(rect, value, 10.0f, 0.0f, 100.0f, Vertical());
        // The release is there to free the hot control for the next case, so its returned value is
        // dropped.
        Next(kEventMouseUp, 10.0f, c.y);
        GUI::VerticalScrollbar(rect, value, 10.0f, 0.0f, 100.0f, Vertical());
        EXPECT_EQ(GetHotControl(), 0);
        // Up arrow, down arrow, and the thumb (60..70 on the track 10..110), which only drags.
        EXPECT_EQ(value, c.expected) << c.y;
    }
}

TEST_F(IMGUIControlTest, HoldButtonReleasedOutsideItsRectIsNotPressed)
{
    const Rect rect(10, 10, 50, 20);
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    Next(kEventMouseDown, 20.0f, 20.0f);
    // The press itself returns false, although it takes the hot control and uses the event. The
    // button reports true from the next repaint on, as long as the pointer is inside.
    EXPECT_FALSE(GUI::HoldButton(rect, GUIContent::none, style, FocusType::Passive));
    EXPECT_NE(GetHotControl(), 0);
    EXPECT_EQ(CurrentType(), kEventUsed);
    Next(kEventRepaint, 20.0f, 20.0f);
    EXPECT_TRUE(GUI::HoldButton(rect, GUIContent::none, style, FocusType::Passive)) << "held inside";
    // At x 200 the pointer is well past the right edge at 60. The release then returns false but
    // must still free the hot control, or the button would stay held.
    Next(kEventMouseUp, 200.0f, 20.0f);
    EXPECT_FALSE(GUI::HoldButton(rect, GUIContent::none, style, FocusType::Passive));
    EXPECT_EQ(GetHotControl(), 0);
    EXPECT_EQ(CurrentType(), kEventUsed);

    Next(kEventMouseDown, 20.0f, 20.0f);
    GUI::HoldButton(rect, GUIContent::none, style, FocusType::Passive);
    Next(kEventMouseUp, 20.0f, 20.0f);
    EXPECT_TRUE(GUI::HoldButton(rect, GUIContent::none, style, FocusType::Passive)) << "released inside";
}

TEST_F(IMGUIControlTest, BoxTakesAPassiveIDAndReadsItsStyleOnlyOnRepaint)
{
    const Rect rect(0, 0, 40, 40);
    // The null style would raise as soon as it was read, so a quiet return shows that these events
    // do not touch it.
    for (const int32_t type : {kEventLayout, kEventMouseDown, kEventKeyDown})
    {
        Next(type, 5.0f, 5.0f);
        EXPECT_EQ(Catch([&] { GUI::Box(rect, GUIContent::none, nullptr); }).className, "") << type;
    }
    // The ID is taken even though nothing is drawn, which keeps the IDs of later controls the same
    // from one event to the next.
    ASSERT_FALSE(m_IDs.entries.empty());
    EXPECT_FALSE(m_IDs.entries[0].focusable);
    Next(kEventRepaint, 5.0f, 5.0f);
    EXPECT_EQ(Catch([&] { GUI::Box(rect, GUIContent::none, nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { GUI::Box(rect, GUIContent::none, cilnat::NewObject<TolvaEngine::GUIStyle>()); }).className, "");
}

// A live skin becomes the current one; a null or destroyed one is replaced by the default skin
// (none in this world, which says so).
TEST_F(IMGUIControlTest, SetSkinKeepsALiveSkinAndReplacesANullOrDestroyedOne)
{
    Ref<GUISkin> other = Made(ScriptableObject::CreateInstance<GUISkin>());
    GUI::set_skin(other);
    EXPECT_EQ(GUI::get_skin().Get(), other.Get());
    EXPECT_EQ(GUISkin::current.Get().Get(), other.Get()) << "made current";

    Ref<GUISkin> gone = ScriptableObject::CreateInstance<GUISkin>();
    // After this the managed reference is still not null, but its engine object is gone. set_skin
    // has to treat it like null, which a plain pointer test would miss.
    TolvaEngine::Object::DestroyImmediate(gone, false);
    for (Ref<GUISkin> replaced : {Ref<GUISkin>(nullptr), gone})
    {
        // Starts each round from a live skin, so the null read back afterwards must come from
        // set_skin.
        GUI::s_CurrentSkin = other;
        LogCapture capture;
        GUI::set_skin(replaced);
        EXPECT_EQ(GUI::get_skin().Get(), nullptr) << (replaced.Get() != nullptr ? "destroyed" : "null");
        EXPECT_TRUE(capture.Contains("Failed to find default skin in editor resources!"));
    }
    // Puts the fixture's skin back, because both rounds leave no current skin behind.
    GUI::s_CurrentSkin = m_Skin;
}

// Depth zero stands for a call from ordinary script code. Labels, buttons, groups and texture
// draws must all refuse it, and the texture draw does so even with a null texture.
TEST_F(IMGUIControlTest, ControlsOutsideAGUIPassRaiseArgumentException)
{
    GetCurrentGUIState().guiDepth = 0;
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    const Raised label = Catch([&] { GUI::Label(Rect(0, 0, 10, 10), GUIContent::none, style); });
    EXPECT_EQ(label.className, "System.ArgumentException");
    EXPECT_EQ(label.message, "You can only call GUI functions from inside OnGUI.");
    EXPECT_EQ(Catch([&] { GUI::Button(Rect(0, 0, 10, 10), Str("b")); }).className, "System.ArgumentException");
    EXPECT_EQ(Catch([&] { GUI::BeginGroup(Rect(0, 0, 10, 10)); }).className, "System.ArgumentException");
    EXPECT_EQ(Catch([&] { GUI::DrawTexture(Rect(0, 0, 10, 10), nullptr); }).className, "System.ArgumentException");
}

TEST_F(IMGUIControlTest, ToggleAndButtonGoThroughTheNatives)
{
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    const Rect rect(0, 0, 100, 20);
    Next(kEventMouseDown, 10.0f, 10.0f);
    EXPECT_FALSE(GUI::Toggle(rect, false, GUIContent::none, style));
    Next(kEventMouseUp, 10.0f, 10.0f);
    // The test passes false again because it never stores a result. The control returns the
    // opposite of what it was given, and it does so on the release, not on the press.
    EXPECT_TRUE(GUI::Toggle(rect, false, GUIContent::none, style)) << "released inside: flipped";
    Next(kEventMouseDown, 10.0f, 10.0f);
    EXPECT_FALSE(GUI::Button(rect, Str("Go")));
    Next(kEventMouseUp, 10.0f, 10.0f);
    EXPECT_TRUE(GUI::Button(rect, Str("Go")));
}

// ---- Texture drawing -------------------------------------------------------------------------
TEST_F(IMGUIControlTest, DrawTextureDrawsOnlyOnRepaintAndWarnsForANullTexture)
{
    Ref<TolvaEngine::Texture2D> texture = Made(cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(200), int32_t(100)));
    // On these events neither the null nor the valid texture leaves a trace. A missing texture is
    // therefore reported on repaint and not once for every event of a frame.
    for (const int32_t type : {kEventLayout, kEventMouseDown})
    {
        Next(type);
        GUI::DrawTexture(Rect(0, 0, 100, 100), nullptr);
        GUI::DrawTexture(Rect(0, 0, 100, 100), texture);
    }
    EXPECT_TRUE(gDraws.empty());
    EXPECT_TRUE(Record().logs.empty());
    Next(kEventRepaint);
    GUI::DrawTexture(Rect(0, 0, 100, 100), nullptr);
    EXPECT_TRUE(gDraws.empty());
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 2);
    GUI::DrawTexture(Rect(0, 0, 100, 100), texture);
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].texture, texture.Get());
}

TEST_F(IMGUIControlTest, DrawTextureRectsFollowTheScaleModeAndTheTextureAspect)
{
    Ref<TolvaEngine::Texture2D> wide = Made(cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(200), int32_t(100)));
    Next(kEventRepaint);
    const Rect rect(10, 20, 100, 100);
    // The texture is twice as wide as high and the target is square. Fit shrinks the height to 100
    // / 2 = 50 and centres it at y = 20 + 25 = 45. Crop keeps the target and shows the middle half
    // of the texture, from 0.25 to 0.75 across.
    GUI::DrawTexture(rect, wide, TextureScaleMode::Fit);
    GUI::DrawTexture(rect, wide, TextureScaleMode::Crop);
    GUI::DrawTexture(rect, wide, TextureScaleMode::Stretch);
    // A tall image in Fit and Crop.
    GUI::DrawTexture(rect, wide, TextureScaleMode::Fit, true, 0.5f);
    // The last argument replaces the texture's own aspect of 2. At 0.5 the roles swap: Fit gives a
    // width of 50 at x = 10 + 25 = 35, and Crop cuts the source's height to 0.5, starting at 0.25.
    GUI::DrawTexture(rect, wide, TextureScaleMode::Crop, true, 0.5f);
    ASSERT_EQ(gDraws.size(), 5u);
    ExpectRect(gDraws[0].screenRect, 10, 45, 100, 50);
    ExpectRect(gDraws[0].sourceRect, 0, 0, 1, 1);
    ExpectRect(gDraws[1].screenRect, 10, 20, 100, 100);
    ExpectRect(gDraws[1].sourceRect, 0.25f, 0, 0.5f, 1);
    ExpectRect(gDraws[2].screenRect, 10, 20, 100, 100);
    ExpectRect(gDraws[2].sourceRect, 0, 0, 1, 1);
    ExpectRect(gDraws[3].screenRect, 35, 20, 50, 100);
    ExpectRect(gDraws[4].sourceRect, 0, 0.25f, 1, 0.5f);

    // Equal aspects: the rect itself and the whole texture, whatever the mode.
    for (const TextureScaleMode mode : {TextureScaleMode::Stretch, TextureScaleMode::Crop, TextureScaleMode::Fit})
    {
        Rect screen, source;
        GUI::ComputeScaledTextureRects(Rect(5, 6, 80, 40), mode, 2.0f, screen, source);
        ExpectRect(screen, 5, 6, 80, 40);
        ExpectRect(source, 0, 0, 1, 1);
    }
    // Both rectangles start as ones, so the zeros checked below prove that an unknown mode clears
    // its outputs and does not leave them as they were.
    Rect screen(1, 1, 1, 1), source(1, 1, 1, 1);
    GUI::ComputeScaledTextureRects(Rect(5, 6, 80, 40), TextureScaleMode(7), 2.0f, screen, source);
    ExpectRect(screen, 0, 0, 0, 0);
    ExpectRect(source, 0, 0, 0, 0);
}

TEST_F(IMGUIControlTest, DrawTexturePicksTheRoundedMaterialForAnyBorderOrCorner)
{
    Ref<TolvaEngine::Texture2D> texture = Made(cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(8), int32_t(8)));
    // Each material is fetched once before drawing, and the draws must use these same objects. A
    // getter that made a new material per call would fail the comparisons.
    System::Object* blend = GUI::get_blendMaterial().Get();
    System::Object* blit = GUI::get_blitMaterial().Get();
    System::Object* rounded = GUI::get_roundedRectMaterial().Get();
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(blit, nullptr);
    ASSERT_NE(rounded, nullptr);
    EXPECT_NE(blend, blit);
    EXPECT_NE(blend, rounded);
    Next(kEventRepaint);
    const Rect rect(0, 0, 8, 8);
    const Color white(1, 1, 1, 1);
    // Without borders or corners, the blend flag alone chooses between the blend and the blit
    // material.
    GUI::DrawTexture(rect, texture, TextureScaleMode::Stretch, true, 0.0f, white, 0.0f, 0.0f);
    GUI::DrawTexture(rect, texture, TextureScaleMode::Stretch, false, 0.0f, white, 0.0f, 0.0f);
    // One non-zero part is enough to need the rounded material, be it a single border width here
    // or a single corner radius in the next call, where blending is off.
    GUI::DrawTexture(rect, texture, TextureScaleMode::Stretch, true, 0.0f, white, Vector4(0, 0, 0, 1), Vector4::get_zero());
    GUI::DrawTexture(rect, texture, TextureScaleMode::Stretch, false, 0.0f, white, Vector4::get_zero(), Vector4(0, 0.5f, 0, 0));
    // The overload with plain numbers spreads them over all four sides and corners. One part of
    // each vector is checked below.
    GUI::DrawTexture(rect, texture, TextureScaleMode::Stretch, true, 0.0f, white, 2.0f, 3.0f);
    ASSERT_EQ(gDraws.size(), 5u);
    EXPECT_EQ(gDraws[0].material, blend);
    EXPECT_EQ(gDraws[1].material, blit);
    EXPECT_EQ(gDraws[2].material, rounded);
    EXPECT_EQ(gDraws[3].material, rounded);
    EXPECT_EQ(gDraws[4].material, rounded);
    EXPECT_EQ(gDraws[4].borderWidths.y, 2.0f);
    EXPECT_EQ(gDraws[4].cornerRadiuses.w, 3.0f);
}

// ---- Groups and scroll areas -----------------------------------------------------------------
TEST_F(IMGUIControlTest, AViewInsideThePositionShowsNoScrollbars)
{
    const Rect position(0, 0, 100, 100);
    Ref<TolvaEngine::GUIStyle> none = TolvaEngine::GUIStyle::get_none();
    struct Case
    {
        Rect view;
        bool realStyles;
        Vector2 given, expected;
    };
    // An axis on which the view fits has no scroll room, so any given offset becomes 0, with or
    // without bar styles. A 150-point view in 100 points leaves 50: 200 is cut to 50 and 20 stays.
    const Case cases[] = {
        {Rect(0, 0, 100, 80), true, Vector2(5, 7), Vector2(0, 0)},
        {Rect(0, 0, 100, 80), false, Vector2(5, -7), Vector2(0, 0)},
        // Wider than the position, but no bar style: clamped into the view.
        {Rect(0, 0, 150, 80), false, Vector2(200, -7), Vector2(50, 0)},
        {Rect(0, 0, 150, 80), false, Vector2(20, 3), Vector2(20, 0)},
    };
    for (const Case& c : cases)
    {
        Next(kEventRepaint);
        const Vector2 s = GUI::BeginScrollArea(position, c.given, c.view, false, false, c.realStyles ? Horizontal() : none,
                                               c.realStyles ? Vertical() : none, none);
        // The record has to be read before EndScrollArea takes it off the stack. The reference
        // keeps it usable for the checks afterwards.
        Ref<ScrollAreaState> state = cilnat::Cast<ScrollAreaState>(GUI::s_ScrollAreaStack->Peek());
        GUI::EndScrollArea(false);
        EXPECT_EQ(s.x, c.expected.x);
        EXPECT_EQ(s.y, c.expected.y);
        if (c.view.get_width() <= 100.0f)
            ExpectRect(state->visibleRect, 0, 0, 100, 100);
    }
}

TEST_F(IMGUIControlTest, AHorizontalBarThatShortensTheViewBringsTheVerticalOne)
{
    Ref<TolvaEngine::GUIStyle> none = TolvaEngine::GUIStyle::get_none();
    Next(kEventRepaint);
    // The width of 101 exceeds 100, so a horizontal bar appears and takes 10 points of height. The
    // remaining 90 is less than the view's 95, so a vertical bar follows and the visible area is
    // 90 by 90. Testing each axis once against the full size would miss the second bar.
    GUI::BeginScrollArea(Rect(0, 0, 100, 100), Vector2(0, 0), Rect(0, 0, 101, 95), false, false, Horizontal(), Vertical(),
                         none);
    // A reference into the clip stack, valid until EndScrollArea pops the entry, so it is read
    // before that call.
    const GUIClipEntry& clip = GetCurrentGUIState().clipState.entries.back();
    EXPECT_EQ(clip.givenRect.width, 90.0f);
    EXPECT_EQ(clip.givenRect.height, 90.0f);
    Ref<ScrollAreaState> state = cilnat::Cast<ScrollAreaState>(GUI::s_ScrollAreaStack->Peek());
    ExpectRect(state->visibleRect, 0, 0, 90, 90);
    GUI::EndScrollArea(false);

    // Only taller: the vertical bar alone, which leaves the width enough.
    Next(kEventRepaint);
    // The vertical bar leaves a width of 90, exactly what the view needs. Equal sizes count as
    // fitting, so no horizontal bar follows.
    GUI::BeginScrollArea(Rect(0, 0, 100, 100), Vector2(0, 0), Rect(0, 0, 90, 150), false, false, Horizontal(), Vertical(),
                         none);
    ExpectRect(cilnat::Cast<ScrollAreaState>(GUI::s_ScrollAreaStack->Peek())->visibleRect, 0, 0, 90, 100);
    GUI::EndScrollArea(false);
}

TEST_F(IMGUIControlTest, AScrollAreaTakesSevenControlIDsExceptOnUsedEvents)
{
    Ref<TolvaEngine::GUIStyle> none = TolvaEngine::GUIStyle::get_none();
    // One view for each combination of bars: none, horizontal, vertical and both.
    const Rect views[] = {Rect(0, 0, 50, 50), Rect(0, 0, 300, 50), Rect(0, 0, 50, 300), Rect(0, 0, 300, 300)};
    for (const int32_t type : {kEventLayout, kEventRepaint, kEventMouseDown, kEventMouseMove, kEventScrollWheel, kEventUsed})
        for (const Rect& view : views)
        {
            Next(type, 500.0f, 500.0f);
            // The count must not depend on which bars show. Otherwise a bar that appears or goes
            // away would shift the IDs of the controls after the area, and a press held on one of
            // them would lose its control.
            const int32_t taken = CountControlIDs([&] {
                GUI::BeginScrollArea(Rect(0, 0, 100, 100), Vector2(0, 0), view, false, false, Horizontal(), Vertical(),
                                     none);
            });
            GUI::EndScrollArea(false);
            EXPECT_EQ(taken, type == kEventUsed ? 1 : 7) << "event " << type << " view " << view.get_width() << "x"
                                                         << view.get_height();
        }
}

TEST_F(IMGUIControlTest, TheWheelScrollsTwentyPointsANotchAtTheNextBeginScrollArea)
{
    Ref<TolvaEngine::GUIStyle> none = TolvaEngine::GUIStyle::get_none();
    const Rect position(0, 0, 100, 100), view(0, 0, 90, 500);
    Vector2 scroll(0, 0);
    // The wheel is handled in EndScrollArea(true), after the contents had their chance at the
    // event. The offset that Begin returns on the wheel event is therefore still the old one, and
    // a second pass is needed to pick up the change.
    auto wheel = [&](float dy, float x) {
        InputEvent& event = Next(kEventScrollWheel, x, 50.0f);
        event.mouseDelta[1] = dy;
        scroll = GUI::BeginScrollArea(position, scroll, view, false, false, Horizontal(), Vertical(), none);
        GUI::EndScrollArea(true);
        Next(kEventLayout);
        scroll = GUI::BeginScrollArea(position, scroll, view, false, false, Horizontal(), Vertical(), none);
        GUI::EndScrollArea(true);
    };
    // 3 notches give 3 * 20 = 60. The next 30 would lead to 660 but stop at 500 - 100 = 400, and
    // -100 runs past the start and stops at 0.
    wheel(3.0f, 50.0f);
    EXPECT_EQ(scroll.y, 60.0f);
    wheel(30.0f, 50.0f);
    EXPECT_EQ(scroll.y, 400.0f) << "view height - visible height";
    wheel(-100.0f, 50.0f);
    EXPECT_EQ(scroll.y, 0.0f);
    // At x 150 the pointer is outside the 100-point area, so the wheel is left alone.
    wheel(3.0f, 150.0f);
    EXPECT_EQ(scroll.y, 0.0f) << "outside the position";
}

TEST_F(IMGUIControlTest, ScrollOffsetsRoundToTheNearestEvenInteger)
{
    Ref<TolvaEngine::GUIStyle> none = TolvaEngine::GUIStyle::get_none();
    Next(kEventLayout);
    // Both halves are chosen to tell rounding rules apart: 2.5 goes down to 2 and 3.5 goes up to
    // 4. Rounding halves upwards would give 3 for the first. The clip stores the offset negated.
    GUI::BeginScrollArea(Rect(0, 0, 100, 100), Vector2(2.5f, 3.5f), Rect(0, 0, 300, 300), false, false, none, none, none);
    const GUIClipEntry& clip = GetCurrentGUIState().clipState.entries.back();
    EXPECT_EQ(clip.scrollOffset.x, -2.0f);
    EXPECT_EQ(clip.scrollOffset.y, -4.0f);
    GUI::EndScrollArea(false);
    // The area above is already closed, so the stack is empty and a second end raises.
    EXPECT_EQ(Catch([] { GUI::EndScrollArea(false); }).className, "System.InvalidOperationException");
    // Something other than a scroll area's record on top is refused before any clip is popped.
    const size_t depth = GetCurrentGUIState().clipState.entries.size();
    // A style object stands where a scroll area's record is expected. The cast must fail first,
    // since popping a clip before it would leave the clip stack one entry short for the rest of
    // the pass.
    GUI::s_ScrollAreaStack->Push(Ref<System::Object>(cilnat::NewObject<TolvaEngine::GUIStyle>()));
    EXPECT_EQ(Catch([] { GUI::EndScrollArea(false); }).className, "System.InvalidCastException");
    EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), depth);
    // The refused object is still on the stack and is removed by hand, so that it cannot upset a
    // later scroll area.
    GUI::s_ScrollAreaStack->Pop();
}

TEST_F(IMGUIControlTest, GroupsClipAndTranslateUntilTheirEnd)
{
    // The depth at the start is compared again after both groups have ended, which shows that each
    // end removes exactly what its begin added.
    const size_t depth = GetCurrentGUIState().clipState.entries.size();
    Next(kEventMouseDown, 30.0f, 30.0f);
    GUI::BeginGroup(Rect(20, 20, 50, 50));
    EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), depth + 1);
    EXPECT_EQ(GetCurrentGUIState().mouseUsed, 0) << "no content and no style: the pointer stays free";
    GUI::EndGroup();
    // With a style the group takes part in pointer handling, and a press inside its rectangle
    // marks the pointer as used.
    GUI::BeginGroup(Rect(20, 20, 50, 50), GUIContent::none, cilnat::NewObject<TolvaEngine::GUIStyle>());
    EXPECT_EQ(GetCurrentGUIState().mouseUsed, 1);
    GUI::EndGroup();
    EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), depth);
}

// ---- Windows ---------------------------------------------------------------------------------
std::vector<int32_t> gWindowCalls;

TEST_F(IMGUIControlTest, CallWindowDelegatePassesFixedSizeOnlyWhenForcedAndRestoresTheSkin)
{
    Ref<GUISkin> windowSkin = Made(ScriptableObject::CreateInstance<GUISkin>());
    Ref<GUISkin> seen;
    // Notes the skin that is current while the window's function runs. It must be the window's
    // skin and not the fixture's.
    Ref<GUI::WindowFunction> function = GUI::WindowFunction::New([&seen](int32_t id) {
        gWindowCalls.push_back(id);
        seen = GUI::get_skin();
    });
    // The list is global and outlives a test, so it is emptied before the calls that are counted.
    gWindowCalls.clear();
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    Next(kEventLayout);
    GUI::CallWindowDelegate(function, 5, 99, windowSkin, 0, 200.0f, 100.0f, style);
    // The forced size matters on the layout event alone. Call 6 passes 200 by 100 to the layout,
    // while call 7 sets the same flag on repaint and gets a plain window without the closing
    // screen step.
    GUI::CallWindowDelegate(function, 6, 99, windowSkin, 1, 200.0f, 100.0f, style);
    Next(kEventRepaint);
    GUI::CallWindowDelegate(function, 7, 99, windowSkin, 1, 200.0f, 100.0f, style);
    EXPECT_EQ(m_Layout.calls, (std::vector<std::string>{"Select 5 window", "Window 5", "Screen", "Select 6 window",
                                                        "Window 6 fixed 200x100", "Screen", "Select 7 window", "Window 7"}));
    EXPECT_EQ(gWindowCalls, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(seen.Get(), windowSkin.Get());
    EXPECT_EQ(GUI::s_CurrentSkin.Get().Get(), m_Skin.Get());
    EXPECT_EQ(Catch([&] { GUI::CallWindowDelegate(nullptr, 8, 99, windowSkin, 0, 0.0f, 0.0f, style); }).className,
              "System.NullReferenceException");
    // Set by hand after the raise, so that the test does not depend on the skin being put back
    // when the function is null.
    GUI::s_CurrentSkin = m_Skin;
}

// ---- Slider handler --------------------------------------------------------------------------
class SliderHandlerTest : public IMGUIControlTest
{
protected:
    Ref<TolvaEngine::GUIStyle> Track() { return cilnat::NewObject<TolvaEngine::GUIStyle>(); }
    // A fixed width is the thumb's smallest size, with the value's size added in points. A width
    // of 0 makes the thumb as wide as its size alone: 10 units at 2 points each are 20.
    Ref<TolvaEngine::GUIStyle> Thumb(float fixedWidth)
    {
        Ref<TolvaEngine::GUIStyle> thumb = cilnat::NewObject<TolvaEngine::GUIStyle>();
        NativeStyle(thumb).fixedWidth = fixedWidth;
        return thumb;
    }
    // Returns the drag record that the handler itself uses for this ID, made on first use. Tests
    // can read whether a drag began or set the flag before any handler exists.
    static Ref<SliderDragState> Drag(int32_t id)
    {
        return cilnat::Cast<SliderDragState>(GUIUtility::ControlStateObject(System::TypeOps::Of<SliderDragState>(), id));
    }
};

TEST_F(SliderHandlerTest, ThumbRectFollowsOrientationAndDirection)
{
    Ref<TolvaEngine::GUIStyle> track = Track();
    NativeStyle(track).padding = RectOffsetValue{2, 3, 4, 5};
    Ref<TolvaEngine::GUIStyle> thumb = Thumb(10.0f);
    NativeStyle(thumb).fixedHeight = 10.0f;
    struct Case
    {
        const char* name;
        bool horizontal;
        float start, end;
        float x, y, width, height;
    };
    // Padding takes 5 points across and 9 down. Horizontally a unit is (200 - 5 - 10) / 100 = 1.85
    // points, so x = 10 + 2 + 50 * 1.85 = 104.5 and the width is 10 * 1.85 + 10 = 28.5. Reversed,
    // the thumb starts from the value's far end: x = 12 + (100 - 60) * 1.85 = 86. A vertical unit
    // is (40 - 9 - 10) / 100 = 0.21 points.
    const Case cases[] = {
        {"horizontal", true, 0.0f, 100.0f, 104.5f, 24.0f, 28.5f, 31.0f},
        {"horizontal reversed: no vertical padding", true, 100.0f, 0.0f, 86.0f, 20.0f, 28.5f, 40.0f},
        {"vertical", false, 0.0f, 100.0f, 12.0f, 34.5f, 195.0f, 12.1f},
        {"vertical reversed", false, 100.0f, 0.0f, 12.0f, 32.4f, 195.0f, 12.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SliderHandler slider(Rect(10, 20, 200, 40), 50.0f, 10.0f, c.start, c.end, track, thumb, c.horizontal, 7100);
        const Rect r = slider.ThumbRect();
        EXPECT_NEAR(r.get_x(), c.x, 1e-4f);
        EXPECT_NEAR(r.get_y(), c.y, 1e-4f);
        EXPECT_NEAR(r.get_width(), c.width, 1e-4f);
        EXPECT_NEAR(r.get_height(), c.height, 1e-4f);
    }
}

TEST_F(SliderHandlerTest, TheCasesOfOneSlider)
{
    const Rect track(0, 0, 200, 20);
    {
        SCOPED_TRACE("a press beside the thumb jumps it under the pointer and drags from there");
        SliderHandler slider(track, 0.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7001);
        // The thumb's own 10 points are not available for travel, so 100 units share 190 points.
        EXPECT_FLOAT_EQ(slider.PixelsPerUnit(), 1.9f);
        Next(kEventMouseDown, 105.0f, 10.0f);
        // The thumb's centre goes under the pointer: (105 - 5) / 1.9 = 52.63.
        EXPECT_NEAR(slider.Handle(), 52.6315f, 1e-3f);
        EXPECT_TRUE(Drag(7001)->dragging);
        EXPECT_EQ(GetHotControl(), 7001);
        EXPECT_EQ(CurrentType(), kEventUsed);
        SetHotControl(0);
    }
    {
        SCOPED_TRACE("a 4-point thumb is hit within 12 points about its centre");
        SliderHandler slider(track, 50.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(4.0f), true, 7002);
        ExpectRect(slider.ThumbRect(), 98.0f, 0, 4, 20);
        ExpectRect(slider.ThumbHitRect(), 94.0f, 0, 12, 20);
        // 94.5 lies outside the drawn thumb, 98 to 102, but inside the widened area, 94 to 106.
        // The press grabs the thumb and leaves the value alone.
        Next(kEventMouseDown, 94.5f, 10.0f);
        EXPECT_EQ(slider.Handle(), 50.0f) << "on the thumb: no jump";
        Next(kEventMouseDown, 93.5f, 10.0f);
        EXPECT_NE(slider.Handle(), 50.0f) << "beside the hit area: jump";
        SetHotControl(0);
    }
    {
        SCOPED_TRACE("trough paging by 9, again after 250 ms, then every 30 ms, never past 90");
        float value = 0.0f;
        // Builds a new handler for each event, as a GUI call does. What must last between events,
        // such as the hot control and the repeat time, is kept outside the handler.
        auto handle = [&](int32_t type) {
            Next(type, 199.0f, 10.0f);
            SliderHandler slider(track, value, 10.0f, 0.0f, 100.0f, Track(), Thumb(0.0f), true, 7003);
            value = slider.Handle();
        };
        handle(kEventMouseDown);
        EXPECT_FLOAT_EQ(value, 9.0f);
        AdvanceMilliseconds(249);
        handle(kEventRepaint);
        EXPECT_FLOAT_EQ(value, 9.0f);
        AdvanceMilliseconds(1);
        handle(kEventRepaint);
        EXPECT_FLOAT_EQ(value, 18.0f);
        AdvanceMilliseconds(29);
        handle(kEventRepaint);
        EXPECT_FLOAT_EQ(value, 18.0f);
        // Twenty rounds are more than paging needs. At 81 the thumb covers 162 to 182 and the
        // pointer at 199 is still beyond it; one more page gives 90, where it covers 180 to 200
        // and the paging ends.
        for (int i = 0; i < 20; ++i)
        {
            AdvanceMilliseconds(30);
            handle(kEventRepaint);
            EXPECT_LE(value, 90.0f);
        }
        EXPECT_FLOAT_EQ(value, 90.0f);
        EXPECT_EQ(GetHotControl(), 0) << "the paging reached the thumb";
    }
    {
        SCOPED_TRACE("a reversed slider pages down when clicked beyond the thumb");
        SliderHandler slider(track, 50.0f, 10.0f, 100.0f, 0.0f, Track(), Thumb(0.0f), true, 7004);
        ExpectRect(slider.ThumbRect(), 80.0f, 0, 20, 20);
        Next(kEventMouseDown, 150.0f, 10.0f);
        // Beyond the thumb means towards the low end here, because the scale runs from 100 down to
        // 0: 50 - 9 = 41.
        EXPECT_FLOAT_EQ(slider.Handle(), 41.0f);
        SetHotControl(0);
    }
    {
        SCOPED_TRACE("a drag keeps the offset between pointer and thumb");
        Next(kEventMouseDown, 5.0f, 10.0f);
        EXPECT_EQ(SliderHandler(track, 0.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7005).Handle(), 0.0f);
        Next(kEventMouseDrag, 24.0f, 10.0f);
        // The press was 5 points into the thumb, so the drag gives (24 - 5) / 1.9 = 10. The result
        // comes from the stored start of the drag, which is why the test can pass the old value 0
        // again.
        EXPECT_NEAR(SliderHandler(track, 0.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7005).Handle(), 10.0f, 1e-4f);
        Next(kEventMouseUp, 24.0f, 10.0f);
        SliderHandler(track, 10.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7005).Handle();
        EXPECT_EQ(GetHotControl(), 0);
    }
    {
        SCOPED_TRACE("other events return the value untouched");
        // The pointer at 150 is beside the thumb, where a press would have jumped it. Without a
        // press the slider must neither move nor use the event.
        for (const int32_t type : {kEventMouseMove, kEventKeyDown, kEventLayout})
        {
            Next(type, 150.0f, 10.0f);
            EXPECT_EQ(SliderHandler(track, 33.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7006).Handle(), 33.0f);
            EXPECT_EQ(CurrentType(), type);
        }
    }
}

TEST_F(SliderHandlerTest, WithoutPagingAPointerHeldInTheTroughOnlyClampsAndADragNeedsTheHotControl)
{
    const Rect track(0, 0, 200, 20);
    // Thumb at the top of the range (190..200); the pointer is held left of it.
    SetHotControl(7020);
    GUI::SetTroughSide(-1);
    // The next repeat is due right now, so the first repaint acts without any wait.
    GUI::SetNextRepeatTime(GUIRepeatClockNow());
    Next(kEventRepaint, 50.0f, 10.0f);
    // The size is 0, so there is no page to step by. The repeat then does no more than bring 150
    // back to the end of the range, 100.
    EXPECT_FLOAT_EQ(SliderHandler(track, 150.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7020).Handle(), 100.0f);
    EXPECT_EQ(GetHotControl(), 7020) << "the press in the trough goes on";
    Next(kEventRepaint, 50.0f, 10.0f);
    // No time has passed since the last repaint, so the handler returns early with the value as
    // given, not even clamped.
    EXPECT_FLOAT_EQ(SliderHandler(track, 150.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7020).Handle(), 150.0f)
        << "the next step waits 30 ms";
    SetHotControl(0);

    // The flag claims a drag, but the hot control is 0. The flag alone must not move the slider,
    // since it may be left over from an earlier drag.
    Drag(7021)->dragging = true;
    Next(kEventMouseDrag, 120.0f, 10.0f);
    EXPECT_EQ(SliderHandler(track, 20.0f, 0.0f, 0.0f, 100.0f, Track(), Thumb(10.0f), true, 7021).Handle(), 20.0f);
    EXPECT_EQ(CurrentType(), kEventMouseDrag) << "another control's drag is not used";
}

TEST_F(SliderHandlerTest, TheTextEditingStateFromTheStoreStartsEmpty)
{
    Ref<TextEditingState> state = cilnat::Cast<TextEditingState>(
        GUIUtility::ControlStateObject(System::TypeOps::Of<TextEditingState>(), 7030));
    ASSERT_NE(state.Get(), nullptr);
    // The style starts as the shared empty style and not as null, so code can use the state before
    // a control has filled it in.
    EXPECT_EQ(state->style.Get(), TolvaEngine::GUIStyle::get_none().Get());
    ASSERT_NE(state->content.Get(), nullptr);
    // Text editing writes into this content. If it were the shared empty content, typed text would
    // turn up wherever that one is used.
    EXPECT_NE(state->content.Get(), GUIContent::none.Get().Get()) << "a content of its own";
    EXPECT_EQ(state->content->m_Caption->Length(), 0);
    EXPECT_EQ(state->lastControlID, -1);
    EXPECT_EQ(state->cursorIndex, 0);
    EXPECT_EQ(state->selectIndex, 0);
    EXPECT_FALSE(state->hasFocus);
    EXPECT_EQ(state->scrollOffset, Vector2(0.0f, 0.0f));
}

TEST_F(SliderHandlerTest, AnEmptyRangeTakesNoInputAndReturnsItsValue)
{
    const Rect track(0, 0, 200, 20);
    // With both ends at 50, a unit would be 190 / 0 points wide. The handler has to leave before
    // that division, so even 40, which lies outside the range, comes back unclamped and the event
    // stays unused.
    for (const int32_t type : {kEventMouseDown, kEventRepaint, kEventMouseDrag})
    {
        Next(type, 100.0f, 10.0f);
        EXPECT_EQ(SliderHandler(track, 40.0f, 0.0f, 50.0f, 50.0f, Track(), Thumb(10.0f), true, 7010).Handle(), 40.0f);
        EXPECT_EQ(GetHotControl(), 0);
        EXPECT_EQ(CurrentType(), type);
    }
    // The range is a normal one this time, so it is the missing track style alone that stops the
    // press from moving the thumb.
    Next(kEventMouseDown, 100.0f, 10.0f);
    EXPECT_EQ(SliderHandler(track, 40.0f, 0.0f, 0.0f, 100.0f, nullptr, Thumb(10.0f), true, 7011).Handle(), 40.0f)
        << "no track style: nothing happens";
}
} // namespace IMGUIControls
} // namespace EngineTests
