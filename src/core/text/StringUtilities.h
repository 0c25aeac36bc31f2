#pragma once
// Small text and number utilities: printf-style formatting, numbered placeholders, number
// parsing and printing, case-insensitive comparison, prefix and suffix tests, splitting,
// trimming, hexadecimal text and human-readable byte counts.
//
// Results are engine strings with label `String` unless stated otherwise.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/strings/String.h"

using TextString = core::string;
using TextStringList = std::vector<core::string>;

// Formatting.
TextString FormatToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
TextString FormatToStringVA(const char* format, va_list args);
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
TextString IntToString(int32_t value);
TextString UnsignedIntToString(uint32_t value);
TextString Int64ToString(int64_t value);
TextString UInt64ToString(uint64_t value);
TextString DoubleToString(double value);
// "Unknown" for negative counts, then B, KB, MB or GB: "511 B", "0.5 KB", "256.0 MB", "4.00 GB".
TextString FormatBytes(int64_t bytes);
// The same text without allocating (for out-of-memory reports); the buffer should hold
// kFormatBytesBufferSize bytes.
inline constexpr size_t kFormatBytesBufferSize = 32;
void FormatBytesToBuffer(char* buffer, size_t size, int64_t bytes);

// Numbered placeholders "{0}" to "{9}"; "{{" and "}}" give braces.
struct PlaceholderArguments
{
    static constexpr int kMaxArguments = 10;
    const char* strings[kMaxArguments];
    size_t lengths[kMaxArguments];
    int count;
};
// Writes the substituted message to target (when not null, at most targetSize bytes including
// the NUL) and returns the length the result needs, including the terminating NUL.
size_t SubstitutePlaceholders(const char* message, const PlaceholderArguments& args, char* target,
                              size_t targetSize);
// The arguments are C strings, ended by a null; at most 10 are used.
TextString FormatPlaceholders(const char* message, ...);

// Parsing.
int StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);
// Sign, digits, optionally '.' and digits (no exponent). consumed may be null.
float StringToFloat(const char* text, int* consumed);
// Two characters per byte, high nibble first. False (and an error logged) when the text has
// fewer than 2 * byteCount characters or a character that is not a hexadecimal digit; the
// output is not written then.
bool HexStringToBytes(const char* text, size_t byteCount, void* out);
// Two lower-case digits per byte.
void BytesToHexString(const void* bytes, size_t count, TextString& out);
TextString BytesToHexString(const void* bytes, size_t count);

// Byte-wise comparison; case folding maps only 'A'-'Z'.
inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
// A copy with the same label in which only 'A'-'Z' are lowered; other bytes stay as they are.
TextString ToLower(const TextString& text);
int CompareStrings(const char* a, const char* b);
int CompareStringsIgnoreCase(const char* a, const char* b);
// Whole texts equal, ignoring ASCII case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
int CompareMemoryIgnoreCase(const char* a, const char* b, size_t n);
int CompareBytesN(const char* a, const char* b, size_t n);
bool StartsWith(const char* text, const char* prefix);
bool StartsWithIgnoreCase(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithIgnoreCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

// Building and splitting.
TextString JoinCStrings(const char* a, const char* b);
TextString ConcatToNewString(std::string_view a, const char* b);
// The result takes b's label.
TextString ConcatCStringWithString(const char* a, const TextString& b);
// A copy of a (with a's label); the separator only goes in when both sides are non-empty.
TextString JoinWithSeparator(const TextString& a, std::string_view separator, std::string_view b);
// Pieces between separators; empty pieces are skipped.
TextStringList SplitString(const char* text, size_t length, char separator);
// At most maximum pieces (0 or less: no limit); the last one takes the rest of the text.
void SplitStringMax(std::string_view text, char separator, TextStringList& out, int maximum);
// The text from the first to the last byte that is not in the set.
TextString TrimString(std::string_view text, std::string_view set);

// The process-wide text that the GUI layer copies and pastes.
TextString GetCopyBuffer();
void SetCopyBuffer(std::string_view text);
