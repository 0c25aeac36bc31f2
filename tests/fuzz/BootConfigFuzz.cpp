// Fuzz target: the boot.config text parser and the argument walk over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config/BootConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    BootConfig config;
    config.ParseText(text.c_str());

    // The same bytes split at NULs and line breaks as an argument vector.
    std::vector<std::string> pieces(1);
    for (char c : text)
    {
        if (c == '\0' || c == '\n')
            pieces.emplace_back();
        else
            pieces.back().push_back(c);
    }
    std::vector<const char*> args;
    for (const std::string& p : pieces)
        args.push_back(p.c_str());
    config.Init(args.data(), args.size());

    for (size_t k = 0; const char* key = config.GetKeyAt(k); ++k)
        for (size_t i = 0; const char* value = config.GetValue(key, i); ++i)
            BootConfig::ParseBool(value, false);
    return 0;
}
