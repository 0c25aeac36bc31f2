// Writes the shader blob fuzz corpus: sub-program records of the blob writer at the record
// versions whose layouts differ.
// usage: shader_blob_corpus_gen <output folder>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/serialized/SerializedProgram.h"
#include "fuzz/CorpusFiles.h"

namespace
{
// Builds a plain and a rich sub-program record and writes each at four blob versions, so a full
// run writes eight records. MakeRecord returns a fresh record by value, main has the blob writer
// serialize it into a byte array, and WriteCorpusFile stores those bytes. Keywords are looked up
// while a record is being built, so main sets up the runtime and the keyword map before the first
// one.
SerializedSubProgram MakeRecord(bool rich)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = 5;
    const char code[] = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    // The size less one drops the literal's terminating zero, so the program code holds just the
    // shader text.
    program.m_ProgramCode.resize(sizeof(code) - 1);
    std::memcpy(program.m_ProgramCode.data(), code, sizeof(code) - 1);
    program.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("FUZZ_ON"));
    program.m_Channels.Bind(0, 12);
    program.AddVectorParam(core::string("_Color"), 0, 0, 0, 4);
    // The plain record ends with one keyword, one channel and one vector; the rich one keeps these
    // and adds to them.
    if (!rich)
        return program;
    program.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SCREEN"));
    program.m_Channels.Bind(3, 15);
    program.AddMatrixParam(core::string("tolva_ObjectToWorld"), 16, 0, 0, 4);
    program.AddConstantBuffer(core::string("TolvaStereoGlobals"), 1088);
    program.AddConstantBuffer(core::string("Params"), 52);
    program.AddVectorParam(core::string("_Tint"), 0, 0, 0, 4);
    program.AddStructParam(core::string("Light"), 16, 2, 32);
    program.AddVectorParam(core::string("Light.color"), 0, 0, 0, 4);
    program.AddMatrixParam(core::string("Light.space"), 16, 0, 0, 4);
    // Refers by name to the "Params" buffer added above.
    program.AddConstantBufferBinding(core::string("Params"), 1);
    program.AddTextureParam(core::string("_MainTex"), 0, 0, false, 2);
    program.AddTextureParam(core::string("_MSTex"), 1, -1, true, 2);
    program.AddBufferParam(core::string("_Data"), 2);
    program.AddUAVParam(core::string("_Out"), 0, 1);
    program.AddSampler(0x21, 0);
    return program;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: shader_blob_corpus_gen <output folder>\n");
        return 1;
    }
    RuntimeStaticInitialize();
    ShaderKeywordMap::Create();
    const unsigned versions[] = {201609011u, 201703279u, 201708219u, kShaderBlobCurrentVersion};
    int written = 0;
    for (unsigned version : versions)
    {
        for (bool rich : {false, true})
        {
            dynamic_array<uint8_t> bytes(kMemShader);
            WriteShaderSubProgramBlob(MakeRecord(rich), bytes, version);
            // The name joins version and shape: the first record goes to 201609011_plain.bin, the
            // second to 201609011_rich.bin.
            const std::string path = std::string(argv[1]) + "/" + std::to_string(version) + (rich ? "_rich" : "_plain") + ".bin";
            // The first failed write ends the run with status 1; files written before it stay in
            // the folder.
            if (!WriteCorpusFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end())))
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d records written\n", written);
    return 0;
}
