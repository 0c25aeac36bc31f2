// A deferred camera drawn headless on the OpenGL ES device over Mesa: two cubes filled into
// the G-buffer by a "DEFERRED" pass, lit by two directional test lights with the light pass of
// a deferred shading shader, into an HDR camera's target texture; the picture is kept as a
// golden image. The device's capabilities must allow deferred shading first, so the picture
// can never come from a forward render.
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/renderloops/DeferredShading.h"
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

namespace mesa_deferred_tests
{
using mesa_lit_cubes::MesaLitCubesTest;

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

class MesaDeferredTest : public MesaLitCubesTest
{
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

    Camera& camera = MakeCamera("Deferred Camera");
    MakeCubes();
    {
        ScopedCameraStackRenderingState state(camera);
        BeginCameraRender(camera, fill);
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        CullResults results;
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool resolved = false;
        DoDeferredRenderLoop(*holder, holder->opaque, leftovers, results, depth, depthNormals, resolved);
        EXPECT_TRUE(leftovers.empty());
        ASSERT_NE(state.GetState().GetBuiltinTexture(kBuiltinRTGBuffer0), nullptr) << "the G-buffer was made";
        ExpectGoldenAndEndRender("deferred_two_lights.png");
    }
    ReleaseCubes();
    // The engine keeps the deferred shading material for the run; the test world ends it.
    if (Material* kept = GetDeferredShadingMaterial())
        Keep(kept);
}
} // namespace mesa_deferred_tests
