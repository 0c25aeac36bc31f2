// Dispatching a compute kernel on Mesa's headless OpenGL ES at context level 4. The engine
// side runs ComputeShaderKernels::DispatchComputeShader with unchanged parameters (kernel
// check, constant buffers, resources, barrier bookkeeping, DispatchComputeProgram); the direct
// side calls glDispatchCompute with the same program and buffer bound. "ratio" is the engine
// side's time over the direct calls'.
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "MesaBenchDevice.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxBuffer.h"
#include "gles/GfxDeviceGLES.h"
#include "shaders/compute/ComputeShaderKernels.h"

namespace
{
// Multiplying by 1.0 leaves the data unchanged however many rounds run. Each group handles 64
// floats, so a dispatch of 4 groups covers exactly the 256 in the buffer.
const char kDoubleKernel[] = "#version 310 es\n"
                             "layout(local_size_x = 64) in;\n"
                             "layout(std430, binding = 0) buffer Values { float v[]; };\n"
                             "void main() { v[gl_GlobalInvocationID.x] *= 1.0; }\n";
constexpr int32_t kValuesName = 20;
constexpr uint32_t kBufferID = 1;

// Builds the shader's variant, kernel and bindings by hand instead of loading them, then times
// dispatches of the same 4 groups through the engine and directly.
void DispatchSideBySide(benchmark::State& state, GfxDeviceGLES& device)
{
    if ((GetGraphicsCaps().featureFlags & 0x4000u) == 0)
    {
        state.SkipWithError("no compute at this context level");
        return;
    }
    // The length leaves out the string's terminating zero.
    GfxComputeProgram* program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDoubleKernel), sizeof(kDoubleKernel) - 1);
    GfxBufferDesc desc;
    // 256 floats are 1024 bytes, tightly packed as std430 lays out a float array.
    desc.size = 256 * sizeof(float);
    desc.target = 0x4;
    desc.bufferID = kBufferID;
    std::vector<float> values(256, 1.0f);
    GfxBuffer* buffer = device.CreateBuffer(desc, values.data());
    if (program == nullptr || buffer == nullptr)
    {
        state.SkipWithError("the kernel or its buffer could not be made");
        return;
    }

    ComputeShaderKernels shader(0, &device);
    ComputeShaderVariant variant;
    variant.renderer = kGfxRendererOpenGLES3x;
    // Renderer and level are taken to match the running device, so that the shader can pick this
    // variant.
    variant.apiLevel = device.GetContextLevel();
    ComputeShaderKernel kernel;
    kernel.buffers.push_back(ComputeKernelParam{{kValuesName, -1, 0, -1, -1}});
    variant.kernels.push_back(kernel);
    shader.Variants().push_back(variant);
    // The bindings are prepared only after the variant is in the list, and they must exist before
    // GetKernelBindings is dereferenced and given the program.
    shader.PrepareBindings();
    ComputeKernelBindings& bindings = *shader.GetKernelBindings(0);
    bindings.program = program;
    // The kernel declares one storage buffer and nothing else, so the other bind points are set to
    // -1.
    std::fill(std::begin(bindings.constantBufferBindPoints), std::end(bindings.constantBufferBindPoints), -1);
    bindings.bufferSlots[1][0] = -1;
    bindings.bufferSlots[2][0] = -1;
    // Ties the kernel's parameter name to the ID that the buffer was created with; both must
    // match.
    shader.SetBufferParam(0, kValuesName, int32_t(kBufferID));

    const GLEntryPointsGLES& gl = device.GetApi().gl;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        // The direct call binds nothing itself and relies on the program and buffer that the
        // engine's dispatches leave bound.
        sides.Round([&] { shader.DispatchComputeShader(0, 4, 1, 1); }, [&] { gl.glDispatchCompute(4, 1, 1); });
    }
    // Waits for the queued dispatches before the buffer and program they use are deleted.
    gl.glFinish();
    sides.Report(state);
    device.DeleteBuffer(buffer);
    device.DestroyComputeProgram(program);
}

void BM_GLESComputeDispatch(benchmark::State& state)
{
    // The texture ID map must outlive the device, so the inner scope ends the device's life before
    // the map is destroyed. Without a device nothing is dispatched.
    CreateTextureIdMap();
    {
        MesaBenchDevice mesa(state, 0);
        if (mesa.Device() != nullptr)
            DispatchSideBySide(state, static_cast<GfxDeviceGLES&>(*mesa.Device()));
    }
    DestroyTextureIdMap();
}
BENCHMARK(BM_GLESComputeDispatch)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
