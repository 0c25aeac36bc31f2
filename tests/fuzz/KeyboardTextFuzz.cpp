// Fuzz target: text typed into the on-screen keyboard, as UTF-8 from the window's text input
// and as UTF-16 units from the platform, through the conversions and the emoji test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/keyboard/KeyboardText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string units = Utf8ToUtf16(bytes);
    // Never more units than bytes; the round trip is well-formed and stable.
    if (units.size() > size)
        abort();
    const std::string again = Utf16ToUtf8(units);
    if (Utf8ToUtf16(again) != units)
        abort();
    ContainsEmoji(units);
    // The same bytes read as raw UTF-16 units, lone surrogates and all.
    std::u16string raw(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        raw[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    ContainsEmoji(raw);
    Utf16ToUtf8(raw);
    return 0;
}
