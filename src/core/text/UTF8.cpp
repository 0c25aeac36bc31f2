#include "core/text/UTF8.h"

namespace
{
// Trailing bytes after a lead byte (the lead byte is looked up by value).
inline int TrailingBytesForUTF8(uint8_t lead)
{
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                      0x03C82080u, 0xFA082080u, 0x82082080u};
const uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr uint32_t kReplacementChar = 0xFFFD;
constexpr uint32_t kMaxLegalUTF32 = 0x10FFFF;

inline uint32_t DecodeSequence(const uint8_t* s, int extra)
{
    uint32_t ch = 0;
    for (int i = 0; i <= extra; ++i)
    {
        ch += s[i];
        if (i < extra)
            ch <<= 6;
    }
    return ch - kOffsetsFromUTF8[extra];
}
} // namespace

bool IsLegalUTF8Sequence(const uint8_t* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    uint8_t a;
    switch (length)
    {
    case 4:
        a = source[3];
        if (a < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        a = source[2];
        if (a < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        a = source[1];
        if (a > 0xBF)
            return false;
        switch (source[0])
        {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: if (a < 0x80) return false; break;
        }
        [[fallthrough]];
    case 1:
        if (source[0] >= 0x80 && source[0] < 0xC2)
            return false;
        break;
    }
    return source[0] <= 0xF4;
}

namespace
{
// Whether the sequence at `source` (with `extra` trailing bytes) is whole and legal and
// there is room for its code unit.
UTFConversionResult CheckNextSequence(const uint8_t* source, const uint8_t* sourceEnd, int extra, bool targetFull)
{
    if (extra >= sourceEnd - source)
        return kUTFSourceExhausted;
    if (!IsLegalUTF8Sequence(source, extra + 1))
        return kUTFSourceIllegal;
    if (targetFull)
        return kUTFTargetExhausted;
    return kUTFConversionOK;
}
} // namespace

UTFConversionResult ConvertUTF8ToUTF16Core(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                           uint16_t** targetStart, uint16_t* targetEnd, bool lenient)
{
    UTFConversionResult result = kUTFConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = TrailingBytesForUTF8(*source);
        result = CheckNextSequence(source, sourceEnd, extra, target >= targetEnd);
        if (result != kUTFConversionOK)
            break;
        const uint32_t ch = DecodeSequence(source, extra);
        if (ch > 0xFFFF)
        {
            if (ch > kMaxLegalUTF32 && !lenient)
            {
                result = kUTFSourceIllegal;
                break;
            }
            *target++ = static_cast<uint16_t>(kReplacementChar);
        }
        else if (ch >= 0xD800 && ch <= 0xDFFF)
        {
            if (!lenient)
            {
                result = kUTFSourceIllegal;
                break;
            }
            *target++ = static_cast<uint16_t>(kReplacementChar);
        }
        else
        {
            *target++ = static_cast<uint16_t>(ch);
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UTFConversionResult ConvertUTF8ToWideCore(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                          uint32_t** targetStart, uint32_t* targetEnd)
{
    UTFConversionResult result = kUTFConversionOK;
    const uint8_t* source = *sourceStart;
    uint32_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = TrailingBytesForUTF8(*source);
        result = CheckNextSequence(source, sourceEnd, extra, target >= targetEnd);
        if (result != kUTFConversionOK)
            break;
        *target++ = DecodeSequence(source, extra) & 0xFFFFu;
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UTFConversionResult ConvertUTF16ToUTF8Core(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                           uint8_t** targetStart, uint8_t* targetEnd, bool lenient)
{
    UTFConversionResult result = kUTFConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const uint16_t* unitStart = source;
        uint32_t ch = *source++;
        if (ch >= 0xD800 && ch <= 0xDBFF)
        {
            if (source < sourceEnd)
            {
                const uint32_t ch2 = *source;
                if (ch2 >= 0xDC00 && ch2 <= 0xDFFF)
                {
                    ch = ((ch - 0xD800) << 10) + (ch2 - 0xDC00) + 0x10000;
                    ++source;
                }
                else if (!lenient)
                {
                    source = unitStart;
                    result = kUTFSourceIllegal;
                    break;
                }
            }
            // A high surrogate as the last unit is encoded by itself.
        }
        else if (ch >= 0xDC00 && ch <= 0xDFFF && !lenient)
        {
            source = unitStart;
            result = kUTFSourceIllegal;
            break;
        }

        int bytesToWrite;
        if (ch < 0x80)
            bytesToWrite = 1;
        else if (ch < 0x800)
            bytesToWrite = 2;
        else if (ch < 0x10000)
            bytesToWrite = 3;
        else
            bytesToWrite = 4;

        if (targetEnd - target < bytesToWrite)
        {
            source = unitStart;
            result = kUTFTargetExhausted;
            break;
        }
        target += bytesToWrite;
        switch (bytesToWrite)
        {
        case 4: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 3: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 2: *--target = static_cast<uint8_t>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
        case 1: *--target = static_cast<uint8_t>(ch | kFirstByteMark[bytesToWrite]);
        }
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8ToUTF16(const char* text, int32_t length, uint16_t* target, int32_t* outCount)
{
    *outCount = 0;
    if (text == nullptr || length <= 0)
        return true;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* out = target;
    const UTFConversionResult r = ConvertUTF8ToUTF16Core(&source, source + length, &out, target + length, true);
    if (r == kUTFSourceIllegal)
        return false;
    *outCount = static_cast<int32_t>(out - target);
    return true;
}

bool ConvertUTF16ToUTF8(const uint16_t* units, int32_t count, char* target, int32_t* outLength)
{
    *outLength = 0;
    if (units == nullptr || count <= 0)
        return true;
    const uint16_t* source = units;
    uint8_t* begin = reinterpret_cast<uint8_t*>(target);
    uint8_t* out = begin;
    const UTFConversionResult r =
        ConvertUTF16ToUTF8Core(&source, units + count, &out, begin + static_cast<size_t>(count) * 4, true);
    if (r == kUTFSourceIllegal)
        return false;
    *outLength = static_cast<int32_t>(out - begin);
    return true;
}

bool ConvertUTF8ToWide(const char* text, int32_t length, uint32_t* target, int32_t* outCount)
{
    *outCount = 0;
    if (text == nullptr || length <= 0)
        return true;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint32_t* out = target;
    const UTFConversionResult r = ConvertUTF8ToWideCore(&source, source + length, &out, target + length);
    if (r == kUTFSourceIllegal)
        return false;
    *outCount = static_cast<int32_t>(out - target);
    return true;
}

bool ConvertUTF8ToWide(const core::string& text, dynamic_array<uint32_t>& out)
{
    if (text.size() > 0x7FFFFFFF)
    {
        out.resize(0);
        return false;
    }
    const int32_t length = static_cast<int32_t>(text.size());
    out.resize_uninitialized(static_cast<size_t>(length));
    int32_t count = 0;
    const bool ok = ConvertUTF8ToWide(text.c_str(), length, out.data(), &count);
    out.resize(static_cast<size_t>(count));
    return ok;
}
