// Fuzz target: the shader texts that come from shader and material data: keyword strings,
// render queue names and tag texts, each over the whole input (up to its first zero byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
int SilentShaderTextHook(int, const char*, va_list)
{
    return 0;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const int ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : *a;
        const int cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    ShaderKeywordMap::Create();
    InitializeShaderTags();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentShaderTextHook);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(input.c_str());

    // A set's string form reads back as the same set.
    const ShaderKeywordSet set = ShaderKeywordSet::FromString(input.c_str(), input.size());
    const core::string names = ShaderKeywordSet::ToString(set);
    if (!(ShaderKeywordSet::FromString(names) == set))
        std::abort();

    int32_t queue = 12345;
    if (!ParseRenderQueue(text.c_str(), queue) && queue != 12345)
        std::abort();

    const ShaderTagID id = GetShaderTagID(text.c_str());
    if ((id == 0) != text.empty() && !EqualIgnoringAsciiCase(text.c_str(), "<invalid>"))
        std::abort();
    if (id != 0 && !EqualIgnoringAsciiCase(GetShaderTagName(id).c_str(), text.c_str()))
        std::abort();
    SetConsoleOutputHook(nullptr);
    return 0;
}
