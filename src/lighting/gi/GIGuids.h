#pragma once
// A kit GUID and a Hash128 are the same 16 bytes; messages write them as 32 lower-case digits.
#include <cstring>

#include "core/hash/Hash128.h"
#include "core/handles/Identifiers.h"
#include "gi/GeoCore.h"

inline Hash128 HashFromGuid(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.u64, guid.bytes, 16);
    return hash;
}

inline Geo::GeoGuid GuidFromHash(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, hash.u64, 16);
    return guid;
}

inline TextString GIHashDigits(const Hash128& hash)
{
    return UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64));
}
