// The meta pass on the OpenGL ES device over Mesa: a mesh renderer's quad in its lightmap UV
// layout rendered for albedo and for emission, dilated (by chart) and halved; the default
// material standing in for a material without a meta pass; the emission flags; the controls
// after a render; and the GI system textures on a device with RGB9e5 support.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/init/RegisterCameraClasses.h"
#include "datatools/BuiltinShaders.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/MesaObjectWorldTest.h"
#include "lighting/gi/mesa/GIMesaTestSupport.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "datatools/GIDataWriter.h"
#include "files/vfs/FileSystem.h"
#include "graphics/image/SharedExponent.h"
#include "lighting/gi/EnlightenRuntime.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GILightUpdates.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/managers/GameManager.h"
#include "player/loop/PlayerLoopSlots.h"
#include "lighting/gi/GIDataFiles.h"
#include "lighting/gi/GIFileTestSupport.h"
#include "lighting/gi/GIInputs.h"
#include "lighting/gi/GIMetaPass.h"
#include "lighting/settings/RenderSettings.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/init/RegisterPlayerClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "player/resources/BuiltinResourceManager.h"
#include "support/LogCapture.h"

namespace
{
// A surface shader whose META pass places the mesh at its lightmap UVs and writes "_Color"
// for albedo and "_Emission" for emission; with `withMeta` false its only pass is an ordinary one.
GlslShaderSource SurfaceShader(bool withMeta)
{
    GlslShaderSource source;
    source.name = withMeta ? "Test/MetaSurface" : "Test/PlainSurface";
    source.lightMode = withMeta ? "META" : "";
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "uniform highp vec4 tolva_DynamicLightmapST;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "in highp vec2 in_TEXCOORD1;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec2 uv = in_TEXCOORD1 * tolva_DynamicLightmapST.xy + tolva_DynamicLightmapST.zw;\n"
                     "    gl_Position = tolva_MatrixVP * vec4(uv, in_POSITION0.z * 0.0, 1.0);\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform highp vec4 tolva_MetaFragmentControl;\n"
                     "uniform highp vec4 _Color;\n"
                     "uniform highp vec4 _Emission;\n"
                     "layout(location = 0) out highp vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = tolva_MetaFragmentControl.x > 0.5 ? vec4(_Color.rgb, 1.0) : vec4(_Emission.rgb, 1.0);\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = source.program;
    return source;
}

// A sky that shows its direction: each texel is the direction of its mesh point × 0.5 + 0.5,
// drawn without depth test and with the given culling (0 none, 2 back faces), in `passes` passes.
GlslShaderSource DirectionSkyShader(int passes, float culling = 0.0f)
{
    GlslShaderSource source;
    source.name = "Test/DirectionSky" + std::to_string(passes) + "c" + std::to_string(int(culling));
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "out highp vec3 vs_DIRECTION;\n"
                     "void main()\n"
                     "{\n"
                     "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
                     "    vs_DIRECTION = in_POSITION0.xyz;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "in highp vec3 vs_DIRECTION;\n"
                     "layout(location = 0) out highp vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = vec4(normalize(vs_DIRECTION) * 0.5 + 0.5, 1.0);\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = source.program;
    SerializedShaderState state;
    state.zTest.val = 8.0f; // always
    state.zWrite.val = 0.0f;
    state.culling.val = culling;
    source.passStates.assign(size_t(passes), state);
    return source;
}

// The pipeline's default material for the fallback case.
class PipelineDefaults : public RenderPipelineManagedCalls
{
public:
    Object* CallObjectMethod(Object&, const char* method) override
    {
        return std::strcmp(method, GetDefaultMaterialMethodName(kDefaultMaterial)) == 0 ? material : nullptr;
    }
    Object* material = nullptr;
};

class GIMetaPassMesa : public gimesa::GIMesaWorld
{
protected:
    void TearDown() override
    {
        // The meta pass's fallback "Standard" material is kept for the run; the test ends it.
        if (!IsSkipped())
            Material::DestroyCachedMaterials();
        GIMesaWorld::TearDown();
    }
    void BeforeDeviceStops() override
    {
        SetRenderPipelineManagedCalls(nullptr);
        SetCurrentRenderPipelineAsset(0);
        GIMesaWorld::BeforeDeviceStops();
    }

    Material* MakeMaterial(bool withMeta, const Vector4f& color, const Vector4f& emission, uint32_t lightmapFlags = 1)
    {
        if (m_ErrorShader == nullptr)
            m_ErrorShader = LoadKeptShader(GetErrorShaderSource(),
                                           GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
        Shader* shader = LoadKeptShader(SurfaceShader(withMeta));
        EXPECT_NE(shader, nullptr);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(GetPropertyID("_Color"), color);
        material->SetColor(GetPropertyID("_Emission"), emission);
        material->SetLightmapFlags(lightmapFlags);
        return material;
    }

    // A quad over UVs (0, 0) to (right, 1) of its lightmap; by default the left column of a
    // 4 × 4 render and the next one.
    int32_t PlaceQuad(Material& material, float right = 0.45f)
    {
        Mesh* mesh = Keep(Mesh::CreateMesh());
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        const float uv[8] = {0, 0, right, 0, right, 1, 0, 1};
        mesh->SetUV(1, uv, 2, 4);
        const std::vector<int32_t> indices = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 0, 0, indices.data(), int32_t(indices.size()), true, 0));
        mesh->AwakeAfterLoad(kDidLoadFromDisk);
        GameObject* go = Keep(CreateGameObjectWithComponents("Wall", true, {"Transform", "MeshFilter", "MeshRenderer"}));
        MeshRenderer& renderer = *go->QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(0, material.GetInstanceID());
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        return renderer.GetInstanceID();
    }

    std::vector<uint8_t> Albedo(int32_t renderer, const GIChartMap* chartMap = nullptr)
    {
        GIRenderItem item;
        item.instanceID = renderer;
        std::vector<uint8_t> out(2 * 2 * 4, 0xEE);
        EXPECT_TRUE(RenderAlbedo(4, 4, &item, 1, out.data(), 1, 1, kMetaPassAlbedo, true, chartMap));
        return out;
    }

    PipelineDefaults m_Pipeline;
    Shader* m_ErrorShader = nullptr;
};

TEST_F(GIMetaPassMesa, AlbedoIsDilatedAndHalved)
{
    Material* material = MakeMaterial(true, Vector4f(1, 0, 1, 1), Vector4f(0, 0, 0, 1));
    const int32_t renderer = PlaceQuad(*material);
    LogCapture log;
    const std::vector<uint8_t> out = Albedo(renderer);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    // Row by row from v = 0: the covered column, then the average of a dilated and an empty one.
    const std::vector<uint8_t> expected = {255, 0, 255, 255, 127, 0, 127, 127, 255, 0, 255, 255, 127, 0, 127, 127};
    EXPECT_EQ(out, expected);

    // With a chart map that puts render column 2 in another chart, nothing is dilated into it.
    std::vector<int32_t> cells(16, 0);
    for (int y = 0; y < 4; ++y)
        cells[size_t(y * 4 + 2)] = cells[size_t(y * 4 + 3)] = 1;
    GIChartMap map{cells.data(), 4, 4};
    const std::vector<uint8_t> charted = Albedo(renderer, &map);
    EXPECT_EQ(std::vector<uint8_t>(charted.begin() + 4, charted.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(charted.begin(), charted.begin() + 4), (std::vector<uint8_t>{255, 0, 255, 255}));

    // The controls are back at zero.
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    for (const char* name : {"tolva_MetaVertexControl", "tolva_MetaFragmentControl"})
    {
        const int32_t index = globals.FindProperty(GetPropertyID(name), kShaderPropVector);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(globals.GetVector(index), Vector4f(0, 0, 0, 0)) << name;
    }
}

TEST_F(GIMetaPassMesa, AMaterialWithoutAMetaPassDrawsWithTheDefaultMaterials)
{
    Material* fallback = MakeMaterial(true, Vector4f(0, 1, 0, 1), Vector4f(0, 0, 0, 1));
    Material* plain = MakeMaterial(false, Vector4f(1, 0, 0, 1), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(GetMetaPassIndex(*plain), -1);
    EXPECT_EQ(GetMetaPassIndex(*fallback), 0);
    m_Pipeline.material = fallback;
    SetRenderPipelineManagedCalls(&m_Pipeline);
    SetCurrentRenderPipelineAsset(fallback->GetInstanceID());
    const int32_t renderer = PlaceQuad(*plain);
    LogCapture log;
    const std::vector<uint8_t> out = Albedo(renderer);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(GIMetaPassMesa, TheRenderersAdditionalVertexStreamsAndPropertyBlockTakePart)
{
    Material* material = MakeMaterial(true, Vector4f(1, 0, 1, 1), Vector4f(0, 0, 0, 1));
    MeshRenderer* renderer = dynamic_instanceID_cast<MeshRenderer>(PlaceQuad(*material));
    ASSERT_NE(renderer, nullptr);
    // The additional streams move the quad to the right half of the lightmap...
    Mesh* streams = Keep(Mesh::CreateMesh());
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    streams->SetVertices(positions, 4);
    const float uv[8] = {0.55f, 0, 1, 0, 1, 1, 0.55f, 1};
    streams->SetUV(1, uv, 2, 4);
    streams->AwakeAfterLoad(kDidLoadFromDisk);
    renderer->SetAdditionalVertexStreams(streams->GetInstanceID());
    // ...and the property block's colour wins over the material's.
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemTempAlloc);
    block->SetVector(GetPropertyID("_Color"), Vector4f(0, 0, 1, 1));
    block->ComputeHash();
    renderer->SetPropertyBlock(block);
    block->Release();
    LogCapture log;
    const std::vector<uint8_t> out = Albedo(renderer->GetInstanceID());
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    // The mirror of the plain quad's layout, in the block's colour.
    const std::vector<uint8_t> expected = {0, 0, 127, 127, 0, 0, 255, 255, 0, 0, 127, 127, 0, 0, 255, 255};
    EXPECT_EQ(out, expected);
    renderer->SetPropertyBlock(nullptr);
}

TEST_F(GIMetaPassMesa, EmissionTakesOnlyMaterialsMarkedForRealtimeGI)
{
    GIRenderItem item;
    std::vector<uint16_t> out(2 * 2 * 4, 0xFFFF);
    Material* emissive = MakeMaterial(true, Vector4f(0, 0, 0, 1), Vector4f(2, 0.5f, 0, 1), 1);
    item.instanceID = PlaceQuad(*emissive);
    ASSERT_TRUE(RenderEmission(4, 4, &item, 1, out.data(), 1, 0, kMetaPassEmissionRealtime, true, nullptr));
    EXPECT_EQ(out[0], 0x4000); // 2.0
    EXPECT_EQ(out[1], 0x3800); // 0.5
    EXPECT_EQ(out[3], 0x3C00); // alpha 1

    Material* excluded = MakeMaterial(true, Vector4f(0, 0, 0, 1), Vector4f(2, 0.5f, 0, 1), 5);
    item.instanceID = PlaceQuad(*excluded);
    std::fill(out.begin(), out.end(), 0xFFFF);
    ASSERT_TRUE(RenderEmission(4, 4, &item, 1, out.data(), 1, 0, kMetaPassEmissionRealtime, true, nullptr));
    for (uint16_t half : out)
        EXPECT_EQ(half, 0);
}

// The captured sky's faces look along +X, -X, +Y, -Y, +Z, -Z: the middle of each face shows
// that direction, for the six-sided sky (faces drawn one by one) and for the sphere. Without
// player settings the colour space is not gamma, so the texels are the shader's values.
TEST_F(GIMetaPassMesa, TheCapturedSkyLooksAlongEachFace)
{
    if (m_ErrorShader == nullptr)
        m_ErrorShader = LoadKeptShader(GetErrorShaderSource(),
                                       GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    const float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // A sky that culls its back faces shows in the capture as it does in a camera: the face
    // views mirror the image, so the capture culls the other way round.
    const struct
    {
        int passes;
        float culling;
    } cases[] = {{6, 0.0f}, {1, 0.0f}, {6, 2.0f}, {1, 2.0f}};
    for (const auto& [passes, culling] : cases)
    {
        SCOPED_TRACE(testing::Message() << passes << " passes, culling " << culling);
        Shader* shader = LoadKeptShader(DirectionSkyShader(passes, culling));
        ASSERT_TRUE(shader != nullptr && shader->IsSupported());
        Material* sky = Keep(Material::CreateMaterial(shader, 0));
        RenderSettings* settings = Keep(static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault)));
        settings->SetAmbientMode(0);
        settings->SetSkyboxMaterial(sky->GetInstanceID());
        const int32_t n = 8;
        std::vector<float> cube(size_t(6 * n * n * 4), -1.0f);
        ASSERT_TRUE(RenderEnvironmentCube(*settings, n, cube.data()));
        for (int face = 0; face < 6; ++face)
        {
            // Texel (4, 4) sits just off the middle of the face.
            const float* texel = &cube[size_t((face * n * n + 4 * n + 4) * 4)];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(texel[c], kAxes[face][c] * 0.5f + 0.5f, 0.1f) << "face " << face << " channel " << c;
            EXPECT_EQ(texel[3], 1.0f);
        }
    }
}

TEST_F(GIMetaPassMesa, SystemTexturesOnTheDevice)
{
    ASSERT_TRUE(GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float]);
    Texture2D* irradiance = Keep(BuildSystemTexture(64, 64, kGITextureIrradiance));
    ASSERT_NE(irradiance, nullptr);
    EXPECT_STREQ(irradiance->GetName(), "Tolva GI (64x64) Irradiance RGB9e5");
    EXPECT_EQ(irradiance->GetTextureFormat(), 22);
    EXPECT_TRUE(irradiance->IsUploaded());
    LogCapture log;
    Texture2D* other = Keep(BuildSystemTexture(8, 8, 8));
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetName(), "Tolva GI (8x8)");
    EXPECT_EQ(other->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(log.Contains("Explicitly handle all the GI texture types in BuildSystemTexture."));
}

// The GI runtime end to end on the device: a scene of two GI systems in one 8 × 8 atlas, each
// with a quad renderer of its own colour, one probe set, a trilight sky and a directional
// light record. After the scene update and two frames of the player-loop step every output is
// ready, each system's atlas texels are the kit's formula (indirect scale × (mean sky radiance
// + the light's bounced colour) × the albedo the meta pass rendered), the probe set holds the
// same sum, and the lightmap settings' real-time table holds the atlas.
uint64_t StillClock() { return 0; }

TEST_F(GIMetaPassMesa, TwoSystemsOfOneAtlasAreLitByTheSkyAndTheLight)
{
    char pattern[] = "/tmp/tolva-gi-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string folder = root + "/GI/Scene";
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    SelectGITextureFormat(); // the graphics-initialised step, with the device up

    LightmapSettings* lightmaps = Keep(static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault)));
    RenderSettings* sky = Keep(static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault)));
    LightProbes* probes = Keep(static_cast<LightProbes*>(
        Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault)));
    SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
    SetGameManagerByIndex(kRenderSettingsIndex, sky);
    sky->SetAmbientMode(kAmbientTrilight);
    sky->SetAmbientColors(ColorRGBAf(0.5f, 0.6f, 0.9f, 1), ColorRGBAf(0.4f, 0.4f, 0.3f, 1), ColorRGBAf(0.2f, 0.1f, 0.0f, 1));
    GISettings& gi = lightmaps->GetWritableGISettings();
    gi.m_EnableRealtimeLightmaps = 1;
    gi.m_EnvironmentLightingMode = 0;
    gi.m_IndirectOutputScale = 1.5f;

    // Two systems of 4 × 2 texels side by side in atlas 0; their sample points around x = 1.
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    const Vector4f colours[2] = {Vector4f(1, 0.5f, 0.25f, 1), Vector4f(0.25f, 1, 0.5f, 1)};
    Hash128 hashes[2];
    for (int i = 0; i < 2; ++i)
    {
        Hash128 hash;
        hash.u64[0] = 0x51 + uint64_t(i);
        hash.u64[1] = 0xE2E;
        gidata::System system = gitest::WriterSystem(hash);
        system.rgbxWidth = 4;
        system.rgbxHeight = 2;
        ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
        hashes[i] = system.hash;

        // The renderer's quad covers the whole of the system's output.
        const int32_t renderer = PlaceQuad(*MakeMaterial(true, colours[i], Vector4f(0, 0, 0, 1)), 1.0f);

        EnlightenSystemInformation info;
        info.rendererIndex = i;
        info.rendererSize = 1;
        info.atlasIndex = 0;
        info.atlasOffsetX = 4 * i;
        info.inputSystemHash = info.radiositySystemHash = system.hash;
        mapping.m_Systems.push_back(info);
        EnlightenRendererInformation record;
        record.renderer = renderer;
        record.systemId = i;
        mapping.m_Renderers.push_back(record);
    }
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 8;
    atlas.atlasHash.u64[0] = 0xA71A5;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.RebuildRendererLookup();

    gidata::ProbeSet probeSet;
    probeSet.hash.u64[0] = 0x77;
    probeSet.hash.u64[1] = 0xE2E;
    probeSet.positions = {{0, 1, 0, 0}, {2, 1, 0, 0}};
    ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));
    mapping.m_Probesets.push_back(probeSet.hash);
    LightProbeSetData& probeData = probes->GetWritableData();
    probeData.m_Positions.resize_initialized(2);
    ProbeSetIndex index;
    index.m_Hash = probeSet.hash;
    index.m_Offset = 0;
    index.m_Size = 2;
    probeData.m_ProbeSets.push_back(index);
    lightmaps->SetLightProbesInstanceID(probes->GetInstanceID());

    SharedLightData* sun = SharedLightData::Create(kMemTest);
    sun->type = kLightDirectional;
    sun->color = ColorRGBAf(1, 0.5f, 0, 1);
    LightRegistry::Get().Add(*sun);

    LogCapture log;
    InitializeEnlightenRuntime();
    EnlightenRuntimeManager& runtime = *GetEnlightenRuntimeManager();
    runtime.SetTickSource(&StillClock); // the meta pass on Mesa may take longer than the budget
    runtime.UpdateScene(1, false, folder.c_str(), false);
    for (int frame = 0; frame < 2; ++frame)
    {
        GetPlayerLoopSlots().steps[87]();
        runtime.GetUpdateManager()->FlushAndWait();
    }
    EXPECT_TRUE(runtime.AreAllOutputsReady());
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;

    // What the kit was given: the mean of the sky's cube and the light's bounced colour.
    std::vector<float> cube(size_t(6 * 8 * 8 * 4));
    ASSERT_TRUE(RenderEnvironmentCube(*sky, 8, cube.data()));
    float sum[3] = {0, 0, 0};
    for (size_t t = 0; t < cube.size() / 4; ++t)
        for (int k = 0; k < 3; ++k)
            sum[k] += cube[t * 4 + size_t(k)] / float(cube.size() / 4);
    const ColorRGBAf bounced = GetLightGIColor(*sun);
    sum[0] += bounced.r;
    sum[1] += bounced.g;
    sum[2] += bounced.b;
    EXPECT_GT(sum[2], 0.0f);

    Texture2D* irradiance = runtime.GetSystemAtlasTexture(hashes[0], 0);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(runtime.GetSystemAtlasTexture(hashes[1], 0), irradiance) << "one atlas";
    EXPECT_EQ(lightmaps->GetSharedData().GetRealtimeEntry(0).textures[0], int32_t(irradiance->GetTextureID().m_ID));
    const int32_t format = irradiance->GetTextureFormat();
    ASSERT_TRUE(format == kTexFormatRGB9e5Float || format == kTexFormatRGBA32) << format;
    const uint8_t* atlasTexels = irradiance->GetTextureData()->GetData();
    const size_t pitch = 8 * 4;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        RadiosityData* data = runtime.GetDataManager().FindSystem(hashes[i]);
        ASSERT_NE(data, nullptr);
        const uint8_t* albedo = data->PeekAlbedoTextureData();
        ASSERT_NE(albedo, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* a = albedo + size_t(y * 4 + x) * 4;
                // The meta pass rendered the material's colour over the whole output.
                EXPECT_NEAR(a[0], colours[i].x * 255.0f, 1.0f);
                EXPECT_NEAR(a[1], colours[i].y * 255.0f, 1.0f);
                const uint8_t* texel = atlasTexels + size_t(y) * pitch + size_t(4 * i + x) * 4;
                float decoded[3];
                if (format == kTexFormatRGB9e5Float)
                {
                    uint32_t word = 0;
                    std::memcpy(&word, texel, 4);
                    const ColorRGBAf c = DecodeRGB9E5(word);
                    decoded[0] = c.r, decoded[1] = c.g, decoded[2] = c.b;
                }
                else
                    for (int k = 0; k < 3; ++k)
                        decoded[k] = float(texel[k]) / 255.0f * float(texel[3]) / 255.0f * 5.0f;
                for (int k = 0; k < 3; ++k)
                {
                    const float expected = 1.5f * sum[k] * float(a[k]) / 255.0f;
                    EXPECT_NEAR(decoded[k], expected, 0.01f + expected / 64.0f) << "texel " << x << "," << y << " channel " << k;
                }
            }
    }
    // The probe set's constant terms hold the same sum.
    ASSERT_EQ(runtime.GetProbeOutputs().size(), 2u);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &runtime.GetProbeOutputs());
    EXPECT_NEAR(runtime.GetProbeOutputs()[1].sh[0], 1.5f * sum[0], 1e-4f);
    EXPECT_NEAR(runtime.GetProbeOutputs()[1].sh[18], 1.5f * sum[2], 1e-4f);

    CleanupEnlightenRuntime();
    GlobalCallbacks::Get().playerQuitting.Unregister(&CleanupEnlightenRuntime);
    LightRegistry::Get().Clear();
    sun->Release();
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
    SetGameManagerByIndex(kRenderSettingsIndex, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
} // namespace
