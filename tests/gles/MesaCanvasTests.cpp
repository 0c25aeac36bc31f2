// Canvases drawn on the OpenGL ES device over Mesa: an overlay canvas of 320 x 180 with a red
// quad, a half-transparent white quad over it, a clipped green quad and a nested canvas's blue
// quad drawn after them, all through the built "UI/Default" shader; the read-back pixels of
// each region are checked to ±1 per channel and nothing of the clipped quad shows outside its
// clip rectangle.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apple/EAGLContext.h"
#include "camera/init/RegisterCameraClasses.h"
#include "datatools/BuiltinShaders.h"
#include "files/archive/Decompressor.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "gles/GoldenImage.h"
#include "gles/MesaTestGlue.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/recttransform/RectTransform.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/platform/ScreenManager.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasRenderer.h"
#include "text/canvas/CanvasRendering.h"
#include "text/init/RegisterTextClasses.h"

namespace mesa_canvas_tests
{
// The screen, the colour target and the quad coordinates all share this size. The clip rectangle
// in the first test writes its halves, 160 and 90, as plain numbers, so a new size has to be
// carried over there.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

void RegisterCanvasTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterTextClasses();
}

// Reports the colour target's size as the screen size, so that one canvas unit falls on one pixel
// of the picture read back.
class CanvasScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return kWidth; }
    int32_t GetHeight() override { return kHeight; }
};

class MesaCanvasTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterCanvasTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    void BeforeDeviceStarts() override
    {
        SetScreenManager(&screen);
    }
    void BeforeDeviceStops() override
    {
        // The registered pointer leads to a member of this fixture, so it is withdrawn before the
        // fixture goes away.
        SetScreenManager(nullptr);
    }

    GameObject* MakeObject(const char* name, Transform* parent, std::vector<std::string> classes)
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, classes);
        // Objects are noted by instance ID rather than by pointer; the meshes, materials and
        // texture made below are entered in the same list.
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryTransform()->SetParent(parent, 0);
        return go;
    }
    // A quad covering the screen rectangle (x0, y0) .. (x1, y1) (pixels, from the bottom left)
    // in the space of a canvas centred on the screen.
    UI::CanvasRenderer* MakeQuad(const char* name, Transform* parent, float x0, float y0, float x1, float y1,
                                 const ColorRGBAf& color)
    {
        GameObject* go = MakeObject(name, parent, {"RectTransform", "CanvasRenderer"});
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        objects.push_back(mesh->GetInstanceID());
        const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
        // Corners run bottom left, top left, top right, bottom right, and the UVs follow the same
        // order. Taking off half the screen size moves the origin to the centre: the red quad's 20
        // .. 140 by 20 .. 160 becomes -140 .. -20 by -70 .. 70.
        const Vector3f positions[4] = {{x0 - cx, y0 - cy, 0}, {x0 - cx, y1 - cy, 0}, {x1 - cx, y1 - cy, 0}, {x1 - cx, y0 - cy, 0}};
        // White vertices and a white texture leave the renderer's colour as the only tint, so the
        // expected pixels follow from that colour alone.
        const ColorRGBA32 white(255, 255, 255, 255);
        const ColorRGBA32 colors[4] = {white, white, white, white};
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        mesh->SetVertices(positions, 4);
        mesh->SetColors32(colors, 4);
        mesh->SetUV(0, uv, 2, 4);
        mesh->SetSubMeshCount(1, false);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0, 0);
        // The box is given as centre and half size: for the red quad the centre is (-80, 0) and
        // the half size is (60, 70).
        mesh->SetLocalAABB(AABB(Vector3f((x0 + x1) / 2 - cx, (y0 + y1) / 2 - cy, 0), Vector3f((x1 - x0) / 2, (y1 - y0) / 2, 0)));
        UI::CanvasRenderer* renderer = go->QueryComponent<UI::CanvasRenderer>();
        renderer->SetMesh(mesh);
        renderer->SetMaterialCount(1);
        // Both material and whiteTexture are read from the fixture, so a test has to fill them in
        // before its first quad.
        renderer->SetMaterial(material, 0);
        renderer->SetTexture(whiteTexture);
        renderer->SetColor(color);
        return renderer;
    }

    // The overlays of display 0 drawn into a target cleared to opaque black; rows top first.
    std::vector<uint8_t> DrawFrame()
    {
        // The order matters: the rect transforms are brought up to date first, then the canvases
        // are placed and batched from them, and only then is anything drawn. The pixels are read
        // while the target is still in use, before EndColorTarget.
        UI::UpdateCanvasRectTransforms();
        UI::PlaceCanvasesAndUpdateBatches();
        RenderSurfaceBase* target = BeginColorTarget(*device, kWidth, kHeight);
        UI::DrawOverlayCanvases(0);
        std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kWidth, kHeight);
        EndColorTarget(*device, target);
        return pixels;
    }
    // The pixel at (x, y) counted from the bottom left.
    static std::vector<int> At(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        // Rows are stored top first, so y is flipped: (5, 5) lies in row 174 and starts at byte
        // 222740. Alpha is left out of the result.
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(const std::vector<int>& actual, const std::vector<int>& expected)
    {
        // One step of slack is needed because half of 255 is 127.5, which may come out as 127 or
        // 128.
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(actual[i] - expected[i]) > 1)
                return false;
        return true;
    }

    CanvasScreen screen;
    Material* material = nullptr;
    Texture2D* whiteTexture = nullptr;
};

TEST_F(MesaCanvasTest, AnOverlayCanvasDrawsItsQuadsBlendedClippedAndNested)
{
    // Declared ahead of the first load, so that messages from loading the shaders count in the
    // comparison at the end of the test.
    LogCapture log;
    ASSERT_NE(LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath)),
              nullptr);
    const std::vector<GlslShaderSource> sources = GetUIShaderSources();
    // The first source is taken to be the default UI shader; the name check below fails if the
    // list is reordered.
    Shader* shader = LoadKeptShader(sources[0]);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported()) << log.Text();
    EXPECT_STREQ(shader->GetName(), "UI/Default");
    material = Material::CreateMaterial(shader, 0);
    objects.push_back(material->GetInstanceID());
    whiteTexture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    whiteTexture->Reset();
    objects.push_back(whiteTexture->GetInstanceID());
    ASSERT_TRUE(whiteTexture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    // Every byte 0xFF makes each RGBA32 texel opaque white. The fill has to come before the
    // upload, which sends this data to the device.
    std::memset(whiteTexture->GetTextureData()->GetData(), 0xFF, whiteTexture->GetTextureData()->GetDataSize());
    whiteTexture->UploadToDevice();

    GameObject* root = MakeObject("Canvas", nullptr, {"RectTransform", "Canvas"});
    root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::OverlayMode);
    Transform* rootTransform = root->QueryTransform();
    MakeQuad("Red", rootTransform, 20, 20, 140, 160, ColorRGBAf(1, 0, 0, 1));
    // Overlaps the red quad over 80 .. 140 by 40 .. 140. At half alpha, white over red keeps red
    // at 255 and lifts green and blue to about 128; over black all three channels become about
    // 128.
    MakeQuad("HalfWhite", rootTransform, 80, 40, 200, 140, ColorRGBAf(1, 1, 1, 0.5f));
    UI::CanvasRenderer* clipped = MakeQuad("Clipped", rootTransform, 220, 20, 300, 160, ColorRGBAf(0, 1, 0, 1));
    // Screen 240 .. 280 x 60 .. 120, in canvas space.
    clipped->EnableRectClipping(Rectf(240 - 160, 60 - 90, 40, 60));
    GameObject* nested = MakeObject("Nested", rootTransform, {"RectTransform", "Canvas"});
    // Straddles the half-white quad's right edge at x = 200, which gives one sample over that quad
    // and one over the bare background.
    MakeQuad("Blue", nested->QueryTransform(), 180, 100, 220, 130, ColorRGBAf(0, 0, 1, 1));

    const std::vector<uint8_t> pixels = DrawFrame();
    // An expectation rather than an assertion, so the region checks below still run and say which
    // part is wrong when the golden is missing or differs.
    EXPECT_TRUE(MatchesGoldenImage("canvas_overlay.png", kWidth, kHeight, pixels.data()));
    struct Region
    {
        const char* what;
        int32_t x, y;
        std::vector<int> rgb;
    };
    // Each point lies well inside its region, so edge rasterization cannot change the result. For
    // example, (170, 60) is right of the red quad, which ends at 140, and below the blue one,
    // which starts at 100.
    const Region regions[] = {
        {"red alone", 40, 100, {255, 0, 0}},
        {"half white over red", 110, 90, {255, 128, 128}},
        {"half white over the background", 170, 60, {128, 128, 128}},
        {"clipped quad inside its clip rectangle", 260, 90, {0, 255, 0}},
        {"clipped quad left of its clip rectangle", 230, 90, {0, 0, 0}},
        {"clipped quad below its clip rectangle", 260, 40, {0, 0, 0}},
        {"clipped quad above its clip rectangle", 260, 150, {0, 0, 0}},
        {"nested canvas drawn over the half white", 190, 115, {0, 0, 255}},
        {"nested canvas over the background", 210, 115, {0, 0, 255}},
        {"background", 5, 5, {0, 0, 0}},
    };
    for (const Region& r : regions)
    {
        const std::vector<int> actual = At(pixels, r.x, r.y);
        EXPECT_TRUE(Near(actual, r.rgb)) << r.what << ": " << actual[0] << ", " << actual[1] << ", " << actual[2];
    }
    // Nothing of the clipped quad outside its clip rectangle.
    int green = 0;
    // Walks the whole unclipped quad, 80 x 140 pixels, and skips the 40 x 60 inside the clip
    // rectangle, leaving 8800 to test. Ranges are half open: column 240 is the first inside and
    // 280 the first outside. The half-white quad ends at x = 200, so any green found here comes
    // from the clipped quad, and no tolerance is given. Counting yields one failure instead of one
    // per pixel.
    for (int32_t y = 20; y < 160; ++y)
        for (int32_t x = 220; x < 300; ++x)
            if ((x < 240 || x >= 280 || y < 60 || y >= 120) && At(pixels, x, y)[1] != 0)
                ++green;
    EXPECT_EQ(green, 0);
    EXPECT_EQ(log.Text(), "");
}

// Runs every UI shader source through loading, material creation and a pass setup without drawing
// anything. The source name is added to the messages because the checks repeat for each shader.
TEST_F(MesaCanvasTest, TheUIShadersCompileWithTheirMaskProperties)
{
    LogCapture log;
    ASSERT_NE(LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath)),
              nullptr);
    for (const GlslShaderSource& source : GetUIShaderSources())
    {
        Shader* shader = LoadKeptShader(source);
        ASSERT_NE(shader, nullptr) << source.name;
        EXPECT_TRUE(shader->IsSupported()) << source.name << "\n" << log.Text();
        Material* made = Material::CreateMaterial(shader, 0);
        objects.push_back(made->GetInstanceID());
        // These names must exist on every UI shader's material, whichever variant it is.
        for (const char* name : {"_MainTex", "_Stencil", "_StencilComp", "_StencilOp", "_StencilReadMask", "_StencilWriteMask",
                                 "_ColorMask", "_UseUIAlphaClip"})
            EXPECT_TRUE(made->HasProperty(GetPropertyID(name))) << source.name << " " << name;
        // Checked in both directions: the ETC1 variant must have the separate alpha texture and
        // the other shaders must not.
        EXPECT_EQ(made->HasProperty(GetPropertyID("_AlphaTex")), source.name == "UI/DefaultETC1");
        ShaderPassContext context;
        // A negative result counts as a failure to set the pass, so a shader that loads but cannot
        // be bound is caught here too.
        EXPECT_GE(made->SetPass(0, context, 0), 0) << source.name;
    }
    EXPECT_EQ(log.Text(), "");
}
} // namespace mesa_canvas_tests
