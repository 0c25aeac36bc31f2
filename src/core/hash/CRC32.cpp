#include "core/hash/CRC32.h"

#include "core/text/UTF8.h"
#include "core/utility/ConstexprTable.h"

namespace
{
constexpr uint32_t ReflectedTableEntry(uint32_t index)
{
    uint32_t c = index;
    for (int k = 0; k < 8; ++k)
        c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    return c;
}

constexpr uint32_t Reflect(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i)
    {
        if (value & 1)
            result |= 1u << (bits - 1 - i);
        value >>= 1;
    }
    return result;
}

// Normal-form polynomial, MSB first, over reflected indices; reflecting the result gives the
// same table as the reflected-polynomial form.
constexpr uint32_t NormalFormTableEntry(uint32_t index)
{
    uint32_t c = Reflect(index, 8) << 24;
    for (int k = 0; k < 8; ++k)
        c = (c & 0x80000000u) ? ((c << 1) ^ 0x04C11DB7u) : (c << 1);
    return Reflect(c, 32);
}

} // namespace

constinit const std::array<uint32_t, 256> kCRC32Table = MakeConstexprTable<256>(ReflectedTableEntry);

// Constant-initialised as well, so the static initialisers of other units may hash names
// whatever the order in which the units' constructors run.
constinit std::array<uint32_t, 256> g_RuntimeCRCTable = MakeConstexprTable<256>(NormalFormTableEntry);

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i)
        crc = kCRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t ComputeCRC32(const void* bytes, size_t n)
{
    return CRC32End(CRC32Update(CRC32Begin(), bytes, n));
}

void InitializeCRCTable()
{
    for (uint32_t i = 0; i < 256; ++i)
        g_RuntimeCRCTable[i] = NormalFormTableEntry(i);
}

uint32_t CRC32OfScriptingString(const uint16_t* chars, int32_t length)
{
    if (chars == nullptr)
        return 0;
    if (length <= 0)
        return CRC32End(CRC32Begin());

    bool ascii = true;
    for (int32_t i = 0; i < length; ++i)
    {
        if (chars[i] >= 128)
        {
            ascii = false;
            break;
        }
    }

    uint32_t crc = CRC32Begin();
    if (ascii)
    {
        for (int32_t i = 0; i < length; ++i)
            crc = kCRC32Table[(crc ^ static_cast<uint8_t>(chars[i])) & 0xFF] ^ (crc >> 8);
        return CRC32End(crc);
    }

    // The UTF-8 text one piece at a time through a small buffer (a pair of surrogates is
    // never split between pieces), so long strings need no allocation.
    uint8_t buffer[256 + 4];
    int32_t i = 0;
    while (i < length)
    {
        int32_t end = i + 64 < length ? i + 64 : length;
        if (end < length && chars[end - 1] >= 0xD800 && chars[end - 1] <= 0xDBFF)
            ++end;
        const uint16_t* source = chars + i;
        uint8_t* target = buffer;
        ConvertUTF16ToUTF8Core(&source, chars + end, &target, buffer + sizeof(buffer), true);
        crc = CRC32Update(crc, buffer, static_cast<size_t>(target - buffer));
        i = end;
    }
    return CRC32End(crc);
}
