// A shader pass applied on the OpenGL ES device over Mesa, the engine's main device: the
// pass makes its GLSL program on first use, hands it to the device with values resolved from
// the material and the global sheet, sets its render states, and a draw reads them back.
#include <cstring>
#include <string>
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/MesaColorTarget.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/SerializedShader.h"
#include "gles/MesaTestGlue.h"
#include "support/LogCapture.h"

namespace mesa_shader_pass_tests
{
// Draws through shader passes built in memory and judges them by the pixels read back. MakePass
// wraps one GLSL text in a serialized shader, turns it into a runtime shader held by PassShader,
// and returns its single pass. A test fills a property sheet, applies the pass, draws over the
// whole target and compares it with ExpectTargetColour. The GL context is shared by the suite,
// while the device is made in SetUp and destroyed in TearDown. The runtime shader must go before
// the device, so TearDown deletes it first.
class PassShader : public ShaderObject
{
public:
    // Normally finds nothing to delete: the fixture's TearDown has already deleted the runtime
    // shader and cleared the pointer.
    ~PassShader()
    {
        if (runtime != nullptr)
            DeleteLabelled(runtime, kMemShader);
    }
    const char* GetShaderName() const override { return "Test/PassTint"; }
    int32_t GetShaderInstanceID() const override { return 7001; }
    RuntimeShader* GetRuntimeShader() const override { return runtime; }
    bool FindBinaryShaderData(uint32_t, const uint8_t*&, size_t&) const override { return false; }

    RuntimeShader* runtime = nullptr;
};

// One text serves both stages, and the VERTEX or FRAGMENT define picks the half to compile. The
// fragment colour is a product, so a wrong value in either uniform shows in the pixel.
constexpr const char* kPassProgram = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "in highp vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "uniform lowp vec4 _PassTint;\n"
                                     "uniform lowp vec4 _PassGlobal;\n"
                                     "out lowp vec4 fragColour;\n"
                                     "void main() { fragColour = _PassTint * _PassGlobal; }\n"
                                     "#endif\n";

class MesaShaderPassTest : public FakeGLTest
{
protected:
    static constexpr int32_t kSize = 8;
    static void SetUpTestSuite()
    {
        // The raw pointer now owns the context, and TearDownTestSuite deletes it. It is null when
        // no context could be made, which SetUp turns into a skip.
        MesaTestContext() = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
        InitializePropertyNameRegistry();
    }
    static void TearDownTestSuite()
    {
        CleanupPropertyNameRegistry();
        // The context must not be current on this thread when it is deleted.
        EAGLContext::ClearCurrent();
        delete MesaTestContext();
        MesaTestContext() = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // A skip returns from SetUp here, so the device stays null and no hook or mode has been
        // changed. TearDown still runs and has to cope with that state.
        if (MesaTestContext() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        EAGLContext::ClearCurrent();
        SetGfxShellHooks(&MesaTestGlue());
        // Read before the next line overwrites it, so that TearDown can put it back.
        previousMode = GetRequestedGfxThreadingMode();
        SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
        SetGfxDeviceCreateOverride(&CreateMesaTestDevice);
        // InitializeGfxDevice takes no arguments: the hooks, the threading mode and the creation
        // override have to be in place before this call.
        device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr);
        // The tests reach GLES members through a static cast, which is valid only for a device of
        // this type.
        ASSERT_NE(dynamic_cast<GfxDeviceGLES*>(device), nullptr);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // An error flag still set in GL after the test body fails the test, even when its
            // pixels were right.
            EXPECT_EQ(static_cast<GfxDeviceGLES*>(device)->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
            // The shader's programs go while the device lives.
            if (shader.runtime != nullptr)
                DeleteLabelled(shader.runtime, kMemShader);
            // The shader member outlives TearDown, so a pointer left here would be deleted a
            // second time by its destructor.
            shader.runtime = nullptr;
            DestroyGfxDevice();
        }
        // After a skip previousMode holds only its initial value, not a saved one, so nothing is
        // restored.
        if (!IsSkipped())
        {
            SetGfxDeviceCreateOverride(nullptr);
            SetRequestedGfxThreadingMode(previousMode);
            SetGfxShellHooks(nullptr);
            EAGLContext::ClearCurrent();
        }
        FakeGLTest::TearDown();
    }

    // The one-pass shader of a GLSL text for the vertex and the fragment stage, made and
    // post-loaded as a loaded shader would be.
    // Null when the shader cannot be made.
    ShaderPass* MakePass(const char* text)
    {
        SerializedShader source;
        source.m_Name = shader.GetShaderName();
        SerializedPass pass;
        pass.m_Name = "Pass";
        pass.m_State.zTest.val = 8.0f;
        pass.m_State.zWrite.val = 0.0f;
        pass.m_State.culling.val = 0.0f;
        // One bit for each stage that gets a program below.
        pass.m_ProgramMask = (1u << kShaderVertex) | (1u << kShaderFragment);
        SerializedSubProgram program;
        program.m_GpuProgramType = 4;
        // Sized by strlen, so the stored code has no terminating zero and its length is the
        // vector's size.
        program.m_ProgramCode.resize(std::strlen(text));
        std::memcpy(program.m_ProgramCode.data(), text, program.m_ProgramCode.size());
        // Both stages get a copy of the same text. Each push_back in this method copies, so a
        // program, pass or sub-shader must be complete before it is pushed.
        pass.programs[kShaderVertex].m_SubPrograms.push_back(program);
        pass.programs[kShaderFragment].m_SubPrograms.push_back(program);
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(pass);
        source.m_SubShaders.push_back(subShader);
        ShaderDependencyList dependencies(kMemShader);
        // Call MakePass once per test: the fixture keeps a single runtime shader, and this
        // assignment does not delete an earlier one.
        shader.runtime = CreateRuntimeShaderOrReport(source, dependencies, false, &shader);
        if (shader.runtime == nullptr)
            return nullptr;
        // The pass returned below belongs to the runtime shader, so it is valid only until
        // TearDown deletes that.
        shader.runtime->PostLoad(&shader);
        return &shader.runtime->GetActiveSubShader().GetPass(0);
    }
    // A kSize square colour target, current and cleared to opaque black.
    RenderSurfaceBase* BeginTarget()
    {
        return BeginColorTarget(*device, kSize, kSize);
    }
    void EndTarget(RenderSurfaceBase* target) { EndColorTarget(*device, target); }
    // Every pixel of the target is the colour, within one step per channel.
    void ExpectTargetColour(const int (&expected)[4])
    {
        // Four bytes per pixel make a row 32 bytes long, and x % 4 is the channel: byte 13 is the
        // green of column 3.
        Image image(kSize, kSize, kTexFormatRGBA32);
        // A failed ASSERT leaves only this helper, so the calling test goes on to its own cleanup.
        ASSERT_TRUE(device->ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize * 4; ++x)
                ASSERT_NEAR(int(image.GetRowPtr(y)[x]), expected[x % 4], 1) << "row " << y << " byte " << x;
    }

    // Null until SetUp has made the device; TearDown reads null as nothing to destroy.
    GfxDevice* device = nullptr;
    GfxThreadingMode previousMode = kGfxThreadingModeDirect;
    PassShader shader;
};

TEST_F(MesaShaderPassTest, AnAppliedPassDrawsWithItsMaterialAndGlobalValues)
{
    LogCapture log;
    ShaderPass* pass = MakePass(kPassProgram);
    ASSERT_NE(pass, nullptr) << log.Text();
    RenderSurfaceBase* target = BeginTarget();

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetVector(GetPropertyID("_PassTint"), Vector4f(0.5f, 1.0f, 0.25f, 1.0f));
    ShaderPassContext context;
    context.properties.SetVector(GetPropertyID("_PassGlobal"), Vector4f(1.0f, 0.5f, 1.0f, 1.0f));
    // Starts as all nulls, so a non-null vertex entry after ApplyPass proves that the pass
    // resolved a program.
    ProgramVariant* resolved[kShaderStageCount] = {};
    pass->ApplyPass(0, &material, context, &shader, 0, nullptr, resolved, nullptr);
    ASSERT_NE(resolved[kShaderVertex], nullptr) << log.Text();
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(*device);
    EXPECT_EQ(gles.GetCurrentProgram(), resolved[kShaderVertex]->GetGpuProgram()) << log.Text();
    EXPECT_TRUE(device->IsShaderActive(kShaderFragment));
    EXPECT_EQ(device->GetFrameStats().draw.setPassCalls, 1);

    // One oversized triangle covers the whole target: its long edge runs from (3, -1) to (-1, 3)
    // and passes through the corner (1, 1).
    const float triangle[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    GfxBufferDesc desc;
    desc.size = sizeof(triangle);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device->CreateBuffer(desc, triangle);
    ChannelInfo channels[kVertexChannelCountGLES] = {};
    // Three floats per position. The shader reads a vec4, and GL fills the absent w with 1. The
    // other channels stay zeroed.
    channels[0].dimension = 3;
    VertexChannelsLayout layout;
    // A raw byte copy, which relies on the layout holding exactly this channel array from its
    // first byte.
    std::memcpy(static_cast<void*>(&layout), channels, sizeof(channels));
    // The stride is 3 floats of 4 bytes, 12 in all.
    const VertexStreamSource stream{buffer, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, device->GetVertexDeclaration(layout));
    // Tint times global is (0.5, 0.5, 0.25, 1), or 127.5, 127.5, 63.75 and 255 in bytes; the
    // tolerance of one step absorbs the rounding.
    ExpectTargetColour({128, 128, 64, 255});

    device->DeleteBuffer(buffer);
    EndTarget(target);
}

constexpr const char* kTexturedProgram = "#version 300 es\n"
                                         "#ifdef VERTEX\n"
                                         "in highp vec4 in_POSITION0;\n"
                                         "in highp vec4 in_TEXCOORD0;\n"
                                         "out highp vec2 uv;\n"
                                         "void main() { uv = in_TEXCOORD0.xy; gl_Position = in_POSITION0; }\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform lowp sampler2D _PassTex;\n"
                                         "in highp vec2 uv;\n"
                                         "out lowp vec4 fragColour;\n"
                                         "void main() { fragColour = texture(_PassTex, uv); }\n"
                                         "#endif\n";

TEST_F(MesaShaderPassTest, AnImmediateQuadAfterTheAppliedPassShowsItsTexture)
{
    LogCapture log;
    ShaderPass* pass = MakePass(kTexturedProgram);
    ASSERT_NE(pass, nullptr) << log.Text();
    // A 2x2 texture of one colour, so any sampling position reads it.
    const uint8_t texels[16] = {200, 90, 30, 255, 200, 90, 30, 255, 200, 90, 30, 255, 200, 90, 30, 255};
    TextureUploadDesc upload;
    upload.data = texels;
    upload.dataSize = sizeof(texels);
    // 2 x 2 texels of 4 bytes match the 16 bytes of the array.
    upload.width = upload.height = 2;
    upload.format = 8;
    const TextureID texture = device->AllocateTextureID();
    device->UploadTexture2D(texture, upload);
    GfxTextureParams point;
    point.filterMode = 0;
    point.wrapU = point.wrapV = point.wrapW = 1;
    device->SetTextureParams(texture, point);
    RenderSurfaceBase* target = BeginTarget();

    ShaderPropertySheet material(kMemTempAlloc);
    material.SetTextureFromID(GetPropertyID("_PassTex"), texture, kTexDim2D, 0);
    ShaderPassContext context;
    ProgramVariant* resolved[kShaderStageCount] = {};
    pass->ApplyPass(0, &material, context, &shader, 0, nullptr, resolved, nullptr);
    ASSERT_NE(resolved[kShaderVertex], nullptr) << log.Text();
    // The program declares one sampler, so its parameters must list exactly one texture for the
    // material's value to reach.
    ASSERT_EQ(resolved[kShaderVertex]->GetParams().textureParams.size(), 1u);

    device->ImmediateBegin(kPrimitiveQuads, -1);
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        // Set before the vertex that is to carry it. Clip positions -1..1 map to 0..1, so corner
        // (1, -1) gets coordinate (1, 0).
        device->ImmediateTexCoordAll(corner[0] * 0.5f + 0.5f, corner[1] * 0.5f + 0.5f, 0.0f);
        device->ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device->ImmediateEnd();
    // Nothing may have been logged from making the shader up to the end of the draw.
    EXPECT_EQ(log.Text(), "");
    ExpectTargetColour({200, 90, 30, 255});

    EndTarget(target);
    device->DeleteTexture(texture);
}
} // namespace mesa_shader_pass_tests
