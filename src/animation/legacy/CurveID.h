#pragma once
// CurveID: the key of one animated property of the legacy sampler: relative Transform path,
// animated class, attribute and script, with a hash of path, class ID and attribute.
#include <cstdint>

struct RuntimeTypeInfo;

inline constexpr uint32_t kCurveIDHashSeed = 0x8F37154B;

// XXH32(path) ^ classID ^ XXH32(attribute), both with the seed above; results below 2 become 2.
int32_t ComputeCurveIDHash(const char* path, int32_t classID, const char* attribute);

struct CurveID
{
    const char* path;
    const RuntimeTypeInfo* type;
    const char* attribute;
    const void* script; // the script asset's instance ID for script fields, else null
    int32_t hash;

    // The curve record's cached hash is filled on first use.
    CurveID(const char* path, const RuntimeTypeInfo* type, const char* attribute, const void* script, int32_t& cachedHash);
    bool operator==(const CurveID& other) const;
};
