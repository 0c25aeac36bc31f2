#include "core/text/StringUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
constexpr size_t kFormatBufferSize = 10240;
constexpr size_t kNumberBufferSize = 255;
constexpr size_t kPlaceholderStackLimit = 2000;

TextString s_CopyBuffer;

TextString FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
TextString FormatNumber(const char* format, ...)
{
    char buffer[kNumberBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return TextString(buffer);
}

inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

TextString FormatToStringVA(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    vsnprintf(buffer, sizeof(buffer), format, args); // longer results are cut to 10,239 bytes
    return TextString(buffer);
}

TextString FormatToString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TextString result = FormatToStringVA(format, args);
    va_end(args);
    return result;
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

TextString IntToString(int32_t value) { return FormatNumber("%i", value); }
TextString UnsignedIntToString(uint32_t value) { return FormatNumber("%u", value); }
TextString Int64ToString(int64_t value) { return FormatNumber("%lli", static_cast<long long>(value)); }
TextString UInt64ToString(uint64_t value) { return FormatNumber("%llu", static_cast<unsigned long long>(value)); }
TextString DoubleToString(double value) { return FormatNumber("%f", value); }

void FormatBytesToBuffer(char* buffer, size_t size, int64_t bytes)
{
    if (bytes < 0)
        snprintf(buffer, size, "Unknown");
    else if (bytes < 512)
        snprintf(buffer, size, "%lld B", static_cast<long long>(bytes));
    else if (bytes < 512 * 1024)
        snprintf(buffer, size, "%01.1f KB", static_cast<double>(bytes) / 1024.0);
    else if (bytes < 512LL * 1024 * 1024)
        snprintf(buffer, size, "%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    else
        snprintf(buffer, size, "%01.2f GB", static_cast<double>(bytes / (1024 * 1024)) / 1024.0);
}

TextString FormatBytes(int64_t bytes)
{
    char buffer[kFormatBytesBufferSize];
    FormatBytesToBuffer(buffer, sizeof(buffer), bytes);
    return TextString(buffer);
}

size_t SubstitutePlaceholders(const char* message, const PlaceholderArguments& args, char* target,
                              size_t targetSize)
{
    size_t needed = 0;
    auto put = [&](const char* text, size_t n) {
        if (target != nullptr && needed < targetSize)
        {
            const size_t room = targetSize - needed;
            memcpy(target + needed, text, n < room ? n : room);
        }
        needed += n;
    };

    const char* p = message;
    while (*p != '\0')
    {
        const char c = *p;
        if (c == '{')
        {
            if (p[1] == '{')
            {
                put("{", 1);
                p += 2;
                continue;
            }
            const char* close = strchr(p + 1, '}');
            if (close == nullptr)
                break; // an unterminated placeholder ends the output
            if (p[1] >= '0' && p[1] <= '9')
            {
                // Only the one digit is the index; the rest up to '}' is skipped.
                const int index = p[1] - '0';
                if (index < args.count)
                    put(args.strings[index], args.lengths[index]);
                else
                    put(p, static_cast<size_t>(close - p) + 1);
            }
            p = close + 1;
            continue;
        }
        if (c == '}' && p[1] == '}')
        {
            put("}", 1);
            p += 2;
            continue;
        }
        put(p, 1);
        ++p;
    }
    // Terminating NUL.
    if (target != nullptr && targetSize > 0)
        target[needed < targetSize ? needed : targetSize - 1] = '\0';
    return needed + 1;
}

TextString FormatPlaceholders(const char* message, ...)
{
    PlaceholderArguments args;
    args.count = 0;
    va_list list;
    va_start(list, message);
    while (args.count < PlaceholderArguments::kMaxArguments)
    {
        const char* s = va_arg(list, const char*);
        if (s == nullptr)
            break;
        args.strings[args.count] = s;
        args.lengths[args.count] = strlen(s);
        ++args.count;
    }
    va_end(list);

    if (args.count == 0)
        return TextString(message);

    const size_t needed = SubstitutePlaceholders(message, args, nullptr, 0);
    if (needed < kPlaceholderStackLimit)
    {
        char buffer[kPlaceholderStackLimit];
        SubstitutePlaceholders(message, args, buffer, sizeof(buffer));
        return TextString(buffer, needed - 1);
    }
    char* buffer = static_cast<char*>(TOLVA_MALLOC(kMemTempAlloc, needed));
    SubstitutePlaceholders(message, args, buffer, needed);
    TextString result(buffer, needed - 1);
    TOLVA_FREE(kMemTempAlloc, buffer);
    return result;
}

int StringToInt(const char* text)
{
    return static_cast<int>(atol(text));
}

uint64_t StringToUInt64(const char* text)
{
    return static_cast<uint64_t>(strtoull(text, nullptr, 10));
}

float StringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * scale;
            scale *= 0.1;
            ++p;
        }
    }
    if (consumed != nullptr)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}

bool HexStringToBytes(const char* text, size_t byteCount, void* out)
{
    // Validate every character first (this also stops at an early NUL), so bad text never
    // produces half-decoded or garbage bytes.
    for (size_t i = 0; i < byteCount * 2; ++i)
    {
        if (HexDigitValue(text[i]) < 0)
        {
            ErrorStringMsg("Invalid hexadecimal string: expected %zu hexadecimal digits", byteCount * 2);
            return false;
        }
    }
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
    return true;
}

void BytesToHexString(const void* bytes, size_t count, TextString& out)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.resize(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 0xF];
    }
}

TextString BytesToHexString(const void* bytes, size_t count)
{
    TextString out;
    BytesToHexString(bytes, count, out);
    return out;
}

TextString ToLower(const TextString& text)
{
    TextString lowered(text, text.get_memory_label());
    for (char& c : lowered)
        c = ToLowerAscii(c);
    return lowered;
}

int CompareStrings(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int CompareStringsIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = static_cast<unsigned char>(ToLowerAscii(*a));
        const unsigned char y = static_cast<unsigned char>(ToLowerAscii(*b));
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

int CompareMemoryIgnoreCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

int CompareBytesN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool StartsWithIgnoreCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        if (ToLowerAscii(*text) != ToLowerAscii(*prefix))
            return false;
    }
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return false;
    return memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithIgnoreCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return false;
    const char* tail = text + textLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLowerAscii(tail[i]) != ToLowerAscii(suffix[i]))
            return false;
    }
    return true;
}

TextString JoinCStrings(const char* a, const char* b)
{
    TextString result(a, kMemString);
    result += b;
    return result;
}

TextString ConcatToNewString(std::string_view a, const char* b)
{
    TextString result(a, kMemString);
    result += b;
    return result;
}

TextString ConcatCStringWithString(const char* a, const TextString& b)
{
    TextString result(a, b.get_memory_label());
    result += b;
    return result;
}

TextString JoinWithSeparator(const TextString& a, std::string_view separator, std::string_view b)
{
    TextString result(a, a.get_memory_label());
    if (!a.empty() && !b.empty())
        result.append(separator.data(), separator.size());
    result.append(b.data(), b.size());
    return result;
}

TextStringList SplitString(const char* text, size_t length, char separator)
{
    TextStringList pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

void SplitStringMax(std::string_view text, char separator, TextStringList& out, int maximum)
{
    if (maximum == 1)
    {
        out.emplace_back(text, kMemString);
        return;
    }
    size_t start = 0;
    int count = 0;
    for (;;)
    {
        if (maximum > 0 && count == maximum - 1)
            break; // the rest becomes the last piece
        const size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos)
            break;
        if (pos > start)
        {
            out.emplace_back(text.substr(start, pos - start), kMemString);
            ++count;
        }
        start = pos + 1;
    }
    if (start < text.size())
        out.emplace_back(text.substr(start), kMemString);
}

TextString TrimString(std::string_view text, std::string_view set)
{
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return TextString();
    const size_t last = text.find_last_not_of(set);
    return TextString(text.substr(first, last - first + 1), kMemString);
}

TextString GetCopyBuffer()
{
    return s_CopyBuffer;
}

void SetCopyBuffer(std::string_view text)
{
    s_CopyBuffer.assign(text.data(), text.size());
}
