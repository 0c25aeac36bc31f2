#pragma once
// The bytes of the crash tests' saves: the previous save is content 0, the new written bytes
// content 1, so a cut or mixed file never equals either.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SaveKitTests
{
inline uint8_t ContentByte(int which, size_t i) { return uint8_t(which == 0 ? i * 31 + 7 : i * 17 + 3 + (i >> 8)); }

inline std::vector<uint8_t> Content(int which, size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = ContentByte(which, i);
    return bytes;
}
} // namespace SaveKitTests
