// The class library's AES transforms and crypto stream, and MD5, against published vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/Security/Cryptography.h"

namespace
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;
namespace Crypto = System::Security::Cryptography;

// Two digits make one byte, so "616263" becomes 0x61, 0x62, 0x63. An odd last digit is dropped:
// "616" gives the single byte 0x61.
Ref<Bytes> CryptoFromHex(const std::string& hex)
{
    Ref<Bytes> bytes = Bytes::New(int32_t(hex.size() / 2));
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        (*bytes)[int32_t(i / 2)] = uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Writes the high half of each byte first, in lower case, so 0x7e becomes "7e" and the result
// compares directly with the expected literals.
std::string CryptoToHex(Ref<Bytes> bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : *bytes)
    {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Gives the class name and message of a runtime exception as one text, or an empty text if nothing
// was raised. A refusal that fails to happen therefore shows up as a mismatch. Other C++
// exceptions pass through.
template<class F>
std::string CryptoRaised(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException()->GetClass()->fullName + ": " + wrapper.GetException()->get_Message()->ToUtf8();
    }
    return "";
}

// Through a write-mode crypto stream into memory, in pieces of the given size.
Ref<Bytes> Transformed(Ref<Crypto::ICryptoTransform> transform, Ref<Bytes> input, int32_t piece)
{
    Ref<System::IO::MemoryStream> output = System::IO::MemoryStream::New();
    Ref<Crypto::CryptoStream> stream = Crypto::CryptoStream::New(output, transform, Crypto::CryptoStreamMode::Write);
    // The last piece is cut to what is left: 64 bytes in pieces of 7 are nine writes of 7 and one
    // of 1.
    for (int32_t done = 0; done < input->Length(); done += piece)
        stream->Write(input, done, input->Length() - done < piece ? input->Length() - done : piece);
    // Has to come before the result is read. It pushes the last block through the transform, which
    // adds the padding when encrypting and checks and removes it when decrypting.
    stream->FlushFinalBlock();
    // Taken before the stream is closed, so the result does not depend on what closing does to the
    // memory stream below it.
    Ref<Bytes> result = output->ToArray();
    stream->Close();
    return result;
}

TEST(ClassLibraryCryptography, AesCbcMatchesTheNistVectorsInAnyPieces)
{
    // NIST SP 800-38A, F.2.1 and F.2.5: CBC over four blocks; PKCS#7 adds one block of 0x10.
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    const std::pair<std::string, std::string> cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    // One instance serves all cases, because key and IV are handed to each transform instead of
    // being set on the object.
    Ref<Crypto::RijndaelManaged> aes = Crypto::RijndaelManaged::New();
    for (const auto& [key, cipher] : cases)
        for (int32_t piece : {1, 7, 16, 64})
        {
            // A hex digit holds 4 bits, so keys of 32 and 64 digits are reported as 128 and 256
            // bits.
            SCOPED_TRACE(testing::Message() << key.size() * 4 << " bits in pieces of " << piece);
            Ref<Bytes> encrypted = Transformed(aes->CreateEncryptor(CryptoFromHex(key), CryptoFromHex(iv)), CryptoFromHex(plain), piece);
            // The vectors cover the four data blocks but not the padding, so only the first 128
            // hex digits, or 64 bytes, are compared.
            EXPECT_EQ(CryptoToHex(encrypted).substr(0, cipher.size()), cipher);
            // 64 bytes of input plus 16 of padding. A full block is added even though the input
            // already fills its blocks.
            EXPECT_EQ(encrypted->Length(), 80);
            // Decrypting uses the same piece size, so 80 bytes in pieces of 7 end with a write of
            // 3. The padding must be gone again for the texts to match.
            EXPECT_EQ(CryptoToHex(Transformed(aes->CreateDecryptor(CryptoFromHex(key), CryptoFromHex(iv)), encrypted, piece)), plain);
        }
}

TEST(ClassLibraryCryptography, RefusalsAndPadding)
{
    Ref<Crypto::RijndaelManaged> aes = Crypto::RijndaelManaged::New();
    // 32 bytes, so the default key size is 256 bits.
    EXPECT_EQ(aes->get_Key()->Length(), 32) << "a random key when none was set";
    EXPECT_EQ(CryptoRaised([&] { aes->set_Key(CryptoFromHex("0011")); }),
              "System.Security.Cryptography.CryptographicException: Specified key is not a valid size for this algorithm.");
    EXPECT_EQ(CryptoRaised([&] { aes->set_IV(CryptoFromHex("0011")); }),
              "System.Security.Cryptography.CryptographicException: Specified initialization vector (IV) does not match the "
              "block size for this algorithm.");
    const Ref<Bytes> key = CryptoFromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Ref<Bytes> iv = CryptoFromHex("000102030405060708090a0b0c0d0e0f");
    // One byte of data and fifteen of padding fill a single block, so index 15 below is the last
    // byte of the ciphertext. Key, IV and data are fixed, which makes the outcome the same on each
    // run.
    Ref<Bytes> encrypted = Transformed(aes->CreateEncryptor(key, iv), CryptoFromHex("01"), 16);
    (*encrypted)[15] ^= 0x55;   // the padding no longer checks out
    EXPECT_EQ(CryptoRaised([&] { Transformed(aes->CreateDecryptor(key, iv), encrypted, 16); }),
              "System.Security.Cryptography.CryptographicException: Padding is invalid and cannot be removed.");

    Ref<System::IO::MemoryStream> output = System::IO::MemoryStream::New();
    Ref<Crypto::CryptoStream> stream = Crypto::CryptoStream::New(output, aes->CreateEncryptor(key, iv), Crypto::CryptoStreamMode::Write);
    // Flushing with nothing written still produces one whole block of padding, hence the length of
    // 16 below.
    stream->FlushFinalBlock();
    EXPECT_EQ(output->get_Length(), 16);
    EXPECT_EQ(CryptoRaised([&] { stream->FlushFinalBlock(); }),
              "System.NotSupportedException: FlushFinalBlock() method was called twice on a CryptoStream. It can only be called "
              "once.");
    EXPECT_EQ(CryptoRaised([&] { stream->get_Length(); }), "System.NotSupportedException: Stream does not support seeking.");
    // The output stream is the same as before, but an encryptor is now asked to work in read mode.
    // The first 29 characters are the exception's class name and the colon, so the message is left
    // open.
    EXPECT_EQ(CryptoRaised([&] { Crypto::CryptoStream::New(output, aes->CreateEncryptor(key, iv), Crypto::CryptoStreamMode::Read); }).substr(0, 29),
              "System.NotSupportedException:");
}

TEST(ClassLibraryCryptography, Md5)
{
    Ref<Crypto::MD5> md5 = Crypto::MD5::Create();
    // Create is called on the base class and returns an object of the concrete provider class.
    EXPECT_EQ(md5->GetClass()->fullName, "System.Security.Cryptography.MD5CryptoServiceProvider");
    // An array of length 0 is a valid message, unlike the null array at the end of the test, which
    // is refused.
    EXPECT_EQ(CryptoToHex(md5->ComputeHash(Bytes::New(0))), "d41d8cd98f00b204e9800998ecf8427e");
    // The three bytes are the ASCII text "abc".
    EXPECT_EQ(CryptoToHex(md5->ComputeHash(CryptoFromHex("616263"))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CryptoRaised([&] { md5->ComputeHash(nullptr); }).substr(0, 29), "System.ArgumentNullException:");
}
} // namespace
