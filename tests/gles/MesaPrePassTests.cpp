// A legacy deferred lighting camera drawn headless on the OpenGL ES device over Mesa: two
// cubes write their normals in a "PREPASSBASE" pass, two directional test lights are added into
// the light buffer by the light pre-pass shader, and a "PREPASSFINAL" pass draws the cubes'
// colour times the light buffer into an HDR camera's target texture; the picture is kept as a
// golden image. The device's capabilities must allow legacy deferred lighting first, so the
// picture can never come from a forward render.
#include <utility>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "camera/culling/CullResults.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/PrePassRenderLoop.h"
#include "camera/settings/GraphicsSettings.h"
#include "datatools/BuiltinShaders.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/MesaLitCubesTest.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"

namespace mesa_prepass_tests
{
using mesa_lit_cubes::MesaLitCubesTest;

// The object shader of both pre-pass passes (one program): while "_TestFinal" is 0 it writes
// the face normal (from the world position's derivatives, turned towards "_TestEye") into the
// normals target; in the final pass ("_TestFinal" 1, set by a command buffer at the camera's
// before-final-pass event) the colour lit by the light buffer plus a tenth of ambient.
GlslShaderSource MakeObjectSource()
{
    GlslShaderSource source;
    source.name = "Test/PrePassObject";
    SerializedProperty colour;
    colour.m_Name = "_Color";
    colour.m_Description = "Color";
    colour.m_Type = 0;
    colour.m_DefValue[0] = colour.m_DefValue[1] = colour.m_DefValue[2] = colour.m_DefValue[3] = 1.0f;
    source.properties.push_back(colour);
    SerializedShaderState base;
    base.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("PREPASSBASE");
    SerializedShaderState final;
    final.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("PREPASSFINAL");
    source.passStates = {base, final};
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
                     "uniform mediump float _TestFinal;\n"
                     "uniform mediump sampler2D _LightBuffer;\n"
                     "in highp vec3 worldPosition;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    if (_TestFinal > 0.5)\n"
                     "    {\n"
                     "        highp vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));\n"
                     "        mediump vec3 light = texture(_LightBuffer, uv).rgb;\n"
                     "        SV_Target0 = vec4(_Color.rgb * (light + 0.1), 1.0);\n"
                     "        return;\n"
                     "    }\n"
                     "    highp vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));\n"
                     "    if (dot(n, _TestEye.xyz - worldPosition) < 0.0) n = -n;\n"
                     "    SV_Target0 = vec4(n * 0.5 + 0.5, 1.0);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

// The light pre-pass shader: both passes (LDR and HDR) add a directional light's colour times
// N.L, the normal read from "_CameraNormalsTexture", into the light buffer.
GlslShaderSource MakeLightSource()
{
    GlslShaderSource source;
    source.name = "Test/PrePassLighting";
    SerializedShaderState light;
    light.rtBlend[0].srcBlend.val = light.rtBlend[0].srcBlendAlpha.val = 1.0f;
    light.rtBlend[0].destBlend.val = light.rtBlend[0].destBlendAlpha.val = 1.0f;
    light.zWrite.val = 0.0f;
    source.passStates = {light, light};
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
                     "uniform mediump sampler2D _CameraNormalsTexture;\n"
                     "uniform highp vec4 _LightDir;\n"
                     "uniform mediump vec4 _LightColor;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraNormalsTexture, 0));\n"
                     "    mediump vec3 n = texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0;\n"
                     "    mediump float lambert = max(0.0, dot(normalize(n), -_LightDir.xyz));\n"
                     "    SV_Target0 = vec4(_LightColor.rgb * lambert, 0.0);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

class MesaPrePassTest : public MesaLitCubesTest
{
};

TEST_F(MesaPrePassTest, ALegacyDeferredCameraWithTwoLightsMatchesItsGolden)
{
    ASSERT_TRUE(GetGraphicsCaps().hasLegacyDeferred) << "this device must render the legacy deferred path";
    LogCapture log;
    Shader* objectShader = LoadKeptShader(MakeObjectSource());
    Shader* lightShader = LoadKeptShader(MakeLightSource());
    ASSERT_NE(objectShader, nullptr);
    ASSERT_NE(lightShader, nullptr);
    ASSERT_TRUE(objectShader->IsSupported()) << log.Text();
    ASSERT_TRUE(lightShader->IsSupported()) << log.Text();

    GraphicsSettings* settings = Keep(static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault)));
    settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting).m_Shader.SetInstanceID(lightShader->GetInstanceID());
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);

    Camera& camera = MakeCamera("Pre-pass Camera");
    // The object shader's final pass is the one that runs after the before-final-pass event:
    // the camera's command buffers at the two events set "_TestFinal".
    for (const auto& [event, value] : {std::pair<int32_t, float>{kCameraEventBeforeGBuffer, 0.0f},
                                       std::pair<int32_t, float>{kCameraEventBeforeFinalPass, 1.0f}})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, "Test Final Pass");
        buffer->SetGlobalFloat(GetPropertyID("_TestFinal"), value);
        camera.GetCommandBuffers().AddCommandBuffer(event, buffer);
        // The camera's set holds the buffer from here on.
        buffer->Release();
    }
    MakeCubes();
    {
        ScopedCameraStackRenderingState state(camera);
        BeginCameraRender(camera, objectShader);
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        CullResults results;
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool made = false;
        DoPrePassRenderLoop(*holder, holder->opaque, leftovers, results, depth, depthNormals, made);
        EXPECT_TRUE(leftovers.empty());
        ASSERT_NE(state.GetState().GetBuiltinTexture(kBuiltinRTPrepassNormalsSpec), nullptr);
        RenderTexture* lightBuffer = state.GetState().GetBuiltinTexture(kBuiltinRTPrepassLight);
        ASSERT_NE(lightBuffer, nullptr);
        EXPECT_STREQ(lightBuffer->GetName(), "Light Buffer") << "a light drew, so the buffer is the real one";
        ExpectGoldenAndEndRender("prepass_two_lights.png");
    }
    ReleaseCubes();
    // The engine keeps the light pre-pass material for the run; the test world ends it.
    if (Material* kept = GetPrePassLightMaterial())
        Keep(kept);
}
} // namespace mesa_prepass_tests
