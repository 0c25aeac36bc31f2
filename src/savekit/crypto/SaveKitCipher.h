#pragma once
// SaveKitCipher: record bodies encrypted with AES-CBC (PKCS#7 padding) under a key and IV
// derived from the password and the kit's salt on every call (PBKDF2, HMAC-SHA1, 50
// iterations; the key first, the IV next in the same output). The same password gives the
// same bytes for the same body; the record format depends on exactly this.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitCipher : public System::Object
{
    CIL_CLASS(SaveKitCipher, System::Object)
public:
    SaveKitCipher() {}
    // Key size mode 0: AES-128, 1: AES-192, 2: AES-256. The kit always uses 0.
    CIL_CONSTRUCTOR(public, SaveKitCipher, (Ref<System::String> password, int32_t keySizeMode));

    // Null for a key size mode other than 0, 1 or 2. A null password raises
    // ArgumentNullException; a wrong one makes Decrypt raise CryptographicException or give
    // other bytes.
    CIL_METHOD(public, Ref<cilnat::Array<uint8_t>>, Encrypt, (Ref<cilnat::Array<uint8_t>> plain));
    CIL_METHOD(public, Ref<cilnat::Array<uint8_t>>, Decrypt, (Ref<cilnat::Array<uint8_t>> encrypted));

    CIL_FIELD(public, Ref<System::String>, password);
    CIL_FIELD(public, int32_t, keySizeMode);
    CIL_FIELD(public, Ref<cilnat::Array<uint8_t>>, salt);

private:
    Ref<cilnat::Array<uint8_t>> Transform(Ref<cilnat::Array<uint8_t>> input, bool encrypting);
};
} // namespace savekit
