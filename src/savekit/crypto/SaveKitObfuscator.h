#pragma once
// SaveKitObfuscator: record bodies XORed in place with the password's UTF-16 bytes, repeated;
// applying it twice restores them.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitObfuscator : public System::Object
{
    CIL_CLASS(SaveKitObfuscator, System::Object)
public:
    // Two bytes per character, low byte first.
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<uint8_t>>, PasswordBytes, (Ref<System::String> password));
    // The same array, changed. An empty password with data raises IndexOutOfRangeException.
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<uint8_t>>, Obfuscate, (Ref<cilnat::Array<uint8_t>> bytes, Ref<System::String> password));
};
} // namespace savekit
