#pragma once
// System.Text.Encoding: UTF-8 (invalid input decodes to U+FFFD), ASCII (code page 20127:
// units above 0x7F encode as '?', bytes above 0x7F decode as '?') and UTF-16 little endian
// ("Unicode").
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
    };
    Encoding() {}
    static cilnat::Ref<Encoding> UTF8();
    static cilnat::Ref<Encoding> ASCII();
    static cilnat::Ref<Encoding> Unicode();

    cilnat::Ref<Array> GetBytes(cilnat::Ref<String> text);         // byte[]
    cilnat::Ref<String> GetString(cilnat::Ref<Array> bytes);
    cilnat::Ref<String> GetString(cilnat::Ref<Array> bytes, int32_t index, int32_t count);
    int32_t GetByteCount(cilnat::Ref<String> text);
    int32_t CodePage() const;
    cilnat::Ref<String> get_WebName();

    CIL_FIELD(internal, int32_t, m_Kind);
};
} // namespace System::Text
