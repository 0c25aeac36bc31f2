// The health bar overlay's GUI pass in this process, on a screen 640 pixels high: the texture
// draws it asks for, each with the screen rectangle it lands on and the visible rectangle of
// the clip it is drawn in, recorded at the GUI's drawing native.
#include "GameTestWorld.h"
#include "IMGUITestSupport.h"

#include <algorithm>

#include "api/imgui/Event.h"
#include "api/objects/Object.h"
#include "api/rendering/Texture.h"
#include "api/ui/Graphics.h"
#include "game/level/HealthBarOverlay.h"
#include "imgui/clip/GUIClip.h"
#include "imgui/draw/GUIDrawing.h"
#include "imgui/state/GUIState.h"
#include "player/input/GUIEventManager.h"
#include "player/platform/ScreenManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
namespace
{
// A drawn texture: where it lands on the screen, and the part of the screen its clip shows.
struct Draw
{
    // Held raw and compared only by identity. The fixture's frame and bar references keep the
    // textures alive while a test reads the records.
    System::Object* texture;
    float x, y, width, height;
    float clipLeft, clipRight;
    // The width of the texture the clip lets through.
    float VisibleWidth() const { return std::max(0.0f, std::min(x + width, clipRight) - std::max(x, clipLeft)); }
};
std::vector<Draw> gDraws;
// The clip depth outside any group the overlay opens.
size_t gOuterDepth = 0;
// Stands in for the native that the GUI's texture drawing ends in, so a test sees what was asked
// for without a renderer. It reads the clip stack at the moment of the call, because the group
// around a draw is gone once OnGUI returns.
void RecordDrawTexture(TolvaEngine::Internal_DrawTextureArguments* arguments)
{
    const GUIClipState& clip = GetCurrentGUIState().clipState;
    const TolvaEngine::Rect& r = arguments->screenRect;
    // The rectangle arrives relative to the innermost group, so it is unclipped to screen
    // coordinates before it is stored.
    const Vector2f corner = GUIClipUnclip(clip, Vector2f(r.get_x(), r.get_y()));
    // The huge default bounds mean no clip, so a draw outside any group reports its full width as
    // visible.
    Draw draw{arguments->texture.Get(), corner.x, corner.y, r.get_width(), r.get_height(), -1e9f, 1e9f};
    if (clip.entries.size() > gOuterDepth)
    {
        const Rectf& visible = clip.entries.back().visibleRect;
        draw.clipLeft = visible.x;
        // A negative group width, as negative health could give, counts as zero here, so clipRight
        // never lies left of clipLeft.
        draw.clipRight = visible.x + std::max(0.0f, visible.width);
    }
    gDraws.push_back(draw);
}
const EngineTests::TestNatives gOverlayNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Graphics::Internal_DrawTexture", reinterpret_cast<void*>(&RecordDrawTexture));
});

class TallScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 960; }
    // The expected y values are measured up from this height: 640 - 65 = 575 for the frame and 640
    // - 55 = 585 for the bar.
    int32_t GetHeight() override { return 640; }
};
TallScreen gTallScreen;

class HealthBarTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        SetScreenManager(&gTallScreen);
        CreateGUIStates();
        InitializeGUIEventManager();
        TolvaEngine::Event::Internal_MakeMasterEventCurrent(0);
        // The tests call OnGUI directly, so the state is marked as being inside a GUI pass by
        // hand.
        GetCurrentGUIState().guiDepth = 1;
        // Textures are drawn only during a repaint event; with another event type nothing would be
        // recorded.
        static_cast<InputEvent*>(TolvaEngine::Event::get_current()->m_NativeEvent)->type = kEventRepaint;
        gDraws.clear();
        // Taken after the GUI states exist and before the overlay runs, so any deeper clip entry
        // is one the overlay opened.
        gOuterDepth = GetCurrentGUIState().clipState.entries.size();
        frame = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(8), int32_t(8));
        bar = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(4), int32_t(4));
        overlay = NewGameObject("HUD")->AddComponent<Game::HealthBarOverlay>();
        overlay->frameTexture = frame;
        overlay->barTexture = bar;
    }
    void TearDown() override
    {
        TolvaEngine::Object::DestroyImmediate(frame, false);
        TolvaEngine::Object::DestroyImmediate(bar, false);
        // The depth goes back to zero while the GUI states still exist; DestroyGUIStates comes
        // after it.
        GetCurrentGUIState().guiDepth = 0;
        ForgetGUIMaterials();
        CleanupGUIEventManager();
        DestroyGUIStates();
        SetScreenManager(nullptr);
        GameTest::TearDown();
        EngineTests::ReleaseGUIModuleObjects();
    }

    Ref<TolvaEngine::Texture2D> frame, bar;
    Ref<Game::HealthBarOverlay> overlay;
};
} // namespace

TEST_F(HealthBarTest, TheFrameSitsInTheLowerLeftAndTheBarShowsThreePixelsAHealthPoint)
{
    EXPECT_EQ(overlay->health, 100);
    struct Case
    {
        int32_t health;
        float visibleBar;
    };
    // At three pixels a point, 96 gives 288, while 97 would give 291 and is cut to the texture's
    // own 290. Zero and negative health show nothing.
    const Case cases[] = {{0, 0.0f}, {50, 150.0f}, {96, 288.0f}, {97, 290.0f}, {100, 290.0f}, {-10, 0.0f}};
    for (const Case& c : cases)
    {
        gDraws.clear();
        overlay->health = c.health;
        overlay->OnGUI();
        // Two draws are expected even at zero health: the bar is still drawn and only its clip
        // hides it.
        ASSERT_EQ(gDraws.size(), 2u) << c.health;
        const Draw& f = gDraws[0];
        EXPECT_EQ(f.texture, frame.Get());
        EXPECT_EQ(f.x, 43.0f);
        EXPECT_EQ(f.y, 575.0f) << "640 - 65";
        EXPECT_EQ(f.width, 314.0f);
        EXPECT_EQ(f.height, 36.0f);
        EXPECT_EQ(f.VisibleWidth(), 314.0f);
        const Draw& b = gDraws[1];
        EXPECT_EQ(b.texture, bar.Get());
        EXPECT_EQ(b.x, 55.0f) << c.health;
        EXPECT_EQ(b.y, 585.0f) << "640 - 55";
        EXPECT_EQ(b.width, 290.0f);
        EXPECT_EQ(b.height, 15.0f);
        EXPECT_EQ(b.VisibleWidth(), c.visibleBar) << c.health;
        EXPECT_EQ(GetCurrentGUIState().clipState.entries.size(), gOuterDepth) << "the group is closed";
    }
}

TEST_F(HealthBarTest, AMissingTextureIsPassedOnAndTheGUIWarnsAndDrawsNothingForIt)
{
    overlay->barTexture = nullptr;
    overlay->health = 50;
    overlay->OnGUI();
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].texture, frame.Get());
    EXPECT_EQ(Logged(0).size(), 0u);
    // Log type 2 is a warning and 0 an error: the null bar costs one warning, and the frame is
    // drawn all the same.
    EXPECT_EQ(Logged(2).size(), 1u);
}
} // namespace GameTests
