#pragma once
// System.Text.Encoding: UTF-8 (invalid input decodes to U+FFFD), ASCII (code page 20127:
// units above 0x7F encode as '?', bytes above 0x7F decode as '?'), UTF-16 little endian
// ("Unicode") and Latin-1 (code page 28591: units above 0xFF encode as '?').
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace System::Text
{
class Encoding : public Object
{
    CIL_CLASS(Encoding, Object)
public:
    enum Kind : int32_t
    {
        kUtf8 = 0,
        kAscii = 1,
        kUtf16 = 2,
        kLatin1 = 3,
    };
    Encoding() {}
    static cilnat::Ref<Encoding> UTF8();
    static cilnat::Ref<Encoding> ASCII();
    static cilnat::Ref<Encoding> Unicode();
    static cilnat::Ref<Encoding> Latin1();
    // By a web name or alias of the four encodings, ignoring case; ArgumentException for a
    // name the class library does not know, ArgumentNullException for null.
    static cilnat::Ref<Encoding> GetEncoding(cilnat::Ref<String> name);

    cilnat::Ref<Array> GetBytes(cilnat::Ref<String> text);         // byte[]
    cilnat::Ref<String> GetString(cilnat::Ref<Array> bytes);
    cilnat::Ref<String> GetString(cilnat::Ref<Array> bytes, int32_t index, int32_t count);
    int32_t GetByteCount(cilnat::Ref<String> text);
    int32_t CodePage() const;
    cilnat::Ref<String> get_WebName();

    CIL_FIELD(internal, int32_t, m_Kind);
};
} // namespace System::Text
