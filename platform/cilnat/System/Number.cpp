// Number formatting and parsing of the class library (invariant culture).
#include "cilnat/System/Number.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/String.h"

namespace cilnat
{
namespace
{
// A decimal number: value = 0.d1d2d3... * 10^scale; digits hold no trailing zeros and
// are empty for zero.
struct Number
{
    // 123.45 is "12345" with scale 3, 1200 is "12" with scale 4 and 0.05 is "5" with scale -1.
    std::string digits;
    int scale = 0;
    bool negative = false;
};

[[noreturn]] void RaiseBadFormat()
{
    RaiseNew<System::FormatException>("Format specifier was invalid.");
}

// Restores the rule that digits end in a nonzero digit. The scale stays as it is, because it
// counts from the front, but zero gets scale 0 so that it has one form. The sign is kept.
void TrimZeros(Number& n)
{
    while (!n.digits.empty() && n.digits.back() == '0')
        n.digits.pop_back();
    if (n.digits.empty())
        n.scale = 0;
}

// The caller passes the magnitude and the sign apart, so the lowest signed value needs no special
// case. 1200 prints as four characters, so the scale is 4 before the two zeros are trimmed.
Number FromUnsigned(uint64_t v, bool negative)
{
    Number n;
    n.negative = negative;
    if (v == 0)
        return n;
    char buffer[32];
    int len = snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(v));
    n.digits.assign(buffer, size_t(len));
    n.scale = len;
    TrimZeros(n);
    return n;
}

// The first `precision` significant digits of |value|, correctly rounded.
Number FromDouble(double value, int precision)
{
    // The value must be finite, since the text for infinity or NaN has no exponent to find.
    // Negative zero returns with empty digits and the sign still set.
    Number n;
    n.negative = std::signbit(value);
    double a = std::fabs(value);
    if (a == 0)
        return n;
    char buffer[64];
    // "%e" prints one digit, the point, then precision - 1 digits. 1234.5 at precision 15 gives
    // "1.23450000000000e+03", which becomes "12345" with scale 4.
    snprintf(buffer, sizeof(buffer), "%.*e", precision - 1, a);
    const char* e = std::strchr(buffer, 'e');
    n.digits += buffer[0];
    for (const char* p = buffer + 2; p < e; ++p)
        n.digits += *p;
    // The printed exponent assumes one digit before the point, while scale assumes none, hence the
    // + 1.
    n.scale = std::atoi(e + 1) + 1;
    TrimZeros(n);
    return n;
}

// Builds text such as "0.12345e3" and lets strtod do the rounding. FormatFloating uses this to see
// whether a shortened number still reads back as the same value.
double ToDouble(const Number& n)
{
    if (n.digits.empty())
        return n.negative ? -0.0 : 0.0;
    std::string text = std::string(n.negative ? "-0." : "0.") + n.digits + "e" + std::to_string(n.scale);
    return std::strtod(text.c_str(), nullptr);
}

// Keeps the first pos digits, rounding half away from zero; a number rounded to zero
// loses its sign.
void Round(Number& n, int pos)
{
    // pos counts from the first significant digit, so callers that want a number of decimals pass
    // scale + decimals. It may be zero or negative for small values: 0.006 to one decimal has
    // scale -2 and pos -1, which ends as zero.
    int i = 0;
    int len = int(n.digits.size());
    while (i < pos && i < len)
        ++i;
    // The decision uses the stored decimal digits, not the binary value. 2.675 held as "2675"
    // becomes 2.68 at two decimals, although the double lies slightly below 2.675.
    if (i == pos && i < len && n.digits[size_t(i)] >= '5')
    {
        // Nines before the cut become zeros through the carry, and trailing zeros are not stored,
        // so they are just dropped.
        while (i > 0 && n.digits[size_t(i - 1)] == '9')
            --i;
        if (i > 0)
            n.digits[size_t(i - 1)]++;
        else
        {
            // The carry ran past the first digit. 9.96 to one decimal is "996" cut at 2, which
            // becomes "1" with the scale raised from 1 to 2, that is 10.
            n.scale++;
            n.digits[0] = '1';
            i = 1;
        }
    }
    else
    {
        if (i > len)
            i = len;
        // Rounding down can expose zeros that were inside the number: "1203" cut to three digits
        // leaves "120", stored as "12".
        while (i > 0 && n.digits[size_t(i - 1)] == '0')
            --i;
    }
    // Also reached by a number that was zero on entry, so negative zero loses its sign here as
    // well.
    if (i <= 0)
    {
        n.digits.clear();
        n.scale = 0;
        n.negative = false;
        return;
    }
    n.digits.resize(size_t(i));
}

// Supplies the zeros that trimming removed. The index stops at the end of the digits, so callers
// can compare it with the size to see whether digits remain.
char DigitAt(const Number& n, size_t& index)
{
    return index < n.digits.size() ? n.digits[index++] : '0';
}

// minDigits pads but never cuts: 5 with minDigits 2 gives "E+05", and 308 keeps its three digits.
void AppendExponent(std::string& out, int value, char expChar, int minDigits)
{
    out += expChar;
    if (value < 0)
    {
        out += '-';
        value = -value;
    }
    else
        out += '+';
    std::string digits = std::to_string(value);
    if (int(digits.size()) < minDigits)
        out.append(size_t(minDigits) - digits.size(), '0');
    out += digits;
}

void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar)
{
    // Plain notation is used while the scale lies between -3 and maxDigits. 0.0001 has scale -3
    // and stays plain, 0.00001 has scale -4 and becomes "1E-05". The caller must already have
    // rounded to maxDigits, as every stored digit is written.
    int digPos = n.scale;
    bool scientific = false;
    if (digPos > maxDigits || digPos < -3)
    {
        digPos = 1;
        scientific = true;
    }
    size_t d = 0;
    if (digPos > 0)
    {
        do
            out += DigitAt(n, d);
        while (--digPos > 0);
    }
    else
        out += '0';
    // A negative digPos is the number of zeros between the point and the first digit. Whole
    // numbers have used up their digits by now and get no point.
    if (d < n.digits.size() || digPos < 0)
    {
        out += '.';
        while (digPos < 0)
        {
            out += '0';
            ++digPos;
        }
        while (d < n.digits.size())
            out += n.digits[d++];
    }
    // One digit stands before the point, so the exponent is one less than the scale.
    if (scientific)
        AppendExponent(out, n.scale - 1, expChar, 2);
}

// Writes the magnitude only; callers add the sign. They must also round first, because digits
// beyond the requested decimals are dropped without rounding.
void AppendFixed(std::string& out, const Number& n, int decimals, bool group)
{
    int digPos = n.scale;
    size_t d = 0;
    std::string integer;
    if (digPos > 0)
    {
        do
            integer += DigitAt(n, d);
        while (--digPos > 0);
    }
    else
        integer = "0";
    // Commas are counted from the right, so the text is built backwards and then reversed:
    // "1234567" becomes "765,432,1" and then "1,234,567".
    if (group)
    {
        std::string grouped;
        int count = 0;
        for (size_t i = integer.size(); i-- > 0;)
        {
            if (count != 0 && count % 3 == 0)
                grouped += ',';
            grouped += integer[i];
            ++count;
        }
        integer.assign(grouped.rbegin(), grouped.rend());
    }
    out += integer;
    if (decimals > 0)
    {
        out += '.';
        // digPos has been counted down to 0 if there was an integer part, so it is negative only
        // for values below 0.1. 0.005 with three decimals has scale -2 and writes two zeros, then
        // the 5.
        if (digPos < 0)
        {
            int zeroes = std::min(-digPos, decimals);
            out.append(size_t(zeroes), '0');
            decimals -= zeroes;
        }
        while (decimals > 0)
        {
            out += DigitAt(n, d);
            --decimals;
        }
    }
}

// digits counts the one before the point too, so the caller passes precision + 1 and a value of 1
// writes no point.
void AppendScientific(std::string& out, const Number& n, int digits, char expChar)
{
    size_t d = 0;
    out += DigitAt(n, d);
    if (digits != 1)
        out += '.';
    while (--digits > 0)
        out += DigitAt(n, d);
    // Zero has scale 0, which would give exponent -1, so it is set to 0 explicitly.
    int e = n.digits.empty() ? 0 : n.scale - 1;
    AppendExponent(out, e, expChar, 3);
}

// Splits "F2" into 'F' and 2; precision -1 when absent. False for a custom pattern.
bool ParseStandard(std::string_view format, char* letter, int* precision)
{
    // An empty format means general formatting with the default precision.
    if (format.empty())
    {
        *letter = 'G';
        *precision = -1;
        return true;
    }
    char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return false;
    // At most two precision digits are read, so p stays within 99. Longer text goes to the custom
    // formatter even when it starts with a letter.
    if (format.size() > 3)
        return false;
    int p = -1;
    if (format.size() > 1)
    {
        p = 0;
        for (size_t i = 1; i < format.size(); ++i)
        {
            // A letter followed by something other than digits is a custom pattern. The outputs
            // are written only when the result is true, so callers must not read them after false.
            if (format[i] < '0' || format[i] > '9')
                return false;
            p = p * 10 + (format[i] - '0');
        }
    }
    *letter = c;
    *precision = p;
    return true;
}

// Custom patterns: '0' and '#' digit places, '.', ',' grouping, '%', quoted and other
// literal text kept in place before and after the digits.
std::string FormatCustomPattern(Number n, std::string_view pattern)
{
    // The first pass reads the pattern into counts and literal text; the number is then scaled,
    // rounded and laid out. Rounding has to wait until the count of decimal places is known.
    std::string prefix, suffix;
    int minInt = 0, minDec = 0, maxDec = 0;
    bool group = false, seenDot = false, seenDigit = false, percent = false;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        char c = pattern[i];
        // Literals before the first digit place go in front of the number and later ones behind
        // it.
        std::string& literal = seenDigit ? suffix : prefix;
        if (c == '0' || c == '#')
        {
            // Once literal text follows the digits the number is complete, so a further '0' or '#'
            // is copied as text.
            if (seenDigit && !suffix.empty())
            {
                literal += c;
                continue;
            }
            seenDigit = true;
            if (seenDot)
            {
                // minDec takes the position of the last '0', so a '#' to the left of it is also
                // forced. "0.0##" gives a minimum of 1 and a maximum of 3.
                ++maxDec;
                if (c == '0')
                    minDec = maxDec;
            }
            else if (c == '0')
                ++minInt;
        }
        else if (c == '.' && suffix.empty())
            seenDot = true;
        else if (c == ',' && seenDigit && !seenDot && suffix.empty())
            group = true;
        else if (c == '%')
        {
            percent = true;
            literal += '%';
        }
        else if (c == '\'' || c == '"')
        {
            // A quote without a partner runs to the end of the pattern. Setting i to the closing
            // quote lets the loop step over it.
            size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            literal.append(pattern.substr(i + 1, end - i - 1));
            i = end;
        }
        else if (c == '\\' && i + 1 < pattern.size())
            literal += pattern[++i];
        else
            literal += c;
    }
    // Multiplies by 100 by moving the point, and must come before the rounding: 0.256 with "0.0%"
    // becomes 25.6 and keeps its last digit.
    if (percent && !n.digits.empty())
        n.scale += 2;
    Round(n, n.scale + maxDec);
    std::string body;
    // Integer part with at least minInt digits.
    std::string integer;
    size_t d = 0;
    for (int pos = n.scale; pos > 0; --pos)
        integer += DigitAt(n, d);
    // Only '0' places force digits. 5 with "000" gives "005", while 0.5 with "#.##" has no integer
    // part and gives ".5".
    while (int(integer.size()) < minInt)
        integer.insert(integer.begin(), '0');
    // Runs after the padding, so forced zeros are grouped too: 12 with "0,000" gives "0,012".
    if (group && integer.size() > 3)
    {
        std::string grouped;
        int count = 0;
        for (size_t i = integer.size(); i-- > 0;)
        {
            if (count != 0 && count % 3 == 0)
                grouped += ',';
            grouped += integer[i];
            ++count;
        }
        integer.assign(grouped.rbegin(), grouped.rend());
    }
    std::string decimals;
    int pos = n.scale;
    // Fraction digits start right after those used by the integer part. For a scale of zero or
    // less they start at the first digit, after -scale zeros.
    size_t di = n.scale > 0 ? size_t(n.scale) : 0;
    for (int k = 0; k < maxDec; ++k)
    {
        if (pos < 0)
        {
            decimals += '0';
            ++pos;
        }
        else
            decimals += di < n.digits.size() ? n.digits[di++] : '0';
    }
    // Removes zeros that only '#' places asked for, and stops at minDec.
    while (int(decimals.size()) > minDec && !decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    body = integer;
    if (!decimals.empty())
        body += "." + decimals;
    if (body.empty())
        body = "";
    std::string out;
    // The sign is tested after rounding, so a value that rounds to zero shows none. It goes before
    // the prefix: -5 with "$0" gives "-$5".
    if (n.negative && !n.digits.empty())
        out += '-';
    return out + prefix + body + suffix;
}

// Takes n by value because the cases round and rescale it. In the cases that round, the sign is
// read only afterwards, since Round clears it when nothing is left.
std::string FormatNumber(Number n, char letter, int precision, int defaultDigits, bool isInteger)
{
    std::string out;
    // Clearing bit 0x20 turns an ASCII lower-case letter into upper case; ParseStandard has
    // ensured that it is a letter.
    char upper = char(letter & ~0x20);
    switch (upper)
    {
        case 'G':
        case 'R':
        {
            int maxDigits = precision > 0 ? precision : defaultDigits;
            // Without a precision an integer is written in full and never in scientific form. With
            // one it takes the general path: 12345 as "G3" gives "1.23E+04".
            if (isInteger && precision <= 0)
            {
                if (n.negative && !n.digits.empty())
                    out += '-';
                AppendFixed(out, n, 0, false);
                return out;
            }
            Round(n, maxDigits);
            if (n.negative)
                out += '-';
            AppendGeneral(out, n, maxDigits, letter == 'g' ? 'e' : 'E');
            return out;
        }
        case 'F':
        case 'N':
        {
            int decimals = precision >= 0 ? precision : 2;
            // 123.456 with one decimal has scale 3, so four digits are kept and the 5 after them
            // rounds up to 123.5.
            Round(n, n.scale + decimals);
            if (n.negative)
                out += '-';
            AppendFixed(out, n, decimals, upper == 'N');
            return out;
        }
        case 'E':
        {
            // The precision counts digits after the point, and the one before it is added here.
            int digits = (precision >= 0 ? precision : 6) + 1;
            Round(n, digits);
            if (n.negative)
                out += '-';
            AppendScientific(out, n, digits, letter);
            return out;
        }
        case 'P':
        {
            int decimals = precision >= 0 ? precision : 2;
            // The point moves two places before rounding, so the precision applies to the
            // percentage: 0.1234 gives "12.34 %".
            if (!n.digits.empty())
                n.scale += 2;
            Round(n, n.scale + decimals);
            if (n.negative)
                out += '-';
            AppendFixed(out, n, decimals, true);
            out += " %";
            return out;
        }
        case 'D':
        {
            if (!isInteger)
                RaiseBadFormat();
            if (n.negative && !n.digits.empty())
                out += '-';
            std::string digits;
            // The digits are built apart so that the padding can go between them and the sign: -42
            // as "D5" gives "-00042". The precision does not count the sign.
            AppendFixed(digits, n, 0, false);
            if (precision > 0 && int(digits.size()) < precision)
                out.append(size_t(precision) - digits.size(), '0');
            return out + digits;
        }
        default:
            RaiseBadFormat();
    }
}

// The letter's case chooses the case of the digits, and the precision is a minimum width: 255 as
// "X4" gives "00FF".
std::string Hex(uint64_t value, char letter, int precision)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), letter == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(value));
    std::string digits = buffer;
    if (precision > 0 && int(digits.size()) < precision)
        digits.insert(0, size_t(precision) - digits.size(), '0');
    return digits;
}

// Carries the value in two forms: hexadecimal shows the two's complement bits, every other format
// the magnitude and sign. The default digit count can be 0 because the general case uses it only
// when no precision is given, and integers return before that.
std::string FormatIntegerNumber(uint64_t magnitude, bool negative, uint64_t bits, std::string_view format)
{
    char letter;
    int precision;
    if (!ParseStandard(format, &letter, &precision))
        return FormatCustomPattern(FromUnsigned(magnitude, negative), format);
    if (letter == 'X' || letter == 'x')
        return Hex(bits, letter, precision);
    return FormatNumber(FromUnsigned(magnitude, negative), letter, precision, 0, true);
}

std::string FormatFloating(double value, std::string_view format, bool single)
{
    // NaN and the infinities must leave before FromDouble, which needs a printed exponent. They
    // therefore ignore the format, even a letter that is rejected for finite values.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char letter;
    int precision;
    // 9 significant digits identify any float and 17 any double, but they expose binary noise: 0.1
    // is "0.1" at 15 digits and "0.10000000000000001" at 17. The shorter count is therefore the
    // default.
    const int base = single ? 7 : 15;
    const int extended = single ? 9 : 17;
    if (!ParseStandard(format, &letter, &precision))
        return FormatCustomPattern(FromDouble(value, base), format);
    char upper = char(letter & ~0x20);
    if (upper == 'R')
    {
        // Tries the short form and keeps it if it reads back equal. One third as a double fails at
        // 15 digits and is printed with 17. A single is compared after narrowing, as that is the
        // type to be restored.
        Number n = FromDouble(value, base);
        bool exact = single ? float(ToDouble(n)) == float(value) : ToDouble(n) == value;
        int digits = base;
        if (!exact)
        {
            n = FromDouble(value, extended);
            digits = extended;
        }
        return FormatNumber(n, 'G', digits, digits, false);
    }
    int digits = base;
    // "E" prints one digit more than its precision, so its threshold is one lower. "F", "N" and
    // "P" stay with the base digits, so 0.1 as "F20" shows only zeros after the 1.
    if ((upper == 'G' && precision > base) || (upper == 'E' && precision > base - 1))
        digits = extended;
    if (upper == 'X' || upper == 'D')
        RaiseBadFormat();
    return FormatNumber(FromDouble(value, digits), letter, precision, base, false);
}

bool IsWhite(char16_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x85;
}

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

// Created on the first call and kept for the life of the process. It makes strtod_l read '.' as
// the decimal point whatever locale the program has set.
locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}
} // namespace

std::string FormatInteger(int64_t value, std::string_view format, int sizeBytes)
{
    // Negating in unsigned arithmetic is defined for the lowest value too, where a signed negation
    // would overflow; it gives 2^63.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    uint64_t bits = uint64_t(value);
    // Cuts the sign extension back to the original width, so -1 of size 2 shows as FFFF. Size 8 is
    // left out because a shift by 64 bits is undefined.
    if (sizeBytes < 8)
        bits &= (uint64_t(1) << (sizeBytes * 8)) - 1;
    return FormatIntegerNumber(magnitude, value < 0, bits, format);
}

std::string FormatUnsigned(uint64_t value, std::string_view format, int)
{
    // No mask is needed, since an unsigned value carries no extended sign bits.
    return FormatIntegerNumber(value, false, value, format);
}

std::string FormatDouble(double value, std::string_view format)
{
    return FormatFloating(value, format, false);
}

std::string FormatSingle(float value, std::string_view format)
{
    // Widening a float to double is exact, and the flag makes the digit counts those of a single.
    return FormatFloating(double(value), format, true);
}

namespace
{
ParseStatus ParseDigits(std::u16string_view text, uint64_t max, uint64_t* out)
{
    if (text.empty())
        return ParseStatus::kFormat;
    // All characters are checked before any arithmetic, so a long text with a stray letter reports
    // a format error and not an overflow.
    for (char16_t c : text)
        if (c < '0' || c > '9')
            return ParseStatus::kFormat;
    uint64_t value = 0;
    for (char16_t c : text)
    {
        uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, so value cannot wrap. With max 127 and value 12, digit 7 gives
        // 120 / 10 = 12 and passes, while digit 8 gives 119 / 10 = 11 and overflows. The
        // subtraction relies on max being at least 9.
        if (value > (max - digit) / 10)
            return ParseStatus::kOverflow;
        value = value * 10 + digit;
    }
    *out = value;
    return ParseStatus::kOk;
}
} // namespace

ParseStatus ParseUnsigned(std::u16string_view text, uint64_t max, uint64_t* out)
{
    text = Trim(text);
    // A leading '-' is left in place and fails as a format error in ParseDigits.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return ParseDigits(text, max, out);
}

ParseStatus ParseInteger(std::u16string_view text, int64_t min, int64_t max, int64_t* out)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The negative side reaches one further: for a minimum of -128 the limit is 128, for a maximum
    // of 127 it is 127. Only one sign is removed, so "+-5" fails in ParseDigits.
    uint64_t limit = negative ? uint64_t(0) - uint64_t(min) : uint64_t(max);
    uint64_t magnitude = 0;
    ParseStatus status = ParseDigits(text, limit, &magnitude);
    if (status != ParseStatus::kOk)
        return status;
    *out = negative ? int64_t(uint64_t(0) - magnitude) : int64_t(magnitude);
    return ParseStatus::kOk;
}

ParseStatus ParseDouble(std::u16string_view text, double* out)
{
    std::u16string_view t = Trim(text);
    // Collects a plain ASCII copy for strtod_l while checking the syntax here, so forms that
    // strtod would accept by itself, such as hexadecimal, never reach it.
    std::string clean;
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        clean += char(t[i++]);
    int mantissaDigits = 0;
    bool dot = false;
    for (; i < t.size(); ++i)
    {
        // Commas are skipped after the first digit and before the point, without checking the
        // group sizes: "1,234.5" is read as 1234.5 and "1,2" as 12.
        char16_t c = t[i];
        if (c >= '0' && c <= '9')
        {
            clean += char(c);
            ++mantissaDigits;
        }
        else if (c == '.' && !dot)
        {
            dot = true;
            clean += '.';
        }
        else if (c == ',' && !dot && mantissaDigits > 0)
            continue;
        else
            break;
    }
    // One digit on either side of the point is enough, so both ".5" and "5." are accepted.
    bool valid = mantissaDigits > 0;
    if (valid && i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        clean += 'e';
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            clean += char(t[i++]);
        int expDigits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits)
            clean += char(t[i]);
        // An exponent letter must be followed by at least one digit, so "1e" and "1e+" are format
        // errors.
        valid = expDigits > 0;
    }
    // Text that is not entirely a number may still be one of the three names, matched with exact
    // case. They are compared with t, which still has its sign.
    if (!valid || i != t.size())
    {
        if (t == u"NaN")
            *out = NAN;
        else if (t == u"Infinity")
            *out = INFINITY;
        else if (t == u"-Infinity")
            *out = -INFINITY;
        else
            return ParseStatus::kFormat;
        return ParseStatus::kOk;
    }
    errno = 0;
    double value = strtod_l(clean.c_str(), nullptr, CLocale());
    // The text held only digits here, so infinity means the value was too large. A value too small
    // is no failure: "1e-999" gives 0.
    if (std::isinf(value))
        return ParseStatus::kOverflow;
    *out = value;
    return ParseStatus::kOk;
}

ParseStatus ParseSingle(std::u16string_view text, float* out)
{
    double value;
    ParseStatus status = ParseDouble(text, &value);
    if (status != ParseStatus::kOk)
        return status == ParseStatus::kOverflow ? ParseStatus::kOverflow : status;
    float single = float(value);
    // "1e39" is finite as a double but not as a float, so it overflows. The text "Infinity" was
    // infinite before narrowing and is let through.
    if (std::isinf(single) && !std::isinf(value))
        return ParseStatus::kOverflow;
    *out = single;
    return ParseStatus::kOk;
}

std::string FormatObject(System::Object* value, std::string_view format)
{
    if (value == nullptr)
        return std::string();
    ClassInfo* klass = value->GetClass();
    // A boxed value is read 16 bytes past the start of its object, so this offset must match the
    // size of the object header.
    const char* data = reinterpret_cast<const char*>(value) + 16;
    // Enums are handled ahead of the type-code switch and go through EnumToString with the format.
    if (klass != nullptr && klass->isEnum)
        return EnumToString(klass, EnumRawValue(klass, data), format);
    if (klass != nullptr && klass->isValueType)
    {
        // The format reaches the numeric types only; bool and char ignore it. The byte size passed
        // along matters for hexadecimal, where an int8_t of -1 must give "FF".
        switch (klass->byvalType.typeCode)
        {
            case kTypeBoolean:
                return *reinterpret_cast<const bool*>(data) ? "True" : "False";
            case kTypeChar:
                return System::String::NewUtf16(reinterpret_cast<const char16_t*>(data), 1)->ToUtf8();
            case kTypeI1:
                return FormatInteger(*reinterpret_cast<const int8_t*>(data), format, 1);
            case kTypeU1:
                return FormatUnsigned(*reinterpret_cast<const uint8_t*>(data), format, 1);
            case kTypeI2:
                return FormatInteger(*reinterpret_cast<const int16_t*>(data), format, 2);
            case kTypeU2:
                return FormatUnsigned(*reinterpret_cast<const uint16_t*>(data), format, 2);
            case kTypeI4:
                return FormatInteger(*reinterpret_cast<const int32_t*>(data), format, 4);
            case kTypeU4:
                return FormatUnsigned(*reinterpret_cast<const uint32_t*>(data), format, 4);
            case kTypeI8:
                return FormatInteger(*reinterpret_cast<const int64_t*>(data), format, 8);
            case kTypeU8:
                return FormatUnsigned(*reinterpret_cast<const uint64_t*>(data), format, 8);
            case kTypeR4:
                return FormatSingle(*reinterpret_cast<const float*>(data), format);
            case kTypeR8:
                return FormatDouble(*reinterpret_cast<const double*>(data), format);
            default:
                break;
        }
        // Other structs use their own text conversion if the class has one, without the format,
        // and otherwise show the full class name. A null text becomes an empty string.
        if (klass->valueToString != nullptr)
        {
            Ref<System::String> text = Ref<System::String>::FromObject(klass->valueToString(data));
            return text.Get() ? text->ToUtf8() : std::string();
        }
        return klass->fullName;
    }
    Ref<System::String> text = value->ToString();
    return text.Get() ? text->ToUtf8() : std::string();
}
} // namespace cilnat

namespace System
{
namespace
{
using cilnat::ParseStatus;

// Must be called only with a failure: any status other than null or overflow ends in the
// FormatException. typeName carries its own article, as in "an Int32".
[[noreturn]] void RaiseParse(ParseStatus status, const char* typeName)
{
    if (status == ParseStatus::kNull)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "String");
    if (status == ParseStatus::kOverflow)
    {
        std::string message = std::string("Value was either too large or too small for ") + typeName + ".";
        cilnat::RaiseNew<OverflowException>(message.c_str());
    }
    cilnat::RaiseNew<FormatException>("Input string was not in a correct format.");
}

// Serves the integer types. For float and double the plain overloads below win over the template,
// which matters because the smallest positive float, not the lowest one, is
// numeric_limits<float>::min().
template<class I>
ParseStatus ParseText(cilnat::Ref<String> text, I* out)
{
    if (text.Get() == nullptr)
        return ParseStatus::kNull;
    int64_t value = 0;
    ParseStatus status = cilnat::ParseInteger(text->View(), std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), &value);
    if (status == ParseStatus::kOk)
        *out = I(value);
    return status;
}
ParseStatus ParseText(cilnat::Ref<String> text, float* out)
{
    return text.Get() ? cilnat::ParseSingle(text->View(), out) : ParseStatus::kNull;
}
ParseStatus ParseText(cilnat::Ref<String> text, double* out)
{
    return text.Get() ? cilnat::ParseDouble(text->View(), out) : ParseStatus::kNull;
}

// Parse: the value, or the class library's exception for the failure.
template<class T>
T ParseOrRaise(cilnat::Ref<String> text, const char* typeText)
{
    // ParseText writes the value only on success, and RaiseParse does not return, so the initial 0
    // never reaches a caller.
    T value = 0;
    ParseStatus status = ParseText(text, &value);
    if (status != ParseStatus::kOk)
        RaiseParse(status, typeText);
    return value;
}

// TryParse: false and 0 on any failure.
template<class T>
bool TryParseText(cilnat::Ref<String> text, T& result)
{
    // Cleared first because ParseText leaves the output alone when it fails.
    result = 0;
    return ParseText(text, &result) == ParseStatus::kOk;
}
} // namespace

cilnat::Ref<String> Int32::ToString(int32_t value, const char* format)
{
    // A null format counts as an empty one and so selects the general format. The 4 is the width
    // used for hexadecimal, so -1 gives eight digits.
    return String::New(cilnat::FormatInteger(value, format ? format : "", 4));
}
int32_t Int32::Parse(cilnat::Ref<String> text) { return ParseOrRaise<int32_t>(text, "an Int32"); }
bool Int32::TryParse(cilnat::Ref<String> text, int32_t& result) { return TryParseText(text, result); }

cilnat::Ref<String> Int64::ToString(int64_t value, const char* format)
{
    return String::New(cilnat::FormatInteger(value, format ? format : "", 8));
}
int64_t Int64::Parse(cilnat::Ref<String> text) { return ParseOrRaise<int64_t>(text, "an Int64"); }
bool Int64::TryParse(cilnat::Ref<String> text, int64_t& result) { return TryParseText(text, result); }

cilnat::Ref<String> Single::ToString(float value, const char* format)
{
    return String::New(cilnat::FormatSingle(value, format ? format : ""));
}
float Single::Parse(cilnat::Ref<String> text) { return ParseOrRaise<float>(text, "a Single"); }
bool Single::TryParse(cilnat::Ref<String> text, float& result) { return TryParseText(text, result); }

cilnat::Ref<String> Double::ToString(double value, const char* format)
{
    return String::New(cilnat::FormatDouble(value, format ? format : ""));
}
double Double::Parse(cilnat::Ref<String> text) { return ParseOrRaise<double>(text, "a Double"); }
bool Double::TryParse(cilnat::Ref<String> text, double& result) { return TryParseText(text, result); }

cilnat::Ref<String> Boolean::ToString(bool value)
{
    return String::New(value ? "True" : "False");
}
bool Boolean::TryParse(cilnat::Ref<String> text, bool& result)
{
    // Set before any return, so each failure path, and the match of "false", leaves it false.
    result = false;
    if (text.Get() == nullptr)
        return false;
    std::u16string_view t = text->View();
    // Strips NUL characters as well as blanks, and unlike IsWhite leaves 0x85 and 0xA0 in place.
    while (!t.empty() && (t.front() == ' ' || (t.front() >= 9 && t.front() <= 13) || t.front() == 0))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || (t.back() >= 9 && t.back() <= 13) || t.back() == 0))
        t.remove_suffix(1);
    // Lowers only A to Z in the text, so word itself must be given in lower case. The lengths are
    // compared first, which keeps the index within both.
    auto equalsIgnoreCase = [&](const char* word) {
        size_t n = std::strlen(word);
        if (t.size() != n)
            return false;
        for (size_t i = 0; i < n; ++i)
        {
            char16_t c = t[i];
            if (c >= 'A' && c <= 'Z')
                c = char16_t(c + 32);
            if (c != char16_t(word[i]))
                return false;
        }
        return true;
    };
    if (equalsIgnoreCase("true"))
    {
        result = true;
        return true;
    }
    // Here the return value says whether the text was recognized; result is already false.
    return equalsIgnoreCase("false");
}
bool Boolean::Parse(cilnat::Ref<String> text)
{
    // Null is tested here because TryParse reports it as an ordinary failure, which would raise
    // the wrong exception.
    if (text.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    // Needs no initial value, since TryParse assigns it before doing anything else.
    bool result;
    if (!TryParse(text, result))
        cilnat::RaiseNew<FormatException>("String was not recognized as a valid Boolean.");
    return result;
}
} // namespace System
