/*
 * Computes MD5 digests and spells them as hexadecimal text. The text overloads narrow down step by
 * step: a string alone takes UTF-8, a string with an encoding becomes bytes, and the bytes are
 * hashed and spelled out.
 */
#include "savekit/crypto/SaveKitMD5.h"

#include <string>

#include "cilnat/System/Exception.h"
#include "cilnat/System/Security/Cryptography.h"

namespace savekit
{
using Bytes = cilnat::Array<uint8_t>;

Ref<Bytes> SaveKitMD5::GetHash(Ref<Bytes> bytes) { return System::Security::Cryptography::MD5::Create()->ComputeHash(bytes); }

Ref<System::String> SaveKitMD5::GetHashText(Ref<Bytes> bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    Ref<Bytes> digest = GetHash(bytes);
    std::string text;
    for (uint8_t b : *digest)
    {
        // The high four bits come first, so byte 0x3F becomes "3F" and a small value such as 0x05
        // keeps its leading zero.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return System::String::New(text);
}

Ref<System::String> SaveKitMD5::GetHashText(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    // Tested before the encoding is used, so a null text is reported under the argument name "s".
    if (text.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "s");
    return GetHashText(Ref<Bytes>::FromObject(encoding->GetBytes(text).Object()));
}

Ref<System::String> SaveKitMD5::GetHashText(Ref<System::String> text) { return GetHashText(text, System::Text::Encoding::UTF8()); }
} // namespace savekit
