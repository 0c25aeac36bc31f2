#include "savekit/crypto/SaveKitObfuscator.h"

#include "cilnat/System/Text/Encoding.h"

namespace savekit
{
using Bytes = cilnat::Array<uint8_t>;

Ref<Bytes> SaveKitObfuscator::PasswordBytes(Ref<System::String> password)
{
    return Ref<Bytes>::FromObject(System::Text::Encoding::Unicode()->GetBytes(password).Object());
}

Ref<Bytes> SaveKitObfuscator::Obfuscate(Ref<Bytes> bytes, Ref<System::String> password)
{
    Ref<Bytes> key = PasswordBytes(password);
    Bytes& data = *bytes;
    Bytes& keyBytes = *key;
    // The key index wraps at the key's end; an empty key fails on its first byte.
    for (int32_t i = 0, k = 0; i < data.Length(); ++i, ++k)
    {
        if (k == keyBytes.Length() && k > 0)
            k = 0;
        data[i] = uint8_t(data[i] ^ keyBytes[k]);
    }
    return bytes;
}
} // namespace savekit
