#pragma once
// Shader keywords: the words a shader's variants were compiled for ("SHADOWS_SCREEN",
// "FOG_LINEAR", ...). One process-wide map turns each keyword into an index 0-255 once, in
// order of first registration after the 33 built-in keywords, whose indices are fixed; from
// then on keywords travel as 256-bit sets. Any thread may use the map: lookups share a
// reader lock, registration takes the writer lock and looks again under it, so one name never
// gets two indices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

inline constexpr int32_t kMaxShaderKeywords = 256;
inline constexpr int32_t kBuiltinShaderKeywordCount = 33;

// Keyword index i is bit (i mod 64) of word (i div 64).
struct ShaderKeywordSet
{
    uint64_t words[4] = {0, 0, 0, 0};

    void Enable(int32_t index) { words[uint32_t(index) / 64 & 3] |= uint64_t(1) << (uint32_t(index) % 64); }
    void Disable(int32_t index) { words[uint32_t(index) / 64 & 3] &= ~(uint64_t(1) << (uint32_t(index) % 64)); }
    bool IsEnabled(int32_t index) const { return (words[uint32_t(index) / 64 & 3] >> (uint32_t(index) % 64)) & 1; }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    bool Intersects(const ShaderKeywordSet& o) const
    {
        return ((words[0] & o.words[0]) | (words[1] & o.words[1]) | (words[2] & o.words[2]) |
                (words[3] & o.words[3])) != 0;
    }
    int32_t Count() const
    {
        return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) +
               __builtin_popcountll(words[3]);
    }
    bool operator==(const ShaderKeywordSet& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] && words[3] == o.words[3];
    }
    void Or(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= o.words[i];
    }

    // The keywords of a text cut at single spaces (empty pieces skipped), each registered.
    static ShaderKeywordSet FromString(const char* text, size_t length);
    static ShaderKeywordSet FromString(const core::string& text) { return FromString(text.c_str(), text.size()); }
    // The names of the set's keywords, sorted by byte order (the map owns the texts).
    static void ToNames(const ShaderKeywordSet& set, std::vector<const char*>& names);
    // The sorted names joined by single spaces.
    static core::string ToString(const ShaderKeywordSet& set);
};

class ShaderKeywordMap
{
public:
    // Makes the map with the built-in keywords (a second call does nothing); Destroy frees it.
    // The first keyword operation makes the map when start-up has not.
    static void Create();
    static void Destroy();

    // The keyword's index, registering it when new. Past 256 keywords the limit error is
    // logged once and 255 is answered.
    static int32_t GetOrCreateKeyword(const char* name);
    static int32_t GetKeywordCount();
};

// The name registered under an index, "" when there is none.
const char* GetKeywordName(int32_t index);
