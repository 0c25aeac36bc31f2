#pragma once
// What the GI runtime tests share: a clock that advances by a set step at every reading (the
// runtime's budgets read it), hashes and their 32-digit texts and kit GUIDs.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/handles/Identifiers.h"
#include "core/hash/Hash128.h"
#include "gi/GeoCore.h"

namespace gitest
{
inline uint64_t gClockNow = 0;
inline uint64_t gClockStep = 0;
inline uint64_t SteppingClock()
{
    const uint64_t now = gClockNow;
    gClockNow += gClockStep;
    return now;
}

inline std::string Digits(const Hash128& hash)
{
    return UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64)).c_str();
}

inline Hash128 MakeHash(uint64_t a, uint64_t b)
{
    Hash128 hash;
    hash.u64[0] = a;
    hash.u64[1] = b;
    return hash;
}

inline Geo::GeoGuid GuidOf(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, hash.u64, 16);
    return guid;
}
} // namespace gitest
