#pragma once
// Conversions between UTF-8 and UTF-16 (the managed runtime's and the platform's string form).
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

enum UTFConversionResult : int
{
    kUTFConversionOK = 0,
    kUTFSourceExhausted = 1, // the source ends inside a sequence
    kUTFTargetExhausted = 2, // no room left in the target
    kUTFSourceIllegal = 3,   // an illegal sequence
};

// True when the bytes form one well-formed UTF-8 sequence of the given length (1 to 4).
bool IsLegalUTF8Sequence(const uint8_t* bytes, int length);

// The conversion cores advance both positions to the point reached. Supplementary characters
// become one unit U+FFFD (no surrogate pairs are written).
UTFConversionResult ConvertUTF8ToUTF16Core(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                           uint16_t** targetStart, uint16_t* targetEnd, bool lenient);
// Each 32-bit unit holds the low 16 bits of the code point; no range or surrogate checks.
UTFConversionResult ConvertUTF8ToWideCore(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                          uint32_t** targetStart, uint32_t* targetEnd);
UTFConversionResult ConvertUTF16ToUTF8Core(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                           uint8_t** targetStart, uint8_t* targetEnd, bool lenient);

// Whole-string forms (lenient). The UTF-16 target holds one unit per source byte; the UTF-8
// target holds 4 bytes per source unit. False (and a count of 0) after an illegal sequence.
// A sequence cut off at the end of the text is dropped.
bool ConvertUTF8ToUTF16(const char* text, int32_t length, uint16_t* target, int32_t* outCount);
bool ConvertUTF16ToUTF8(const uint16_t* units, int32_t count, char* target, int32_t* outLength);
bool ConvertUTF8ToWide(const char* text, int32_t length, uint32_t* target, int32_t* outCount);
// Sizes the array to the text's byte length, converts, then trims it to the units written.
bool ConvertUTF8ToWide(const core::string& text, dynamic_array<uint32_t>& out);
