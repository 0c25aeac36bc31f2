#pragma once
// Access to the built-in common string buffer for the serialization code.
//
// INTERIM: this folder keeps its own copy of the buffer text (CommonStringBuffer.cpp)
// until the engine strings' buffer is available in core/strings. When it is, these three
// functions become one-line forwards to it and the copy goes; nothing else changes.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSerializeCommonStringBufferSize = 1094;

// Start of the 1094-byte buffer: 104 NUL-terminated strings, then one empty string.
const char* GetSerializeCommonStringBuffer();

// True when p points inside the buffer.
bool IsSerializeCommonString(const char* p);

// Null or a pointer already inside the buffer comes back unchanged; otherwise the buffer's
// copy of an equal text, or null when the text is not a common string.
const char* FindSerializeCommonString(const char* text);

// The buffer's copy of a text known to be common (used for the type names the transfer
// code compares by pointer). Never null: an unknown text is a programming error and
// gives the buffer's final empty string.
const char* SerializeCommonString(const char* text);
