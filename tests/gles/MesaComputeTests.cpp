// Compute on Mesa's headless OpenGL ES at context level 4: kernels the project writes in GLSL
// ES 3.10 run through the device and their writes reach later reads.
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "support/LogCapture.h"

namespace
{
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
};

const char kDoubleKernel[] = "#version 310 es\n"
                             "layout(local_size_x = 64) in;\n"
                             "layout(std430, binding = 0) buffer Values { float v[]; };\n"
                             "void main() { v[gl_GlobalInvocationID.x] *= 2.0; }\n";

class MesaComputeTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite() { gComputeContext = EAGLContext::Create(EAGLContext::kOpenGLES3).release(); }
    static void TearDownTestSuite()
    {
        EAGLContext::ClearCurrent();
        delete gComputeContext;
        gComputeContext = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        if (gComputeContext == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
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
            EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
            GfxDevice* raw = device.release();
            DeleteLabelled(raw, kMemGfxDevice);
        }
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        EAGLContext::ClearCurrent();
        FakeGLTest::TearDown();
    }
    GfxBuffer* ComputeBuffer(uint32_t id, uint64_t size, uint32_t target = 0x4)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.bufferID = id;
        return device->CreateBuffer(desc, nullptr);
    }

    struct NoDelete
    {
        void operator()(GfxDeviceGLES*) const {}
    };
    std::unique_ptr<GfxDeviceGLES, NoDelete> device;
};

TEST_F(MesaComputeTest, AKernelDoublesAComputeBufferAndTheReadBackSeesIt)
{
    LogCapture log;
    GfxComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDoubleKernel), sizeof(kDoubleKernel) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    GfxBuffer* buffer = ComputeBuffer(1, 256 * sizeof(float));
    std::vector<float> values(256);
    std::iota(values.begin(), values.end(), 1.0f);
    device->SetComputeBufferData(ComputeBufferID(1), values.data(), 0, 0);
    device->BindComputeBuffer(ComputeBufferID(1), 0, -1, -1, true, true);
    device->DispatchComputeProgram(program, 4, 1, 1);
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
    const char broken[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { undefined(); }\n";
    EXPECT_EQ(device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), sizeof(broken) - 1), nullptr);
}
} // namespace

namespace
{
TEST_F(MesaComputeTest, AnAppendCounterSetCountedByAKernelAndCopiedReadsBack)
{
    const char kCount[] = "#version 310 es\n"
                          "layout(local_size_x = 64) in;\n"
                          "layout(binding = 0, offset = 4) uniform atomic_uint counter;\n"
                          "void main() { atomicCounterIncrement(counter); }\n";
    LogCapture log;
    GfxComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kCount), sizeof(kCount) - 1);
    ASSERT_NE(program, nullptr) << log.Text();
    GfxBuffer* append = ComputeBuffer(2, 64, 0x4 | kGfxBufferTargetAppend);
    GfxBuffer* destination = ComputeBuffer(3, 16);
    device->SetComputeBufferCounterValue(ComputeBufferID(2), 5);
    // The counter's slot in the shared counter buffer is the program's offset / 4.
    device->BindComputeBuffer(ComputeBufferID(2), 0x7FFFFFFF, 0, 4, true, true);
    device->DispatchComputeProgram(program, 4, 1, 1);
    device->CopyComputeBufferCount(ComputeBufferID(2), ComputeBufferID(3), 8);
    uint32_t out[4] = {};
    device->GetComputeBufferData(ComputeBufferID(3), out, sizeof(out), 0);
    EXPECT_EQ(out[2], 5u + 256u);
    device->DeleteBuffer(append);
    device->DeleteBuffer(destination);
    device->DestroyComputeProgram(program);
}
} // namespace
