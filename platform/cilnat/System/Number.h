#pragma once
// Number formatting and parsing with the class library's invariant-culture spellings:
// "NaN", "Infinity", "-Infinity", exponents as "E+20"; default forms "G" (float 7
// significant digits, double 15), round-trip "R", and the standard formats
// C, D, E, F, G, N, P, R, X with an optional precision. Doubles go through 15 significant
// digits (floats 7) before "F", "N" and "E" round, halves away from zero, as the class
// library does.
#include <cstdint>
#include <string>
#include <string_view>

#include "cilnat/Ref.h"

namespace System
{
class String;
class Object;
}

namespace cilnat
{
// An empty format is the default form. A format of one letter and up to two digits is a
// standard format; anything else is a custom pattern of '0', '#', '.', ',' and literal
// text. An unknown standard letter raises System.FormatException. sizeBytes is the width
// of the integer type, for the two's complement of "X".
std::string FormatInteger(int64_t value, std::string_view format, int sizeBytes = 4);
std::string FormatUnsigned(uint64_t value, std::string_view format, int sizeBytes = 4);
std::string FormatDouble(double value, std::string_view format);
std::string FormatSingle(float value, std::string_view format);

enum class ParseStatus
{
    kOk,
    kNull,
    kFormat,
    kOverflow,
};
// Integer text: optional white space, an optional sign, decimal digits, optional white space.
ParseStatus ParseInteger(std::u16string_view text, int64_t min, int64_t max, int64_t* out);
ParseStatus ParseUnsigned(std::u16string_view text, uint64_t max, uint64_t* out);
// Float text: also a decimal point, an exponent, group separators, "NaN", "Infinity",
// "-Infinity". A value out of range is kOverflow.
ParseStatus ParseDouble(std::u16string_view text, double* out);
ParseStatus ParseSingle(std::u16string_view text, float* out);

// The text of a boxed value with a format ("" for the default), as composite formatting
// and Object.ToString use it: numbers, booleans, chars, enums, strings and other objects.
std::string FormatObject(System::Object* value, std::string_view format);
} // namespace cilnat

namespace System
{
struct Int32
{
    static cilnat::Ref<String> ToString(int32_t value, const char* format = "");
    static int32_t Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, int32_t& result);
};
struct Int64
{
    static cilnat::Ref<String> ToString(int64_t value, const char* format = "");
    static int64_t Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, int64_t& result);
};
struct Single
{
    static cilnat::Ref<String> ToString(float value, const char* format = "");
    static float Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, float& result);
};
struct Double
{
    static cilnat::Ref<String> ToString(double value, const char* format = "");
    static double Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, double& result);
};
struct Boolean
{
    static cilnat::Ref<String> ToString(bool value);
    static bool Parse(cilnat::Ref<String> text);
    static bool TryParse(cilnat::Ref<String> text, bool& result);
};
} // namespace System
