#pragma once
// What the GI runtime tests share beside the output tests' support (which gives hashes their
// 32-digit texts): a clock that advances by a set step at every reading (the runtime's
// budgets read it), hashes and kit GUIDs.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/hash/Hash128.h"
#include "gi/GeoCore.h"
#include "lighting/gi/GIOutputTestSupport.h"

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
