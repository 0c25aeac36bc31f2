// Grab passes and the splash screen on the OpenGL ES device over Mesa: a pass samples what a
// grab copied from a red quad, and the splash's first frame shows its background colour: only
// the clear without the GUI texture shader, and through the GUI texture quad (over the built-in
// white texture) with it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "datatools/BuiltinShaders.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/splash/SplashScreen.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture.h"
#include "objects/managers/GameManager.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/platform/PlatformClock.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"

namespace mesa_grab_splash_tests
{
void RegisterGrabSplashTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
}

// Positions as they are (clip space); the colour or the grab texture at the position's
// place on the target.
const char* const kClipVertex = "#ifdef VERTEX\n"
                                "#version 300 es\n"
                                "in highp vec4 in_POSITION0;\n"
                                "out highp vec2 place;\n"
                                "void main()\n"
                                "{\n"
                                "    place = in_POSITION0.xy * 0.5 + 0.5;\n"
                                "    gl_Position = in_POSITION0;\n"
                                "}\n"
                                "#endif\n";

GlslShaderSource MakeRedSource()
{
    GlslShaderSource source;
    source.name = "Test/Red";
    source.program = std::string(kClipVertex) + "#ifdef FRAGMENT\n"
                                                "#version 300 es\n"
                                                "in highp vec2 place;\n"
                                                "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                                "void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                                                "#endif\n";
    return source;
}

// Samples the default grab texture, which the grab binds among the pass context's values.
GlslShaderSource MakeSampleGrabSource()
{
    GlslShaderSource source;
    source.name = "Test/SampleGrab";
    source.program = std::string(kClipVertex) + "#ifdef FRAGMENT\n"
                                                "#version 300 es\n"
                                                "uniform lowp sampler2D _GrabTexture;\n"
                                                "in highp vec2 place;\n"
                                                "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                                "void main() { SV_Target0 = texture(_GrabTexture, place); }\n"
                                                "#endif\n";
    return source;
}

class WholeTargetCamera final : public GrabPassCamera
{
public:
    bool GetCurrentCamera(GrabCameraState& out) override
    {
        out.pixelRect = out.renderRect = RectInt(0, 0, 16, 16);
        return true;
    }
};

class MesaGrabSplashTest : public MesaObjectWorldTest
{
protected:
    static constexpr int32_t kSize = 16;
    static void SetUpTestSuite() { StartObjectWorld(&RegisterGrabSplashTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }

    void AfterDeviceStarts() override
    {
        SetTemporaryRenderTexturePool(&pool);
        SetGrabPassCamera(&camera);
        SetPlatformClock(&clock);
    }
    void BeforeDeviceStops() override
    {
        GrabPass::ReleaseTextures();
        pool.ReleaseAll();
        SetTemporaryRenderTexturePool(nullptr);
        SetGrabPassCamera(nullptr);
        ResetSplashScreen();
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        SetGameManagerByIndex(kScriptMapperIndex, nullptr);
        CleanupBuiltinTextures();
        SetPlatformClock(nullptr);
    }
    Shader* LoadErrorShader()
    {
        return LoadKeptShader(GetErrorShaderSource(),
                              GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    }
    Material* MakeMaterial(const GlslShaderSource& source)
    {
        Shader* shader = LoadKeptShader(source);
        if (shader == nullptr || !shader->IsSupported())
            return nullptr;
        return Keep(Material::CreateMaterial(shader, 0));
    }
    // A quad of two triangles between x0 and x1 over the whole height, in clip space.
    void DrawQuad(float x0, float x1)
    {
        const float quad[] = {x0, -1, 0, x1, -1, 0, x1, 1, 0, x0, -1, 0, x1, 1, 0, x0, 1, 0};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device->CreateBuffer(desc, quad);
        ChannelInfo channels[kVertexChannelCountGLES] = {};
        channels[0].dimension = 3;
        VertexChannelsLayout layout;
        std::memcpy(static_cast<void*>(&layout), channels, sizeof(channels));
        const VertexStreamSource stream{buffer, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, device->GetVertexDeclaration(layout));
        device->DeleteBuffer(buffer);
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }
    static void ExpectPixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y, int r, int g, int b)
    {
        const uint8_t* pixel = Pixel(pixels, x, y);
        EXPECT_NEAR(pixel[0], r, 1) << x << "," << y;
        EXPECT_NEAR(pixel[1], g, 1) << x << "," << y;
        EXPECT_NEAR(pixel[2], b, 1) << x << "," << y;
    }
    // The engine logo under its built-in row (no texture: it takes its time and draws nothing).
    void MakeEngineLogo()
    {
        const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Sprite>(), kEngineSplashLogoPath);
        Keep(static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), id, kMemBaseObject, kCreateObjectDefault)));
    }
    PlayerSettings* MakeSplashSettings(const ColorRGBAf& background, int32_t logoStyle, float overlay)
    {
        PlayerSettings* settings = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
        settings->Reset();
        Keep(settings);
        SetGameManagerByIndex(kPlayerSettingsIndex, settings);
        SplashScreenSettings& splash = settings->GetSplashScreenSettings();
        splash.m_ShowSplashScreen = true;
        splash.m_ShowLogo = true;
        splash.m_Logos.clear();
        splash.m_BackgroundColor = background;
        splash.m_LogoStyle = logoStyle;
        splash.m_OverlayOpacity = overlay;
        ResetSplashScreen();
        return settings;
    }

    RenderBufferManager pool;
    WholeTargetCamera camera;
    ManualPlatformClock clock{5.0};
};

TEST_F(MesaGrabSplashTest, APassSamplesWhatAGrabCopiedFromARedQuad)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    Material* red = MakeMaterial(MakeRedSource());
    Material* sample = MakeMaterial(MakeSampleGrabSource());
    ASSERT_NE(red, nullptr) << log.Text();
    ASSERT_NE(sample, nullptr) << log.Text();

    RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize);
    ShaderPassContext context;
    ASSERT_GE(red->SetPass(0, context, 0), 0);
    DrawQuad(-1.0f, 0.0f); // the left half red, the right half black
    GrabPass::GrabNow(-1, context);
    const ShaderTextureSlot* grabbed = context.properties.FindTextureSlot(GetPropertyID("_GrabTexture"));
    ASSERT_NE(grabbed, nullptr) << "the grab binds its texture";

    // The target turns blue: whatever the sampling pass shows comes from the grab.
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    ASSERT_GE(sample->SetPass(0, context, 0), 0);
    DrawQuad(-1.0f, 1.0f);
    const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
    for (int32_t y : {0, kSize / 2, kSize - 1})
    {
        for (int32_t x : {0, kSize / 2 - 1})
            ExpectPixel(pixels, x, y, 255, 0, 0);
        for (int32_t x : {kSize / 2, kSize - 1})
            ExpectPixel(pixels, x, y, 0, 0, 0);
    }
    EndColorTarget(*device, target);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MesaGrabSplashTest, WithoutTheGUITextureShaderTheSplashsFirstFrameIsTheBackgroundClear)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    MakeEngineLogo();
    MakeSplashSettings(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f), 1, 1.0f);
    RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    DrawSplashScreen(0);
    EXPECT_EQ(GetSplashScreenState(), kSplashShowingLogos);
    const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
    for (int32_t y : {0, kSize - 1})
        for (int32_t x : {0, kSize - 1})
            ExpectPixel(pixels, x, y, 204, 102, 51);
    EndColorTarget(*device, target);
}

// With the engine logo the first frame draws the background quad over the whole target: the
// built-in white texture tinted by the background colour with the light-logo overlay (opacity
// 1: o = 1 - 0.5 / 0.8, the colour times 1 - o), over the clear. The logo starts invisible.
TEST_F(MesaGrabSplashTest, WithTheEngineLogoTheSplashsFirstFrameDrawsTheOverlaidBackground)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    Shader* gui = LoadKeptShader(GetGUITextureShaderSource());
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->IsSupported()) << log.Text();
    ScriptMapper* mapper = Keep(static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault)));
    mapper->Reset();
    mapper->AddShader(gui->GetInstanceID(), kSplashMaterialShaderName);
    SetGameManagerByIndex(kScriptMapperIndex, mapper);
    // The built-in textures are the test's to destroy (the world does not destroy every object).
    std::vector<Object*> before, after;
    Object::FindObjectsOfType(TypeOf<Texture>(), before, false);
    InitializeBuiltinTextures();
    Object::FindObjectsOfType(TypeOf<Texture>(), after, false);
    for (Object* texture : after)
        if (std::find(before.begin(), before.end(), texture) == before.end())
            Keep(texture);
    ASSERT_NE(GetWhiteTexture(), nullptr);
    MakeEngineLogo();
    MakeSplashSettings(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f), 1, 1.0f);

    RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // The last camera drew into the right half: the splash still covers the whole target and
    // gives the camera's viewport and scissor back.
    const RectInt rightHalf(kSize / 2, 0, kSize / 2, kSize);
    device->SetViewport(rightHalf);
    device->SetScissorRect(rightHalf);
    DrawSplashScreen(0);
    EXPECT_EQ(GetSplashScreenLogoIndex(), -1) << "the engine logo alone";
    EXPECT_EQ(device->GetViewport(), rightHalf);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), rightHalf);
    device->SetViewport(RectInt(0, 0, kSize, kSize));
    device->DisableScissor();
    const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
    for (int32_t y : {0, kSize / 2, kSize - 1})
        for (int32_t x : {0, kSize / 2, kSize - 1})
            ExpectPixel(pixels, x, y, 128, 64, 32);
    EndColorTarget(*device, target);
    EXPECT_EQ(log.Text(), "");
}
} // namespace mesa_grab_splash_tests
