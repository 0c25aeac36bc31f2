// Stream-reading a shader's parsed form of 500 sub-programs (one pass, five stages of 100
// variants, each with parameters, a constant buffer and keywords) against a memcpy of its
// bytes. "ratio" is the read's time over the copy's: the price of the records' own work
// (names, tags, enums and the pass's name table) over moving the bytes.
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "serialize/transfer/TransferUtility.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// MakeShader looks up shader tag IDs and gives parameters their names, so both registries have to
// be set up before a benchmark body runs.
void StartRegistries()
{
    InitializePropertyNameRegistry();
    InitializeShaderTags();
}

// Builds the shader from the inside out: each finished level is copied into its parent by
// push_back, so a level must be complete before it is pushed. A change to program after its push
// would not reach the shader.
SerializedShader MakeShader()
{
    SerializedShader shader;
    shader.m_Name = "Bench/Shader";
    SerializedSubShader sub;
    SerializedPass pass;
    // 0x3E is binary 111110, so bits 1 to 5 are set, one for each stage index the loop below
    // fills. The mask and the loop's range have to change together.
    pass.m_ProgramMask = 0x3E;
    pass.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    for (int stage = 1; stage <= 5; ++stage)
    {
        for (int v = 0; v < 100; ++v)
        {
            SerializedSubProgram program;
            // Gives each of the 500 sub-programs its own index, from 100 to 599: stage 3 with v =
            // 7 gets 307.
            program.m_BlobIndex = uint32_t(stage * 100 + v);
            for (int i = 0; i < 6; ++i)
            {
                VectorParameter p;
                p.m_Name = ("_Vector" + std::to_string(i)).c_str();
                // The six vectors follow each other in steps of 16: 0, 16, 32, 48, 64 and 80.
                p.m_Index = i * 16;
                p.m_Dim = 4;
                program.m_VectorParams.push_back(p);
            }
            MatrixParameter m;
            m.m_Name = "_Matrix";
            m.m_RowCount = 4;
            program.m_MatrixParams.push_back(m);
            TextureParameter t;
            t.m_Name = "_MainTex";
            program.m_TextureParams.push_back(t);
            ConstantBuffer cb;
            cb.m_Name = "Globals";
            cb.m_Size = 256;
            // The buffer holds a copy of the first vector, so the name "_Vector0" is written twice
            // for each sub-program.
            cb.m_VectorParams.push_back(program.m_VectorParams[0]);
            program.m_ConstantBuffers.push_back(cb);
            // The two low bits of v pick the keywords: 0 gives none, 1 gives BENCH_A, 2 gives
            // BENCH_B and 3 gives both. The pattern repeats every four variants, so each
            // combination occurs 25 times in a stage.
            if (v & 1)
                program.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("BENCH_A"));
            if (v & 2)
                program.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("BENCH_B"));
            pass.programs[stage].m_SubPrograms.push_back(program);
        }
    }
    sub.m_Passes.push_back(pass);
    shader.m_SubShaders.push_back(sub);
    return shader;
}

void BM_ParsedFormReadOverMemcpy(benchmark::State& state)
{
    SerializedShader shader = MakeShader();
    std::vector<uint8_t> bytes;
    // Writing happens once, ahead of the timed loop. If it fails there is nothing to read, so the
    // benchmark returns before its first round.
    if (!WriteToBytes(shader, bytes))
    {
        state.SkipWithError("the parsed form did not write");
        return;
    }
    std::vector<uint8_t> copy(bytes.size());
    bench::SideBySide side;
    bool ok = true;
    for (auto _ : state)
    {
        side.Round(
            [&] {
                // A new object for each read, so that no read finds storage left by the one
                // before. Its construction and destruction count towards the read's time.
                SerializedShader read;
                // The read stands left of &&, so it still runs after an earlier failure, and one
                // failure keeps ok false to the end.
                ok = ReadFromBytes(read, bytes) && ok;
                benchmark::DoNotOptimize(read.m_SubShaders.data());
            },
            [&] {
                memcpy(copy.data(), bytes.data(), bytes.size());
                benchmark::DoNotOptimize(copy.data());
            });
    }
    if (!ok)
        state.SkipWithError("the parsed form did not read back");
    side.Report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParsedFormReadOverMemcpy)->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(StartRegistries, nullptr)
