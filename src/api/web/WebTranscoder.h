#pragma once
// TolvaEngine.WebTranscoder: the byte-level encodings of web forms. Percent encoding writes a
// blank as "%20" and escapes every byte outside the printable ASCII range and the bytes with
// a meaning in a URL; the "Q" encoding of RFC 2047 header words writes a blank as "_" and
// escapes with "=". Percent decoding takes "+" for a blank.
#include "cilnat/System/Array.h"
#include "cilnat/System/Text/Encoding.h"

namespace TolvaEngine
{
class WebTranscoder : public System::Object
{
    CIL_CLASS(WebTranscoder, System::Object)
    using Bytes = cilnat::Array<uint8_t>;

public:
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, qDigits);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, percentDigits);
    CIL_STATIC_FIELD(private, uint8_t, percentEscape);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, plusSpace);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, percentSpace);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, percentForbidden);
    CIL_STATIC_FIELD(private, uint8_t, qEscape);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, qSpace);
    CIL_STATIC_FIELD(private, cilnat::Ref<Bytes>, qForbidden);
    CIL_CLASS_CONSTRUCTOR();

public:
    // The value of the two hexadecimal digits at offset and offset + 1; 63 ("?") as soon as
    // one of them is no digit.
    CIL_STATIC_METHOD(public, uint8_t, HexPairToByte, (cilnat::Ref<Bytes> bytes, int32_t offset));
    CIL_STATIC_METHOD(public, cilnat::Ref<Bytes>, ByteToHexPair, (uint8_t value, cilnat::Ref<Bytes> digits));
    CIL_STATIC_METHOD(public, cilnat::Ref<Bytes>, PercentEncode, (cilnat::Ref<Bytes> bytes));
    // The Q encoding of the text's bytes in the encoding, as ASCII text.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, QEncode,
                      (cilnat::Ref<System::String> text, cilnat::Ref<System::Text::Encoding> encoding));
    CIL_STATIC_METHOD(public, cilnat::Ref<Bytes>, EncodeBytes,
                      (cilnat::Ref<Bytes> bytes, uint8_t escape, cilnat::Ref<Bytes> space, cilnat::Ref<Bytes> forbidden,
                       bool useQDigits));
    CIL_STATIC_METHOD(public, bool, ContainsByte, (cilnat::Ref<Bytes> array, uint8_t value));
    // "+" decodes to a blank; an escape in one of the last two positions is copied as it is.
    CIL_STATIC_METHOD(public, cilnat::Ref<Bytes>, PercentDecode, (cilnat::Ref<Bytes> bytes));
    // Whether the pattern's bytes stand at index (true for an empty pattern that fits).
    CIL_STATIC_METHOD(public, bool, MatchesAt, (cilnat::Ref<Bytes> array, int32_t index, cilnat::Ref<Bytes> pattern));
    CIL_STATIC_METHOD(public, cilnat::Ref<Bytes>, DecodeBytes, (cilnat::Ref<Bytes> bytes, uint8_t escape, cilnat::Ref<Bytes> space));
    CIL_STATIC_METHOD(public, bool, IsPrintableAscii, (cilnat::Ref<System::String> text, cilnat::Ref<System::Text::Encoding> encoding));
    // Every byte from 32 to 126.
    CIL_STATIC_METHOD(public, bool, IsPrintableAscii, (cilnat::Ref<Bytes> bytes));
};
} // namespace TolvaEngine
