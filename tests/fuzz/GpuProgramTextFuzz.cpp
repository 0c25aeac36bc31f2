// Fuzz target: the program-text routines over arbitrary bytes, as shader data hands them
// names and program text. The first line is the stage symbol, the rest the program text; the
// whole input is also tried as a parameter name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/init/RuntimeStaticInitialize.h"
#include "gfx/programs/GpuProgramText.h"

// The player's start-up on the main thread, once before any input: with the full allocator
// set every block comes from the system heap, where the address sanitizer sees it, and no
// fallback pool is set up and released around each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = text.find('\n');
    const std::string symbol = text.substr(0, lineEnd == std::string::npos ? 0 : lineEnd);
    const std::string_view source =
        lineEnd == std::string::npos ? std::string_view(text) : std::string_view(text).substr(lineEnd + 1);

    core::string outside;
    const core::string blocks = ExtractIfdefBlocks(symbol.c_str(), source, &outside);
    // Block bodies and the outside text are disjoint pieces of the source.
    if (blocks.size() + outside.size() > source.size())
        std::abort();
    if (ExtractIfdefBlocks(symbol.c_str(), source, nullptr) != blocks)
        std::abort();

    core::string structName, memberName, error;
    int32_t element = -1;
    // The index is read as atoi reads it, so "[-2].x" parses with element -2.
    if (ParseStructMemberName(text.c_str(), structName, memberName, element, error) && error.empty())
    {
        if (structName.size() + memberName.size() + 3 > text.size())
            std::abort();
    }
    bool zeroIndex = false;
    IsArrayParameterName(text.c_str(), int32_t(std::char_traits<char>::length(text.c_str())), 1, &zeroIndex);
    return 0;
}
