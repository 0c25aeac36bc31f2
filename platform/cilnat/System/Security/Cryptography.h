#pragma once
// System.Security.Cryptography, as far as the class library's users here need it: PBKDF2
// with HMAC-SHA1 (Rfc2898DeriveBytes), AES in CBC mode with PKCS#7 padding (RijndaelManaged
// with its defaults, 128-bit blocks) behind a write-mode CryptoStream, and MD5. The
// algorithms are OpenSSL's libcrypto.
#include <vector>

#include "cilnat/System/Exception.h"
#include "cilnat/System/IO.h"

namespace System::Security::Cryptography
{
// Key bytes from a password: PBKDF2 (RFC 2898) with HMAC-SHA1 over the UTF-8 bytes of the
// password. Successive GetBytes calls continue one output stream.
class Rfc2898DeriveBytes : public Object, public IDisposable
{
    CIL_CLASS(Rfc2898DeriveBytes, Object, IDisposable)
public:
    Rfc2898DeriveBytes() {}
    // ArgumentNullException for a null password or salt, ArgumentOutOfRangeException for
    // iterations below 1. Salts of any length are taken, as the current class library does.
    static cilnat::Ref<Rfc2898DeriveBytes> New(cilnat::Ref<String> password, cilnat::Ref<cilnat::Array<uint8_t>> salt,
                                               int32_t iterations);
    // The next cb bytes of the output.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, GetBytes, (int32_t cb));
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) {}

private:
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _password);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _salt);
    CIL_FIELD(private, int32_t, _iterations);
    CIL_FIELD(private, int32_t, _given);   // bytes of the output handed out so far
};

// One direction of a cipher with its key, fed whole blocks and then the final ones.
class ICryptoTransform : public cilnat::Interface
{
    CIL_INTERFACE(ICryptoTransform)
public:
    CIL_ABSTRACT_METHOD(public, int32_t, get_InputBlockSize, ());
    CIL_ABSTRACT_METHOD(public, int32_t, get_OutputBlockSize, ());
    // Transforms inputCount bytes (whole blocks) into outputBuffer from outputOffset; the
    // number of bytes written (a decryptor keeps the last block back for the padding).
    CIL_ABSTRACT_METHOD(public, int32_t, TransformBlock,
                        (cilnat::Ref<cilnat::Array<uint8_t>> inputBuffer, int32_t inputOffset, int32_t inputCount,
                         cilnat::Ref<cilnat::Array<uint8_t>> outputBuffer, int32_t outputOffset));
    // The last bytes, padded (encryptor) or with the padding checked and removed (decryptor:
    // CryptographicException when it is wrong). The transform can then start anew.
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, TransformFinalBlock,
                        (cilnat::Ref<cilnat::Array<uint8_t>> inputBuffer, int32_t inputOffset, int32_t inputCount));
};

// AES-CBC with PKCS#7 padding under one key and IV. The chaining state between blocks is
// kept here; each call runs libcrypto's cipher over it and frees it again, so nothing native
// outlives a call.
class RijndaelManagedTransform : public Object, public ICryptoTransform, public IDisposable
{
    CIL_CLASS(RijndaelManagedTransform, Object, ICryptoTransform, IDisposable)
public:
    RijndaelManagedTransform() {}
    static cilnat::Ref<RijndaelManagedTransform> New(cilnat::Ref<cilnat::Array<uint8_t>> key, cilnat::Ref<cilnat::Array<uint8_t>> iv,
                                                     bool encrypting);
    CIL_OVERRIDE_METHOD(public, int32_t, get_InputBlockSize, ()) { return 16; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_OutputBlockSize, ()) { return 16; }
    CIL_OVERRIDE_METHOD(public, int32_t, TransformBlock,
                        (cilnat::Ref<cilnat::Array<uint8_t>> inputBuffer, int32_t inputOffset, int32_t inputCount,
                         cilnat::Ref<cilnat::Array<uint8_t>> outputBuffer, int32_t outputOffset));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, TransformFinalBlock,
                        (cilnat::Ref<cilnat::Array<uint8_t>> inputBuffer, int32_t inputOffset, int32_t inputCount));
    // Later calls raise ObjectDisposedException.
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) { _key = nullptr; }

private:
    void CheckUsable();
    // Runs the cipher over bytes with the chaining state; padding only for a final block.
    std::vector<uint8_t> Cipher(const uint8_t* bytes, size_t count, bool pad);

    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _key);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _iv);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _chain);   // the IV of the next block
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _held);    // a decryptor's last block, kept for the padding
    CIL_FIELD(private, bool, _holding);
    CIL_FIELD(private, bool, _encrypting);
};

class SymmetricAlgorithm : public Object, public IDisposable
{
    CIL_CLASS(SymmetricAlgorithm, Object, IDisposable)
public:
    // A new random key or IV when none was set.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, get_Key, ());
    // CryptographicException "Specified key is not a valid size for this algorithm." unless
    // 16, 24 or 32 bytes.
    CIL_VIRTUAL_METHOD(public, void, set_Key, (cilnat::Ref<cilnat::Array<uint8_t>> value));
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, get_IV, ());
    // CryptographicException unless one block (16 bytes).
    CIL_VIRTUAL_METHOD(public, void, set_IV, (cilnat::Ref<cilnat::Array<uint8_t>> value));
    CIL_METHOD(public, int32_t, get_BlockSize, ()) { return 128; }
    CIL_METHOD(public, int32_t, get_KeySize, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateEncryptor,
                        (cilnat::Ref<cilnat::Array<uint8_t>> rgbKey, cilnat::Ref<cilnat::Array<uint8_t>> rgbIV));
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateDecryptor,
                        (cilnat::Ref<cilnat::Array<uint8_t>> rgbKey, cilnat::Ref<cilnat::Array<uint8_t>> rgbIV));
    CIL_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateEncryptor, ()) { return CreateEncryptor(get_Key(), get_IV()); }
    CIL_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateDecryptor, ()) { return CreateDecryptor(get_Key(), get_IV()); }
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) {}
    CIL_PROPERTY(Key, get_Key, set_Key);
    CIL_PROPERTY(IV, get_IV, set_IV);
    CIL_PROPERTY(BlockSize, get_BlockSize, );
    CIL_PROPERTY(KeySize, get_KeySize, );

protected:
    SymmetricAlgorithm() {}
    CIL_FIELD(protected, cilnat::Ref<cilnat::Array<uint8_t>>, KeyValue);
    CIL_FIELD(protected, cilnat::Ref<cilnat::Array<uint8_t>>, IVValue);
};

class Rijndael : public SymmetricAlgorithm
{
    CIL_CLASS(Rijndael, SymmetricAlgorithm)
protected:
    Rijndael() {}
};

class RijndaelManaged : public Rijndael
{
    CIL_CLASS(RijndaelManaged, Rijndael)
public:
    RijndaelManaged() {}
    static cilnat::Ref<RijndaelManaged> New() { return cilnat::NewObject<RijndaelManaged>(); }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateEncryptor,
                        (cilnat::Ref<cilnat::Array<uint8_t>> rgbKey, cilnat::Ref<cilnat::Array<uint8_t>> rgbIV));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<ICryptoTransform>, CreateDecryptor,
                        (cilnat::Ref<cilnat::Array<uint8_t>> rgbKey, cilnat::Ref<cilnat::Array<uint8_t>> rgbIV));
};

enum class CryptoStreamMode : int32_t
{
    Read = 0,
    Write = 1,
};

// A stream that transforms what is written to it and writes the result to another stream.
// Only the write mode exists here: a read-mode stream is refused with NotSupportedException.
class CryptoStream : public IO::Stream
{
    CIL_CLASS(CryptoStream, IO::Stream)
public:
    CryptoStream() {}
    static cilnat::Ref<CryptoStream> New(cilnat::Ref<IO::Stream> stream, cilnat::Ref<ICryptoTransform> transform,
                                         CryptoStreamMode mode);

    CIL_OVERRIDE_METHOD(public, bool, get_CanRead, ()) { return false; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanSeek, ()) { return false; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanWrite, ()) { return _stream.Get() != nullptr; }
    CIL_OVERRIDE_METHOD(public, int64_t, get_Length, ());
    CIL_OVERRIDE_METHOD(public, int64_t, get_Position, ());
    CIL_OVERRIDE_METHOD(public, void, set_Position, (int64_t value));
    CIL_OVERRIDE_METHOD(public, int32_t, Read, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, int64_t, Seek, (int64_t offset, IO::SeekOrigin origin));
    CIL_OVERRIDE_METHOD(public, void, SetLength, (int64_t value));
    // Transforms the last bytes and writes them; NotSupportedException the second time.
    CIL_METHOD(public, void, FlushFinalBlock, ());
    CIL_METHOD(public, bool, get_HasFlushedFinalBlock, ()) { return _finalBlockTransformed; }
    // Finishes the final block when that has not happened, then closes the inner stream.
    CIL_OVERRIDE_METHOD(public, void, Close, ());
    CIL_PROPERTY(HasFlushedFinalBlock, get_HasFlushedFinalBlock, );

private:
    CIL_FIELD(private, cilnat::Ref<IO::Stream>, _stream);
    CIL_FIELD(private, cilnat::Ref<ICryptoTransform>, _transform);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _pending);   // one block of bytes not yet transformed
    CIL_FIELD(private, int32_t, _pendingLength);
    CIL_FIELD(private, bool, _finalBlockTransformed);
};

// MD5 (RFC 1321). Create gives the class library's provider class.
class MD5 : public Object, public IDisposable
{
    CIL_CLASS(MD5, Object, IDisposable)
public:
    static cilnat::Ref<MD5> Create();
    // The 16-byte digest; ArgumentNullException "buffer" for null.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, ComputeHash, (cilnat::Ref<cilnat::Array<uint8_t>> buffer));
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) {}

protected:
    MD5() {}
};

class MD5CryptoServiceProvider : public MD5
{
    CIL_CLASS(MD5CryptoServiceProvider, MD5)
public:
    MD5CryptoServiceProvider() {}
};
} // namespace System::Security::Cryptography
