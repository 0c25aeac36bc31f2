/*
 * Encrypts and decrypts byte arrays through one shared routine that differs only in the transform
 * it asks for. Each call derives key and IV anew from the password, salt and key size mode, so no
 * cipher state carries over between calls.
 */
#include "savekit/crypto/SaveKitCipher.h"

#include <cstring>

#include "cilnat/System/IO.h"
#include "cilnat/System/Security/Cryptography.h"
#include "savekit/SaveKitText.h"

namespace savekit
{
using Bytes = cilnat::Array<uint8_t>;
namespace Crypto = System::Security::Cryptography;

SaveKitCipher::SaveKitCipher(Ref<System::String> password, int32_t keySizeMode) : password(password), keySizeMode(keySizeMode)
{
    salt = Bytes::New(int32_t(sizeof(text::kCipherSalt)));
    std::memcpy(salt->Data(), text::kCipherSalt, sizeof(text::kCipherSalt));
}

Ref<Bytes> SaveKitCipher::Encrypt(Ref<Bytes> plain) { return Transform(plain, true); }

Ref<Bytes> SaveKitCipher::Decrypt(Ref<Bytes> encrypted) { return Transform(encrypted, false); }

Ref<Bytes> SaveKitCipher::Transform(Ref<Bytes> input, bool encrypting)
{
    // Checked before the derivation, so a bad mode gives null even when the password is null.
    if (keySizeMode < 0 || keySizeMode > 2)
        return nullptr;
    // Mode 0 gives 16 bytes, mode 1 gives 24 and mode 2 gives 32.
    const int32_t keyLength = 16 + 8 * keySizeMode;
    Ref<Crypto::Rfc2898DeriveBytes> derive = Crypto::Rfc2898DeriveBytes::New(password, salt, text::kCipherIterations);
    // Successive GetBytes calls continue one output, so swapping these two would change both
    // values and make existing records unreadable.
    Ref<Bytes> key = derive->GetBytes(keyLength);
    Ref<Bytes> iv = derive->GetBytes(16);

    Ref<Crypto::RijndaelManaged> aes = Crypto::RijndaelManaged::New();
    Ref<Crypto::ICryptoTransform> transform = encrypting ? aes->CreateEncryptor(key, iv) : aes->CreateDecryptor(key, iv);
    Ref<System::IO::MemoryStream> output = System::IO::MemoryStream::New();
    Ref<Crypto::CryptoStream> crypto = Crypto::CryptoStream::New(output, transform, Crypto::CryptoStreamMode::Write);
    crypto->Write(input, 0, input->Length());
    // Handles the last block and its padding, so it must come before ToArray; a 20-byte body
    // encrypts to 32 bytes.
    crypto->FlushFinalBlock();
    Ref<Bytes> result = output->ToArray();
    crypto->Close();
    return result;
}
} // namespace savekit
