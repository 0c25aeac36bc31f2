#pragma once
// CurveID: the key of one animated property of the legacy sampler: relative Transform path,
// animated class, attribute and script, with a hash of path, class ID and attribute.
#include <cstdint>
#include <string>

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

// A material curve's attribute: an optional "[n]." material index, the property name, then
// after a '.' an optional component ("r"/"x" 0, "g"/"y" 1, "b"/"z" 2, "a"/"w" 3: kind 15; "s..."
// scale x/y 0/1 and "o..." offset x/y 2/3: kind 16); none: kind 14. False when it cannot bind.
bool ParseLegacyMaterialAttribute(const char* attribute, int32_t& index, int32_t& kind, int32_t& component, std::string& property);
