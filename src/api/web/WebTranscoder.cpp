/*
 * Converts byte arrays to and from their escaped forms. Percent and Q encoding share one loop,
 * EncodeBytes, and differ in the escape byte, the text for a blank, the forbidden set and the case
 * of the digits. The class constructor fills those tables, and PercentEncode, QEncode and
 * PercentDecode pass them to the shared loops. Both loops collect their output in a memory stream
 * and return its array.
 */
#include "api/web/WebTranscoder.h"

#include "cilnat/System/IO.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::String;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
Ref<Bytes> AsciiBytes(const char* text)
{
    return Ref<Bytes>::FromObject(System::Text::Encoding::ASCII()->GetBytes(String::New(text)).Object());
}
void WriteByte(System::IO::MemoryStream& stream, uint8_t value)
{
    Ref<Bytes> one = Bytes::New(1);
    one->Data()[0] = value;
    stream.Write(one, 0, 1);
}
void WriteAll(System::IO::MemoryStream& stream, Ref<Bytes> bytes) { stream.Write(bytes, 0, bytes->Length()); }
} // namespace

void WebTranscoder::ClassConstructor()
{
    // A digit's index in these two tables is its value, so their order must stay.
    qDigits = AsciiBytes("0123456789ABCDEF");
    percentDigits = AsciiBytes("0123456789abcdef");
    percentEscape = 37;
    plusSpace = AsciiBytes("+");
    percentSpace = AsciiBytes("%20");
    // The set holds "%" and "+" themselves. An unescaped "+" would come back from PercentDecode as
    // a blank.
    percentForbidden = AsciiBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
    qEscape = 61;
    qSpace = AsciiBytes("_");
    qForbidden = AsciiBytes("\"#$%&'(),.:;<>@[\\]^`{|}~?=_");
}

uint8_t WebTranscoder::HexPairToByte(Ref<Bytes> bytes, int32_t offset)
{
    // "4" followed by "1" gives 4 * 16 + 1 = 65. The caller must make sure that two bytes follow;
    // DecodeBytes does so before it calls.
    int32_t value = 0;
    for (int32_t i = offset; i < offset + 2; ++i)
    {
        uint8_t digit = (*bytes)[i];
        if (digit >= '0' && digit <= '9')
            value = value * 16 + (digit - '0');
        else if (digit >= 'A' && digit <= 'F')
            value = value * 16 + (digit - 'A' + 10);
        else if (digit >= 'a' && digit <= 'f')
            value = value * 16 + (digit - 'a' + 10);
        else
            return 63;
    }
    return uint8_t(value);
}

Ref<Bytes> WebTranscoder::ByteToHexPair(uint8_t value, Ref<Bytes> digits)
{
    // The high half comes first: 0xE9 gives the digits 14 and 9, "e9" from the lower-case table.
    Ref<Bytes> pair = Bytes::New(2);
    (*pair)[0] = (*digits)[value >> 4];
    (*pair)[1] = (*digits)[value & 15];
    return pair;
}

Ref<Bytes> WebTranscoder::PercentEncode(Ref<Bytes> bytes)
{
    return EncodeBytes(bytes, percentEscape, percentSpace, percentForbidden, false);
}

Ref<String> WebTranscoder::QEncode(Ref<String> text, Ref<System::Text::Encoding> encoding)
{
    Ref<Bytes> encoded = EncodeBytes(Ref<Bytes>::FromObject(encoding->GetBytes(text).Object()), qEscape, qSpace, qForbidden, true);
    return System::Text::Encoding::ASCII()->GetString(encoded);
}

Ref<Bytes> WebTranscoder::EncodeBytes(Ref<Bytes> bytes, uint8_t escape, Ref<Bytes> space, Ref<Bytes> forbidden, bool useQDigits)
{
    Ref<System::IO::MemoryStream> stream = System::IO::MemoryStream::New();
    Ref<Bytes> digits = useQDigits ? qDigits.Get() : percentDigits.Get();
    for (int32_t i = 0; i < bytes->Length(); ++i)
    {
        uint8_t b = (*bytes)[i];
        // The blank is tested first because it has its own replacement; otherwise it would fall to
        // the escape branch. Percent encoding turns "a b&" into "a%20b%26".
        if (b == 32)
            WriteAll(*stream.Get(), space);
        else if (b > 32 && b <= 126 && !ContainsByte(forbidden, b))
            WriteByte(*stream.Get(), b);
        else
        {
            WriteByte(*stream.Get(), escape);
            WriteAll(*stream.Get(), ByteToHexPair(b, digits));
        }
    }
    return stream->ToArray();
}

bool WebTranscoder::ContainsByte(Ref<Bytes> array, uint8_t value)
{
    for (int32_t i = 0; i < array->Length(); ++i)
        if ((*array)[i] == value)
            return true;
    return false;
}

Ref<Bytes> WebTranscoder::PercentDecode(Ref<Bytes> bytes)
{
    return DecodeBytes(bytes, percentEscape, plusSpace);
}

bool WebTranscoder::MatchesAt(Ref<Bytes> array, int32_t index, Ref<Bytes> pattern)
{
    // This check keeps the loop below inside the array when the pattern would run past the end.
    if (array->Length() - index < pattern->Length())
        return false;
    for (int32_t i = 0; i < pattern->Length(); ++i)
        if ((*array)[index + i] != (*pattern)[i])
            return false;
    return true;
}

Ref<Bytes> WebTranscoder::DecodeBytes(Ref<Bytes> bytes, uint8_t escape, Ref<Bytes> space)
{
    Ref<System::IO::MemoryStream> stream = System::IO::MemoryStream::New();
    int32_t length = bytes->Length();
    // "a+b%41%4" decodes to "a bA%4": the last "%" has only one byte after it and is copied. A
    // pair with a bad digit, as in "%zz", yields one "?" and both digits are consumed.
    for (int32_t i = 0; i < length; ++i)
    {
        if (MatchesAt(bytes, i, space))
        {
            WriteByte(*stream.Get(), 32);
            // An empty pattern matches everywhere; it must not hold the position still.
            if (space->Length() > 1)
                i += space->Length() - 1;
        }
        else if ((*bytes)[i] == escape && i + 2 < length)
        {
            WriteByte(*stream.Get(), HexPairToByte(bytes, i + 1));
            i += 2;
        }
        else
            WriteByte(*stream.Get(), (*bytes)[i]);
    }
    return stream->ToArray();
}

bool WebTranscoder::IsPrintableAscii(Ref<String> text, Ref<System::Text::Encoding> encoding)
{
    // The encoded bytes are judged, not the characters, so the encoding matters: "A" passes in
    // UTF-8 but fails in UTF-16, where one of its two bytes is zero.
    return IsPrintableAscii(Ref<Bytes>::FromObject(encoding->GetBytes(text).Object()));
}

bool WebTranscoder::IsPrintableAscii(Ref<Bytes> bytes)
{
    // An empty array counts as printable.
    for (int32_t i = 0; i < bytes->Length(); ++i)
        if ((*bytes)[i] < 32 || (*bytes)[i] > 126)
            return false;
    return true;
}
} // namespace TolvaEngine
