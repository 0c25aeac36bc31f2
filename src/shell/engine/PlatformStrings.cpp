/*
 * Walks text one UTF-8 sequence at a time; the three conversions copy their input only when that
 * walk accepts all of it, so a single bad byte empties the whole result.
 */
#include "shell/engine/PlatformStrings.h"

#include <cstring>

#include "core/text/UTF8.h"

bool IsValidUTF8(const char* text, size_t length)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length)
    {
        const uint8_t lead = p[i];
        const int sequence = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The length test comes first: a sequence cut off by the end, such as a lone 0xE2 (three
        // bytes), fails before anything past `length` is read.
        if (size_t(sequence) > length - i || !IsLegalUTF8Sequence(p + i, sequence))
            return false;
        i += size_t(sequence);
    }
    return true;
}

std::string PlatformStringFromUTF8OrEmpty(const char* text)
{
    if (text == nullptr)
        return std::string();
    const size_t length = strlen(text);
    return IsValidUTF8(text, length) ? std::string(text, length) : std::string();
}

std::string EngineStringToPlatformString(const core::string& text)
{
    return IsValidUTF8(text.c_str(), text.size()) ? std::string(text.c_str(), text.size()) : std::string();
}

core::string PlatformStringToEngineString(const std::string& text)
{
    return IsValidUTF8(text.data(), text.size()) ? core::string(text.data(), text.size()) : core::string();
}
