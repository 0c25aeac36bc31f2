// Compute shader variants, parameter values, kernel checks and dispatch against a device that
// records what the shader asks of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/MinimalGfxDevice.h"
#include "shaders/compute/ComputeShaderKernels.h"
#include "support/LogCapture.h"

namespace
{
// Stands in for a GPU: each override appends strings to one list and does no real work, so a test
// can compare the whole sequence of calls, order included.
class RecordingComputeDevice final : public MinimalGfxDevice
{
public:
    explicit RecordingComputeDevice(GfxDeviceRenderer renderer) { SetRenderer(renderer); }
    void SetComputeUniform(GfxComputeProgram* program, const ComputeShaderParam& uniform, uint32_t size, const void*) override
    {
        // Handles are printed in decimal, so a program made by FakeProgram(0x100) appears as 256.
        calls.push_back("uniform " + std::to_string(reinterpret_cast<uintptr_t>(program)) + " " + std::to_string(uniform.offset) + " " +
                        std::to_string(size));
    }
    void SetComputeProgram(GfxComputeProgram*) override { calls.push_back("program"); }
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** out) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Handles are made-up addresses that must not be dereferenced. Numbering restarts at
            // 0x1000 on each call, so buffers created a second time get 4096 and 4097 again.
            out[i] = reinterpret_cast<GfxComputeConstantBuffer*>(uintptr_t(0x1000 + i));
            calls.push_back("create " + std::to_string(sizes[i]));
        }
    }
    void DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Null entries leave no record, so destroying an array that was never filled adds
            // nothing to the list. The entry is cleared afterwards, so the caller keeps no stale
            // handle.
            if (buffers[i] != nullptr)
                calls.push_back("destroy " + std::to_string(reinterpret_cast<uintptr_t>(buffers[i])));
            buffers[i] = nullptr;
        }
    }
    // Each buffer as handle:offset+size@bind point.
    void UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers, uint32_t dirty, const uint32_t* offsets,
                                      const uint32_t* sizes, const int32_t* bindPoints, const uint8_t*, size_t dataSize) override
    {
        // The first two numbers are the buffer count and the dirty mask. "constants 1 1
        // 4096:0+128@0 of 128" is one buffer with dirty bit 0 set, handle 4096, 128 bytes from
        // offset 0 at bind point 0, out of 128 bytes of data.
        std::string text = "constants " + std::to_string(count) + " " + std::to_string(dirty);
        for (uint32_t i = 0; i < count; ++i)
            text += " " + std::to_string(reinterpret_cast<uintptr_t>(buffers[i])) + ":" + std::to_string(offsets[i]) + "+" +
                    std::to_string(sizes[i]) + "@" + std::to_string(bindPoints[i]);
        calls.push_back(text + " of " + std::to_string(dataSize));
    }
    void UpdateComputeResources(const GfxComputeResources& resources) override
    {
        // Only the first buffer's value is recorded, and 0 takes its place when there are no
        // buffers, so an empty list is not read.
        calls.push_back("resources " + std::to_string(resources.bufferCount) + " " +
                        std::to_string(resources.bufferCount > 0 ? resources.bufferValues[0] : 0));
    }
    void DispatchComputeProgram(GfxComputeProgram*, uint32_t x, uint32_t y, uint32_t z) override
    {
        calls.push_back("dispatch " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    }
    void DispatchComputeProgramIndirect(GfxComputeProgram*, ComputeBufferID arguments, uint32_t offset) override
    {
        calls.push_back("indirect " + std::to_string(arguments.m_ID) + "+" + std::to_string(offset));
    }
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override
    {
        calls.push_back("counter " + std::to_string(buffer.m_ID) + " " + std::to_string(value));
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        calls.push_back("copy " + std::to_string(source.m_ID) + " " + std::to_string(destination.m_ID) + " " + std::to_string(offset));
    }

    // Public so that a test can clear it after its setup and then compare only the calls of the
    // step it checks.
    std::vector<std::string> calls;
};

// Turns a number into a non-null program handle. The recording device prints or ignores it and
// never looks behind it.
GfxComputeProgram* FakeProgram(uintptr_t n)
{
    return reinterpret_cast<GfxComputeProgram*>(n);
}

// The capabilities are global, so they are reset both before and after each test. The feature bit
// 0x4000 must be set for a dispatch to be accepted; KernelChecksAndDispatch clears it to see the
// refusal.
class ComputeShaderKernelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCaps();
        GetGraphicsCaps().featureFlags |= 0x4000;
        GetGraphicsCaps().gles.level = 4;
    }
    void TearDown() override { ResetGraphicsCaps(); }
    // A variant at the level with one constant buffer of a float4x4, a float and three vectors,
    // and two kernels that both read the loose uniform 900.
    ComputeShaderVariant& AddVariant(ComputeShaderKernels& shader, int32_t level)
    {
        // The parameters fill the 128 bytes like this: name 10 takes bytes 0 to 63, name 11 takes
        // 64 to 67, and name 12 takes 80 to 127 as three vectors of 16 bytes. Bytes 68 to 79
        // belong to no parameter.
        ComputeShaderVariant variant;
        variant.renderer = kGfxRendererOpenGLES3x;
        variant.apiLevel = level;
        ComputeShaderCB cb;
        cb.nameID = 1;
        cb.byteSize = 128;
        cb.params = {{10, 0, 0, 0, 4, 4}, {11, 0, 64, 0, 1, 1}, {12, 0, 80, 3, 1, 4}};
        variant.constantBuffers.push_back(cb);
        for (int32_t k = 0; k < 2; ++k)
        {
            ComputeShaderKernel kernel;
            kernel.nameID = 100 + k;
            kernel.buffers.push_back(ComputeKernelParam{{20, -1, 0, -1, -1}});
            variant.kernels.push_back(kernel);
        }
        shader.Variants().push_back(variant);
        // The reference is to the entry inside the shader's own list, not to the local copy, so a
        // test can extend the variant before it calls Bind.
        return shader.Variants().back();
    }
    // Prepares the bindings and fills in by hand what a real program would supply. PrepareBindings
    // must come first, since the kernel count and the bindings are read after it. Kernel 0 gets
    // program 256 and offset 7 for uniform 900, kernel 1 gets 257 and 8, so recorded calls show
    // which kernel they came from.
    void Bind(ComputeShaderKernels& shader)
    {
        ASSERT_TRUE(shader.PrepareBindings());
        for (int32_t k = 0; k < shader.GetKernelCount(); ++k)
        {
            ComputeKernelBindings& bindings = *shader.GetKernelBindings(k);
            bindings.program = FakeProgram(uintptr_t(0x100 + k));
            bindings.uniforms.push_back({900, 0, 7 + k, 0, 1, 4});
            // All bind points start at -1, then constant buffer 0 is given point 0, which shows up
            // as "@0" in the recorded constants call.
            std::fill(std::begin(bindings.constantBufferBindPoints), std::end(bindings.constantBufferBindPoints), -1);
            bindings.constantBufferBindPoints[0] = 0;
        }
    }

    // Being a fixture member, the device outlives the shaders that tests create as locals. That
    // matters because a shader calls the device again when it is destroyed.
    RecordingComputeDevice device{kGfxRendererOpenGLES3x};
};

TEST_F(ComputeShaderKernelsTest, TheRunningDeviceTakesTheBestLevelBelowItsOwn)
{
    ComputeShaderKernels shader(5, &device);
    AddVariant(shader, 2);
    AddVariant(shader, 4);
    GetGraphicsCaps().gles.level = 3;
    // With the device at level 3 the level 4 variant is too high, so level 2 wins. At level 4 an
    // equal level is accepted and preferred over 2.
    ComputeShaderVariant* chosen = shader.GetCompatibleVariant(ComputeShaderKernels::kRunningRenderer, 0);
    EXPECT_EQ(chosen->apiLevel, 2);
    GetGraphicsCaps().gles.level = 4;
    EXPECT_EQ(shader.GetCompatibleVariant(ComputeShaderKernels::kRunningRenderer, 0)->apiLevel, 4);
    // An explicit renderer takes exact matches only: level 3 gets a new empty variant.
    ComputeShaderVariant* exact = shader.GetCompatibleVariant(kGfxRendererOpenGLES3x, 3);
    EXPECT_EQ(exact->apiLevel, 3);
    EXPECT_TRUE(exact->kernels.empty());
    // The failed exact lookup added its empty variant to the list, taking it from 2 to 3, so a
    // lookup can change Variants().
    EXPECT_EQ(shader.Variants().size(), 3u);
}

TEST_F(ComputeShaderKernelsTest, NoVariantForTheDeviceGivesAnEmptyOneWhoseKernelsAreOutOfRange)
{
    ComputeShaderKernels shader(5, &device);
    GetGraphicsCaps().gles.level = 4;
    // Preparing succeeds even without a matching variant. The shader then simply has no kernels,
    // and index 0 is already out of range.
    ASSERT_TRUE(shader.PrepareBindings());
    EXPECT_EQ(shader.GetKernelCount(), 0);
    LogCapture log;
    EXPECT_FALSE(shader.DispatchComputeShader(0, 1, 1, 1));
    EXPECT_FALSE(shader.SetBufferParam(0, 20, 3));
    EXPECT_FALSE(shader.SetTextureParam(0, 20, TextureID(3), 0));
    // Three calls are refused but this text is counted twice, so one of them does not report it.
    EXPECT_EQ(log.Count("Kernel index (0) out of range"), 2u) << log.Text();
    EXPECT_TRUE(device.calls.empty());
}

namespace
{
// Textures 9 and 11 are skipped; every question is counted.
int gSkipQuestions = 0;
// Installed through its address, so it can carry no state of its own. The count therefore lives in
// a file-level variable that the test resets before each step.
bool SkipNineAndEleven(TextureID texture)
{
    ++gSkipQuestions;
    return texture.m_ID == 9 || texture.m_ID == 11;
}
} // namespace

TEST_F(ComputeShaderKernelsTest, TexturesTheSkipQueryNamesAreAcceptedWithNothingChanged)
{
    ComputeShaderKernels shader(5, &device);
    ComputeShaderVariant& variant = AddVariant(shader, 4);
    // Two texture parameters and a random-write target of name 30 in kernel 0.
    variant.kernels[0].textures.push_back(ComputeKernelParam{{30, 0, 0, -1, -1}});
    // Both texture parameters share name 30 but use slots 0 and 1, so one SetTextureParam call has
    // to reach both slots as well as the random-write target below.
    variant.kernels[0].textures.push_back(ComputeKernelParam{{30, 1, 1, -1, -1}});
    variant.kernels[0].randomWrites.push_back(ComputeKernelParam{{30, -1, 0, -1, -1}});
    Bind(shader);
    // The query is global, so the installed one is saved here and put back at the end. Otherwise
    // later tests would run with SkipNineAndEleven.
    const ComputeTextureSkipQuery installed = GetComputeTextureSkipQuery();
    ComputeKernelBindings& bindings = *shader.GetKernelBindings(0);
    // Checks that the two texture slots and the random-write target agree, which shows that a call
    // was applied to them all or to none.
    auto expectBound = [&](int32_t id, int32_t mip) {
        EXPECT_EQ(bindings.textureIDs[0], id);
        EXPECT_EQ(bindings.textureIDs[1], id);
        EXPECT_EQ(bindings.textureMips[1], mip);
        EXPECT_EQ(bindings.randomWriteTextureIDs[0], id);
        EXPECT_EQ(bindings.randomWriteMips[0], mip);
    };

    // Without a query every texture is bound.
    SetComputeTextureSkipQuery(nullptr);
    EXPECT_TRUE(shader.SetTextureParam(0, 30, TextureID(9), 1));
    // Texture 9 is one the query would skip, so its being bound here shows that the skipping comes
    // from the query alone.
    expectBound(9, 1);
    EXPECT_NE(bindings.randomWriteFlags[0] & ComputeKernelBindings::kTextureFlag, 0u);

    SetComputeTextureSkipQuery(&SkipNineAndEleven);
    gSkipQuestions = 0;
    struct Case
    {
        int32_t texture, mip;
        int32_t boundAfter, mipAfter;
        int questions;
    };
    // The rows depend on their order: the second expects 7 and mip 2 because the first row left
    // them there.
    const Case cases[] = {
        {7, 2, 7, 2, 1},  // answered false: bound
        {11, 3, 7, 2, 1}, // answered true: accepted, the earlier binding stays
        {0, 4, 0, 4, 0},  // no texture: never asked, bound
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture);
        gSkipQuestions = 0;
        // Cleared for each row, so a flag found afterwards was set by this very call.
        bindings.randomWriteFlags[0] = 0;
        EXPECT_TRUE(shader.SetTextureParam(0, 30, TextureID(c.texture), c.mip));
        expectBound(c.boundAfter, c.mipAfter);
        EXPECT_EQ(gSkipQuestions, c.questions);
        // A skipped texture does not mark the target as a texture either.
        EXPECT_EQ(bindings.randomWriteFlags[0] != 0, c.texture != 11);
    }
    // The kernel index is checked before the query is asked.
    gSkipQuestions = 0;
    // The variant has kernels 0 and 1, so 2 is out of range. The result also tells the two cases
    // apart: a skipped texture returns true, a bad index returns false.
    EXPECT_FALSE(shader.SetTextureParam(2, 30, TextureID(11), 0));
    EXPECT_EQ(gSkipQuestions, 0);
    SetComputeTextureSkipQuery(installed);
}

TEST_F(ComputeShaderKernelsTest, ValuesFillTheBlockByParameterSizeAndLooseUniformsReachEveryKernel)
{
    ComputeShaderKernels shader(5, &device);
    AddVariant(shader, 4);
    Bind(shader);
    // The bytes run from 1 to 80 and none is zero, so every copied byte differs from the zeros of
    // an untouched block.
    uint8_t source[80];
    for (int i = 0; i < 80; ++i)
        source[i] = uint8_t(i + 1);
    const struct
    {
        // Sizes come from the parameter's shape in 4-byte floats: 4 x 4 gives 64, a single float
        // gives 4, and three vectors of four give 48. The 80 bytes passed in cover each of them.
        int32_t name;
        uint32_t offset, size;
    } cases[] = {{10, 0, 64}, {11, 64, 4}, {12, 80, 48}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each value is given more bytes than it takes; the rest of the block stays zero.
        ComputeShaderKernels fresh(5, &device);
        AddVariant(fresh, 4);
        Bind(fresh);
        fresh.SetValueParam(c.name, 80, source);
        const dynamic_array<uint8_t>& block = fresh.GetBlock();
        ASSERT_EQ(block.size(), 128u);
        EXPECT_EQ(std::memcmp(block.data() + c.offset, source, c.size), 0);
        // Guards against writing past a parameter. For name 11, bytes 0 to 63 and 68 to 127 must
        // still be zero.
        for (uint32_t i = 0; i < 128; ++i)
        {
            if (i < c.offset || i >= c.offset + c.size)
            {
                ASSERT_EQ(block[i], 0) << i;
            }
        }
        // Bit 0 stands for constant buffer 0, the only one in this variant.
        EXPECT_EQ(fresh.GetDirtyMask(), 1u);
    }
    device.calls.clear();
    const float vector[4] = {1, 2, 3, 4};
    shader.SetValueParam(900, 16, vector);
    // Name 900 is in no constant buffer, so it goes straight to the device, once for each kernel
    // with that kernel's own program and offset.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"uniform 256 7 16", "uniform 257 8 16"}));
}

TEST_F(ComputeShaderKernelsTest, ValuesOutsideTheBlockAndOversizedBindingListsAreRefused)
{
    ComputeShaderKernels shader(5, &device);
    ComputeShaderVariant& variant = AddVariant(shader, 4);
    // A 16-byte vector at offset 120 would end at 136, past the 128 bytes of the buffer. The value
    // is refused and no dirty bit is set.
    variant.constantBuffers[0].params.push_back({13, 0, 120, 0, 1, 4});
    Bind(shader);
    LogCapture log;
    const float value[4] = {1, 2, 3, 4};
    shader.SetValueParam(13, 16, value);
    EXPECT_TRUE(log.Contains("lies outside its constant buffer")) << log.Text();
    EXPECT_EQ(shader.GetDirtyMask(), 0u);

    // The kernel already has one buffer from AddVariant, so these 17 make 18, over the limit of
    // 16.
    for (int i = 0; i < 17; ++i)
        variant.kernels[0].buffers.push_back(ComputeKernelParam{{30 + i, -1, i, -1, -1}});
    EXPECT_FALSE(shader.PrepareBindings());
    EXPECT_TRUE(log.Contains("at most 16 are supported")) << log.Text();
}

TEST_F(ComputeShaderKernelsTest, KernelChecksAndDispatch)
{
    ComputeShaderKernels shader(5, &device);
    AddVariant(shader, 4);
    Bind(shader);
    LogCapture log;
    // Only kernel 1 loses its program. Kernel 0 stays usable for the dispatches below.
    shader.GetKernelBindings(1)->program = nullptr;
    EXPECT_FALSE(shader.DispatchComputeShader(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains("Kernel at index (1) is invalid")) << log.Text();

    const float value = 2;
    // Marks constant buffer 0 dirty, which the mask of 1 in the recorded constants call reflects.
    shader.SetValueParam(11, 4, &value);
    EXPECT_TRUE(shader.SetBufferParam(0, 20, 42));
    device.calls.clear();
    EXPECT_TRUE(shader.DispatchComputeShader(0, 8, 2, 1));
    // Program, constants and resources must all reach the device before the dispatch itself. 4096
    // is the first made-up buffer handle and 42 the value set for name 20.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"program", "constants 1 1 4096:0+128@0 of 128", "resources 1 42", "dispatch 8,2,1"}));
    // The kernel binds buffer 0: its dirty bit is cleared by the dispatch.
    EXPECT_EQ(shader.GetDirtyMask(), 0u);

    // The indirect form checks and binds the same way and clears the same dirty bits.
    shader.SetValueParam(11, 4, &value);
    // The value was set again because the first dispatch had cleared the dirty bit. Clearing the
    // list leaves only the indirect dispatch to compare.
    device.calls.clear();
    EXPECT_TRUE(shader.DispatchComputeShaderIndirect(0, ComputeBufferID(9), 12));
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"program", "constants 1 1 4096:0+128@0 of 128", "resources 1 42", "indirect 9+12"}));
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
    EXPECT_FALSE(shader.DispatchComputeShaderIndirect(1, ComputeBufferID(9), 12));

    GetGraphicsCaps().featureFlags &= ~0x4000u;
    device.calls.clear();
    // Kernel 0 still has its program, so the missing feature bit alone causes this refusal, and it
    // happens before any call to the device.
    EXPECT_FALSE(shader.DispatchComputeShader(0, 1, 1, 1));
    EXPECT_TRUE(log.Contains("Platform does not support compute shaders")) << log.Text();
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(ComputeShaderKernelsTest, CounterOperationsNeedStorageAndACounterType)
{
    GfxBufferDesc desc;
    desc.bufferID = 7;
    GfxBuffer counter(desc);
    desc.bufferID = 8;
    GfxBuffer destination(desc);
    desc.bufferID = 0;
    GfxBuffer noStorage(desc);
    // Of these three calls only this one is recorded. The next has type 0, which has no counter,
    // and the third has buffer ID 0, meaning no storage. Both are dropped.
    ComputeBuffer::SetCounterValue(device, &counter, ComputeBuffer::kAppend, 5);
    ComputeBuffer::SetCounterValue(device, &counter, 0, 6);
    ComputeBuffer::SetCounterValue(device, &noStorage, ComputeBuffer::kCounter, 7);
    LogCapture log;
    ComputeBuffer::CopyCount(device, &counter, ComputeBuffer::kCounter, &destination, 6);
    EXPECT_TRUE(log.Contains("dstOffsetBytes must be a multiple of 4")) << log.Text();
    // The offset 6 is reported as not a multiple of 4, yet the copy is still passed on to the
    // device.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"counter 7 5", "copy 7 8 6"}));
}
} // namespace

namespace
{
TEST_F(ComputeShaderKernelsTest, TheDevicesConstantBuffersLiveFromPreparingTheBindingsToTheShadersEnd)
{
    {
        ComputeShaderKernels shader(5, &device);
        ComputeShaderVariant& variant = AddVariant(shader, 4);
        ComputeShaderCB second;
        second.nameID = 2;
        second.byteSize = 32;
        variant.constantBuffers.push_back(second);
        ASSERT_TRUE(shader.PrepareBindings());
        // The first preparation has nothing to give back, so only the two creations appear, in the
        // order of the variant's constant buffers.
        EXPECT_EQ(device.calls, (std::vector<std::string>{"create 128", "create 32"}));
        EXPECT_NE(shader.GetConstantBuffer(1), nullptr);
        // Preparing again gives the old buffers back first.
        device.calls.clear();
        ASSERT_TRUE(shader.PrepareBindings());
        // The old handles are destroyed before the new ones are made, so preparing repeatedly does
        // not pile up buffers.
        EXPECT_EQ(device.calls, (std::vector<std::string>{"destroy 4096", "destroy 4097", "create 128", "create 32"}));
        device.calls.clear();
    }
    // The inner block ends the shader's life while the device is still there to record it, and the
    // list was cleared just before, so these two calls come from the destructor.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"destroy 4096", "destroy 4097"}));
}
} // namespace
