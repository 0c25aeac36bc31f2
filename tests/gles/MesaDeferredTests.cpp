// A deferred camera drawn headless on the OpenGL ES device over Mesa: two cubes filled into
// the G-buffer by a "DEFERRED" pass, lit by two directional test lights with the light pass of
// a deferred shading shader, into an HDR camera's target texture; the picture is kept as a
// golden image. The device's capabilities must allow deferred shading first, so the picture
// can never come from a forward render.
#include <memory>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/culling/CullResults.h"
#include "camera/init/RegisterCameraClasses.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/settings/GraphicsSettings.h"
#include "datatools/BuiltinMeshes.h"
#include "datatools/BuiltinShaders.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/GoldenImage.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/ImmediateDraws.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/platform/ScreenManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"

namespace mesa_deferred_tests
{
constexpr int32_t kSize = 64;

void RegisterDeferredTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

// The G-buffer fill: albedo from "_Color", no specular, the face normal from the world
// position's derivatives (turned towards "_TestEye"), and a tenth of the albedo as ambient
// into the light buffer.
GlslShaderSource MakeGBufferFillSource()
{
    GlslShaderSource source;
    source.name = "Test/DeferredFill";
    SerializedProperty colour;
    colour.m_Name = "_Color";
    colour.m_Description = "Color";
    colour.m_Type = 0;
    colour.m_DefValue[0] = colour.m_DefValue[1] = colour.m_DefValue[2] = colour.m_DefValue[3] = 1.0f;
    source.properties.push_back(colour);
    SerializedShaderState state;
    state.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("DEFERRED");
    source.passStates.push_back(state);
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "out highp vec3 worldPosition;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec4 world = tolva_ObjectToWorld * in_POSITION0;\n"
                     "    worldPosition = world.xyz;\n"
                     "    gl_Position = tolva_MatrixVP * world;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform mediump vec4 _Color;\n"
                     "uniform highp vec4 _TestEye;\n"
                     "in highp vec3 worldPosition;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "layout(location = 1) out mediump vec4 SV_Target1;\n"
                     "layout(location = 2) out mediump vec4 SV_Target2;\n"
                     "layout(location = 3) out mediump vec4 SV_Target3;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));\n"
                     "    if (dot(n, _TestEye.xyz - worldPosition) < 0.0) n = -n;\n"
                     "    SV_Target0 = vec4(_Color.rgb, 1.0);\n"
                     "    SV_Target1 = vec4(0.0);\n"
                     "    SV_Target2 = vec4(n * 0.5 + 0.5, 1.0);\n"
                     "    SV_Target3 = vec4(_Color.rgb * 0.1, 1.0);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

// The deferred shading shader: pass 0 lights a directional light (albedo x colour x N.L) and
// adds it into the light buffer; pass 1, the LDR final pass, copies "_LightBuffer".
GlslShaderSource MakeDeferredShadingSource()
{
    GlslShaderSource source;
    source.name = "Test/DeferredShading";
    SerializedShaderState light;
    light.rtBlend[0].srcBlend.val = light.rtBlend[0].srcBlendAlpha.val = 1.0f;
    light.rtBlend[0].destBlend.val = light.rtBlend[0].destBlendAlpha.val = 1.0f;
    light.zWrite.val = 0.0f;
    SerializedShaderState final;
    final.zWrite.val = 0.0f;
    source.passStates = {light, final};
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "void main()\n"
                     "{\n"
                     "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform mediump sampler2D _CameraGBufferTexture0;\n"
                     "uniform mediump sampler2D _CameraGBufferTexture2;\n"
                     "uniform highp vec4 _LightDir;\n"
                     "uniform mediump vec4 _LightColor;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraGBufferTexture0, 0));\n"
                     "    mediump vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;\n"
                     "    mediump vec3 n = texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0;\n"
                     "    mediump float lambert = max(0.0, dot(normalize(n), -_LightDir.xyz));\n"
                     "    SV_Target0 = vec4(albedo * _LightColor.rgb * lambert, 0.0);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

Mesh*& CubeMesh()
{
    static Mesh* mesh = nullptr;
    return mesh;
}

void DrawCubeNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t)
{
    MeshImmediateDraw draw(*CubeMesh());
    DrawMeshWithMatrix(GetGfxDevice(), draw, -1, nodes[nodeIndex].objectToWorld, uint32_t(channels));
}

// Two directional lights: a warm main light from the upper left and a cool one from the right.
class TwoLights : public NullLightingServices
{
public:
    TwoLights()
    {
        ActiveLightRecord& main = lights[0];
        main.type = 1;
        main.instanceID = 1;
        main.localToWorld.SetTranslate(Vector3f(0, 0, 0));
        const Vector3f mainDir = Normalize(Vector3f(0.6f, -0.5f, 0.6f));
        main.localToWorld.Get(0, 2) = mainDir.x;
        main.localToWorld.Get(1, 2) = mainDir.y;
        main.localToWorld.Get(2, 2) = mainDir.z;
        main.finalColor = Vector4f(1.0f, 0.8f, 0.5f, 1.0f);
        main.screenRects[0] = Rectf(0, 0, 1, 1);
        ActiveLightRecord& fill = lights[1];
        fill = main;
        fill.instanceID = 2;
        const Vector3f fillDir = Normalize(Vector3f(-0.8f, 0.1f, 0.4f));
        fill.localToWorld.Get(0, 2) = fillDir.x;
        fill.localToWorld.Get(1, 2) = fillDir.y;
        fill.localToWorld.Get(2, 2) = fillDir.z;
        fill.finalColor = Vector4f(0.2f, 0.4f, 0.9f, 1.0f);
    }
    ActiveLightsView GetActiveLights(const CullResults&) override
    {
        ActiveLightsView view;
        view.lights = lights;
        view.count = 2;
        view.hasMainLight = true;
        return view;
    }
    ActiveLightRecord lights[2];
};

class Screen64 : public NullScreenManager
{
public:
    int32_t GetWidth() override { return kSize; }
    int32_t GetHeight() override { return kSize; }
};

class MesaDeferredTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterDeferredTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }

    void AfterDeviceStarts() override
    {
        SetScreenManager(&screen);
        CreateRenderSurfaceOwnerMap();
        SetCameraRenderTextures(&textures);
        InitializeRenderManager();
        SetLightingServices(&lighting);
    }
    void BeforeDeviceStops() override
    {
        ReleaseRenderLoopContext(&holder);
        // The pool keeps the camera's temporaries (the G-buffer) for reuse; the test ends them.
        GetRenderBufferManager().ReleaseAll();
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        SetLightingServices(nullptr);
        CleanupRenderManager();
        SetCameraRenderTextures(nullptr);
        ReleaseRenderSurfaceOwnerMap();
        SetScreenManager(nullptr);
    }

    Screen64 screen;
    RenderTextureCameraTextures textures;
    TwoLights lighting;
    RenderLoopContext* holder = nullptr;
};

TEST_F(MesaDeferredTest, ADeferredCameraWithTwoLightsMatchesItsGolden)
{
    ASSERT_TRUE(GetGraphicsCaps().hasDeferred) << "this device must render the deferred path";
    LogCapture log;
    Shader* fill = LoadKeptShader(MakeGBufferFillSource());
    Shader* shading = LoadKeptShader(MakeDeferredShadingSource());
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(shading, nullptr);
    ASSERT_TRUE(fill->IsSupported()) << log.Text();
    ASSERT_TRUE(shading->IsSupported()) << log.Text();

    GraphicsSettings* settings = Keep(static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault)));
    settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Shader.SetInstanceID(shading->GetInstanceID());
    settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode = 0;
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);

    std::vector<std::pair<Mesh*, int64_t>> meshes = MakeBuiltinMeshes();
    for (std::pair<Mesh*, int64_t>& mesh : meshes)
        Keep(mesh.first);
    CubeMesh() = meshes[0].first;

    RenderTexture* target = Keep(static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault)));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetColorFormat(0);
    ASSERT_TRUE(target->Create());

    GameObject* cameraObject = Keep(CreateGameObjectWithComponents("Deferred Camera", true, {"Transform", "Camera"}));
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
    camera.SetHDR(true);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.15f, 1.0f));
    camera.SetTargetTexture(target);

    // Two cubes of different colours, turned so three faces show.
    SharedMaterialData* red = SharedMaterialData::Create();
    SharedMaterialData* green = SharedMaterialData::Create();
    std::vector<RenderNode> nodes(2);
    std::vector<RenderNodeMaterial> slots(2);
    slots[0].sharedData = red;
    slots[1].sharedData = green;
    const Vector3f positions[2] = {Vector3f(-0.9f, 0.3f, 0.0f), Vector3f(0.9f, -0.4f, 0.5f)};
    for (int i = 0; i < 2; ++i)
    {
        Quaternionf rotation = EulerToQuaternion(Vector3f(0.5f + 0.3f * float(i), 0.7f - 0.2f * float(i), 0.1f));
        nodes[size_t(i)].objectToWorld.SetTRS(positions[i], rotation, Vector3f(1.1f, 1.1f, 1.1f));
        nodes[size_t(i)].worldBounds = AABB(positions[i], Vector3f(1, 1, 1));
        nodes[size_t(i)].materialCount = 1;
        nodes[size_t(i)].materials = &slots[size_t(i)];
        nodes[size_t(i)].drawCallback = &DrawCubeNode;
    }
    red->properties.SetVector(GetPropertyID("_Color"), Vector4f(0.9f, 0.25f, 0.2f, 1.0f));
    green->properties.SetVector(GetPropertyID("_Color"), Vector4f(0.3f, 0.85f, 0.35f, 1.0f));

    RenderTexture* picture = nullptr;
    {
        ScopedCameraStackRenderingState state(camera);
        device->BeginFrame();
        ShaderPassContext& passContext = GetDefaultPassContext();
        passContext.properties.SetVector(GetPropertyID("_TestEye"), Vector4f(0.0f, 0.0f, -4.0f, 1.0f));
        camera.SetupRender(passContext, 4);
        CreateRenderLoopContext(&camera, nullptr, &holder);
        holder->SetupCamera(camera);
        holder->nodes = nodes.data();
        holder->nodeCount = 2;
        for (int i = 0; i < 2; ++i)
        {
            RenderObjectData object;
            object.shader = fill;
            object.nodeIndex = i;
            object.renderQueue = 2000;
            object.viewDepth = 4.0f;
            holder->opaque.push_back(object);
        }
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        CullResults results;
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool resolved = false;
        DoDeferredRenderLoop(*holder, holder->opaque, leftovers, results, depth, depthNormals, resolved);
        EXPECT_TRUE(leftovers.empty());
        ASSERT_NE(state.GetState().GetBuiltinTexture(kBuiltinRTGBuffer0), nullptr) << "the G-buffer was made";
        picture = target;
        RenderTexture::SetActive(picture);
        const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
        EXPECT_TRUE(MatchesGoldenImage("deferred_two_lights.png", kSize, kSize, pixels.data())) << log.Text();
        // The background is the camera's clear colour, and both lights reach beyond the
        // ambient tenth: the warm main light the green cube's top, the cool fill light a side.
        EXPECT_NEAR(pixels[0], 13, 1);
        EXPECT_NEAR(pixels[2], 38, 1);
        int32_t warmLit = 0, coolLit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            warmLit += pixels[i + 1] > 150 && pixels[i] > 60 ? 1 : 0;
            coolLit += pixels[i + 2] > 80 && pixels[i + 1] > 90 ? 1 : 0;
        }
        EXPECT_GT(warmLit, 0);
        EXPECT_GT(coolLit, 0);
        RenderTexture::SetActive(nullptr);
        device->EndFrame();
        ReleaseRenderLoopContext(&holder);
    }
    red->Release();
    green->Release();
    CubeMesh() = nullptr;
    // The engine keeps the deferred shading material for the run; the test world ends it.
    if (Material* kept = GetDeferredShadingMaterial())
        Keep(kept);
}
} // namespace mesa_deferred_tests
