#pragma once
// 128-bit identifiers: GUIDs (four 32-bit words, the engine's data form) and random UUIDs.
#include <cstdint>

#include "core/text/StringUtilities.h"

struct GUID
{
    uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }
};

// Each word's eight hex digits from the least significant nibble up; 32 lower-case characters.
TextString GUIDToString(const GUID& guid);
// The inverse of GUIDToString; false (and the GUID cleared) unless the text is 32 hex digits.
bool StringToGUID(const char* text, GUID& out);
inline uint32_t GUIDHash(const GUID& g) { return g.data[0] ^ g.data[1] ^ g.data[2] ^ g.data[3]; }

// A new random (version 4) UUID.
void CreateUUID(uint8_t out[16]);
// Two lower-case hex digits per byte, in byte order.
TextString UUIDToString(const uint8_t uuid[16]);
