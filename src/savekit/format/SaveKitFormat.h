#pragma once
// The bytes of a save stream: each record is the marker, its tag as a 7-bit-counted UTF-8
// text, an int32 length of what follows it, a header naming the value's type by hash, the
// body, and the terminator. Collection codes say what the body holds.
#include <cstdint>

namespace savekit::format
{
inline constexpr uint8_t kRecordMarker = 126;
inline constexpr uint8_t kHeaderEnd = 255;
inline constexpr uint8_t kTerminator = 123;
inline constexpr uint8_t kCipherMarker = 127;
inline constexpr uint8_t kObfuscationMarker = 121;
inline constexpr uint8_t kEndOfRecords = 0;

// Collection codes; a single value stands as 124 in memory and is never written.
inline constexpr uint8_t kSingle = 124;
inline constexpr uint8_t kArray = 81;
inline constexpr uint8_t kDictionary = 82;
inline constexpr uint8_t kList = 83;
inline constexpr uint8_t kHashSet = 84;
inline constexpr uint8_t kQueue = 85;
inline constexpr uint8_t kStack = 86;
// Older streams: collection codes up to 100, type codes up to 80.
inline constexpr uint8_t kLastOldCollectionCode = 100;
inline constexpr uint8_t kLastOldTypeCode = 80;
inline constexpr uint8_t kNoTypeCode = 255;
} // namespace savekit::format
