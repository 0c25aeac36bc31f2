#pragma once
// SaveKitMD5: MD5 digests (RFC 1321) and their upper-case hexadecimal text, which the web
// storage sends in place of a password.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Text/Encoding.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitMD5 : public System::Object
{
    CIL_CLASS(SaveKitMD5, System::Object)
public:
    SaveKitMD5() {}
    // ArgumentNullException for null input.
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetHash, (Ref<cilnat::Array<uint8_t>> bytes));
    // 32 upper-case hexadecimal digits.
    CIL_STATIC_METHOD(public, Ref<System::String>, GetHashText, (Ref<cilnat::Array<uint8_t>> bytes));
    CIL_STATIC_METHOD(public, Ref<System::String>, GetHashText, (Ref<System::String> text, Ref<System::Text::Encoding> encoding));
    // The text's UTF-8 bytes, without byte-order mark.
    CIL_STATIC_METHOD(public, Ref<System::String>, GetHashText, (Ref<System::String> text));
    // The instance form of GetHashText(text).
    CIL_METHOD(public, Ref<System::String>, HashText, (Ref<System::String> text)) { return GetHashText(text); }
};
} // namespace savekit
