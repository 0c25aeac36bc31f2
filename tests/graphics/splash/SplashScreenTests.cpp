/*
 * Runs the splash screen against a clock moved by hand and a device that records its calls, so
 * that state changes and drawn quads can be checked exactly. The fixture installs the clock and a
 * PlayerSettings object as a game manager; tests edit the splash settings in place and then begin
 * the splash or let a first draw start it. The splash's progress lives outside the fixture, which
 * is why it is reset around every test and again between the cases of a table that draws. Tests
 * that look at quads also install a script mapper, and each of them removes and destroys its
 * mapper at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ShaderObjectTestSupport.h"
#include "gfx/device/ImmediateMode.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/splash/SplashScreen.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Texture2D.h"
#include "objects/managers/GameManager.h"
#include "player/platform/PlatformClock.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
class SplashScreenTest : public ShaderObjectTest
{
protected:
    SplashScreenTest()
    {
        // The splash takes its time from this clock, which starts at 10. A time of 12.0 in a test
        // therefore means two seconds after the beginning.
        SetPlatformClock(&clock);
        settings = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
        settings->Reset();
        SetGameManagerByIndex(kPlayerSettingsIndex, settings);
        // Set after Reset and after the manager is registered, so each test starts from an enabled
        // splash with an empty logo list, whatever the defaults are.
        splash().m_ShowSplashScreen = true;
        splash().m_ShowLogo = true;
        splash().m_Logos.clear();
        ResetSplashScreen();
    }
    ~SplashScreenTest() override
    {
        // The splash is reset while its settings still exist. The manager slot is emptied before
        // the settings are destroyed, and the clock is taken out because it is a member that dies
        // with the fixture.
        ResetSplashScreen();
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(settings);
        SetPlatformClock(nullptr);
    }
    // Returns a reference into the registered settings object, so a test's edit is seen by the
    // splash without being applied in a further step.
    SplashScreenSettings& splash() { return settings->GetSplashScreenSettings(); }
    // The engine logo under its built-in row.
    Sprite* MakeEngineLogo()
    {
        // The sprite is produced under the ID that the built-in resource manager gives for the
        // logo's path, not under a new one as in MakeLogo. Whatever resolves that ID arrives at
        // this sprite. The ID depends on the path alone, so a test makes this logo once.
        const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Sprite>(), kEngineSplashLogoPath);
        return WithTexture(static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), id, kMemBaseObject, kCreateObjectDefault)));
    }
    // With textured false the sprite has no texture, the case in which an entry names a sprite and
    // still has nothing to show. On both paths the sprite's ID ends up in m_Objects, here or
    // inside WithTexture.
    Sprite* MakeLogo(bool textured = true)
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (textured)
            return WithTexture(sprite);
        m_Objects.push_back(sprite->GetInstanceID());
        return sprite;
    }
    // Links the texture by instance ID and lists both objects in m_Objects, so a caller must not
    // add the sprite a second time.
    Sprite* WithTexture(Sprite* sprite)
    {
        Object* texture = Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(texture->GetInstanceID());
        sprite->GetRenderData().texture.SetInstanceID(texture->GetInstanceID());
        m_Objects.push_back(sprite->GetInstanceID());
        return sprite;
    }
    // A null sprite becomes instance ID 0: an entry that has a duration but nothing to draw.
    // Entries are appended, so the order of the calls is the order of showing.
    void AddLogo(Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo.m_InstanceID = sprite != nullptr ? sprite->GetInstanceID() : 0;
        logo.duration = duration;
        splash().m_Logos.push_back(logo);
    }
    // A script mapper that finds the GUI texture shader, so that the splash draws its quads.
    ScriptMapper* UseGUITextureShader()
    {
        MakeErrorShader();
        Shader* gui = MakeShader(kSplashMaterialShaderName, MakeOneSubShaderSource(kSplashMaterialShaderName, {MakeTestPass("P", "gui vs", "gui fs")}));
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
        mapper->AddShader(gui->GetInstanceID(), kSplashMaterialShaderName);
        // The slot now refers to the mapper, and the fixture's destructor does not clear it. The
        // test that calls this has to empty the slot and destroy the returned mapper.
        SetGameManagerByIndex(kScriptMapperIndex, mapper);
        return mapper;
    }
    // Height of the last quad the device drew (its first two vertices are its left edge).
    float LastQuadHeight()
    {
        // Looks at the chunk released last, so it has to follow the draw in question directly.
        // With fewer than two vertices it gives -1, a height no test expects, so a missing quad
        // shows up as a failure.
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        if (bytes.size() < 2 * sizeof(ImmediateVertexData))
            return -1.0f;
        ImmediateVertexData first, second;
        std::memcpy(&first, bytes.data(), sizeof(first));
        std::memcpy(&second, bytes.data() + sizeof(first), sizeof(second));
        return second.position.y - first.position.y;
    }
    // The state after the clock moved to t.
    SplashScreenState At(double t)
    {
        clock.Set(t);
        // Called for its effect, its result being dropped: it brings the splash up to the new time
        // before the state is read.
        IsSplashScreenFinished();
        return GetSplashScreenState();
    }

    ManualPlatformClock clock{10.0};
    PlayerSettings* settings = nullptr;
};
} // namespace

// The logo asks for one second but is held for the two-second minimum, from 10 to 12. The fade
// then takes half a second, to 12.5. The times just before each limit (11.99 and 12.4) pin the
// exact moment of both changes.
TEST_F(SplashScreenTest, AOneSecondLogoShowsTwoSecondsThenTheScreenFades)
{
    MakeEngineLogo();
    AddLogo(MakeLogo(), 1.0f);
    BeginSplashScreen();
    EXPECT_EQ(GetSplashScreenLogoIndex(), 0);
    EXPECT_EQ(At(11.0), kSplashShowingLogos);
    EXPECT_EQ(At(11.99), kSplashShowingLogos);
    EXPECT_EQ(At(12.0), kSplashFading);
    EXPECT_TRUE(IsSplashScreenFading());
    EXPECT_EQ(At(12.4), kSplashFading);
    EXPECT_EQ(At(12.5), kSplashFinished);
    EXPECT_TRUE(IsSplashScreenFinished());
}

// An empty list still goes through kSplashShowingLogos, with index -1 in place of a list position,
// and has the same timing: two seconds, then half a second of fade.
TEST_F(SplashScreenTest, WithoutLogosTheEngineLogoShowsAloneForTwoSeconds)
{
    MakeEngineLogo();
    BeginSplashScreen();
    EXPECT_EQ(GetSplashScreenLogoIndex(), -1) << "the engine logo alone";
    EXPECT_EQ(At(11.9), kSplashShowingLogos);
    EXPECT_EQ(At(12.0), kSplashFading);
    EXPECT_EQ(At(12.5), kSplashFinished);
}

// The first entry runs from 10 to 13. The second has no sprite and a duration of 0, yet it gets
// the two-second minimum, from 13 to 15, and the fade waits for it.
TEST_F(SplashScreenTest, LogosFollowEachOtherAndAnEmptyEntryStillTakesItsTime)
{
    MakeEngineLogo();
    AddLogo(MakeLogo(), 3.0f);
    AddLogo(nullptr, 0.0f);
    BeginSplashScreen();
    EXPECT_EQ(At(12.9), kSplashShowingLogos);
    EXPECT_EQ(GetSplashScreenLogoIndex(), 0);
    At(13.0);
    EXPECT_EQ(GetSplashScreenLogoIndex(), 1);
    EXPECT_EQ(At(14.9), kSplashShowingLogos);
    EXPECT_EQ(At(15.0), kSplashFading);
}

// The disabled splash reports finished although its state stays kSplashNotStarted, so callers must
// not expect kSplashFinished here. Enabling it again turns the answer to false, which shows that
// the first answer was not stored.
TEST_F(SplashScreenTest, ADisabledSplashIsFinishedAtOnceAndDrawsNothing)
{
    splash().m_ShowSplashScreen = false;
    EXPECT_TRUE(IsSplashScreenFinished());
    Device().ClearCalls();
    DrawSplashScreen(0);
    EXPECT_TRUE(Device().GetCallNames().empty());
    EXPECT_EQ(GetSplashScreenState(), kSplashNotStarted);

    splash().m_ShowSplashScreen = true;
    EXPECT_FALSE(IsSplashScreenFinished()) << "enabled, not begun";
}

// One of the logo's two seconds has passed when the pause begins at 11. The pause lasts until 14,
// so the end moves by three seconds, from 12 to 15.
TEST_F(SplashScreenTest, PausingExtendsTheCurrentLogoByThePause)
{
    MakeEngineLogo();
    AddLogo(MakeLogo(), 2.0f);
    BeginSplashScreen();
    clock.Set(11.0);
    PauseSplashScreen(true);
    EXPECT_EQ(At(14.0), kSplashShowingLogos) << "paused: time stands still";
    PauseSplashScreen(false);
    EXPECT_EQ(At(14.9), kSplashShowingLogos);
    EXPECT_EQ(At(15.0), kSplashFading);
}

TEST_F(SplashScreenTest, EndingJumpsToTheFadeAndTheFirstDrawClearsToTheBackground)
{
    MakeEngineLogo();
    AddLogo(MakeLogo(), 5.0f);
    splash().m_BackgroundColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    Device().ClearCalls();
    // BeginSplashScreen is not called here: the first draw starts the splash itself.
    DrawSplashScreen(0);
    EXPECT_EQ(GetSplashScreenState(), kSplashShowingLogos);
    EXPECT_EQ(Device().CountCalls("IsValidState"), 1u) << "the draw asks whether the device can render";
    EXPECT_EQ(Device().CountCalls("HandleInvalidState"), 0u);
    EXPECT_EQ(Device().CountCalls("Clear"), 1u) << "no GUI texture material: only the background clear";
    // The clock still stands at 10 and the logo has five seconds to run, so the change to the fade
    // comes from this call alone. The half second of fade counts from now, hence finished at 10.5.
    EndSplashScreen();
    EXPECT_EQ(GetSplashScreenState(), kSplashFading);
    Device().ClearCalls();
    DrawSplashScreen(0);
    EXPECT_EQ(Device().CountCalls("Clear"), 0u) << "no clear while fading";
    EXPECT_EQ(At(10.5), kSplashFinished);
}

// Calls ChooseSplashBackground directly, without drawing. Texture, texture rectangle and aspect
// have to come from the same orientation: a 100 x 200 screen without a portrait texture gets the
// landscape texture with aspect 2.0, although a portrait aspect of 0.5 is set.
TEST_F(SplashScreenTest, APortraitScreenWithoutAPortraitTextureUsesTheLandscapeOne)
{
    Object* landscape = Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* portrait = Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(landscape->GetInstanceID());
    m_Objects.push_back(portrait->GetInstanceID());
    splash().m_BackgroundLandscape.m_InstanceID = landscape->GetInstanceID();
    // The two orientations differ in rectangle width (1 and 0.5) and in aspect, so a mixed result
    // would fail a check.
    splash().m_BackgroundLandscapeUvs = Rectf(0, 0, 1, 0.5f);
    splash().m_BackgroundLandscapeAspect = 2.0f;
    splash().m_BackgroundPortraitUvs = Rectf(0.25f, 0, 0.5f, 1);
    splash().m_BackgroundPortraitAspect = 0.5f;
    struct Case
    {
        float width, height;
        bool withPortrait;
        Object* expected;
        float aspect;
    };
    const Case cases[] = {
        {100, 200, false, landscape, 2.0f},
        {100, 200, true, portrait, 0.5f},
        {200, 100, true, landscape, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        splash().m_BackgroundPortrait.m_InstanceID = c.withPortrait ? portrait->GetInstanceID() : 0;
        Rectf uvs;
        float aspect = 0;
        EXPECT_EQ(ChooseSplashBackground(splash(), c.width, c.height, uvs, aspect), c.expected);
        EXPECT_EQ(aspect, c.aspect);
        EXPECT_EQ(uvs.width, c.expected == landscape ? 1.0f : 0.5f);
    }
}

// Each quad drawn adds one set-pass call, so the count tells how many images appeared. Background,
// project logo and engine logo give 3; an entry with nothing to draw lowers the count but keeps
// its place in the timeline.
TEST_F(SplashScreenTest, WithTheGUITextureShaderTheBackgroundAndTheLogosWithATextureAreDrawn)
{
    struct Case
    {
        const char* name;
        bool emptyEntry;
        bool texturedSprite;
        bool showEngineLogo;
        uint32_t passesShown; // at one second, the logo fully faded in
    };
    const Case cases[] = {
        {"a logo beside the engine logo", false, true, true, 3},
        {"an empty entry beside the engine logo: no white box", true, false, true, 2},
        {"an empty entry alone: the background only", true, false, false, 1},
        {"a sprite without a texture: nothing to show", false, false, false, 1},
    };
    ScriptMapper* mapper = UseGUITextureShader();
    MakeEngineLogo();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetSplashScreen();
        splash().m_Logos.clear();
        splash().m_ShowLogo = c.showEngineLogo;
        AddLogo(c.emptyEntry ? nullptr : MakeLogo(c.texturedSprite), 2.0f);
        // Set back before the first draw, since that draw starts the splash at the current time.
        // The previous case left the clock at 11.
        clock.Set(10.0);
        Device().ClearCalls();
        DrawSplashScreen(0);
        EXPECT_EQ(Device().CountCalls("Clear"), 1u);
        EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), 1u) << "the background; the logos are at alpha 0";
        clock.Set(11.0);
        Device().ClearCalls();
        DrawSplashScreen(0);
        EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), c.passesShown);
        EXPECT_EQ(GetSplashScreenLogoIndex(), 0) << "the entry's time passes all the same";
    }
    ResetSplashScreen();
    SetGameManagerByIndex(kScriptMapperIndex, nullptr);
    DestroySingleObject(mapper);
}

// The height of the quad tells which rectangle was used. On the 320 x 200 target m is 200: the
// engine rectangle gives 0.21 * 200 = 42, the logo area 0.8 * min(260, 200) = 160.
TEST_F(SplashScreenTest, TheEngineLogoAloneOrListedTakesItsOwnRectangleAndAProjectLogoTheLogoArea)
{
    struct Case
    {
        const char* name;
        bool listEngineLogo;
        bool addProjectLogo;
        bool showEngineLogo;
        bool engineRectangle;
    };
    const Case cases[] = {
        {"the engine logo alone", false, false, true, true},
        {"the engine logo as an entry of the list", true, false, true, true},
        {"a project logo without the engine logo", false, true, false, false},
    };
    ScriptMapper* mapper = UseGUITextureShader();
    Sprite* engine = MakeEngineLogo();
    // A 320 x 200 target: the logo area and the engine rectangle have different heights.
    RenderSurfaceBase* target = Device().CreateRenderColorSurface(Device().AllocateTextureID(), 320, 200, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    Device().SetRenderTargets(setup);
    const float W = float(Device().GetCurrentTargetWidth()), H = float(Device().GetCurrentTargetHeight());
    ASSERT_EQ(320.0f, W);
    ASSERT_EQ(200.0f, H);
    const float m = std::min(W, H);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetSplashScreen();
        splash().m_Logos.clear();
        splash().m_Animation = 0; // no zoom: the logo's box is its scale times its rectangle
        splash().m_ShowLogo = c.showEngineLogo;
        if (c.listEngineLogo)
            AddLogo(engine, 2.0f);
        if (c.addProjectLogo)
            AddLogo(MakeLogo(), 2.0f);
        clock.Set(10.0);
        BeginSplashScreen();
        clock.Set(11.0); // fully faded in
        DrawSplashScreen(0);
        // Square logos: the engine rectangle is 0.21 m high at scale 1; the logo area at
        // scale 0.8 fits the square into 0.8 of the area's smaller side.
        const float expected = c.engineRectangle ? 0.21f * m : 0.8f * std::min((W + m) / 2, (H + m) / 2);
        EXPECT_NEAR(LastQuadHeight(), expected, 0.01f);
    }
    // The back buffer becomes the target again before the surface is destroyed, so the device is
    // not left drawing to a destroyed surface.
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = Device().GetBackBufferColorSurface();
    backBuffer.colorCount = 1;
    backBuffer.depth = Device().GetBackBufferDepthSurface();
    Device().SetRenderTargets(backBuffer);
    Device().DestroyRenderSurface(target);
    ResetSplashScreen();
    SetGameManagerByIndex(kScriptMapperIndex, nullptr);
    DestroySingleObject(mapper);
}

// Expected colours blend towards opaque black (style 1) or opaque white (style 0) by half the
// opacity. A red of 1.0 at opacity 0.5 becomes 1.0 * 0.75 = 0.75; a green of 0.5 at opacity 1
// becomes 0.5 + 0.5 * 0.5 = 0.75. Alpha takes part, so 0.5 rises to 0.75 under white.
TEST_F(SplashScreenTest, TheBackgroundColourTakesTheContrastOverlayOfTheLogoStyle)
{
    struct Case
    {
        const char* name;
        int32_t logoStyle;
        ColorRGBAf colour;
        float opacity;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        {"light logos darken a bright colour", 1, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 0.5f, ColorRGBAf(0.75f, 0.375f, 0.1875f, 1.0f)},
        {"dark logos lighten a dark colour", 0, ColorRGBAf(0.0f, 0.5f, 1.0f, 0.5f), 1.0f, ColorRGBAf(0.5f, 0.75f, 1.0f, 0.75f)},
        {"no opacity leaves the colour", 1, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 0.0f, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)},
        {"light logos on a colour no brighter than a half", 1, ColorRGBAf(0.5f, 0.2f, 0.1f, 1.0f), 1.0f, ColorRGBAf(0.5f, 0.2f, 0.1f, 1.0f)},
        {"dark logos on a colour no darker than a half", 0, ColorRGBAf(0.5f, 0.9f, 0.6f, 1.0f), 1.0f, ColorRGBAf(0.5f, 0.9f, 0.6f, 1.0f)},
    };
    ScriptMapper* mapper = UseGUITextureShader();
    MakeEngineLogo();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetSplashScreen();
        splash().m_Logos.clear();
        splash().m_ShowLogo = false;
        splash().m_LogoStyle = c.logoStyle;
        splash().m_OverlayOpacity = c.opacity;
        splash().m_BackgroundColor = c.colour;
        // The empty entry keeps the splash running without a quad of its own, which leaves the
        // background's vertices as the last ones released.
        AddLogo(nullptr, 2.0f);
        clock.Set(10.0);
        Device().ClearCalls();
        DrawSplashScreen(0);
        // Only the background is drawn; the device receives its colour halved.
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        ASSERT_GE(bytes.size(), sizeof(ImmediateVertexData));
        ImmediateVertexData vertex;
        std::memcpy(&vertex, bytes.data(), sizeof(vertex));
        EXPECT_FLOAT_EQ(vertex.color.r, c.expected.r * 0.5f);
        EXPECT_FLOAT_EQ(vertex.color.g, c.expected.g * 0.5f);
        EXPECT_FLOAT_EQ(vertex.color.b, c.expected.b * 0.5f);
        EXPECT_FLOAT_EQ(vertex.color.a, c.expected.a * 0.5f);
    }
    ResetSplashScreen();
    SetGameManagerByIndex(kScriptMapperIndex, nullptr);
    DestroySingleObject(mapper);
}
