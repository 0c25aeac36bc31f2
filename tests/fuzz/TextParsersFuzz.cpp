// Untrusted text through the core's text parsers: UTF-8/UTF-16 conversion, colour strings,
// engine version strings, numbers, hexadecimal text and placeholders.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/init/EngineVersion.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/math/Color.h"
#include "core/text/StringUtilities.h"
#include "core/text/UTF16String.h"
#include "core/text/UTF8.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}
} // namespace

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
    SetConsoleOutputHook(&QuietHook);
    const std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    const int32_t length = static_cast<int32_t>(size);

    std::vector<uint16_t> units(size + 1);
    int32_t count = 0;
    if (ConvertUTF8ToUTF16(text.data(), length, units.data(), &count) && count > 0)
    {
        std::vector<char> back(static_cast<size_t>(count) * 4 + 1);
        int32_t backLength = 0;
        ConvertUTF16ToUTF8(units.data(), count, back.data(), &backLength);
    }
    // The bytes as raw UTF-16 units (lone and broken surrogates included).
    if (size >= 2)
    {
        std::vector<uint16_t> raw(size / 2);
        memcpy(raw.data(), data, raw.size() * 2);
        std::vector<char> out(raw.size() * 4 + 1);
        int32_t outLength = 0;
        ConvertUTF16ToUTF8(raw.data(), static_cast<int32_t>(raw.size()), out.data(), &outLength);
    }
    dynamic_array<uint32_t> wide(kMemTempAlloc);
    ConvertUTF8ToWide(core::string(text.c_str(), text.size()), wide);
    UTF16String holder(text.c_str(), kMemUTF16String);

    ColorRGBA32 color;
    ParseColorString(std::string_view(text), color);
    EngineVersion version;
    version.Parse(text.c_str());
    int consumed = 0;
    StringToFloat(text.c_str(), &consumed);
    uint8_t bytes[16];
    HexStringToBytes(text.c_str(), sizeof(bytes), bytes);
    FormatPlaceholders(text.c_str(), "a", "bb", "ccc", nullptr);
    TextStringList pieces;
    SplitStringMax(text, ',', pieces, 3);
    SetConsoleOutputHook(nullptr);
    return 0;
}
