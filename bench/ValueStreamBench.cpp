// Writing the full value stream of a 20-parameter program (scalars, vectors, matrices and an
// array, half of them from the draw's sheet and half from the global one) against a memcpy of
// as many bytes into a reused array. "ratio" is the stream's time over the copy's time in the
// same run: the cost of resolving and framing the values beyond moving their bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/containers/dynamic_array.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// Measures value stream writes and plain copies in two batches per benchmark iteration, with its
// own clock readings. Setup builds the parameter set and both property sheets once and does one
// trial write to learn the stream's size. That size then fixes how much the copy moves and how
// much both output arrays reserve. The counters are computed from the times summed over all
// iterations.
constexpr int kParameters = 20;
// Each batch has only one clock reading at either end, so the cost of reading the clock is spread
// over 20,000 writes.
constexpr int kWritesPerRound = 20000;

struct ProgramSetup
{
    GpuProgramParamSet params;
    ShaderPropertySheet local{kMemTempAlloc};
    ShaderPropertySheet global{kMemTempAlloc};
    // Size of the trial write in Setup, in bytes.
    size_t streamBytes = 0;
};

ProgramSetup& Setup()
{
    // The lambda runs on the first call only. The object is never deleted, so no destructor runs
    // for it at exit.
    static ProgramSetup* setup = [] {
        // Must come before the GetPropertyID calls in the loop.
        InitializePropertyNameRegistry();
        ProgramSetup* s = new ProgramSetup();
        int32_t offset = 0;
        for (int i = 0; i < kParameters; ++i)
        {
            const std::string name = "_BenchValue" + std::to_string(i);
            const int32_t id = GetPropertyID(name.c_str());
            // Even parameters are local and odd ones global, so the scalars are all local, while
            // the matrices and the array are all global.
            ShaderPropertySheet& sheet = i % 2 == 0 ? s->local : s->global;
            switch (i % 4)
            {
                case 0:
                    s->params.AddVectorParam(name.c_str(), offset, 0, kShaderParamFloat, 1, -1, -1, nullptr);
                    sheet.SetFloat(id, float(i));
                    // A scalar also advances the offset by 16, so every value starts at a multiple
                    // of 16.
                    offset += 16;
                    break;
                case 1:
                case 2:
                    s->params.AddVectorParam(name.c_str(), offset, 0, kShaderParamFloat, 4, -1, -1, nullptr);
                    sheet.SetVector(id, Vector4f(float(i), 1, 2, 3));
                    offset += 16;
                    break;
                default:
                    // Of the indices that reach this case (3, 7, 11, 15, 19), the first becomes
                    // the array and the other four matrices. The offsets end at 5 * 16 + 10 * 16 +
                    // 64 + 4 * 64 = 560.
                    if (i == 3)
                    {
                        // One array of four vectors.
                        s->params.AddVectorParam(name.c_str(), offset, 4, kShaderParamFloat, 4, -1, -1, nullptr);
                        const Vector4f values[4] = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2), Vector4f(3, 3, 3, 3),
                                                    Vector4f(4, 4, 4, 4)};
                        sheet.SetArrayProperty(id, kShaderPropVector, values, 4);
                        offset += 64;
                        break;
                    }
                    s->params.AddSerializedMatrixParam(name.c_str(), offset, 0, kShaderParamFloat, 4, 4, -1, -1,
                                                       nullptr);
                    sheet.SetMatrix(id, Matrix4x4f());
                    offset += 64;
                    break;
            }
        }
        // Called once all parameters are added and before the first write.
        s->params.SealParameters();
        dynamic_array<uint8_t> output(kMemTempAlloc);
        s->params.WriteValueStream(&s->local, &s->global, output, 0, nullptr, nullptr);
        s->streamBytes = output.size();
        return s;
    }();
    return *setup;
}

void BM_WriteValueStream(benchmark::State& state)
{
    ProgramSetup& setup = Setup();
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    dynamic_array<uint8_t> source(setup.streamBytes, uint8_t(7), kMemTempAlloc);
    // Reserved before the timed loops, so that growing the arrays is not part of either time.
    stream.reserve(setup.streamBytes);
    copy.reserve(setup.streamBytes);
    double streamSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kWritesPerRound; ++i)
        {
            stream.resize_uninitialized(0);
            setup.params.WriteValueStream(&setup.local, &setup.global, stream, 0, nullptr, nullptr);
            // Together with the clobber, this makes the compiler treat the written bytes as used,
            // so it can't drop the repeated writes.
            benchmark::DoNotOptimize(stream.data());
            benchmark::ClobberMemory();
        }
        // One reading ends the stream batch and starts the copy batch.
        auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < kWritesPerRound; ++i)
        {
            // Emptied and resized again for each copy, so that the array's own bookkeeping counts
            // on this side too.
            copy.resize_uninitialized(0);
            copy.resize_uninitialized(setup.streamBytes);
            std::memcpy(copy.data(), source.data(), setup.streamBytes);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        auto end = std::chrono::steady_clock::now();
        streamSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    // Ten iterations make 200,000 writes, so 0.2 s in total would be reported as 1,000 ns per
    // write.
    const double writes = double(state.iterations()) * kWritesPerRound;
    state.counters["stream_bytes"] = double(setup.streamBytes);
    state.counters["stream_ns_per_write"] = streamSeconds * 1e9 / writes;
    state.counters["memcpy_ns_per_write"] = copySeconds * 1e9 / writes;
    state.counters["ratio"] = streamSeconds / copySeconds;
}
// The time the library itself prints covers both batches; only the counters tell them apart.
BENCHMARK(BM_WriteValueStream)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
