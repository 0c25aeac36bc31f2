// Key derivation, the AES transform, the crypto stream and MD5 over OpenSSL's libcrypto.
#include "cilnat/System/Security/Cryptography.h"

#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

#include "cilnat/System/Text/Encoding.h"

namespace System::Security::Cryptography
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
// Gives a new array holding its own copy of the bytes. Keys, salts and results pass through here,
// so a later change to a caller's array never reaches the stored one, nor the other way round. A
// zero length gives an empty array and skips memcpy, as data may then be null.
Ref<Bytes> Copy(const uint8_t* data, int32_t length)
{
    Ref<Bytes> copy = Bytes::New(length);
    if (length > 0)
        std::memcpy(copy->Data(), data, size_t(length));
    return copy;
}

Ref<Bytes> RandomBytes(int32_t length)
{
    Ref<Bytes> bytes = Bytes::New(length);
    if (RAND_bytes(bytes->Data(), length) != 1)
        cilnat::RaiseNew<CryptographicException>();
    return bytes;
}

// Accepts 16, 24 or 32 bytes, that is 128, 192 or 256 bits. CipherFor relies on this check, since
// it takes any length other than 16 and 24 for a 256-bit key.
void CheckKey(Ref<Bytes> key)
{
    if (key.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    if (key->Length() != 16 && key->Length() != 24 && key->Length() != 32)
        cilnat::RaiseNew<CryptographicException>("Specified key is not a valid size for this algorithm.");
}

// The IV must be one 16-byte block: the transform copies exactly 16 bytes between _iv and _chain
// without checking again.
void CheckIV(Ref<Bytes> iv)
{
    if (iv.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    if (iv->Length() != 16)
        cilnat::RaiseNew<CryptographicException>(
            "Specified initialization vector (IV) does not match the block size for this algorithm.");
}

const EVP_CIPHER* CipherFor(int32_t keyLength)
{
    return keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}
} // namespace

// ---- Rfc2898DeriveBytes --------------------------------------------------------------------

Ref<Rfc2898DeriveBytes> Rfc2898DeriveBytes::New(Ref<String> password, Ref<Bytes> salt, int32_t iterations)
{
    if (password.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "password");
    if (salt.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "salt");
    if (iterations <= 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Positive number required.", "iterations");
    Ref<Rfc2898DeriveBytes> derive = cilnat::NewObject<Rfc2898DeriveBytes>();
    // The password enters the derivation as its UTF-8 bytes, so the same text gives the same key
    // whatever the string's own encoding.
    derive->_password = Ref<Bytes>::FromObject(Text::Encoding::UTF8()->GetBytes(password).Object());
    derive->_salt = Copy(salt->Data(), salt->Length());
    derive->_iterations = iterations;
    return derive;
}

// Hands out the derived bytes as one continuing stream, with _given counting those already
// returned. After GetBytes(20), GetBytes(12) derives 32 bytes and returns those at 20 to 31. Each
// call repeats the work for everything given before, so many small calls cost more than one large
// one.
Ref<Bytes> Rfc2898DeriveBytes::GetBytes(int32_t cb)
{
    if (cb <= 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Positive number required.", "cb");
    // Written as a subtraction so that the test itself cannot overflow; it keeps total within
    // int32_t.
    if (cb > INT32_MAX - _given)
        cilnat::RaiseNew<CryptographicException>();
    // PBKDF2's output blocks do not depend on the length asked for, so the stream so far is
    // derived again and its next cb bytes handed out.
    const int32_t total = _given + cb;
    std::vector<uint8_t> output(static_cast<size_t>(total));
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(_password->Data()), _password->Length(), _salt->Data(),
                          _salt->Length(), _iterations, EVP_sha1(), total, output.data()) != 1)
        cilnat::RaiseNew<CryptographicException>();
    Ref<Bytes> result = Copy(output.data() + _given, cb);
    // Advanced only once the derivation has succeeded, so a failed call leaves the position in the
    // stream unchanged.
    _given = total;
    return result;
}

// ---- RijndaelManagedTransform --------------------------------------------------------------

namespace
{
// Lets unique_ptr free the OpenSSL context on each way out of Cipher, including when an exception
// is raised.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The buffer must not be null, so callers test that first. Comparing count with the room left
// avoids overflow in offset + count: for a length of 16 and an offset of 4, a count of 13 exceeds
// 12 and raises.
void CheckRange(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    if (offset < 0 || count < 0 || count > buffer->Length() - offset)
        cilnat::RaiseNew<ArgumentException>("Offset and length were out of bounds for the array or count is greater than the "
                                            "number of elements from index to the end of the source collection.");
}
} // namespace

Ref<RijndaelManagedTransform> RijndaelManagedTransform::New(Ref<Bytes> key, Ref<Bytes> iv, bool encrypting)
{
    CheckKey(key);
    CheckIV(iv);
    Ref<RijndaelManagedTransform> transform = cilnat::NewObject<RijndaelManagedTransform>();
    transform->_key = Copy(key->Data(), key->Length());
    transform->_iv = Copy(iv->Data(), iv->Length());
    // _chain starts as a separate copy of the IV because Cipher overwrites it after each run,
    // while _iv must stay intact to restart the next message.
    transform->_chain = Copy(iv->Data(), iv->Length());
    transform->_held = Bytes::New(16);
    transform->_encrypting = encrypting;
    return transform;
}

// A null _key marks a disposed transform. Both transform methods call this before Cipher, which
// reads the key's length and data.
void RijndaelManagedTransform::CheckUsable()
{
    if (_key.Get() == nullptr)
        cilnat::RaiseNew<ObjectDisposedException>("Cannot access a disposed object.");
}

// Runs one stretch of data through a fresh OpenSSL context that starts from _chain, so _chain is
// the only cipher state carried between calls. Without padding, count must be a multiple of 16.
// With padding, encryption always adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. On
// failure it raises before _chain is changed.
std::vector<uint8_t> RijndaelManagedTransform::Cipher(const uint8_t* bytes, size_t count, bool pad)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // OpenSSL may write up to one block more than the input during the update and another block at
    // the end, hence 32 spare bytes. The resize below cuts the vector to what was really written.
    std::vector<uint8_t> output(count + 32);
    int updated = 0;
    int finished = 0;
    const bool ok = context != nullptr &&
                    EVP_CipherInit_ex(context.get(), CipherFor(_key->Length()), nullptr, _key->Data(), _chain->Data(),
                                      _encrypting ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context.get(), pad ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(context.get(), output.data(), &updated, bytes, int(count)) == 1 &&
                    EVP_CipherFinal_ex(context.get(), output.data() + updated, &finished) == 1;
    if (!ok)
    {
        // When decrypting, a partial block makes the final step fail too, so the length is tested
        // first to tell it apart from bad padding.
        if (!_encrypting && count % 16 != 0)
            cilnat::RaiseNew<CryptographicException>("Length of the data to decrypt is invalid.");
        cilnat::RaiseNew<CryptographicException>(pad && !_encrypting ? "Padding is invalid and cannot be removed." : nullptr);
    }
    output.resize(size_t(updated + finished));
    // CBC chains on the last cipher block: the output when encrypting, the input otherwise.
    if (_encrypting && output.size() >= 16)
        std::memcpy(_chain->Data(), output.data() + output.size() - 16, 16);
    else if (!_encrypting && count >= 16)
        std::memcpy(_chain->Data(), bytes + count - 16, 16);
    return output;
}

// Encryption returns as many bytes as it was given. Decryption runs one block behind: a first call
// with 32 bytes returns 16 and holds the last 16, and a following call with 16 bytes returns the
// held block and holds the new one. A first call with just 16 bytes returns 0, so callers must use
// the returned count and not inputCount.
int32_t RijndaelManagedTransform::TransformBlock(Ref<Bytes> inputBuffer, int32_t inputOffset, int32_t inputCount,
                                                 Ref<Bytes> outputBuffer, int32_t outputOffset)
{
    if (inputBuffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "inputBuffer");
    if (outputBuffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "outputBuffer");
    CheckRange(inputBuffer, inputOffset, inputCount);
    CheckUsable();
    if (inputCount % 16 != 0)
        cilnat::RaiseNew<CryptographicException>("The input data is not a complete block.");
    // inputCount is enough room in both directions: a held block put in front is matched by the
    // block kept back, so the output never exceeds it.
    if (outputOffset < 0 || inputCount > outputBuffer->Length() - outputOffset)
        cilnat::RaiseNew<ArgumentException>(
            "Destination array was not long enough. Check destIndex and length, and the array's lower bounds.");
    // Must come before the holding step, which reads the last 16 bytes of input and so needs at
    // least one block.
    if (inputCount == 0)
        return 0;
    std::vector<uint8_t> input;
    if (!_encrypting && _holding)
        input.assign(_held->begin(), _held->end());
    input.insert(input.end(), inputBuffer->Data() + inputOffset, inputBuffer->Data() + inputOffset + inputCount);
    if (!_encrypting)
    {
        // The last block waits: it may be the final one, whose padding comes off.
        std::memcpy(_held->Data(), input.data() + input.size() - 16, 16);
        _holding = true;
        input.resize(input.size() - 16);
    }
    const std::vector<uint8_t> output = input.empty() ? std::vector<uint8_t>() : Cipher(input.data(), input.size(), false);
    std::memcpy(outputBuffer->Data() + outputOffset, output.data(), output.size());
    return int32_t(output.size());
}

// Ends the message with padding on. When decrypting, the held block goes in front of the remaining
// input, so the padding is removed from the true last block. Encrypting an empty remainder still
// yields a full block of padding.
Ref<Bytes> RijndaelManagedTransform::TransformFinalBlock(Ref<Bytes> inputBuffer, int32_t inputOffset, int32_t inputCount)
{
    if (inputBuffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "inputBuffer");
    CheckRange(inputBuffer, inputOffset, inputCount);
    CheckUsable();
    std::vector<uint8_t> input;
    if (!_encrypting && _holding)
        input.assign(_held->begin(), _held->end());
    input.insert(input.end(), inputBuffer->Data() + inputOffset, inputBuffer->Data() + inputOffset + inputCount);
    // Ready for the next message with the same key and IV, whatever happens.
    _holding = false;
    // The destructor puts the IV back into _chain after Cipher has used and changed it, also when
    // Cipher raises. Resetting before the call instead would lose the link to the earlier blocks.
    struct Restart
    {
        RijndaelManagedTransform* self;
        ~Restart() { std::memcpy(self->_chain->Data(), self->_iv->Data(), 16); }
    } restart{this};
    // Decrypting an empty message gives an empty array rather than a padding error.
    if (!_encrypting && input.empty())
        return Bytes::New(0);
    const std::vector<uint8_t> output = Cipher(input.data(), input.size(), true);
    return Copy(output.data(), int32_t(output.size()));
}

// ---- SymmetricAlgorithm and RijndaelManaged ------------------------------------------------

Ref<Bytes> SymmetricAlgorithm::get_Key()
{
    if (KeyValue.Get() == nullptr)
        KeyValue = RandomBytes(32);
    return Copy(KeyValue->Data(), KeyValue->Length());
}

void SymmetricAlgorithm::set_Key(Ref<Bytes> value)
{
    CheckKey(value);
    KeyValue = Copy(value->Data(), value->Length());
}

Ref<Bytes> SymmetricAlgorithm::get_IV()
{
    if (IVValue.Get() == nullptr)
        IVValue = RandomBytes(16);
    return Copy(IVValue->Data(), IVValue->Length());
}

void SymmetricAlgorithm::set_IV(Ref<Bytes> value)
{
    CheckIV(value);
    IVValue = Copy(value->Data(), value->Length());
}

// Gives the size in bits. With no key yet it answers 256 without creating one, which matches the
// 32 bytes get_Key would make.
int32_t SymmetricAlgorithm::get_KeySize() { return KeyValue.Get() != nullptr ? KeyValue->Length() * 8 : 256; }

Ref<ICryptoTransform> RijndaelManaged::CreateEncryptor(Ref<Bytes> rgbKey, Ref<Bytes> rgbIV)
{
    return Ref<ICryptoTransform>(RijndaelManagedTransform::New(rgbKey, rgbIV, true));
}

Ref<ICryptoTransform> RijndaelManaged::CreateDecryptor(Ref<Bytes> rgbKey, Ref<Bytes> rgbIV)
{
    return Ref<ICryptoTransform>(RijndaelManagedTransform::New(rgbKey, rgbIV, false));
}

// ---- CryptoStream --------------------------------------------------------------------------

Ref<CryptoStream> CryptoStream::New(Ref<IO::Stream> stream, Ref<ICryptoTransform> transform, CryptoStreamMode mode)
{
    if (stream.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "stream");
    if (transform.Object() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "transform");
    if (mode != CryptoStreamMode::Write)
        cilnat::RaiseNew<NotSupportedException>("Only the write mode of a crypto stream is supported.");
    if (!stream->get_CanWrite())
        cilnat::RaiseNew<ArgumentException>("Stream was not writable.");
    Ref<CryptoStream> crypto = cilnat::NewObject<CryptoStream>();
    crypto->_stream = stream;
    crypto->_transform = transform;
    // Sized to the transform's input block, so a full _pending is just what TransformBlock
    // accepts.
    crypto->_pending = Bytes::New(transform->get_InputBlockSize());
    return crypto;
}

// The length and position members and Seek raise in every state of the stream: data only moves
// forward through the transform.
int64_t CryptoStream::get_Length() { cilnat::RaiseNew<NotSupportedException>("Stream does not support seeking."); }
int64_t CryptoStream::get_Position() { cilnat::RaiseNew<NotSupportedException>("Stream does not support seeking."); }
void CryptoStream::set_Position(int64_t) { cilnat::RaiseNew<NotSupportedException>("Stream does not support seeking."); }
int64_t CryptoStream::Seek(int64_t, IO::SeekOrigin) { cilnat::RaiseNew<NotSupportedException>("Stream does not support seeking."); }
void CryptoStream::SetLength(int64_t) { cilnat::RaiseNew<NotSupportedException>("Stream does not support seeking."); }
int32_t CryptoStream::Read(Ref<Bytes>, int32_t, int32_t) { cilnat::RaiseNew<NotSupportedException>("Stream does not support reading."); }

// Passes whole blocks to the transform and keeps the rest, so on normal return _pendingLength is
// below the block size. With 16-byte blocks, 10 bytes pending and 30 written, 6 complete the
// pending block, 16 go straight through and 8 stay pending.
void CryptoStream::Write(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    if (_stream.Get() == nullptr)
        cilnat::RaiseNew<NotSupportedException>("Stream does not support writing.");
    const int32_t block = _pending->Length();
    // Fill the pending block first, then whole blocks straight from the buffer.
    if (_pendingLength > 0)
    {
        const int32_t take = count < block - _pendingLength ? count : block - _pendingLength;
        std::memcpy(_pending->Data() + _pendingLength, buffer->Data() + offset, size_t(take));
        _pendingLength += take;
        offset += take;
        count -= take;
        if (_pendingLength < block)
            return;
        Ref<Bytes> out = Bytes::New(block);
        const int32_t n = _transform->TransformBlock(_pending, 0, block, out, 0);
        // Writes n bytes, not a whole block, because a decrypting transform may return fewer than
        // it took, even 0.
        _stream->Write(out, 0, n);
        _pendingLength = 0;
    }
    const int32_t whole = count - count % block;
    if (whole > 0)
    {
        Ref<Bytes> out = Bytes::New(whole);
        const int32_t n = _transform->TransformBlock(buffer, offset, whole, out, 0);
        _stream->Write(out, 0, n);
        offset += whole;
        count -= whole;
    }
    if (count > 0)
    {
        std::memcpy(_pending->Data(), buffer->Data() + offset, size_t(count));
        _pendingLength = count;
    }
}

// Sends the pending bytes through the final transform, where padding is added or removed, then
// flushes the inner stream. It is needed even when nothing is pending, since the last block or the
// padding is still to come.
void CryptoStream::FlushFinalBlock()
{
    if (_finalBlockTransformed)
        cilnat::RaiseNew<NotSupportedException>("FlushFinalBlock() method was called twice on a CryptoStream. It can only be called once.");
    if (_stream.Get() == nullptr)
        cilnat::RaiseNew<NotSupportedException>("Stream does not support writing.");
    // Set before the transform runs, so after a failure Close does not try the final block a
    // second time.
    _finalBlockTransformed = true;
    Ref<Bytes> last = _transform->TransformFinalBlock(_pending, 0, _pendingLength);
    _pendingLength = 0;
    _stream->Write(last, 0, last->Length());
    _stream->Flush();
}

// Finishes the message if that has not been done, then closes the inner stream. A null _stream
// marks the closed state, so a second call does nothing.
void CryptoStream::Close()
{
    if (_stream.Get() == nullptr)
        return;
    Ref<IO::Stream> inner = _stream;
    try
    {
        if (!_finalBlockTransformed)
            FlushFinalBlock();
    }
    catch (...)
    {
        // The inner stream is closed even if the final block fails, for instance on bad padding,
        // and the error then goes on to the caller. _stream is cleared only after FlushFinalBlock,
        // which needs it.
        _stream = nullptr;
        inner->Close();
        throw;
    }
    _stream = nullptr;
    inner->Close();
}

// ---- MD5 -----------------------------------------------------------------------------------

Ref<MD5> MD5::Create() { return Ref<MD5>(cilnat::NewObject<MD5CryptoServiceProvider>()); }

// Hashes the whole buffer in one call and keeps no state between calls. The local array has room
// for OpenSSL's largest digest; length reports the 16 bytes that MD5 fills.
Ref<Bytes> MD5::ComputeHash(Ref<Bytes> buffer)
{
    if (buffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "buffer");
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(buffer->Data(), size_t(buffer->Length()), digest, &length, EVP_md5(), nullptr) != 1)
        cilnat::RaiseNew<CryptographicException>();
    return Copy(digest, int32_t(length));
}
} // namespace System::Security::Cryptography
