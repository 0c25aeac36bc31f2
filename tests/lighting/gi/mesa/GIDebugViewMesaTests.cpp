// The GI debug view on the OpenGL ES device over Mesa: nothing drawn with the initial settings;
// once a renderer is selected, its system's input-lighting texture framed at (4, 4) with the
// renderer's UV layout over it; and the texture material's decode values and UV set by kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datatools/BuiltinShaders.h"
#include "datatools/GIDataWriter.h"
#include "files/vfs/FileSystem.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIDebugView.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/mesa/GIMesaTestSupport.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/platform/ScreenManager.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"

namespace
{
// The size leaves room for the margins: 5 pixels on each side turn 74 × 48 into the 64 × 38 area
// that the expected picture sizes are worked out from. Changing either number moves the pixel
// columns the first test reads.
constexpr int32_t kScreenWidth = 74;
constexpr int32_t kScreenHeight = 48;

// Reports the same size the tests pass to BeginColorTarget, so that a layout computed from the
// screen size matches the pixels read back.
class FixedScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return kScreenWidth; }
    int32_t GetHeight() override { return kScreenHeight; }
};

// A shader of the overlay's name over the blit's property and state (no depth test, no
// culling); `position` places the vertex, `colour` is the fragment's output.
GlslShaderSource OverlayShader(const char* name, const char* position, const char* colour)
{
    GlslShaderSource source = GetBlitCopyShaderSource();
    source.name = name;
    // One text serves the three overlay shaders: it declares both UV sets and all the transforms,
    // although a given `position` or `colour` expression uses just some of them. The two
    // expressions are spliced in as GLSL source, so they may name whatever is declared above their
    // place.
    source.program = std::string("#ifdef VERTEX\n"
                                 "#version 300 es\n"
                                 "uniform highp mat4 tolva_ObjectToWorld;\n"
                                 "uniform highp mat4 tolva_MatrixVP;\n"
                                 "uniform highp vec4 tolva_DynamicLightmapST;\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "in highp vec2 in_TEXCOORD0;\n"
                                 "in highp vec2 in_TEXCOORD1;\n"
                                 "out highp vec2 vs_TEXCOORD0;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                                 "    gl_Position = ") +
                     position +
                     ";\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform highp sampler2D _MainTex;\n"
                     "uniform highp vec4 _Color;\n"
                     "in highp vec2 vs_TEXCOORD0;\n"
                     "layout(location = 0) out highp vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = " +
                     colour +
                     ";\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = source.program;
    return source;
}

// Sets up what the debug view needs before it can draw: a screen of known size, the overlay
// shaders registered under their names, lightmap settings to hold the scene mapping, and a runtime
// for the view to read from. The tests then add a scene with MakeLitQuad, or hand textures
// straight to DrawGITextureOverlay.
class GIDebugViewMesa : public gimesa::GIMesaWorld
{
protected:
    void SetUp() override
    {
        GIMesaWorld::SetUp();
        // A skip raised in the base SetUp ends just that function, so it has to be tested for
        // here; otherwise the lines below would run without a device.
        if (IsSkipped())
            return;
        SetScreenManager(&screen);
        // mkdtemp writes the generated name over the X characters, so the pattern must be a
        // writable array, and `root` is taken from it after the call.
        char pattern[] = "/tmp/tolva-gi-view-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // TearDown leaves the file system in place, so a later test in the same process may find
        // it already there.
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        const char* position = "tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0)";
        // The first two place the quad by its transform. The third ignores the vertex position and
        // puts each vertex at its second UV set, scaled by the xy and moved by the zw of the
        // lightmap transform, which draws the UV layout itself.
        const GlslShaderSource sources[3] = {
            OverlayShader("Hidden/GIDebug/TextureUV", position, "texture(_MainTex, vs_TEXCOORD0)"),
            OverlayShader("Unlit/Color", position, "_Color"),
            OverlayShader("Hidden/GIDebug/UV1sAsPositions",
                          "tolva_MatrixVP * vec4(in_TEXCOORD1 * tolva_DynamicLightmapST.xy + tolva_DynamicLightmapST.zw, 0.0, 1.0)",
                          "_Color"),
        };
        ScriptMapper* mapper = Keep(static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault)));
        mapper->Reset();
        // A shader that fails to load or compile stops SetUp here with its name in the message,
        // rather than showing up later as a wrong pixel.
        for (const GlslShaderSource& source : sources)
        {
            Shader* shader = LoadKeptShader(source);
            ASSERT_TRUE(shader != nullptr && shader->IsSupported()) << source.name;
            mapper->AddShader(shader->GetInstanceID(), source.name);
        }
        SetGameManagerByIndex(kScriptMapperIndex, mapper);
        lightmaps = Keep(static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemTest, kCreateObjectDefault)));
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        runtime = std::make_unique<EnlightenRuntimeManager>(1);
        // The view is given a plain pointer to the runtime, which the fixture owns; the runtime
        // therefore has to exist first and go last.
        GIDebugView::Create(runtime.get());
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        // A skipped test returned from SetUp before making any of this, so just the base class has
        // something to undo.
        if (!IsSkipped())
        {
            SetIsGameWorldRunning(false);
            // The view goes before the runtime it was created over.
            GIDebugView::Destroy();
            runtime.reset();
            SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
            SetGameManagerByIndex(kScriptMapperIndex, nullptr);
            // The screen is a member of the fixture and is registered by address, so it must be
            // withdrawn before the fixture is destroyed.
            SetScreenManager(nullptr);
            std::error_code ec;
            // The overload with an error code reports a failed removal through `ec` instead of
            // throwing out of TearDown.
            std::filesystem::remove_all(root, ec);
        }
        GIMesaWorld::TearDown();
    }

    // A quad whose lightmap UVs cover the left half, of GI system 1 with four sample points,
    // live in the runtime; returns the renderer.
    MeshRenderer* MakeLitQuad()
    {
        Mesh* mesh = Keep(Mesh::CreateMesh());
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        // Four (u, v) pairs, one for each vertex, stored in UV channel 1, which the layout shader
        // reads as in_TEXCOORD1. With u ending at 0.5 the layout covers half of the picture,
        // leaving the other half to show the lighting alone.
        const float uv[8] = {0, 0, 0.5f, 0, 0.5f, 1, 0, 1};
        mesh->SetUV(1, uv, 2, 4);
        const std::vector<int32_t> indices = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 0, 0, indices.data(), int32_t(indices.size()), true, 0));
        mesh->AwakeAfterLoad(kDidLoadFromDisk);
        GameObject* go = Keep(CreateGameObjectWithComponents("Lit", true, {"Transform", "MeshFilter", "MeshRenderer"}));
        MeshRenderer& renderer = *go->QueryComponent<MeshRenderer>();
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());

        gidata::System system;
        // This hash ties the pieces together: the files are written under it, the scene mapping
        // names it, and the set of wanted systems asks for it. The three must agree for the system
        // to be found.
        system.hash.u64[0] = 1;
        system.hash.u64[1] = 0x1001;
        // The number of points decides the size of the input-lighting texture: four give the 2 × 3
        // texels the first test checks.
        for (int i = 0; i < 4; ++i)
            system.samplePoints.push_back({{float(i), 0, 0}, {0, 1, 0}});
        gidata::FillRequiredBlocks(system);
        const std::string folder = root + "/GI/Scene";
        EXPECT_TRUE(gidata::WriteSystemFiles(folder, system));
        EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
        EnlightenSystemInformation info;
        info.rendererSize = 1;
        info.inputSystemHash = info.radiositySystemHash = system.hash;
        mapping.m_Systems.push_back(info);
        EnlightenRendererInformation record;
        record.renderer = renderer.GetInstanceID();
        // The index of the entry just added to m_Systems, which is the first one in these fresh
        // settings.
        record.systemId = 0;
        mapping.m_Renderers.push_back(record);
        // The lookup is built from the lists, so it has to follow the additions to them.
        mapping.RebuildRendererLookup();

        Hash128Set wanted;
        wanted.Add(system.hash);
        // Loading, committing and syncing go in this order: the runtime can sync just with data
        // that has been committed. Without a time limit the load is not cut short on a slow
        // machine, and the empty lookup means that the scene has no probe sets.
        runtime->LoadSystemData(folder.c_str(), wanted, EnlightenRuntimeManager::kNoTimeLimit);
        runtime->GetDataManager().CommitNewlyLoaded();
        runtime->SyncWithLoadedData(ProbeSetLookup());
        // The environment alone lights the points: (0.25, 0.5, 1).
        std::vector<float> cube(6 * 4, 0.0f);
        // A cube with one texel on each of its six faces, four floats a texel. All faces get the
        // same colour, so the direction a sample point faces makes no difference to its lighting.
        for (size_t i = 0; i < 6; ++i)
        {
            cube[i * 4 + 0] = 0.25f;
            cube[i * 4 + 1] = 0.5f;
            cube[i * 4 + 2] = 1.0f;
        }
        runtime->GetUpdateManager()->SetEnvironment(EnlightenRuntimeManager::GetEnvironmentGuid(), 1, cube.data());
        return &renderer;
    }

    // Counts exact matches of red, green and blue; alpha is ignored. The tests can thus look for a
    // colour without knowing where it falls.
    static size_t CountPixels(const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g, uint8_t b)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b;
        return count;
    }
    // Expects a buffer of kScreenWidth pixels a row with row 0 at the top, as
    // ReadColorTargetTopDown gives it. The coordinates are not checked.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        return &pixels[(size_t(y) * kScreenWidth + size_t(x)) * 4];
    }

    FixedScreen screen;
    std::string root;
    LightmapSettings* lightmaps = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> runtime;
};
} // namespace

// Goes from an empty selection to a drawn overlay, then looks at the material the drawing left
// behind, first for the input lighting and then for a baked texture.
TEST_F(GIDebugViewMesa, TheSelectedRenderersInputLightingIsFramedWithItsLayoutOver)
{
    MeshRenderer* renderer = MakeLitQuad();
    GIDebugView& view = *GIDebugView::Get();
    view.textureKind = kGITextureInputWorkspace;

    // The initial settings select nothing: nothing is drawn.
    RenderSurfaceBase* target = BeginColorTarget(*device, kScreenWidth, kScreenHeight);
    GIDebugView::Draw(view);
    std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kScreenWidth, kScreenHeight);
    // Every pixel still has the clear colour, so neither a frame nor a picture was drawn.
    EXPECT_EQ(CountPixels(pixels, 0, 0, 0), size_t(kScreenWidth * kScreenHeight));
    EndColorTarget(*device, target);
    EXPECT_EQ(view.texture, 0);

    GIDebugView::Step(view, 1); // the only renderer
    ASSERT_EQ(view.selectedRenderer, renderer->GetInstanceID());
    target = BeginColorTarget(*device, kScreenWidth, kScreenHeight);
    GIDebugView::Draw(view);
    pixels = ReadColorTargetTopDown(*device, kScreenWidth, kScreenHeight);
    EndColorTarget(*device, target);

    Texture2D* texture = dynamic_instanceID_cast<Texture2D>(view.texture);
    ASSERT_NE(texture, nullptr);
    // Four points: 2 × 3 texels, fitted into 64 × 38 as 25 × 38 at (5, 5).
    ASSERT_EQ(texture->GetDataWidth(), 2);
    ASSERT_EQ(texture->GetDataHeight(), 3);
    // The height is the tighter limit: 38 / 3 is about 12.67 pixels a texel against 64 / 2 = 32,
    // so the width becomes 2 × 12.67 = 25.33, cut to 25.
    const GIOverlayRects rects = ComputeGIOverlayRects(2, 3, kScreenWidth, kScreenHeight, 1.0f);
    ASSERT_EQ(rects.texture.width, 25);
    ASSERT_EQ(rects.texture.height, 38);
    const int32_t middle = 5 + 38 / 2;
    // The picture takes columns 5 to 29, which puts the one-pixel frame in columns 4 and 30;
    // columns 2 and 31 lie outside it. The row is halfway down, clear of the frame's corners.
    EXPECT_EQ(Pixel(pixels, 2, middle)[0], 0) << "outside the frame: the clear colour";
    EXPECT_EQ(Pixel(pixels, 4, middle)[0], 255) << "the frame's left column";
    EXPECT_EQ(Pixel(pixels, 4, middle)[1], 255);
    EXPECT_EQ(Pixel(pixels, 5 + 25, middle)[2], 255) << "the frame's right column";
    EXPECT_EQ(Pixel(pixels, 5 + 25 + 1, middle)[0], 0);
    // Inside: the points' lighting, and the layout over the left half (its lines).
    EXPECT_GT(CountPixels(pixels, 64, 128, 255), 100u);
    EXPECT_GT(CountPixels(pixels, 125, 176, 250), 10u);

    // The texture material: the real-time UV set and no decoding for the input lighting.
    Material* material = GetGIOverlayMaterial(kGIOverlayTextureUV);
    ASSERT_NE(material, nullptr);
    const int32_t staticUV1 = GetPropertyID("_StaticUV1"), decode = GetPropertyID("_Decode_HDR");
    EXPECT_EQ(material->GetFloat(staticUV1), 0.0f);
    const Vector4f plain = material->GetColor(decode);
    // An x of -1 stands for no decoding, as in the table of the next test.
    EXPECT_EQ(plain.x, -1.0f);
    EXPECT_EQ(plain.y, 1.0f);
    EXPECT_EQ(material->GetTexture(GetPropertyID("_MainTex")), texture);

    // A baked texture decodes as the baked lightmaps do (an RGBM lightmap here).
    Texture2D* baked = Keep(BuildSystemTexture(4, 4, kGITextureBaked));
    dynamic_array<LightmapData> lightmapList(1, kMemTest);
    lightmapList[0].m_Lightmap.SetInstanceID(baked->GetInstanceID());
    // The list has to be set before the draw, because the decode values come from the lightmap
    // settings and not from the texture handed to the overlay.
    lightmaps->SetLightmaps(lightmapList);
    target = BeginColorTarget(*device, kScreenWidth, kScreenHeight);
    DrawGITextureOverlay(baked, 1, nullptr, kGITextureBaked, 1.0f);
    EndColorTarget(*device, target);
    const Vector4f expected = lightmaps->GetLightmapDecodeValues();
    const Vector4f bakedDecode = material->GetColor(decode);
    // Pins the settings' own value as well, since the comparisons below would also hold if both
    // sides had stayed at the plain -1.
    EXPECT_EQ(expected.x, 5.0f);
    EXPECT_EQ(bakedDecode.x, expected.x);
    EXPECT_EQ(bakedDecode.y, expected.y);
    EXPECT_EQ(bakedDecode.w, expected.w);
    EXPECT_EQ(material->GetFloat(staticUV1), 1.0f);
}

// The texture material by kind and colour space: which kinds read the static UV set, which
// are taken to linear space in a gamma project, and how each decodes (irradiance by its
// storage format; the rest plainly, the baked lightmaps aside).
TEST_F(GIDebugViewMesa, TheTextureMaterialReadsEachKindWithItsUVSetDecodeAndColourSpace)
{
    PlayerSettings* player = Keep(static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault)));
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    // One texture serves all the rows: the expectations follow the kind passed to the draw, not
    // what the texture was built as.
    Texture2D* texture = Keep(BuildSystemTexture(4, 4, kGITextureAlbedo));
    const int32_t staticUV1 = GetPropertyID("_StaticUV1"), decode = GetPropertyID("_Decode_HDR"),
                  linear = GetPropertyID("_ConvertToLinearSpace");
    // Irradiance stored as RGB9e5 already holds its real values, so it is read plainly; otherwise
    // it is stored as RGBM and needs the multiplier 5.
    const float irradianceDecode = IsGIIrradianceRGB9e5() ? -1.0f : 5.0f;
    // Each row gives the kind, whether it reads the static UV set, whether a gamma project
    // converts it to linear, and the x of its decode values. Kind 8 has no named constant here and
    // is expected to behave like the baked kinds.
    const struct
    {
        int32_t kind;
        float staticUV1;
        bool linearInGamma;
        float decodeX;
    } rows[] = {
        {kGITextureCharting, 0, false, -1},    {kGITextureAlbedo, 0, false, -1},
        {kGITextureEmissive, 0, true, -1},     {kGITextureIrradiance, 0, true, irradianceDecode},
        {kGITextureDirectionality, 0, false, -1}, {kGITextureBakedDirectional, 1, false, -1},
        {kGITextureInputWorkspace, 0, false, -1}, {8, 1, false, -1},
        {kGITextureBakedAlbedo, 1, false, -1}, {kGITextureBakedEmissive, 1, false, -1},
        {kGITextureBakedCharting, 1, false, -1}, {kGITextureBakedTexelValidity, 1, false, -1},
    };
    // 0 is gamma and 1 is linear. The second round repeats the rows that were converted in the
    // first, which shows that the flag is also switched back off.
    for (int32_t colorSpace : {0, 1})
    {
        player->m_ActiveColorSpace = colorSpace;
        for (const auto& row : rows)
        {
            SCOPED_TRACE(testing::Message() << "kind " << row.kind << " colour space " << colorSpace);
            RenderSurfaceBase* target = BeginColorTarget(*device, kScreenWidth, kScreenHeight);
            DrawGITextureOverlay(texture, 1, nullptr, row.kind, 1.0f);
            EndColorTarget(*device, target);
            Material* material = GetGIOverlayMaterial(kGIOverlayTextureUV);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetFloat(staticUV1), row.staticUV1);
            // Emissive, for example, expects 1 in colour space 0 and 0 in colour space 1, while
            // albedo expects 0 in both.
            EXPECT_EQ(material->GetFloat(linear), row.linearInGamma && colorSpace == 0 ? 1.0f : 0.0f);
            const Vector4f values = material->GetColor(decode);
            EXPECT_EQ(values.x, row.decodeX);
            EXPECT_EQ(values.y, 1.0f);
            EXPECT_EQ(values.z, 0.0f);
            EXPECT_EQ(values.w, 0.0f);
        }
    }
    // The fixture's TearDown clears the slots it filled itself, and this one is not among them.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

// The texture shown is fetched again only when its fingerprint changes, and the one it
// replaces is destroyed.
TEST_F(GIDebugViewMesa, AChangedFingerprintReplacesTheTextureShown)
{
    MakeLitQuad();
    GIDebugView& view = *GIDebugView::Get();
    view.textureKind = kGITextureInputWorkspace;
    GIDebugView::Step(view, 1);
    RenderSurfaceBase* target = BeginColorTarget(*device, kScreenWidth, kScreenHeight);
    GIDebugView::Draw(view);
    // The id is kept rather than a pointer: it can still be looked up after the texture is
    // destroyed, when a pointer would dangle.
    const int32_t first = view.texture;
    // Copied out because the view's own fingerprint is overwritten by a later draw.
    const uint64_t firstPrint[2] = {view.fingerprint[0], view.fingerprint[1]};
    ASSERT_NE(dynamic_instanceID_cast<Texture2D>(first), nullptr);
    GIDebugView::Draw(view);
    EXPECT_EQ(view.texture, first) << "the same fingerprint keeps the texture";

    // Another kind for the same renderer is enough to change the fingerprint, so the next draw has
    // to fetch.
    view.textureKind = kGITextureIrradiance;
    GIDebugView::Draw(view);
    EndColorTarget(*device, target);
    // The fingerprint is two 64-bit words, and a change in either makes it a different one.
    EXPECT_TRUE(view.fingerprint[0] != firstPrint[0] || view.fingerprint[1] != firstPrint[1]);
    EXPECT_NE(view.texture, first);
    EXPECT_EQ(dynamic_instanceID_cast<Texture2D>(first), nullptr) << "the texture replaced is destroyed";
}
