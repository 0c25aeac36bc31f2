// Fuzz target: the GLSL text edits of the OpenGL ES back end over arbitrary bytes, as shader
// data hands them program text and uniform names: the split into stage texts, the preamble
// split, the Adreno define and the decoding of vectorized matrix names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/init/RuntimeStaticInitialize.h"
#include "gles/GlslCompileGLES.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/GlslReflectionGLES.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parts = SplitShaderPreamble(text);
    // The split loses and adds nothing.
    if (parts.first + parts.second != text)
        std::abort();
    const std::string adreno = AddAdrenoDefine(text);
    if (adreno.size() != text.size() + std::char_traits<char>::length("#define TOLVA_ADRENO_ES3 1\n"))
        std::abort();
    // Stage texts are trimmed, and none reaches past what the text and its shared part hold.
    const auto stages = SplitGlslStageTexts(text);
    if (!stages[0].empty())
        std::abort();
    for (const std::string& stage : stages)
    {
        if (!stage.empty() && (std::string(" \n\t").find(stage.front()) != std::string::npos ||
                               std::string(" \n\t").find(stage.back()) != std::string::npos))
            std::abort();
        if (stage.size() > 2 * text.size())
            std::abort();
    }
    int32_t rows = 0, columns = 0;
    if (DecodeVectorizedMatrixName(text.c_str(), rows, columns) && (rows < 2 || rows > 4 || columns < 2 || columns > 4))
        std::abort();
    return 0;
}
