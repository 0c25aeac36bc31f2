// Record encryption, obfuscation and the MD5 texts.
#include "SaveKitTestWorld.h"
#include "cilnat/System/Security/Cryptography.h"
#include "savekit/SaveKitText.h"
#include "savekit/crypto/SaveKitCipher.h"
#include "savekit/crypto/SaveKitMD5.h"
#include "savekit/crypto/SaveKitObfuscator.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitCipher;
using savekit::SaveKitMD5;
using savekit::SaveKitObfuscator;
namespace Crypto = System::Security::Cryptography;

// Checks key derivation, the record cipher, the XOR step and the MD5 texts against known vectors,
// bytes worked out by hand and round trips. Inputs go in through S and MakeBytes, and results come
// back through ToVector, Hex or Utf8 so that they compare as plain C++ values. Expected failures
// run inside RaisedBy, which gives the exception's type name, or an empty text when nothing was
// raised.
class SaveKitCryptoTest : public SaveKitTest
{
};

std::vector<uint8_t> Ascii(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
// Drops the blanks that Hex puts between bytes, so "0c 60" can be compared with a vector written
// as "0c60".
std::string Plain(const std::string& hex)
{
    std::string text;
    for (char ch : hex)
        if (ch != ' ')
            text += ch;
    return text;
}

TEST_F(SaveKitCryptoTest, KeyDerivationGivesTheRfc6070Vectors)
{
    struct DeriveCase
    {
        const char* password;
        const char* salt;
        int32_t iterations;
        std::vector<int32_t> pieces;   // successive GetBytes calls
        const char* derived;
    };
    // SHA-1 gives 20 bytes per block, and the pieces test the cuts. 7 and 13 take one block in two
    // calls; 16 and 9 cross a border, the second call using the last 4 bytes of block one and the
    // first 5 of block two.
    const DeriveCase cases[] = {
        {"password", "salt", 1, {20}, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, {20}, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, {7, 13}, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, {16, 9},
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const DeriveCase& c : cases)
    {
        SCOPED_TRACE(c.iterations);
        Ref<Crypto::Rfc2898DeriveBytes> derive = Crypto::Rfc2898DeriveBytes::New(S(c.password), MakeBytes(Ascii(c.salt)), c.iterations);
        std::vector<uint8_t> output;
        for (int32_t piece : c.pieces)
        {
            const std::vector<uint8_t> next = ToVector(derive->GetBytes(piece));
            output.insert(output.end(), next.begin(), next.end());
        }
        EXPECT_EQ(Plain(Hex(output)), c.derived) << "one stream across the calls";
    }
    EXPECT_EQ(RaisedBy([] { Crypto::Rfc2898DeriveBytes::New(nullptr, MakeBytes({1}), 1); }), "System.ArgumentNullException");
    // One iteration is the lowest count accepted, as the first case shows; zero raises.
    EXPECT_EQ(RaisedBy([] { Crypto::Rfc2898DeriveBytes::New(S("p"), MakeBytes({1}), 0); }), "System.ArgumentOutOfRangeException");
}

TEST_F(SaveKitCryptoTest, TheCipherAddsOneToSixteenBytesAndRoundTrips)
{
    Ref<SaveKitCipher> cipher = cilnat::NewObject<SaveKitCipher>(S("hunter2"), 0);
    EXPECT_EQ(cipher->salt->Length(), 15);
    // The lengths lie around the 16-byte block. Padding is added even to full blocks: 15 bytes
    // give 16, 16 give 32, 17 give 32, and 1000 give (62 + 1) * 16 = 1008.
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 1000u})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> plain(length);
        for (size_t i = 0; i < length; ++i)
            plain[i] = uint8_t(i * 13);
        Ref<Bytes> encrypted = cipher->Encrypt(MakeBytes(plain));
        EXPECT_EQ(size_t(encrypted->Length()), (length / 16 + 1) * 16);
        EXPECT_EQ(ToVector(cipher->Encrypt(MakeBytes(plain))), ToVector(encrypted)) << "the same password, the same bytes";
        EXPECT_EQ(ToVector(cipher->Decrypt(encrypted)), plain);
        if (length >= 16)
        {
            EXPECT_NE(ToVector(encrypted), plain);
        }
    }
    // Key sizes 1 and 2 work too; other modes give nothing.
    for (int32_t mode : {1, 2})
    {
        Ref<SaveKitCipher> wide = cilnat::NewObject<SaveKitCipher>(S("k"), mode);
        EXPECT_EQ(Hex(ToVector(wide->Decrypt(wide->Encrypt(MakeBytes({1, 2, 3}))))), "01 02 03");
        EXPECT_NE(ToVector(wide->Encrypt(MakeBytes({1, 2, 3}))), ToVector(cipher->Encrypt(MakeBytes({1, 2, 3}))));
    }
    // An unknown mode does not raise: the cipher can be built, and Encrypt returns null, which a
    // caller has to expect.
    EXPECT_EQ(cilnat::NewObject<SaveKitCipher>(S("k"), 3)->Encrypt(MakeBytes({1})).Get(), nullptr);
    EXPECT_EQ(RaisedBy([] { cilnat::NewObject<SaveKitCipher>(nullptr, 0)->Encrypt(MakeBytes({1})); }),
              "System.ArgumentNullException");
}

TEST_F(SaveKitCryptoTest, AWrongPasswordRaisesOrGivesOtherBytesNeverTheInput)
{
    const std::vector<uint8_t> plain = Ascii("coins=120;weapons=3;stage=4");
    Ref<Bytes> encrypted = cilnat::NewObject<SaveKitCipher>(S("right"), 0)->Encrypt(MakeBytes(plain));
    int raised = 0;
    // Several are near misses of the real password: another case, one letter short, one trailing
    // blank. Trimming or ignoring case in the key derivation would show up here.
    for (const char* wrong : {"wrong", "Right", "righ", "right ", "", "x", "y", "z"})
    {
        SCOPED_TRACE(wrong);
        Ref<Bytes> result;
        // Both outcomes are allowed. A wrong key yields scrambled bytes whose end can look like
        // valid padding by chance, for instance a last byte of 1, and then Decrypt returns
        // normally with other content.
        const std::string exception = RaisedBy([&] { result = cilnat::NewObject<SaveKitCipher>(S(wrong), 0)->Decrypt(encrypted); });
        if (!exception.empty())
        {
            EXPECT_EQ(exception, "System.Security.Cryptography.CryptographicException");
            ++raised;
        }
        else
        {
            EXPECT_NE(ToVector(result), plain);
        }
    }
    // Without this count the loop would also pass if Decrypt ignored bad padding and returned
    // scrambled bytes each time.
    EXPECT_GT(raised, 0) << "a wrong key mostly breaks the padding";
    std::string message;
    // The password is right here; 3 bytes are no whole number of 16-byte blocks, so the length is
    // refused with its own message.
    EXPECT_EQ(RaisedBy([&] { cilnat::NewObject<SaveKitCipher>(S("right"), 0)->Decrypt(MakeBytes({1, 2, 3})); }, &message),
              "System.Security.Cryptography.CryptographicException");
    EXPECT_EQ(message, "Length of the data to decrypt is invalid.");
}

TEST_F(SaveKitCryptoTest, ObfuscationXorsWithThePasswordsUtf16Bytes)
{
    // The password "a" is the bytes 61 00, repeated along the data: 00^61=61, 00^00=00, 01^61=60,
    // 01^00=01, ff^61=9e. The odd length makes the data end in the middle of a character.
    Ref<Bytes> data = MakeBytes({0x00, 0x00, 0x01, 0x01, 0xff});
    Ref<Bytes> same = SaveKitObfuscator::Obfuscate(data, S("a"));
    EXPECT_EQ(same.Get(), data.Get()) << "in place";
    EXPECT_EQ(Hex(ToVector(data)), "61 00 60 01 9e");
    // The array itself is changed, so the second call works on the output of the first. A caller
    // that still needs the original bytes must copy them beforehand.
    SaveKitObfuscator::Obfuscate(data, S("a"));
    EXPECT_EQ(Hex(ToVector(data)), "00 00 01 01 ff") << "twice restores";
    // The two UTF-8 bytes C3 A9 are one character, U+00E9, so the key is e9 00 7a 00, low byte
    // first, and the fifth data byte starts it again with e9.
    EXPECT_EQ(Hex(ToVector(SaveKitObfuscator::Obfuscate(MakeBytes({0, 0, 0, 0, 0}), S("\xC3\xA9z")))), "e9 00 7a 00 e9");
    EXPECT_EQ(Hex(ToVector(SaveKitObfuscator::PasswordBytes(S("Ab")))), "41 00 62 00");
    for (const char* password : {"", "a", "long password"})
        EXPECT_EQ(SaveKitObfuscator::Obfuscate(Bytes::New(0), S(password))->Length(), 0);
    EXPECT_EQ(RaisedBy([] { SaveKitObfuscator::Obfuscate(MakeBytes({1}), S("")); }), "System.IndexOutOfRangeException");
}

TEST_F(SaveKitCryptoTest, Md5TextsAreTheRfc1321DigestsInUpperCase)
{
    // The last input has 80 characters, more than MD5's 64-byte block, so it also covers carrying
    // state from one block to the next.
    const std::pair<const char*, const char*> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // The string overload, the byte overload and the instance method must agree. The inputs are
    // ASCII, so this holds only while strings are hashed with one byte per such character; hashing
    // their UTF-16 bytes would change the digests.
    for (const auto& [input, digest] : cases)
    {
        EXPECT_EQ(Utf8(SaveKitMD5::GetHashText(S(input))), digest) << input;
        EXPECT_EQ(Utf8(SaveKitMD5::GetHashText(MakeBytes(Ascii(input)))), digest) << input;
        EXPECT_EQ(Utf8(cilnat::NewObject<SaveKitMD5>()->HashText(S(input))), digest) << input;
    }
    EXPECT_EQ(SaveKitMD5::GetHash(MakeBytes({}))->Length(), 16);
    // The typed null selects the string overload, since GetHashText also takes bytes.
    EXPECT_EQ(RaisedBy([] { SaveKitMD5::GetHashText(Ref<System::String>()); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedBy([] { SaveKitMD5::GetHash(nullptr); }), "System.ArgumentNullException");
}
} // namespace
} // namespace SaveKitTests
