// A material drawing on the OpenGL ES device over Mesa: a shader object as the data builder
// makes it, loaded with its GLSL program block, a material on it applying its pass through
// SetPass and a quad drawn with DrawBuffers; the pixels are kept as golden images.
#include <cstring>
#include <memory>
#include <vector>

#include "apple/EAGLContext.h"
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
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "objects/base/ObjectModel.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "gles/MesaTestGlue.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "support/LogCapture.h"

namespace mesa_material_tests
{
// No graphics classes are registered: these tests produce shaders and materials, and DrawQuad
// sends its vertices straight to a device buffer instead of through a Mesh.
void RegisterMaterialTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
}

// The colour property shaded left to right, from half its brightness to all of it.
GlslShaderSource MakeShadedColourSource()
{
    GlslShaderSource source;
    source.name = "Test/ShadedColour";
    // The property name has to match both the uniform in the program below and the name the test
    // passes to GetPropertyID; otherwise SetColor would not reach the shader. The default is
    // opaque white.
    SerializedProperty colour;
    colour.m_Name = "_Color";
    colour.m_Description = "Color";
    colour.m_Type = 0;
    colour.m_DefValue[0] = colour.m_DefValue[1] = colour.m_DefValue[2] = colour.m_DefValue[3] = 1.0f;
    source.properties.push_back(colour);
    // Both stages share one string, each inside its own #ifdef. Positions pass through without a
    // matrix, so vertices are given in clip space. DrawQuad's edges at x = -0.75 and 0.75 give
    // across = 0.125 and 0.875, hence brightness from 0.5625 to 0.9375 over the quad.
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "in highp vec4 in_POSITION0;\n"
                     "out highp float across;\n"
                     "void main()\n"
                     "{\n"
                     "    across = in_POSITION0.x * 0.5 + 0.5;\n"
                     "    gl_Position = in_POSITION0;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform mediump vec4 _Color;\n"
                     "in highp float across;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = vec4(_Color.rgb * (0.5 + 0.5 * across), _Color.a);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

class MesaMaterialTest : public MesaObjectWorldTest
{
protected:
    // With 16 pixels across the clip range -1 to 1, the quad's edges fall on whole pixels: (-0.75
    // + 1) * 8 = 2 and (0.75 + 1) * 8 = 14. It therefore covers columns and rows 2 to 13, with no
    // partly covered pixels at its border.
    static constexpr int32_t kSize = 16;
    static void SetUpTestSuite() { StartObjectWorld(&RegisterMaterialTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    // The error shader of the built-in resources, as the builder writes it.
    Shader* LoadErrorShader()
    {
        // The shader is loaded under the instance ID that the built-in resource manager gives for
        // this path, so a lookup by that ID finds this object.
        return LoadKeptShader(GetErrorShaderSource(),
                               GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    }

    // Applies the material's first pass and draws a quad of two triangles over the middle of
    // a target cleared to opaque black; answers the target's rows, top row first.
    std::vector<uint8_t> DrawQuad(Material& material)
    {
        RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize);

        ShaderPassContext context;
        // The pass has to be applied before the draw, since DrawBuffers is given vertices and a
        // declaration but no shader.
        material.SetPass(0, context, 0);
        EXPECT_TRUE(device->IsShaderActive(kShaderVertex));

        const float quad[] = {-0.75f, -0.75f, 0.0f, 0.75f, -0.75f, 0.0f, 0.75f,  0.75f, 0.0f,
                              -0.75f, -0.75f, 0.0f, 0.75f, 0.75f,  0.0f, -0.75f, 0.75f, 0.0f};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device->CreateBuffer(desc, quad);
        // Zeroing leaves every channel with dimension 0 except the position, which has three
        // floats. That matches the stream's stride of 12 bytes, 3 * 4.
        ChannelInfo channels[kVertexChannelCountGLES] = {};
        channels[0].dimension = 3;
        VertexChannelsLayout layout;
        // The channels are copied byte for byte over the layout, so the array must never be larger
        // than VertexChannelsLayout.
        std::memcpy(static_cast<void*>(&layout), channels, sizeof(channels));
        const VertexStreamSource stream{buffer, 12};
        DrawBuffersRange range;
        // There is no index buffer, so the six vertices are taken in order as two triangles; the
        // corners on the shared diagonal appear twice in the array.
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, device->GetVertexDeclaration(layout));

        // The pixels are read while the target is still bound; EndColorTarget comes after the copy
        // is made.
        const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
        device->DeleteBuffer(buffer);
        EndColorTarget(*device, target);
        return pixels;
    }

    // Points at the four bytes of a pixel, with y counted from the top row. Pixel (12, 8) starts
    // at byte (8 * 16 + 12) * 4 = 560. Both coordinates must lie in 0 to 15, and the pointer lasts
    // as long as the vector does.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }

};

TEST_F(MesaMaterialTest, AMaterialDrawsItsColourAndARecolouredOneMatchesItsGolden)
{
    // Capturing starts before the first shader is loaded, so the empty-log check at the end covers
    // loading and compiling as well as drawing.
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    Shader* shader = LoadKeptShader(MakeShadedColourSource());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported()) << log.Text();
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(material, nullptr);
    objects.push_back(material->GetInstanceID());
    const int32_t colour = GetPropertyID("_Color");

    material->SetColor(colour, Vector4f(0.2f, 0.6f, 1.0f, 1.0f));
    const std::vector<uint8_t> first = DrawQuad(*material);
    EXPECT_TRUE(MatchesGoldenImage("material_quad.png", kSize, kSize, first.data()));
    // Outside the quad the clear colour; inside, the colour shaded brighter to the right.
    EXPECT_EQ(Pixel(first, 0, 0)[2], 0);
    // Column 12 has its centre at x = 0.5625, so brightness there is about 0.89, against 0.61 at
    // column 3. The comparison fails if the gradient is missing or mirrored.
    EXPECT_GT(Pixel(first, 12, 8)[2], Pixel(first, 3, 8)[2]);
    EXPECT_GT(Pixel(first, 12, 8)[2], Pixel(first, 12, 8)[0]);

    // The same material is changed and drawn again, so a pass that kept the earlier colour would
    // show up here: red must now exceed blue, and the two pictures must differ.
    material->SetColor(colour, Vector4f(1.0f, 0.4f, 0.0f, 1.0f));
    const std::vector<uint8_t> second = DrawQuad(*material);
    EXPECT_TRUE(MatchesGoldenImage("material_quad_recoloured.png", kSize, kSize, second.data()));
    EXPECT_GT(Pixel(second, 12, 8)[0], Pixel(second, 12, 8)[2]);
    EXPECT_NE(first, second);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MesaMaterialTest, TheGUIAndBlitShadersCompileAndApply)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    std::vector<GlslShaderSource> sources = GetGUIShaderSources();
    sources.push_back(GetGUITextureShaderSource());
    sources.push_back(GetBlitCopyShaderSource());
    // The sources are gathered into one list so that every shader goes through the same checks;
    // each one must have a single pass and a "_MainTex" property.
    for (const GlslShaderSource& blit : GetBlitShaderSources())
        sources.push_back(blit);
    for (const GlslShaderSource& source : sources)
    {
        Shader* shader = LoadKeptShader(source);
        ASSERT_NE(shader, nullptr) << source.name;
        // The captured log is added to the message, so a shader that fails to compile reports its
        // errors next to its name.
        EXPECT_TRUE(shader->IsSupported()) << source.name << "\n" << log.Text();
        EXPECT_STREQ(source.name.c_str(), shader->GetName());
        Material* material = Material::CreateMaterial(shader, 0);
        objects.push_back(material->GetInstanceID());
        EXPECT_EQ(1, material->GetPassCount()) << source.name;
        EXPECT_TRUE(material->HasProperty(GetPropertyID("_MainTex"))) << source.name;
        // A new context for each shader keeps properties from an earlier one out of this pass.
        // Nothing is drawn: a result of 0 or more from SetPass and an active vertex shader are
        // what count as applied.
        ShaderPassContext context;
        EXPECT_GE(material->SetPass(0, context, 0), 0) << source.name;
        EXPECT_TRUE(device->IsShaderActive(kShaderVertex)) << source.name;
    }
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MesaMaterialTest, TheCubemapShadersCompileAndApply)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    // The same checks as for the GUI and blit shaders, except that no "_MainTex" property is asked
    // for.
    for (const GlslShaderSource& source : GetCubemapShaderSources())
    {
        Shader* shader = LoadKeptShader(source);
        ASSERT_NE(shader, nullptr) << source.name;
        EXPECT_TRUE(shader->IsSupported()) << source.name << "\n" << log.Text();
        Material* material = Material::CreateMaterial(shader, 0);
        objects.push_back(material->GetInstanceID());
        EXPECT_EQ(1, material->GetPassCount()) << source.name;
        ShaderPassContext context;
        EXPECT_GE(material->SetPass(0, context, 0), 0) << source.name;
        EXPECT_TRUE(device->IsShaderActive(kShaderVertex)) << source.name;
    }
    EXPECT_EQ(log.Text(), "");
}
// The drawn clear on the built eight-pass clear shader: colour passes write the colour over
// the whole target whatever world matrix was left set; a depth-only pass leaves the colour.
TEST_F(MesaMaterialTest, ADrawnClearWritesTheClearColourOverTheWholeTarget)
{
    LogCapture log;
    ASSERT_NE(LoadErrorShader(), nullptr);
    Shader* clear = LoadKeptShader(GetClearShaderSource(),
                                   GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kClearShaderPath));
    ASSERT_NE(clear, nullptr);
    // ClearWithQuad is given no shader, so this confirms that the shared lookup answers the shader
    // just loaded. The ASSERTs all stand before BeginColorTarget, because a return after it would
    // skip EndColorTarget.
    ASSERT_EQ(Shader::GetClearShader(), clear);
    ASSERT_TRUE(clear->IsSupported()) << log.Text();

    RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize);
    Matrix4x4f away;
    // A shift of 0.5 is a quarter of the clip range, or 4 of the 16 columns. If the clear's quad
    // were drawn with this matrix, the left columns would stay red and the checks at x = 0 would
    // fail.
    away.SetTranslate(Vector3f(0.5f, 0.0f, 0.0f));
    device->SetWorldMatrix(away);

    // Each case starts from a red target; a pass that writes colour turns all of it green.
    const struct
    {
        uint32_t flags;
        bool writesColour;
    } cases[] = {{kGfxClearColor, true}, {kGfxClearDepth, false}, {kGfxClearAll, true}, {kGfxClearStencil, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The reset to red uses the device's own clear, not the drawn one under test, so a case
        // cannot pass on colour left by the case before it.
        device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ShaderPassContext context;
        GraphicsHelper::ClearWithQuad(c.flags, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), context);
        const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
        // The four corners stand for the whole target: a convex shape that reaches all of them
        // covers everything between.
        for (int32_t y : {0, kSize - 1})
        {
            for (int32_t x : {0, kSize - 1})
            {
                const uint8_t* pixel = Pixel(pixels, x, y);
                EXPECT_NEAR(pixel[0], c.writesColour ? 0 : 255, 1) << x << "," << y;
                EXPECT_NEAR(pixel[1], c.writesColour ? 255 : 0, 1) << x << "," << y;
            }
        }
        // The comparison is bytewise, so the matrix has to come back exactly, not just nearly
        // equal. Checking inside the loop also ensures that each case starts with the shifted
        // matrix still set.
        EXPECT_EQ(std::memcmp(&device->GetWorldMatrix(), &away, sizeof(away)), 0) << "the world matrix is restored";
    }

    EndColorTarget(*device, target);
    EXPECT_EQ(log.Text(), "");
}
} // namespace mesa_material_tests
