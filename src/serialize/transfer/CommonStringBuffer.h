#pragma once
// The built-in common string buffer as the serialization code uses it: type trees store
// offsets into it and the transfer code's type names point into it.
#include <cstddef>
#include <cstdint>

#include "core/strings/CommonStrings.h"

inline constexpr size_t kSerializeCommonStringBufferSize = kCommonStringBufferSize;

inline const char* GetSerializeCommonStringBuffer()
{
    return kCommonStringBuffer;
}

inline bool IsSerializeCommonString(const char* p)
{
    return IsCommonString(p);
}

// Null or a pointer already inside the buffer comes back unchanged; otherwise the buffer's
// copy of an equal text, or null when the text is not a common string. Works before the
// engine's common-string table is built (files are never read that early, but tools and
// tests build type trees without the runtime start-up).
const char* FindSerializeCommonString(const char* text);

// The buffer's copy of a text known to be common (the type names the transfer code
// compares by pointer). An unknown text gives the buffer's final empty string.
const char* SerializeCommonString(const char* text);
