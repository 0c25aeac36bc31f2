// Compute on Mesa's headless OpenGL ES at context level 4: kernels the project writes in GLSL
// ES 3.10 run through the device and their writes reach later reads.
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/ComputeKernelRecords.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "shaders/compute/ComputeShaderKernels.h"
#include "support/LogCapture.h"

namespace
{
// One context serves the whole suite, while each test makes its own device on it. The hooks below
// reach it through this global because captureless lambdas cannot carry it. It stays null where
// the machine offers no context, and SetUp then skips.
EAGLContext* gComputeContext = nullptr;

// The shell answers no OpenGL ES API, so renderer 11 asks for context level 4.
const GfxShellHooks kComputeGlue = {
    [] { return int32_t(0); },
    nullptr,
    [](const GfxDeviceStats&) {},
    [](int32_t) { return gComputeContext->MakeCurrent(); },
    [] { return gComputeContext->MakeCurrent(); },
    [] { EAGLContext::ClearCurrent(); },
    []() -> void* { return EAGLContext::GetCurrent(); },
    [](bool* lost) {
        *lost = false;
        return true;
    },
    [] { return true; },
    nullptr,
};

// Each group covers 64 elements, so a buffer of 256 floats needs four groups. The block has
// binding 0, which the caller has to repeat when it binds the buffer.
const char kDoubleKernel[] = "#version 310 es\n"
                             "layout(local_size_x = 64) in;\n"
                             "layout(std430, binding = 0) buffer Values { float v[]; };\n"
                             "void main() { v[gl_GlobalInvocationID.x] *= 2.0; }\n";

// Runs the device on a real context made once for the suite. SetUp installs the hooks and the
// texture ID map before the device is created, and TearDown removes them only after it is deleted.
class MesaComputeTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite()
    {
        InitializePropertyNameRegistry();
        // release() gives the context to the raw global, so TearDownTestSuite has to delete it.
        gComputeContext = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
    }
    static void TearDownTestSuite()
    {
        CleanupPropertyNameRegistry();
        // The context stops being current before it is deleted, so the thread is not left with a
        // deleted context as its current one.
        EAGLContext::ClearCurrent();
        delete gComputeContext;
        gComputeContext = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // The skip returns from SetUp, but googletest still runs TearDown, which is why TearDown
        // tests the device for null.
        if (gComputeContext == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        // Each test starts with no current context, so the device has to make it current through
        // the hooks.
        EAGLContext::ClearCurrent();
        SetGfxShellHooks(&kComputeGlue);
        CreateTextureIdMap();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->GetContextLevel(), 4);
        ASSERT_NE(GetGraphicsCaps().featureFlags & 0x4000u, 0u) << "compute is on at level 4";
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // An error raised by any GL call of the test body and not yet fetched fails the test
            // here. The check comes first because it goes through the device's own function table.
            EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
            // The pointer leaves the unique_ptr before the device is deleted, so the fixture keeps
            // no dangling pointer. DeleteLabelled frees it under the label kMemGfxDevice.
            GfxDevice* raw = device.release();
            DeleteLabelled(raw, kMemGfxDevice);
        }
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }
    // Makes an empty buffer of size bytes. Later calls name it by id, wrapped in a
    // ComputeBufferID, so ids have to differ among the buffers alive in one test. The caller keeps
    // the returned pointer for DeleteBuffer.
    GfxBuffer* ComputeBuffer(uint32_t id, uint64_t size, uint32_t target = 0x4)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.bufferID = id;
        return device->CreateBuffer(desc, nullptr);
    }

    // A colour target of size x size made current for draws without depth test or culling.
    RenderSurfaceBase* MakeDrawTarget(int32_t size)
    {
        RenderSurfaceBase* target = device->CreateRenderColorSurface(device->AllocateTextureID(), size, size, 1, 1, kTexDim2D, 0, 0);
        if (target == nullptr)
            return nullptr;
        // No depth surface is set here, and the depth state below turns depth writes off as well.
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt(0, 0, size, size));
        GfxDepthState noDepth;
        noDepth.depthWrite = false;
        noDepth.depthFunc = 8;
        device->SetDepthState(device->CreateDepthState(noDepth));
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(noCull));
        return target;
    }
    // The back buffer becomes the target again and the draw target goes.
    void DestroyDrawTarget(RenderSurfaceBase* target)
    {
        // The back buffer is made current first, so that the surface is no longer the render
        // target when it is destroyed.
        RenderTargetSetup back;
        back.color[0] = device->GetBackBufferColorSurface();
        back.colorCount = 1;
        back.depth = device->GetBackBufferDepthSurface();
        device->SetRenderTargets(back);
        device->DestroyRenderSurface(target);
    }
    // How many pure green pixels the columns [fromX, toX) of the size x size target hold.
    int32_t CountGreen(int32_t size, int32_t fromX, int32_t toX)
    {
        // The whole target is read back even when only some columns are counted. Rows may come in
        // either order, since only the column range selects pixels.
        Image image(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, size, size, 0, 0));
        int32_t green = 0;
        for (int32_t y = 0; y < size; ++y)
        {
            const uint8_t* row = image.GetRowPtr(y);
            // Four bytes make a pixel, so column x starts at x * 4. The match is exact and leaves
            // alpha out: (0, 255, 0) counts, (0, 254, 0) does not.
            for (int32_t x = fromX; x < toX; ++x)
                green += row[x * 4] == 0 && row[x * 4 + 1] == 255 && row[x * 4 + 2] == 0 ? 1 : 0;
        }
        return green;
    }
    // One GLSL program for all stages, without values.
    void UseProgram(const GpuProgram* program, const GpuProgramParamSet* set)
    {
        // Both arrays start as all null and only the vertex entry is filled. The fragment part of
        // the GLSL comes along with that entry, so callers pass a single program and its parameter
        // set.
        const GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParamSet* sets[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        sets[kShaderVertex] = set;
        device->SetShadersThreadable(programs, sets, nullptr);
    }

    // Keeps the unique_ptr from running a plain delete on a device that has to go through
    // DeleteLabelled. The pointer therefore frees nothing by itself: TearDown does.
    struct NoDelete
    {
        void operator()(GfxDeviceGLES*) const {}
    };
    // Null until SetUp has created the device, and still null in TearDown when the test was
    // skipped.
    std::unique_ptr<GfxDeviceGLES, NoDelete> device;
};

TEST_F(MesaComputeTest, AKernelDoublesAComputeBufferAndTheReadBackSeesIt)
{
    LogCapture log;
    // The length is given without the string's terminating zero, as for the other sources in these
    // tests.
    GfxComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDoubleKernel), sizeof(kDoubleKernel) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    GfxBuffer* buffer = ComputeBuffer(1, 256 * sizeof(float));
    std::vector<float> values(256);
    // The values run from 1 to 256, so none is zero and doubling changes each of them: 1 becomes 2
    // and 256 becomes 512, both exact as floats.
    std::iota(values.begin(), values.end(), 1.0f);
    // The size argument is 0 here, yet the check below expects all 256 values to have arrived.
    device->SetComputeBufferData(ComputeBufferID(1), values.data(), 0, 0);
    // Index 0 matches the block's binding in the kernel. The two -1 arguments stand where the
    // counter test passes a counter binding and its offset, as this kernel counts nothing.
    device->BindComputeBuffer(ComputeBufferID(1), 0, -1, -1, true, true);
    // Four groups of 64 invocations reach elements 0 to 255, exactly the buffer's length.
    device->DispatchComputeProgram(program, 4, 1, 1);
    // Zero is no expected result, so an element the readback leaves untouched fails the
    // comparison.
    std::vector<float> out(256, 0.0f);
    device->GetComputeBufferData(ComputeBufferID(1), out.data(), out.size() * sizeof(float), 0);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(out[i], 2.0f * values[i]) << "element " << i;
    device->DeleteBuffer(buffer);
    device->DestroyComputeProgram(program);
}

TEST_F(MesaComputeTest, AKernelThatDoesNotCompileGivesNoProgram)
{
    LogCapture log;
    // The call names a function that is declared nowhere, so the GLSL compiler has to reject the
    // source. The device must answer with null, not with a program that fails later.
    const char broken[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefined(); }\n";
    EXPECT_EQ(device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), sizeof(broken) - 1), nullptr);
}
} // namespace

namespace
{
TEST_F(MesaComputeTest, AnAppendCounterSetCountedByAKernelAndCopiedReadsBack)
{
    // Each invocation adds one to a counter 4 bytes into the counter buffer. The offset is not
    // zero, so a device that always used the first slot would be caught.
    const char kCount[] = "#version 310 es\n"
                          "layout(local_size_x = 64) in;\n"
                          "layout(binding = 0, offset = 4) uniform atomic_uint counter;\n"
                          "void main() { atomicCounterIncrement(counter); }\n";
    LogCapture log;
    GfxComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kCount), sizeof(kCount) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    GfxBuffer* append = ComputeBuffer(2, 64, 0x4 | kGfxBufferTargetAppend);
    GfxBuffer* destination = ComputeBuffer(3, 16);
    // The count starts at 5 so that both parts show in the result: 256 alone would mean the start
    // value was lost, and 5 alone that the kernel's increments were.
    device->SetComputeBufferCounterValue(ComputeBufferID(2), 5);
    // The counter's slot in the shared counter buffer is the program's offset / 4.
    device->BindComputeBuffer(ComputeBufferID(2), 0x7FFFFFFF, 0, 4, true, true);
    device->DispatchComputeProgram(program, 4, 1, 1);
    // The count is written at byte 8 of the destination, which is the third uint and so out[2].
    // The other elements were never filled and are not checked.
    device->CopyComputeBufferCount(ComputeBufferID(2), ComputeBufferID(3), 8);
    uint32_t out[4] = {};
    device->GetComputeBufferData(ComputeBufferID(3), out, sizeof(out), 0);
    EXPECT_EQ(out[2], 5u + 256u);
    device->DeleteBuffer(append);
    device->DeleteBuffer(destination);
    device->DestroyComputeProgram(program);
}
} // namespace

namespace
{
// A kernel with a constant buffer, a loose uniform, a texture, a buffer texture, an image and
// storage blocks at bindings 0 and 2: the reflection fills a kernel's lists from it.
const char kResolveKernel[] = "#version 320 es\n"
                              "layout(local_size_x = 8, local_size_y = 2) in;\n"
                              "layout(std140) uniform Params { vec4 tint; float scale; };\n"
                              "uniform float looseValue;\n"
                              "uniform highp sampler2D inputTexture;\n"
                              "uniform highp samplerBuffer lookup;\n"
                              "layout(rgba8, binding = 3) uniform writeonly highp image2D outputImage;\n"
                              "layout(std430, binding = 0) buffer Source { float source[]; };\n"
                              "layout(std430, binding = 2) buffer Destination { float destination[]; };\n"
                              "void main() {\n"
                              "  uint i = gl_GlobalInvocationID.x;\n"
                              "  destination[i] = source[i] * scale + looseValue + texelFetch(lookup, int(i)).x +\n"
                              "                   texture(inputTexture, vec2(0.5)).x;\n"
                              "  imageStore(outputImage, ivec2(gl_GlobalInvocationID.xy), tint);\n"
                              "}\n";

// Searches by property ID, which an entry keeps in fields[0], and gives null when the name is not
// listed. The pointer goes into the list itself, so it must not be kept across a resolve or
// anything else that changes the list.
const ComputeKernelParam* Named(const dynamic_array<ComputeKernelParam>& list, const char* name)
{
    for (const ComputeKernelParam& param : list)
        if (param.fields[0] == GetPropertyID(name))
            return &param;
    return nullptr;
}

TEST_F(MesaComputeTest, ResolvingAKernelFillsItsListsFromTheProgramAndAnUpdateOnlyItsBindPoints)
{
    LogCapture log;
    GfxComputeProgram* program =
        device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kResolveKernel), sizeof(kResolveKernel) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> constantBuffers;
    std::vector<ComputeShaderParam> uniforms;
    // The last argument chooses the mode: false fills the empty lists from the program, and true,
    // further down, refreshes lists that already exist.
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, false);

    EXPECT_EQ(kernel.threadGroupSize[0], 8);
    EXPECT_EQ(kernel.threadGroupSize[1], 2);
    // The kernel gives no local_size_z, and GLSL then takes 1.
    EXPECT_EQ(kernel.threadGroupSize[2], 1);
    // Of all the kernel's uniforms only looseValue belongs here: the block's members, the samplers
    // and the image are expected in other lists.
    ASSERT_EQ(uniforms.size(), 1u);
    EXPECT_EQ(uniforms[0].nameID, GetPropertyID("looseValue"));
    EXPECT_EQ(uniforms[0].columns * uniforms[0].rows, 1);
    ASSERT_EQ(constantBuffers.size(), 1u);
    EXPECT_EQ(constantBuffers[0].nameID, GetPropertyID("Params"));
    // By the std140 rules tint takes bytes 0 to 15 and scale bytes 16 to 19, and the block's 20
    // bytes are rounded up to the next multiple of 16, which is 32.
    EXPECT_EQ(constantBuffers[0].byteSize, 32);
    ASSERT_EQ(constantBuffers[0].params.size(), 2u);
    ASSERT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.constantBuffers[0].fields[0], GetPropertyID("Params"));

    // Storage blocks are listed by binding up to the highest: blocks at 0 and 2 give three
    // entries (binding 1 an unnamed one); the buffer texture is a fourth.
    ASSERT_EQ(kernel.buffers.size(), 4u);
    ASSERT_NE(Named(kernel.buffers, "Source"), nullptr);
    ASSERT_NE(Named(kernel.buffers, "Destination"), nullptr);
    ASSERT_NE(Named(kernel.buffers, "lookup"), nullptr);
    // The entry for binding 1 holds -1 in place of a name, so a search with Named passes over it.
    EXPECT_EQ(std::count_if(kernel.buffers.begin(), kernel.buffers.end(), [](const ComputeKernelParam& b) { return b.fields[0] == -1; }),
              1)
        << "the unused binding";
    // fields[2] holds the bind point. For the two storage blocks it is the plain binding number,
    // while a buffer texture also carries the top bit.
    EXPECT_EQ(Named(kernel.buffers, "Source")->fields[2], 0);
    EXPECT_EQ(Named(kernel.buffers, "Destination")->fields[2], 2);
    EXPECT_NE(uint32_t(Named(kernel.buffers, "lookup")->fields[2]) & 0x80000000u, 0u) << "a texture buffer";
    ASSERT_EQ(kernel.textures.size(), 1u);
    ASSERT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(kernel.textures[0].fields[0], GetPropertyID("inputTexture"));
    EXPECT_EQ(kernel.samplers[0], std::make_pair(-1, 0));
    // Kept from the first resolve, because the update below must arrive at the same unit again
    // after the field has been overwritten.
    const int32_t textureUnit = kernel.textures[0].fields[2];
    ASSERT_EQ(kernel.randomWrites.size(), 1u);
    EXPECT_EQ(kernel.randomWrites[0].fields[0], GetPropertyID("outputImage"));
    // The mask keeps the low 16 bits, where the image unit from the layout line is found.
    EXPECT_EQ(kernel.randomWrites[0].fields[2] & 0xFFFF, 3);

    // An update keeps the lists and their other fields, puts the bind points back and drops a
    // texture the program does not have, with its sampler.
    ComputeKernelParam stale;
    stale.fields[0] = GetPropertyID("noSuchTexture");
    kernel.textures.push_back(stale);
    kernel.samplers.push_back(std::make_pair(7, 7));
    // The 42 is a marker: an update that rebuilt the entry instead of correcting it would lose
    // this value.
    kernel.textures[0].fields[1] = 42;
    // The upper half holds 5 and has to survive, while the lower half is a wrong unit to be
    // replaced. With unit 1 the field would go from 0x0005FFFF to 0x00050001.
    kernel.textures[0].fields[2] = int32_t(0x00050000u | 0xFFFFu);
    // No binding in the kernel is 99, so finding 0, 2 and 3 again shows that the update really
    // wrote these fields.
    for (ComputeKernelParam& buffer : kernel.buffers)
        buffer.fields[2] = 99;
    kernel.randomWrites[0].fields[2] = 99;
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, true);
    ASSERT_EQ(kernel.textures.size(), 1u);
    ASSERT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(kernel.textures[0].fields[1], 42);
    EXPECT_EQ(kernel.textures[0].fields[2], int32_t(0x00050000u | uint32_t(textureUnit)));
    EXPECT_EQ(kernel.samplers[0].second, textureUnit);
    // The entries are looked up anew, since the update may have changed the lists.
    EXPECT_EQ(Named(kernel.buffers, "Source")->fields[2], 0);
    EXPECT_EQ(Named(kernel.buffers, "Destination")->fields[2], 2);
    EXPECT_EQ(kernel.randomWrites[0].fields[2] & 0xFFFF, 3);
    EXPECT_EQ(constantBuffers.size(), 1u) << "a listed constant buffer is not added again";
    EXPECT_EQ(constantBuffers[0].params.size(), 2u);
    EXPECT_EQ(kernel.constantBuffers.size(), 1u) << "the bindings are made anew";
    EXPECT_EQ(log.Text(), "");
    device->DestroyComputeProgram(program);
}
} // namespace

namespace
{
// A kernel paints every texel of a 4 x 4 image green; a draw then samples the texture all over
// a colour target.
const char kPaintKernel[] = "#version 310 es\n"
                            "layout(local_size_x = 4, local_size_y = 4) in;\n"
                            "layout(rgba8, binding = 1) uniform writeonly highp image2D painted;\n"
                            "void main() { imageStore(painted, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 1.0, 0.0, 1.0)); }\n";
// Both stages share one text, and the VERTEX or FRAGMENT define selects the part. Vertex IDs 0, 1
// and 2 give the corners (0,0), (2,0) and (0,2), which become (-1,-1), (3,-1) and (-1,3) in clip
// space. That single triangle covers the whole target, and uv runs from 0 to 1 across the visible
// part.
const char kSampleProgram[] = "#version 300 es\n"
                              "#ifdef VERTEX\n"
                              "out highp vec2 uv;\n"
                              "void main() {\n"
                              "    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                              "    uv = corner;\n"
                              "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _Painted;\n"
                              "in highp vec2 uv;\n"
                              "out lowp vec4 fragColour;\n"
                              "void main() { fragColour = texture(_Painted, uv); }\n"
                              "#endif\n";

TEST_F(MesaComputeTest, ATextureAKernelWroteAsAnImageIsSeenByTheDrawThatSamplesIt)
{
    LogCapture log;
    GfxComputeProgram* kernel = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kPaintKernel), sizeof(kPaintKernel) - 1);
    ASSERT_NE(kernel, nullptr) << log.Text();
    GpuProgramCreationParams params;
    GpuProgram* sampler =
        device->CreateGpuProgram(4, reinterpret_cast<const uint8_t*>(kSampleProgram), sizeof(kSampleProgram) - 1, params);
    ASSERT_NE(sampler, nullptr) << log.Text();
    ASSERT_NE(params.paramSet, nullptr);
    // The program has one sampler, so entry 0 is _Painted and its index is the bind point used for
    // the draw.
    ASSERT_EQ(params.paramSet->textureParams.size(), 1u);

    // Red texels to start with; the kernel writes them through image unit 1.
    std::vector<uint8_t> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
    {
        red[i] = 255;
        red[i + 3] = 255;
    }
    TextureUploadDesc upload;
    upload.data = red.data();
    upload.dataSize = red.size();
    upload.width = upload.height = 4;
    upload.format = 8;
    const TextureID texture = device->AllocateTextureID();
    device->UploadTexture2D(texture, upload);
    GfxTextureParams point;
    point.filterMode = 0;
    point.wrapU = point.wrapV = point.wrapW = 1;
    device->SetTextureParams(texture, point);

    const int32_t textureIDs[1] = {texture.m_ID};
    const uint32_t flags[1] = {0x80000000u};
    // The low bits name image unit 1, the binding in the kernel's layout line.
    const int32_t slots[1] = {int32_t(0x80000000u | 1u)};
    const int32_t none[1] = {0};
    // The random-write arrays run in parallel: entry 0 of each describes the same target. Here the
    // texture ID is filled and the buffer value is 0. The struct holds pointers to these local
    // arrays, so they have to live until the update call has read them.
    GfxComputeResources resources;
    resources.randomWriteCount = 1;
    resources.randomWriteBufferValues = none;
    resources.randomWriteTextureIDs = textureIDs;
    resources.randomWriteMips = none;
    resources.randomWriteFlags = flags;
    resources.randomWriteSlots = slots;
    device->SetComputeProgram(kernel);
    device->UpdateComputeResources(resources);
    // One group of 4 x 4 invocations writes each of the 16 texels once.
    device->DispatchComputeProgram(kernel, 1, 1, 1);
    // Taken after the dispatch and before the draw, so a higher stamp later on can only come from
    // the steps in between.
    const uint64_t fetchStampBefore = device->GetBarrierStamp(3);

    constexpr int32_t kSize = 8;
    RenderSurfaceBase* target = MakeDrawTarget(kSize);
    ASSERT_NE(target, nullptr);
    // The black background keeps pixels the draw misses from counting as green.
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    UseProgram(sampler, params.paramSet);
    GfxTextureBinding binding;
    binding.bindPoint = params.paramSet->textureParams[0].index;
    binding.texture = texture;
    device->SetTextures(kShaderFragment, 1, &binding);
    // Sampling what a kernel wrote since the last texture-fetch barrier asks for one; the draw
    // issues it.
    EXPECT_NE(device->GetPendingBarriers() & 0x8u, 0u);
    // Three vertices and no vertex buffer: the positions come from gl_VertexID alone.
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(device->GetPendingBarriers() & 0x8u, 0u);
    // A cleared pending bit alone could mean the request was simply dropped. The higher stamp
    // shows that the barrier was issued.
    EXPECT_GT(device->GetBarrierStamp(3), fetchStampBefore);

    EXPECT_EQ(CountGreen(kSize, 0, kSize), kSize * kSize);

    DestroyDrawTarget(target);
    device->DestroyGpuProgram(sampler);
    device->DeleteTexture(texture);
    device->DestroyComputeProgram(kernel);
    EXPECT_EQ(log.Text(), "");
}
} // namespace

namespace
{
// A kernel scaling a buffer by a constant-buffer value and offsetting it by a loose uniform,
// driven through a compute shader from the kernel's resolved bindings.
const char kScaleKernel[] = "#version 310 es\n"
                            "layout(local_size_x = 64) in;\n"
                            "layout(std140) uniform Scaling { vec4 unused; float factor; };\n"
                            "uniform float shift;\n"
                            "layout(std430, binding = 1) buffer Values { float v[]; };\n"
                            "void main() { v[gl_GlobalInvocationID.x] = v[gl_GlobalInvocationID.x] * factor + shift; }\n";

// Takes the path of a compute shader object instead of binding by hand: values are set by name,
// collected on the CPU side and sent when the kernel is dispatched. The kernel's unused vec4 moves
// factor to byte 16 of its block, so a value written at offset 0 would give wrong results.
TEST_F(MesaComputeTest, AComputeShaderSendsItsConstantBufferValuesAndUniformsToTheKernel)
{
    LogCapture log;
    GfxComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kScaleKernel), sizeof(kScaleKernel) - 1);
    ASSERT_NE(program, nullptr) << log.Text();

    ComputeShaderKernels shader(3, device.get());
    ComputeShaderVariant variant;
    variant.renderer = kGfxRendererOpenGLES3x;
    variant.apiLevel = device->GetContextLevel();
    variant.kernels.resize(1);
    std::vector<ComputeShaderParam> uniforms;
    // The kernel and constant buffers are resolved straight into the variant, which has to be
    // complete before push_back copies it into the shader.
    device->ResolveComputeProgramResources(program, variant.kernels[0], variant.constantBuffers, uniforms, false);
    ASSERT_EQ(variant.constantBuffers.size(), 1u);
    ASSERT_EQ(uniforms.size(), 1u);
    shader.Variants().push_back(variant);
    ASSERT_TRUE(shader.PrepareBindings());
    ASSERT_NE(shader.GetConstantBuffer(0), nullptr);

    // What making the kernel fills: its program, bind points and loose uniforms.
    const ComputeShaderKernel& kernel = shader.Variants()[0].kernels[0];
    ComputeKernelBindings& bindings = *shader.GetKernelBindings(0);
    bindings.program = program;
    // All bind points are set to -1 first, so that only the one constant buffer this kernel has
    // gets a real binding.
    std::fill(std::begin(bindings.constantBufferBindPoints), std::end(bindings.constantBufferBindPoints), -1);
    bindings.constantBufferBindPoints[0] = kernel.constantBuffers[0].fields[2];
    // Values has binding 1, so the list also holds an unnamed entry for binding 0.
    ASSERT_EQ(kernel.buffers.size(), 2u) << "bindings 0 and 1";
    // The loop turns each entry's fields 2, 3 and 4 into three parallel slot arrays that share the
    // index i. The index has to stay the one from kernel.buffers.
    for (size_t i = 0; i < kernel.buffers.size(); ++i)
    {
        bindings.bufferSlots[0][i] = kernel.buffers[i].fields[2];
        bindings.bufferSlots[1][i] = kernel.buffers[i].fields[3];
        bindings.bufferSlots[2][i] = kernel.buffers[i].fields[4];
    }
    bindings.uniforms = uniforms;

    GfxBuffer* buffer = ComputeBuffer(4, 256 * sizeof(float));
    std::vector<float> values(256);
    std::iota(values.begin(), values.end(), 0.0f);
    device->SetComputeBufferData(ComputeBufferID(4), values.data(), 0, 0);
    const float factor = 3.0f;
    const float shift = 0.5f;
    // Both values go through the same call, although factor lives in the constant buffer and shift
    // is a loose uniform.
    shader.SetValueParam(GetPropertyID("factor"), sizeof(factor), &factor);
    shader.SetValueParam(GetPropertyID("shift"), sizeof(shift), &shift);
    // Only bit 0 is set, for constant buffer 0. Setting the loose uniform marks no further buffer.
    EXPECT_EQ(shader.GetDirtyMask(), 1u);
    ASSERT_TRUE(shader.SetBufferParam(0, GetPropertyID("Values"), 4));
    ASSERT_TRUE(shader.DispatchComputeShader(0, 4, 1, 1));
    // The dispatch uploaded the changed constant buffer and cleared its bit, so an unchanged one
    // need not be sent again.
    EXPECT_EQ(shader.GetDirtyMask(), 0u);

    // No expected result is negative, so a -1 left in place shows an element that was not read
    // back.
    std::vector<float> out(256, -1.0f);
    device->GetComputeBufferData(ComputeBufferID(4), out.data(), out.size() * sizeof(float), 0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], values[i] * 3.0f + 0.5f) << "element " << i;

    // A changed value is uploaded for the next dispatch, into fresh storage when the last one
    // may still be read.
    const float half = 0.5f;
    // Only factor changes: shift and the bound buffer have to persist from the first dispatch. The
    // kernel works on its own earlier output, so element 10 goes from 10 to 30.5 and then to 30.5
    // * 0.5 + 0.5 = 15.75, exact in a float.
    shader.SetValueParam(GetPropertyID("factor"), sizeof(half), &half);
    ASSERT_TRUE(shader.DispatchComputeShader(0, 4, 1, 1));
    device->GetComputeBufferData(ComputeBufferID(4), out.data(), out.size() * sizeof(float), 0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], (values[i] * 3.0f + 0.5f) * 0.5f + 0.5f) << "element " << i;
    EXPECT_EQ(log.Text(), "");

    device->DeleteBuffer(buffer);
    device->DestroyComputeProgram(program);
}
} // namespace

namespace
{
// A kernel reading one compute buffer as a sampled texture buffer and writing another as an
// image buffer.
const char kTextureBufferKernel[] = "#version 320 es\n"
                                    "layout(local_size_x = 64) in;\n"
                                    "uniform highp samplerBuffer lookup;\n"
                                    "layout(r32f, binding = 2) uniform writeonly highp imageBuffer written;\n"
                                    "void main() {\n"
                                    "  int i = int(gl_GlobalInvocationID.x);\n"
                                    "  imageStore(written, i, vec4(texelFetch(lookup, i).x * 2.0 + 1.0));\n"
                                    "}\n";

// The source buffer is read through a sampler and the destination written through an image unit,
// so neither is bound as a storage block. Both are still ordinary compute buffers, filled and read
// back by ID.
TEST_F(MesaComputeTest, ComputeBuffersBoundAsTextureBuffersAreSampledAndWrittenAsImages)
{
    ASSERT_TRUE(GetGraphicsCaps().gles.hasTextureBuffers);
    LogCapture log;
    GfxComputeProgram* program =
        device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kTextureBufferKernel), sizeof(kTextureBufferKernel) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> constantBuffers;
    std::vector<ComputeShaderParam> uniforms;
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, false);
    const ComputeKernelParam* lookup = Named(kernel.buffers, "lookup");
    const ComputeKernelParam* written = Named(kernel.randomWrites, "written");
    ASSERT_NE(lookup, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_NE(uint32_t(lookup->fields[2]) & 0x80000000u, 0u);
    // The image buffer's slot carries a marker bit beside its binding 2.
    EXPECT_EQ(uint32_t(written->fields[2]), 0x40000000u | 2u);

    GfxBuffer* source = ComputeBuffer(5, 64 * sizeof(float));
    GfxBuffer* destination = ComputeBuffer(6, 64 * sizeof(float));
    std::vector<float> values(64);
    std::iota(values.begin(), values.end(), 0.0f);
    device->SetComputeBufferData(ComputeBufferID(5), values.data(), 0, 0);

    const int32_t bufferValues[1] = {5};
    // The resolved field is passed on unchanged, since its top bit tells a texture buffer from a
    // storage block. Masking it down to the unit would lose that.
    const int32_t bufferBindings[1] = {lookup->fields[2]};
    // The same -1 serves for both the counter and its offset, because the buffer has no append
    // counter.
    const int32_t noCounter[1] = {-1};
    const int32_t writtenValues[1] = {6};
    const int32_t none[1] = {0};
    const uint32_t bufferFlags[1] = {0};
    const int32_t writtenSlots[1] = {written->fields[2]};
    GfxComputeResources resources;
    resources.bufferCount = 1;
    resources.bufferValues = bufferValues;
    resources.bufferBindings = bufferBindings;
    resources.bufferCounters = noCounter;
    resources.bufferCounterOffsets = noCounter;
    resources.randomWriteCount = 1;
    // Here the buffer value names the destination and the texture ID is 0, the reverse of the
    // texture case above.
    resources.randomWriteBufferValues = writtenValues;
    resources.randomWriteTextureIDs = none;
    resources.randomWriteMips = none;
    resources.randomWriteFlags = bufferFlags;
    resources.randomWriteSlots = writtenSlots;
    device->SetComputeProgram(program);
    device->UpdateComputeResources(resources);
    // One group of 64 invocations covers both buffers. Element 63 should come out as 63 * 2 + 1 =
    // 127.
    device->DispatchComputeProgram(program, 1, 1, 1);

    std::vector<float> out(64, -1.0f);
    device->GetComputeBufferData(ComputeBufferID(6), out.data(), out.size() * sizeof(float), 0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], values[i] * 2.0f + 1.0f) << "element " << i;
    EXPECT_EQ(log.Text(), "");

    device->DeleteBuffer(source);
    device->DeleteBuffer(destination);
    device->DestroyComputeProgram(program);
}
} // namespace

namespace
{
// Two quads made from the vertex IDs alone: vertices 0-3 the left half of the target, 4-7
// the right half; the fragments are green.
const char kHalvesProgram[] = "#version 300 es\n"
                              "#ifdef VERTEX\n"
                              "void main() {\n"
                              "    int corner = gl_VertexID & 3;\n"
                              "    float x = float(gl_VertexID >> 2) + float(corner == 1 || corner == 2);\n"
                              "    float y = float(corner >= 2);\n"
                              "    gl_Position = vec4(x - 1.0, y * 2.0 - 1.0, 0.0, 1.0);\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "out lowp vec4 fragColour;\n"
                              "void main() { fragColour = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                              "#endif\n";

// The vertex shader takes its position from the index value, so the half that turns green tells
// which indices were fetched. Index 5, for example, has corner 1 and x = 1 + 1 = 2, which puts it
// at (1, -1), the lower right of the right half.
TEST_F(MesaComputeTest, IndexedDrawsWithoutVertexStreamsDrawTheIndicesTheyName)
{
    LogCapture log;
    GpuProgramCreationParams params;
    GpuProgram* program =
        device->CreateGpuProgram(4, reinterpret_cast<const uint8_t*>(kHalvesProgram), sizeof(kHalvesProgram) - 1, params);
    ASSERT_NE(program, nullptr) << log.Text();
    // Left quad's two triangles, then the right quad's.
    const uint16_t indices16[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const uint32_t indices32[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // One description serves both index buffers, so size and format have to be changed together
    // before the second is created: 24 bytes for the 16-bit indices, 48 for the 32-bit ones.
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetIndex;
    desc.size = sizeof(indices16);
    desc.format = kGfxIndexFormat16;
    GfxBuffer* shortIndices = device->CreateBuffer(desc, indices16);
    desc.size = sizeof(indices32);
    desc.format = kGfxIndexFormat32;
    GfxBuffer* longIndices = device->CreateBuffer(desc, indices32);
    // Indirect arguments: count, instances, first index, base vertex, base instance.
    GfxBuffer* arguments = ComputeBuffer(9, 5 * sizeof(uint32_t), 0x40 | 0x4);
    // Six indices from the seventh on, drawn once: the right half.
    const uint32_t rightHalf[5] = {6, 1, 6, 0, 0};
    device->SetComputeBufferData(ComputeBufferID(9), rightHalf, sizeof(rightHalf), 0);

    constexpr int32_t kSize = 8;
    RenderSurfaceBase* target = MakeDrawTarget(kSize);
    ASSERT_NE(target, nullptr);
    UseProgram(program, params.paramSet);

    // firstIndex matters only to direct draws and arguments only to indirect ones. left and right
    // say which halves should be green.
    struct Case
    {
        const char* name;
        GfxBuffer* indices;
        int32_t firstIndex;
        bool indirect;
        ComputeBufferID arguments;
        bool left, right;
    };
    // The indirect rows leave firstIndex at 0, so the right half can turn green only if the offset
    // comes from the argument buffer. The rows that draw nothing cover a missing index buffer,
    // direct and indirect, and an argument ID that no buffer has.
    const Case cases[] = {
        {"16-bit indices from the seventh", shortIndices, 6, false, {}, false, true},
        {"32-bit indices from the first", longIndices, 0, false, {}, true, false},
        {"no index buffer draws nothing", nullptr, 0, false, {}, false, false},
        {"arguments from a compute buffer", shortIndices, 0, true, ComputeBufferID(9), false, true},
        {"an unknown argument buffer draws nothing", shortIndices, 0, true, ComputeBufferID(77), false, false},
        {"indirect without index buffer draws nothing", nullptr, 0, true, ComputeBufferID(9), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from black, or green left by the case before would hide a draw that did
        // nothing or add a half that should be empty.
        device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // Through the interface's slots, as the threaded worker and command buffers call them.
        GfxDevice& api = *device;
        if (c.indirect)
            api.DrawIndexedIndirect(kPrimitiveTriangles, c.indices, c.arguments, 0);
        else
            api.DrawIndexedInstanced(kPrimitiveTriangles, c.indices, 6, 1, c.firstIndex);
        // Each half is 4 columns by 8 rows, so a filled one counts 32 pixels and an empty one 0.
        EXPECT_EQ(CountGreen(kSize, 0, kSize / 2), c.left ? kSize * kSize / 2 : 0);
        EXPECT_EQ(CountGreen(kSize, kSize / 2, kSize), c.right ? kSize * kSize / 2 : 0);
    }

    DestroyDrawTarget(target);
    device->DestroyGpuProgram(program);
    device->DeleteBuffer(shortIndices);
    device->DeleteBuffer(longIndices);
    device->DeleteBuffer(arguments);
    // The draws without a usable buffer must also be silent: they are skipped with no log line,
    // and TearDown checks that they left no GL error.
    EXPECT_EQ(log.Text(), "");
}
} // namespace
