/*
 * Converts 128-bit identifiers to and from hexadecimal text and fills new random ones.
 * GUIDToString and StringToGUID must agree on digit order, which is low nibble first within each
 * word.
 */
#include "core/handles/Identifiers.h"

#include <random>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

TextString GUIDToString(const GUID& guid)
{
    TextString text(kMemString);
    text.resize(32);
    for (int word = 0; word < 4; ++word)
    {
        uint32_t v = guid.data[word];
        for (int digit = 0; digit < 8; ++digit)
        {
            // Word 0x12345678 comes out as 87654321.
            text[word * 8 + digit] = kHexDigits[v & 0xF];
            v >>= 4;
        }
    }
    return text;
}

bool StringToGUID(const char* text, GUID& out)
{
    out = GUID();
    uint32_t words[4] = {0, 0, 0, 0};
    for (int i = 0; i < 32; ++i)
    {
        const int v = HexValue(text[i]);
        if (v < 0)
            return false; // also stops at an early NUL
        words[i / 8] |= static_cast<uint32_t>(v) << (4 * (i % 8));
    }
    // Reached only after 32 hex digits, so this index is at worst the terminator of the text.
    if (text[32] != '\0')
        return false;
    out = GUID(words[0], words[1], words[2], words[3]);
    return true;
}

void CreateUUID(uint8_t out[16])
{
    // One device per thread, so concurrent callers do not share this object.
    static thread_local std::random_device device;
    for (int i = 0; i < 16; i += 4)
    {
        const uint32_t r = device();
        out[i] = static_cast<uint8_t>(r);
        out[i + 1] = static_cast<uint8_t>(r >> 8);
        out[i + 2] = static_cast<uint8_t>(r >> 16);
        out[i + 3] = static_cast<uint8_t>(r >> 24);
    }
    // Only the top bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in byte 8.
    out[6] = static_cast<uint8_t>((out[6] & 0x0F) | 0x40); // version 4
    out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80); // RFC 4122 variant
}

TextString UUIDToString(const uint8_t uuid[16])
{
    return BytesToHexString(uuid, 16);
}
