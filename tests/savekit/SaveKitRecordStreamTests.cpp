// The record stream: golden records, header reading, the registry, serializers, the writer's
// merge, the reader's scans and copies, typed forms, damaged input and wrong passwords.
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SaveKitTestWorld.h"
#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Rect.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Decimal.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitObjectSerializer.h"
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using namespace savekit;
namespace G = System::Collections::Generic;
using System::String;
using System::TypeOps;
using Bytes8 = std::vector<uint8_t>;

// Compared with the name that RaisedBy returns, so it has to match that text exactly; it carries
// no namespace, unlike the System names used below.
constexpr const char* kFormatError = "SaveKitFormatException";

// Returns a new object on each call, so a test may change the encryption fields of its copy
// without affecting another reader or writer. Encryption is switched off explicitly because the
// golden bytes must not depend on the default.
Ref<SaveKitSettings> Memory()
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    settings->encrypt = false;
    return settings;
}

// A writer over memory; Bytes() gives what it wrote.
struct MemoryWriter
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
    // May be called in the middle of writing: the writer carries on afterwards, and a later call
    // returns the longer stream. The length-block test uses this to note where its first block
    // ends.
    Bytes8 Bytes() { return ToVector(writer->storage->GetBytes()); }
};

// The default argument is evaluated at each call, so readers made without settings do not share
// one object.
Ref<SaveKitReader> ReaderOver(const Bytes8& bytes, Ref<SaveKitSettings> settings = Memory())
{
    return cilnat::NewObject<SaveKitReader>(MakeBytes(bytes), settings);
}

// Copies the int in the byte order of the machine. The golden records store 5 as 05 00 00 00, so
// these helpers agree with the format on little-endian platforms.
Bytes8 Int32Bytes(int32_t v)
{
    Bytes8 out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}
Bytes8 Cat(std::initializer_list<Bytes8> parts)
{
    Bytes8 out;
    for (const Bytes8& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Goes through the text overload, the same hash that a type lookup gives for its full name; this
// lets the tests build headers by hand without asking a serializer.
int32_t HashOf(const char* name) { return SaveKitTypeRegistry::GetHash(S(name)); }

// A one-record stream of a single int under the tag, the header given.
Bytes8 IntRecord(const std::string& tag, int32_t value)
{
    MemoryWriter w;
    w.writer->Write<int32_t>(value, S(tag));
    return w.Bytes();
}

class SaveKitRecordTest : public SaveKitTest
{
};

// Null and empty texts both hash to 0, which is also the key hash that ReadHeader reports when a
// record has no key type. The two fixed numbers pin the algorithm: stored records carry these
// hashes, so a changed result would make existing files unreadable.
TEST_F(SaveKitRecordTest, TypeHashOfTextsAndTypes)
{
    EXPECT_EQ(SaveKitTypeRegistry::GetHash(Ref<String>()), 0);
    EXPECT_EQ(SaveKitTypeRegistry::GetHash(S("")), 0);
    EXPECT_EQ(SaveKitTypeRegistry::GetHash(S("abc")), 2058321224);
    EXPECT_EQ(SaveKitTypeRegistry::GetHash(S("System.Enum")), -2068971376);
    EXPECT_EQ(SaveKitTypeRegistry::GetHash(TypeOps::Of<int32_t>()), HashOf("System.Int32"));
}

TEST_F(SaveKitRecordTest, GoldenRecords)
{
    // The length word counts what follows it, up to and including the terminator: 0a is 1 byte ff,
    // 4 of type hash, 4 of value and 1 byte 7b, so 10. The tag lies before the word, which is why
    // the empty tag below leaves the length unchanged.
    EXPECT_EQ(Hex(IntRecord("a", 5)), "7e 01 61 0a 00 00 00 ff 56 08 a8 e2 05 00 00 00 7b");
    // The empty tag is stored as its length byte 0 alone.
    EXPECT_EQ(Hex(IntRecord("", 5)), "7e 00 0a 00 00 00 ff 56 08 a8 e2 05 00 00 00 7b");

    MemoryWriter w;
    auto levels = G::Dictionary<Ref<String>, bool>::New();
    levels->Add(S("L1"), true);
    w.writer->Write(levels, S("d"));
    // A dictionary header has 52, then ff, the value hash and after it the key hash. The body has
    // two zero bytes, the count 1, the key with its length byte (02 4c 31) and the value 01. The
    // length 0x15 is 2 + 8 + 2 + 4 + 3 + 1 + 1 = 21.
    EXPECT_EQ(Hex(w.Bytes()), "7e 01 64 15 00 00 00 52 ff 9c 7c 4d ad ee f1 e9 fd 00 00 01 00 00 00 02 4c 31 01 7b");

    MemoryWriter longTag;
    // Tag lengths are stored seven bits at a time, low bits first, with the high bit meaning that
    // more follow. 200 is 0x48 in its low seven bits, giving C8 with the high bit set, and 200 >>
    // 7 leaves 01.
    longTag.writer->Write<int32_t>(1, S(std::string(200, 'x')));
    const Bytes8 bytes = longTag.Bytes();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[1], 0xC8);
    EXPECT_EQ(bytes[2], 0x01);
}

TEST_F(SaveKitRecordTest, EmptyCollectionBodies)
{
    // Writing without a tag gives the bare body, with no record mark, length or terminator. The
    // three kinds differ in what precedes the count: one zero byte for a list, two for a
    // dictionary and none for an array.
    MemoryWriter list;
    list.writer->Write(G::List<int32_t>::New());
    EXPECT_EQ(Hex(list.Bytes()), "00 00 00 00 00");
    MemoryWriter dictionary;
    dictionary.writer->Write(G::Dictionary<Ref<String>, bool>::New());
    EXPECT_EQ(Hex(dictionary.Bytes()), "00 00 00 00 00 00");
    MemoryWriter array;
    array.writer->Write(cilnat::Array<int32_t>::New(0));
    EXPECT_EQ(Hex(array.Bytes()), "00 00 00 00");
}

TEST_F(SaveKitRecordTest, EncryptedRecordsCarryTheirMarkerAndAClearTerminator)
{
    struct Case
    {
        int32_t encryptionType;
        uint8_t marker;
        int32_t count;
    };
    // The same int takes 16 sealed bytes under type 0 and 4 under type 1, so both the count word
    // and the record size depend on the type.
    for (const Case& c : {Case{0, 0x7F, 16}, Case{1, 0x79, 4}})
    {
        Ref<SaveKitSettings> settings = Memory();
        settings->encrypt = true;
        settings->encryptionType = c.encryptionType;
        settings->encryptionPassword = S("pw");
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
        writer->Write<int32_t>(5, S("a"));
        const Bytes8 bytes = ToVector(writer->storage->GetBytes());
        // The sum follows the layout: 3 bytes of mark and tag, 4 of length, the marker, ff, 4 of
        // hash, 4 of sealed count, the sealed bytes and the terminator. That gives 34 bytes for
        // type 0 and 22 for type 1, and puts the marker at index 7 and the count at 13 to 16. Only
        // the value is sealed; header and terminator stay readable.
        ASSERT_EQ(bytes.size(), size_t(3 + 4 + 1 + 1 + 4 + 4 + c.count + 1)) << c.encryptionType;
        EXPECT_EQ(bytes[7], c.marker);
        EXPECT_EQ(bytes[8], 0xFF);
        EXPECT_EQ(Bytes8(bytes.begin() + 13, bytes.begin() + 17), Int32Bytes(c.count));
        EXPECT_EQ(bytes.back(), 0x7B);

        settings->encrypt = false;   // the header decides
        Ref<SaveKitReader> reader = ReaderOver(bytes, settings);
        Ref<System::Object> value = reader->ReadObject(S("a"));
        ASSERT_NE(value.Get(), nullptr);
        EXPECT_EQ(cilnat::Unbox<int32_t>(value), 5);
        // The reader already stands past this record after ReadObject, so the second read also
        // shows that a read by tag finds a record behind the current position.
        EXPECT_EQ(reader->Read<int32_t>(S("a")), 5);
    }
}

TEST_F(SaveKitRecordTest, HeadersOfNewAndOldLayouts)
{
    const int32_t intHash = HashOf("System.Int32");
    const int32_t stringHash = HashOf("System.String");
    struct Case
    {
        Bytes8 bytes;
        uint8_t code;
        int32_t valueHash;
        int32_t keyHash;
        bool encrypt;
        int32_t type;
    };
    // The rows with ff carry 4-byte type hashes; those without it carry one-byte type codes, such
    // as 02 for int and 01 for string, which must resolve to the same hashes. In both layouts the
    // value type comes before the key type. When both encryption markers occur the later one
    // decides the type: 79 then 7f gives 0, 7f then 79 gives 1. A stray 7b among them is passed
    // over. 124 is what ReadHeader reports when no collection code is stored.
    const Case cases[] = {
        {Cat({{0xFF}, Int32Bytes(intHash)}), 124, intHash, 0, false, 0},
        {Cat({{0x79, 0x7F, 0x7B, 0xFF}, Int32Bytes(intHash)}), 124, intHash, 0, true, 0},
        {Cat({{0x7F, 0x79, 0xFF}, Int32Bytes(intHash)}), 124, intHash, 0, true, 1},
        {{0x02}, 124, intHash, 0, false, 0},
        {{0x53, 0x02}, 83, intHash, 0, false, 0},
        {{0x52, 0x02, 0x01}, 82, intHash, stringHash, false, 0},
        {Cat({{0x52, 0xFF}, Int32Bytes(intHash), Int32Bytes(stringHash)}), 82, intHash, stringHash, false, 0},
    };
    for (const Case& c : cases)
    {
        Ref<SaveKitReader> reader = ReaderOver(c.bytes);
        const SaveKitHeader header = reader->ReadHeader();
        EXPECT_EQ(header.collectionType, c.code) << Hex(c.bytes);
        EXPECT_EQ(header.valueTypeHash, c.valueHash) << Hex(c.bytes);
        EXPECT_EQ(header.keyTypeHash, c.keyHash) << Hex(c.bytes);
        EXPECT_EQ(header.settings->encrypt, c.encrypt) << Hex(c.bytes);
        EXPECT_EQ(header.settings->encryptionType, c.type) << Hex(c.bytes);
    }
    // 0x7C is 124, the value that stands for no collection in a header that was read, and it is
    // refused as a stored byte. 0xC8, 18 and 28 are codes that no serializer has; in the last row
    // the unknown code follows a valid dictionary byte.
    for (const Bytes8& bad : {Bytes8{0x7C}, Bytes8{0xC8}, Bytes8{18}, Bytes8{0x52, 28}})
        EXPECT_EQ(RaisedBy([&] { ReaderOver(bad)->ReadHeader(); }), kFormatError) << Hex(bad);
}

TEST_F(SaveKitRecordTest, StreamsEndAtAZeroOrTheirEnd)
{
    const Bytes8 one = IntRecord("a", 5);
    // An empty stream and a lone zero have no records. Zeros after a complete record end the walk
    // as well, so padding is not taken for a damaged record mark.
    for (const Bytes8& bytes : {Bytes8{}, Bytes8{0}, one, Cat({one, {0, 0, 0}})})
    {
        Ref<SaveKitReader> reader = ReaderOver(bytes);
        Ref<SaveKitReader::TagList> tags = reader->GetTags();
        EXPECT_EQ(tags->Count(), bytes.size() > 1 ? 1 : 0) << Hex(bytes);
    }
}

TEST_F(SaveKitRecordTest, RegistryLookupsAndTheirCache)
{
    Ref<SaveKitTypeSerializer> a = SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>());
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()).Get(), a.Get());
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), a.Get());
    EXPECT_EQ(SaveKitTypeRegistry::GetType(12345).Get(), nullptr);   // a miss by hash keeps the cache
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), a.Get());
    EXPECT_EQ(SaveKitTypeRegistry::GetType(TypeOps::Of<SaveKitWriter>()).Get(), nullptr);   // a miss by type clears it
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), nullptr);

    // Enum types have no row of their own: each lookup makes a new serializer, so the two pointers
    // differ, but both carry the hash of System.Enum. Code must not compare enum serializers by
    // address.
    Ref<System::Type> enumType = TypeOps::Of<System::IO::SeekOrigin>();
    Ref<SaveKitTypeSerializer> e1 = SaveKitTypeRegistry::GetType(enumType);
    Ref<SaveKitTypeSerializer> e2 = SaveKitTypeRegistry::GetType(enumType);
    ASSERT_NE(e1.Get(), nullptr);
    EXPECT_NE(e1.Get(), e2.Get());
    EXPECT_EQ(e1->hash, -2068971376);
    // Code 32 is shared by System.Enum, Matrix4x4 and SByte; the lookup returns the one registered
    // first.
    EXPECT_EQ(Utf8(SaveKitTypeRegistry::GetTypeByCode(32)->type->ToString()), "System.Enum");
    EXPECT_EQ(SaveKitTypeRegistry::GetTypeByCode(18).Get(), nullptr);

    // Creating, using and saving through a writer must not build the registry again. A rebuild
    // would replace the serializer objects whose identity the other checks rely on.
    const int32_t before = SaveKitTypeRegistry::InitCount();
    for (int i = 0; i < 2; ++i)
    {
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(Memory());
        writer->Write<int32_t>(i, S("t"));
        writer->Save();
    }
    EXPECT_EQ(SaveKitTypeRegistry::InitCount(), before);
}

// The one-entry cache follows the last hit of any of the three lookups, and each hit returns
// the registered object itself.
TEST_F(SaveKitRecordTest, TheRegistryCacheFollowsTheLastHitOfEachLookup)
{
    Ref<SaveKitTypeSerializer> ints = SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>());
    Ref<SaveKitTypeSerializer> floats = SaveKitTypeRegistry::GetType(TypeOps::Of<float>());
    ASSERT_NE(ints.Get(), nullptr);
    ASSERT_NE(floats.Get(), nullptr);
    EXPECT_NE(ints.Get(), floats.Get());
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), floats.Get());
    // The cache holds the float serializer at this point, so the call also shows that a cached
    // entry for another type is not returned by mistake.
    EXPECT_EQ(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()).Get(), ints.Get());
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), ints.Get());
    EXPECT_EQ(SaveKitTypeRegistry::GetType(HashOf("System.Single")).Get(), floats.Get());
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), floats.Get());
    // The result is the same object that the type lookup gave, since all three lookups share one
    // set of serializers and one cache entry.
    EXPECT_EQ(SaveKitTypeRegistry::GetTypeByCode(2).Get(), ints.Get());
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), ints.Get());
    EXPECT_EQ(SaveKitTypeRegistry::GetTypeByCode(18).Get(), nullptr);   // a miss by code keeps it
    EXPECT_EQ(SaveKitTypeRegistry::cachedType.Get().Get(), ints.Get());
    EXPECT_EQ(SaveKitTypeRegistry::GetType(HashOf("System.Int32")).Get(), ints.Get());
}

// Every built-in serializer in registration order with its old code: the lookups by hash and
// code walk this order, so a shared code finds the earlier row.
TEST_F(SaveKitRecordTest, TheRegistryHoldsTheBuiltInRowsInOrder)
{
    struct Row
    {
        const char* type;
        int32_t code;
    };
    // The codes are not unique: 255 appears on many rows, 32 on three and 21 on two. Moving a row
    // can therefore change which type an old one-byte code resolves to, even when no code is
    // edited.
    const Row rows[] = {
        {"TolvaEngine.Vector2", 10}, {"TolvaEngine.Vector3", 11}, {"TolvaEngine.Vector4", 12}, {"TolvaEngine.Texture2D", 17},
        {"TolvaEngine.Quaternion", 14}, {"TolvaEngine.Mesh", 15}, {"TolvaEngine.Color", 13}, {"TolvaEngine.Color32", 26},
        {"TolvaEngine.Material", 27}, {"TolvaEngine.Rect", 29}, {"TolvaEngine.Bounds", 30}, {"TolvaEngine.Transform", 16},
        {"TolvaEngine.BoxCollider", 22}, {"TolvaEngine.CapsuleCollider", 23}, {"TolvaEngine.SphereCollider", 21},
        {"TolvaEngine.MeshCollider", 24}, {"System.Boolean", 9}, {"System.Byte", 0}, {"System.Char", 19}, {"System.Decimal", 34},
        {"System.Double", 8}, {"System.Single", 6}, {"System.Int32", 2}, {"System.Int64", 7}, {"System.Int16", 4},
        {"System.String", 1}, {"System.UInt32", 3}, {"System.UInt64", 20}, {"System.UInt16", 5}, {"System.Enum", 32},
        {"TolvaEngine.Matrix4x4", 32}, {"TolvaEngine.BoneWeight", 33}, {"System.SByte", 32}, {"TolvaEngine.GradientAlphaKey", 255},
        {"TolvaEngine.GradientColorKey", 255}, {"TolvaEngine.Gradient", 255}, {"TolvaEngine.Sprite", 31},
        {"SaveKitSceneSaver", 255}, {"System.DateTime", 255}, {"TolvaEngine.PolygonCollider2D", 21}, {"System.Object", 255},
        {"TolvaEngine.Texture", 255}, {"TolvaEngine.AudioClip", 25},
    };
    // Collected by walking the dictionary itself, because its enumeration order is what the
    // lookups follow; asking for each type by name would not notice a changed order.
    std::vector<std::pair<std::string, int32_t>> registered;
    for (const auto entry : *SaveKitTypeRegistry::types.Get())
        registered.emplace_back(Utf8(entry.Value->type->ToString()), entry.Value->typeCode);
    // Asserted rather than expected, as the loop indexes both tables with one counter and would
    // run past the shorter one.
    ASSERT_EQ(registered.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(registered[i].first, rows[i].type) << "row " << i + 1;
        EXPECT_EQ(registered[i].second, rows[i].code) << "row " << i + 1;
    }
    // SphereCollider is row 15 and PolygonCollider2D row 40, both with code 21, so the sphere is
    // found.
    EXPECT_EQ(Utf8(SaveKitTypeRegistry::GetTypeByCode(21)->type->ToString()), "TolvaEngine.SphereCollider");
}

// The body one argument-less write gives.
template<class T>
Bytes8 BodyOf(const T& value)
{
    MemoryWriter w;
    w.writer->Write(value);
    return w.Bytes();
}

TEST_F(SaveKitRecordTest, SerializerBodies)
{
    // 1.5 is held as the integer 15 with scale 1, and the scale sits in bits 16 and up of the
    // flags word. The body is the low, middle and high words followed by the flags, so 1 << 16
    // appears at the end as 00 00 01 00.
    EXPECT_EQ(Hex(BodyOf(System::Decimal::FromBits(15, 0, 0, 1 << 16))), "0f 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00");
    EXPECT_EQ(Hex(BodyOf(TolvaEngine::Color32(1, 2, 3, 4))), "01 02 03 04");
    // Characters are stored as UTF-8 and so vary in size: 'A' takes one byte and U+00E9 takes two.
    // A reader cannot assume two bytes for a char16_t.
    EXPECT_EQ(Hex(BodyOf<char16_t>(u'A')), "41");
    EXPECT_EQ(Hex(BodyOf<char16_t>(u'\u00e9')), "c3 a9");
    // The two vectors are stored as they were passed to the constructor: 1, 2, 3 and then 2, 2, 2.
    EXPECT_EQ(Hex(BodyOf(TolvaEngine::Bounds(TolvaEngine::Vector3(1, 2, 3), TolvaEngine::Vector3(2, 2, 2)))),
              "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 40 00 00 00 40 00 00 00 40");
    EXPECT_EQ(Hex(BodyOf(TolvaEngine::Matrix4x4::get_identity())),
              "00 00 80 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f");
    MemoryWriter object;
    // A value written through the object serializer has its own type hash in front, the same 56 08
    // a8 e2 that an int record has in its header. This is how the reading side learns which
    // serializer to pass the rest to.
    object.writer->WriteValue(cilnat::Box<int32_t>(5), cilnat::NewObject<SaveKitObjectSerializer>());
    EXPECT_EQ(Hex(object.Bytes()), "56 08 a8 e2 05 00 00 00");
}

// The reading ends of the delegating serializers and of the base class: an unknown stored
// hash is logged and gives no value, the rest of its record left unread; the base operations
// log the type they cannot read; the scene saver's value read skips its record.
TEST_F(SaveKitRecordTest, DelegatingAndBaseReadsLogAndGiveNothing)
{
    // A record whose body is an unknown type hash, then 4 bytes that no read reaches.
    auto delegated = [](const char* tag, const char* declared) {
        // The length 14 is ff, the declared hash, the unknown hash, 4 unread bytes and the
        // terminator: 1 + 4 + 4 + 4 + 1. It has to be right, since the reader uses it to get past
        // the part that nobody reads.
        return Cat({{0x7E, 0x01, uint8_t(tag[0])}, Int32Bytes(14), {0xFF}, Int32Bytes(HashOf(declared)), Int32Bytes(12345),
                    Int32Bytes(99), {0x7B}});
    };
    Ref<SaveKitReader> reader =
        ReaderOver(Cat({delegated("o", "System.Object"), delegated("t", "TolvaEngine.Texture"), IntRecord("b", 7)}));
    // Errors gather in the shared test world, so the list is cleared before each step to tie the
    // logged text to a single call.
    TheWorld().errors.clear();
    EXPECT_EQ(reader->ReadObject(S("o")).Get(), nullptr);
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{text::kObjectUnknownHash});
    TheWorld().errors.clear();
    EXPECT_EQ(reader->ReadObject(S("t")).Get(), nullptr);
    ASSERT_EQ(TheWorld().errors.size(), 1u);
    EXPECT_EQ(TheWorld().errors[0], std::string(text::kTextureUnknownOpen) + "TolvaEngine.Texture" + text::kTextureUnknownClose);
    // Both earlier records left bytes unread in their bodies. Finding this one shows that the
    // reader moves by the stored record length and not by where the last read stopped.
    EXPECT_EQ(reader->Read<int32_t>(S("b")), 7);

    TheWorld().errors.clear();
    Ref<SaveKitTypeSerializer> ints = SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>());
    ASSERT_NE(ints.Get(), nullptr);
    // The qualified name bypasses virtual dispatch and runs the base version, although the int
    // serializer has a working Read of its own.
    EXPECT_EQ(ints->SaveKitTypeSerializer::Read(reader).Get(), nullptr);
    ints->ReadInto(reader, cilnat::Box<int32_t>(1));
    EXPECT_EQ(TheWorld().errors, (std::vector<std::string>{std::string(text::kBaseReadOpen) + "System.Int32" + text::kBaseReadClose,
                                                           std::string(text::kBaseReadIntoOpen) + "System.Int32" + text::kBaseReadIntoClose}));

    Ref<SaveKitTypeSerializer> scene = SaveKitTypeRegistry::GetType(TypeOps::Of<SaveKitSceneSaver>());
    ASSERT_NE(scene.Get(), nullptr);
    // The order matters: ScanToTag leaves the stream at the header, ReadHeader moves it to the
    // body, and only then may a serializer read. The scene saver's Read then jumps to the start of
    // the next record, from where NextRecord finds "t".
    ASSERT_TRUE(reader->ScanToTag(S("o")));
    reader->ReadHeader();
    EXPECT_EQ(scene->Read(reader).Get(), nullptr);
    EXPECT_EQ(reader->storage->GetPosition(), reader->current.nextRecord);
    ASSERT_TRUE(reader->NextRecord());
    EXPECT_EQ(Utf8(reader->current.tag), "t");
}

TEST_F(SaveKitRecordTest, ValuesReadBackAsStored)
{
    // Only the ticks survive storage. The value is made with kind Local and comes back as
    // Unspecified, so callers have to restore the kind themselves if they need it.
    const System::DateTime local = System::DateTime::FromTicks(638000000000000000, System::DateTimeKind::Local);
    MemoryWriter w;
    w.writer->Write(local, S("date"));
    w.writer->Write(System::IO::SeekOrigin::End, S("enum"));
    w.writer->Write(S("text \u00e9"), S("text"));
    w.writer->Write<double>(2.5, S("double"));
    w.writer->Write(System::Decimal::FromBits(15, 0, 0, 1 << 16), S("decimal"));
    w.writer->Write(TolvaEngine::Rect(1, 2, 3, 4), S("rect"));
    Ref<SaveKitReader> reader = ReaderOver(w.Bytes());
    const System::DateTime date = reader->Read<System::DateTime>(S("date"));
    EXPECT_EQ(date.Ticks(), local.Ticks());
    EXPECT_EQ(date.Kind(), System::DateTimeKind::Unspecified);
    // An untyped read of an enum cannot know the enum type, since all enums share one stored hash;
    // it gives a boxed int holding the number, here 2 for End.
    Ref<System::Object> e = reader->ReadObject(S("enum"));
    ASSERT_NE(e.Get(), nullptr);
    EXPECT_EQ(e->GetClass(), cilnat::ClassOf<int32_t>());
    EXPECT_EQ(cilnat::Unbox<int32_t>(e), 2);
    EXPECT_EQ(Utf8(reader->Read<Ref<String>>(S("text"))), "text \u00e9");
    EXPECT_EQ(reader->Read<double>(S("double")), 2.5);
    const System::Decimal decimal = reader->Read<System::Decimal>(S("decimal"));
    EXPECT_EQ(decimal.Lo(), 15);
    EXPECT_EQ(decimal.Flags(), 1 << 16);
    EXPECT_EQ(reader->Read<TolvaEngine::Rect>(S("rect")).get_height(), 4.0f);
}

// A file save of the records, through one writer.
template<class F>
void SaveFile(const std::string& name, F write, bool merge = true)
{
    // Runs the callback first and commits afterwards. With merge set, stored records whose tags
    // the callback did not touch are carried over into the new file; without it the file would
    // hold only what this writer has.
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(S(name));
    write(writer);
    writer->Commit(merge);
    writer->Dispose();
}

// Lists tags in stored order and keeps repeats, so the tests can check both the order and the
// duplicates that a merge leaves.
std::vector<std::string> TagsOf(const std::string& name)
{
    Ref<SaveKitReader> reader = SaveKitReader::Create(S(name));
    std::vector<std::string> tags;
    for (const Ref<String>& tag : *reader->GetTags())
        tags.push_back(Utf8(tag));
    reader->Dispose();
    return tags;
}

TEST_F(SaveKitRecordTest, WriterMergesWithTheStoredRecords)
{
    SaveFile("m.sav", [](Ref<SaveKitWriter> w) {
        w->Write<int32_t>(1, S("A"));
        w->Write<int32_t>(2, S("B"));
    });
    // Only A is written, so the merge drops the stored A and copies B. Had both copies of A been
    // kept, the tag list would show it twice.
    SaveFile("m.sav", [](Ref<SaveKitWriter> w) { w->Write<int32_t>(3, S("A")); });
    EXPECT_EQ(TagsOf("m.sav"), (std::vector<std::string>{"A", "B"}));
    Ref<SaveKitReader> reader = SaveKitReader::Create(S("m.sav"));
    EXPECT_EQ(reader->Read<int32_t>(S("A")), 3);
    reader->Dispose();

    // A writer that wrote nothing stores the same records again, byte for byte.
    const std::string path = Utf8(cilnat::NewObject<SaveKitSettings>(S("m.sav"))->identifier.fullPath);
    auto stored = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = stored();
    // Guards the comparison that follows: two failed opens would both give an empty string and
    // compare as equal.
    ASSERT_FALSE(before.empty());
    SaveFile("m.sav", [](Ref<SaveKitWriter>) {});
    EXPECT_EQ(stored(), before);

    // Marking a tag without writing a record deletes it: the merge skips the stored A as already
    // replaced, and nothing takes its place.
    SaveFile("m.sav", [](Ref<SaveKitWriter> w) { w->MarkTagWritten(S("A")); });
    EXPECT_EQ(TagsOf("m.sav"), (std::vector<std::string>{"B"}));

    // Within one writer, tags are not made unique, so both records are stored and a read by tag
    // returns the first, 7. ReadAll behaves the other way round and keeps the last value of a
    // repeated tag.
    SaveFile("two.sav", [](Ref<SaveKitWriter> w) {
        w->Write<int32_t>(7, S("T"));
        w->Write<int32_t>(8, S("T"));
    });
    EXPECT_EQ(TagsOf("two.sav"), (std::vector<std::string>{"T", "T"}));
    reader = SaveKitReader::Create(S("two.sav"));
    EXPECT_EQ(reader->Read<int32_t>(S("T")), 7);
    reader->Dispose();
}

TEST_F(SaveKitRecordTest, BlocksAndEncryptedBodyCounts)
{
    MemoryWriter w;
    // BeginBlock returns the position that EndBlock needs to fill in the count once the body is
    // known. The count includes its own 4 bytes: 10 bytes of body give 14, and a single int gives
    // 8.
    const int32_t start = w.writer->BeginBlock();
    w.writer->WriteRaw(MakeBytes(Bytes8(10, 0xAB)));
    w.writer->EndBlock(start);
    const Bytes8 written = w.Bytes();
    ASSERT_EQ(written.size(), 14u);
    EXPECT_EQ(Bytes8(written.begin(), written.begin() + 4), Int32Bytes(14));
    MemoryWriter block;
    block.writer->WriteBlock<int32_t>(9);
    EXPECT_EQ(Hex(block.Bytes()), "08 00 00 00 09 00 00 00");

    // A block whose read fails is skipped to its end, with the default; one that reads
    // gives its value.
    MemoryWriter blocks;
    blocks.writer->WriteBlock<int32_t>(11);
    blocks.writer->WriteBlock<int32_t>(12);
    Ref<SaveKitReader> reader = ReaderOver(blocks.Bytes());
    EXPECT_EQ(reader->ReadOrSkip([&] { return reader->Read<int32_t>(); }), 11);
    EXPECT_EQ(reader->storage->GetPosition(), 8);
    // The second block starts at 8 and holds 4 bytes, too few for the three floats. The read fails
    // inside, yet the position ends at 16, the block's end, so whatever comes next can still be
    // read.
    const TolvaEngine::Vector3 none = reader->ReadOrSkip([&] { return reader->Read<TolvaEngine::Vector3>(); });   // 4 bytes for 12
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(reader->storage->GetPosition(), 16);
}

TEST_F(SaveKitRecordTest, TheLengthBlockFormsGiveTheirValueOrTheirDefaultAtTheBlocksEnd)
{
    // Each form reads a block that WriteBlock wrote, then a block too short for its body,
    // which it skips to the end with its default.
    struct Case
    {
        const char* form;
        std::function<void(Ref<SaveKitWriter>)> write;
        std::function<std::string(Ref<SaveKitReader>)> read;
        std::string written;
    };
    auto ints = [] {
        auto list = G::List<int32_t>::New();
        for (int32_t v : {4, 5, 6})
            list->Add(v);
        return list;
    };
    // Null gives "null" while an empty collection would give an empty text, so a skipped block
    // cannot be confused with one that was read as empty.
    auto joined = [](const auto& values) {
        if (values.Get() == nullptr)
            return std::string("null");
        std::string out;
        for (int32_t v : *values)
            out += std::to_string(v) + ",";
        return out;
    };
    auto array = cilnat::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*array)[i] = 4 + i;
    // One cell is set and the other keeps 0. The sizes along the dimensions differ, so the "2:9"
    // expected below checks both the second length and the position of the value.
    auto grid = cilnat::MultiArray<int32_t, 2>::New({1, 2});
    grid->operator()(0, 1) = 9;
    auto cube = cilnat::MultiArray<int32_t, 3>::New({1, 1, 2});
    cube->operator()(0, 0, 1) = 8;
    auto names = G::Dictionary<Ref<String>, Ref<String>>::New();
    names->Add(S("k"), S("v"));
    auto queue = G::Queue<int32_t>::New();
    auto stack = G::Stack<int32_t>::New();
    for (int32_t v : {4, 5})
    {
        queue->Enqueue(v);
        stack->Push(v);
    }
    // One element is enough to tell the order: after adding 4 and then 5, a queue shows 4 and a
    // stack shows 5.
    auto peeked = [](const auto& read) { return read.Get() == nullptr ? std::string("null") : std::to_string(read->Peek()); };
    // The lambdas take auto parameters, so the type of w and r depends on a template argument;
    // that is why calls with explicit type arguments need the word template before the method
    // name.
    const std::vector<Case> cases = {
        {"value", [](auto w) { w->template WriteBlock<int32_t>(7); }, [](auto r) { return std::to_string(r->template ReadOrSkip<int32_t>()); }, "7"},
        {"array", [&](auto w) { w->WriteBlock(array); }, [&](auto r) { return joined(r->template ReadArrayOrSkip<int32_t>()); }, "4,5,6,"},
        {"2D array", [&](auto w) { w->WriteBlock(grid); },
         [](auto r) {
             auto read = r->template Read2DArrayOrSkip<int32_t>();
             return read.Get() == nullptr ? std::string("null") : std::to_string(read->GetLength(1)) + ":" + std::to_string(read->operator()(0, 1));
         },
         "2:9"},
        {"3D array", [&](auto w) { w->WriteBlock(cube); },
         [](auto r) {
             auto read = r->template Read3DArrayOrSkip<int32_t>();
             return read.Get() == nullptr ? std::string("null") : std::to_string(read->operator()(0, 0, 1));
         },
         "8"},
        {"list", [&](auto w) { w->WriteBlock(ints()); }, [&](auto r) { return joined(r->template ReadListOrSkip<int32_t>()); }, "4,5,6,"},
        {"queue", [&](auto w) { w->WriteBlock(queue); }, [&](auto r) { return peeked(r->template ReadQueueOrSkip<int32_t>()); }, "4"},
        {"stack", [&](auto w) { w->WriteBlock(stack); }, [&](auto r) { return peeked(r->template ReadStackOrSkip<int32_t>()); }, "5"},
        {"dictionary", [&](auto w) { w->WriteBlock(names); },
         [](auto r) {
             auto read = r->template ReadDictionaryOrSkip<Ref<String>, Ref<String>>();
             return read.Get() == nullptr ? std::string("null") : Utf8((*read)[S("k")]);
         },
         "v"},
    };
    for (const Case& c : cases)
    {
        MemoryWriter w;
        c.write(w.writer);
        // Taken before the short block is added, so it marks the end of the good one and the
        // position the first read must stop at.
        const int64_t goodEnd = int64_t(w.Bytes().size());
        const int32_t start = w.writer->BeginBlock();
        // The short block holds a single byte, which is not enough for an int or for a
        // collection's count. Its count word says 5, so each form must still land exactly at the
        // end of the stream.
        w.writer->WriteRaw(MakeBytes(Bytes8{0xFF}));
        w.writer->EndBlock(start);
        const Bytes8 bytes = w.Bytes();
        Ref<SaveKitReader> reader = ReaderOver(bytes);
        EXPECT_EQ(c.read(reader), c.written) << c.form;
        EXPECT_EQ(reader->storage->GetPosition(), goodEnd) << c.form;
        const std::string skipped = c.read(reader);
        // The plain value form gives the default 0 and the collection forms give null; both texts
        // are accepted because one loop checks them all.
        EXPECT_TRUE(skipped == "null" || skipped == "0") << c.form << ": " << skipped;
        EXPECT_EQ(reader->storage->GetPosition(), int64_t(bytes.size())) << c.form;
    }

    // Three stored into a target of two raises inside the block: null, and the block is passed.
    MemoryWriter w;
    w.writer->WriteBlock(array);
    // A second block is needed to see where the failed read stopped: its 5 comes back only if the
    // first block was passed completely.
    w.writer->WriteBlock<int32_t>(5);
    Ref<SaveKitReader> reader = ReaderOver(w.Bytes());
    EXPECT_EQ(reader->ReadArrayIntoOrSkip<int32_t>(cilnat::Array<int32_t>::New(2)).Get(), nullptr);
    EXPECT_EQ(reader->ReadOrSkip<int32_t>(), 5);
}

TEST_F(SaveKitRecordTest, TheEncryptedTwinsSealABodyThatAnEncryptingReaderOpens)
{
    // Encryption stays off in these settings: WriteEncrypted seals the body whatever the flag says
    // and needs only the password.
    Ref<SaveKitSettings> sealing = Memory();
    sealing->encryptionPassword = S("pw");
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(sealing);
    Ref<SaveKitTypeSerializer> ints = SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>());
    Ref<SaveKitTypeSerializer> strings = SaveKitTypeRegistry::GetType(TypeOps::Of<String>());
    writer->WriteEncrypted<int32_t>(41, ints);
    auto table = G::Dictionary<Ref<String>, Ref<String>>::New();
    table->Add(S("a"), S("b"));
    writer->WriteEncrypted(table, strings, strings);
    const Bytes8 bytes = ToVector(writer->storage->GetBytes());
    // Sealed, the value is not in the clear: a count of sealed bytes comes first.
    EXPECT_NE(Bytes8(bytes.begin(), bytes.begin() + 4), Int32Bytes(41));

    // The bodies were written without a header, so no marker tells the reader that they are
    // sealed. Here the flag must be set by hand, unlike in the records with a header.
    Ref<SaveKitSettings> opening = Memory();
    opening->encrypt = true;
    opening->encryptionPassword = S("pw");
    Ref<SaveKitReader> reader = ReaderOver(bytes, opening);
    EXPECT_EQ(reader->Read<int32_t>(ints), 41);
    Ref<G::Dictionary<Ref<String>, Ref<String>>> read = reader->ReadDictionary<Ref<String>, Ref<String>>(strings, strings);
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(Utf8((*read)[S("a")]), "b");
    // The position at the end shows that each read took precisely its own sealed bytes; if the
    // first had taken more or fewer, the dictionary after it could not be opened.
    EXPECT_EQ(reader->storage->GetPosition(), int64_t(bytes.size()));
}

TEST_F(SaveKitRecordTest, AMissingSerializerKeepsTheStoredRecord)
{
    SaveFile("keep.sav", [](Ref<SaveKitWriter> w) {
        w->Write<int32_t>(1, S("A"));
        w->Write<int32_t>(2, S("B"));
    });
    const Bytes8 before = ReadFile(P() + "/keep.sav");
    // The list fails at its second element, after the first could already be written, and B fails
    // at once. Neither half-written record may reach the file, and neither tag may count as
    // written, or the merge would drop the stored 1 and 2.
    SaveFile("keep.sav", [](Ref<SaveKitWriter> w) {
        auto objects = G::List<Ref<System::Object>>::New();
        objects->Add(cilnat::Box<int32_t>(1));
        objects->Add(Ref<System::Object>(cilnat::NewObject<SaveKitWriter>(Memory())));   // no serializer for it
        w->Write(objects, S("A"));
        w->Write(cilnat::NewObject<SaveKitWriter>(Memory()), S("B"));
    });
    EXPECT_EQ(ReadFile(P() + "/keep.sav"), before);
    EXPECT_FALSE(TheWorld().errors.empty());
}

TEST_F(SaveKitRecordTest, MergingOverAMalformedStreamRaisesBeforeTheCommit)
{
    // The length word fb ff ff ff is -5. The merge has to walk the stored records to copy them, so
    // it meets the bad length and raises, and the damaged file keeps its bytes instead of being
    // overwritten.
    const Bytes8 damaged = {0x7E, 0x01, 0x61, 0xFB, 0xFF, 0xFF, 0xFF, 0x00};
    WriteFile(P() + "/bad.sav", damaged);
    EXPECT_EQ(RaisedBy([] { SaveFile("bad.sav", [](Ref<SaveKitWriter> w) { w->Write<int32_t>(1, S("x")); }); }), kFormatError);
    EXPECT_EQ(ReadFile(P() + "/bad.sav"), damaged);
}

TEST_F(SaveKitRecordTest, ReaderScansCacheAndRenames)
{
    EXPECT_FALSE(ReaderOver({})->TagExists(S("a")));

    SaveFile("c.sav", [](Ref<SaveKitWriter> w) {
        w->Write<int32_t>(1, S("A"));
        w->Write<int32_t>(2, S("B"));
    });
    Ref<SaveKitReader> reader = SaveKitReader::Create(S("c.sav"));
    // Building the cache walks the records, so the position is set back to the start before
    // scanning. The index is kept per file path outside the reader and can still be fetched after
    // Dispose.
    reader->BuildCache();
    reader->storage->SetPosition(0);
    ASSERT_TRUE(reader->ScanToTag(S("B")));
    // ScanToTag stops right behind the length word, which is the same place that the index records
    // as headerStart.
    const int64_t headerOfB = reader->storage->GetPosition();
    reader->Dispose();
    Ref<SaveKitFileTagIndex> index = SaveKitTagCache::Get(reader->settings->identifier.fullPath);
    ASSERT_NE(index.Get(), nullptr);
    EXPECT_EQ(index->Get(S("B")).headerStart, headerOfB);
    SaveFile("c.sav", [](Ref<SaveKitWriter> w) { w->Write<int32_t>(3, S("A")); });
    EXPECT_TRUE(index->Get(S("B")).invalid);   // passed over by the copy: the scan is linear again
    reader = SaveKitReader::Create(S("c.sav"));
    EXPECT_EQ(reader->Read<int32_t>(S("B")), 2);
    reader->Dispose();

    // Renaming to a longer tag keeps the record length and every following byte.
    const Bytes8 stored = ReadFile(P() + "/c.sav");
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(S("c.sav"));
    // RenameTag itself brings the other records along into the writer: B is still there after a
    // commit without merge.
    ASSERT_TRUE(writer->RenameTag(S("A"), S("Longer")));
    writer->Commit(false);
    writer->Dispose();
    const Bytes8 renamed = ReadFile(P() + "/c.sav");
    // "Longer" has 5 letters more than "A". The mark, length byte and tag take 8 bytes instead of
    // 3, and everything behind them is equal, including the record length, because that word does
    // not count the tag.
    ASSERT_EQ(renamed.size(), stored.size() + 5);
    EXPECT_EQ(Bytes8(renamed.begin() + 8, renamed.end()), Bytes8(stored.begin() + 3, stored.end()));
    EXPECT_EQ(TagsOf("c.sav"), (std::vector<std::string>{"Longer", "B"}));
}

TEST_F(SaveKitRecordTest, TypedCollectionsRoundTrip)
{
    MemoryWriter w;
    auto list = G::List<int32_t>::New();
    auto stack = G::Stack<int32_t>::New();
    auto queue = G::Queue<int32_t>::New();
    for (int32_t v : {1, 2, 3})
    {
        list->Add(v);
        stack->Push(v);
        queue->Enqueue(v);
    }
    // One zero byte, the count 3 and the values in the order they were added. The stack is stored
    // in push order, not pop order, so pushing the values again while reading restores 3 on top.
    EXPECT_EQ(Hex(BodyOf(list)), "00 03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00");
    EXPECT_EQ(BodyOf(stack), BodyOf(list));
    EXPECT_EQ(BodyOf(queue), BodyOf(list));
    w.writer->Write(list, S("list"));
    w.writer->Write(stack, S("stack"));
    w.writer->Write(queue, S("queue"));
    auto names = G::List<Ref<String>>::New();
    names->Add(S("x"));
    names->Add(S("y"));
    w.writer->Write(names, S("names"));
    Ref<cilnat::Array<int32_t>> array = cilnat::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*array)[i] = i * 10;
    w.writer->Write(array, S("array"));

    Ref<SaveKitReader> reader = ReaderOver(w.Bytes());
    Ref<G::List<int32_t>> readList = reader->ReadList<int32_t>(S("list"));
    ASSERT_EQ(readList->Count(), 3);
    EXPECT_EQ((*readList)[2], 3);
    Ref<G::Stack<int32_t>> readStack = reader->ReadStack<int32_t>(S("stack"));
    EXPECT_EQ(readStack->Peek(), 3);
    Ref<G::Queue<int32_t>> readQueue = reader->ReadQueue<int32_t>(S("queue"));
    EXPECT_EQ(readQueue->Peek(), 1);
    Ref<G::List<Ref<String>>> readNames = reader->ReadList<Ref<String>>(S("names"));
    ASSERT_EQ(readNames->Count(), 2);
    EXPECT_EQ(Utf8((*readNames)[1]), "y");
    Ref<cilnat::Array<int32_t>> readArray = reader->ReadArray<int32_t>(S("array"));
    ASSERT_EQ(readArray->Length(), 3);
    EXPECT_EQ((*readArray)[2], 20);
    // Read by its stored type, an array is an array of objects holding the boxed values.
    Ref<System::Object> untyped = reader->ReadObject(S("array"));
    ASSERT_TRUE(cilnat::Is<cilnat::Array<Ref<System::Object>>>(untyped));
    Ref<cilnat::Array<Ref<System::Object>>> objects = cilnat::Cast<cilnat::Array<Ref<System::Object>>>(untyped);
    ASSERT_EQ(objects->Length(), 3);
    EXPECT_EQ(cilnat::Unbox<int32_t>((*objects)[2]), 20);

    // Two equal values in a hash set body give one.
    const Bytes8 setBody = Cat({{0}, Int32Bytes(2), Int32Bytes(4), Int32Bytes(4)});
    EXPECT_EQ(ReaderOver(setBody)->ReadHashSet<int32_t>(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()))->Count(), 1);

    // Three stored into two: both slots are visited, then the third raises.
    Ref<cilnat::Array<int32_t>> two = cilnat::Array<int32_t>::New(2);
    // The target is never resized to fit the data: its length, not the stored count, sets the
    // limit.
    const Bytes8 threeInts = Cat({Int32Bytes(3), Int32Bytes(1), Int32Bytes(2), Int32Bytes(3)});
    EXPECT_EQ(RaisedBy([&] { ReaderOver(threeInts)->ReadArrayInto<int32_t>(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()), two); }),
              "System.IndexOutOfRangeException");

    // Without a serializer the into reads say so in their own words, per element, and fill nothing.
    const std::string intoError = std::string(savekit::text::kNoReadIntoSerializerOpen) + "System.Int32" + savekit::text::kNoReadIntoSerializerClose;
    (*two)[0] = 9;
    TheWorld().errors.clear();
    ReaderOver(Cat({Int32Bytes(2), Int32Bytes(1), Int32Bytes(2)}))->ReadArrayInto<int32_t>(Ref<SaveKitTypeSerializer>(), two);
    EXPECT_EQ(TheWorld().errors, (std::vector<std::string>{intoError, intoError}));
    EXPECT_EQ((*two)[0], 9);
    TheWorld().errors.clear();
    // The plain read without a serializer also logs, but with a different text, so the log tells
    // which kind of read lacked it.
    ReaderOver(Int32Bytes(5))->Read<int32_t>(Ref<SaveKitTypeSerializer>());
    ASSERT_EQ(TheWorld().errors.size(), 1u);
    EXPECT_NE(TheWorld().errors[0], intoError);
}

TEST_F(SaveKitRecordTest, MultiDimensionalArrays)
{
    auto grid = cilnat::MultiArray<int32_t, 2>::New({2, 3});
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            grid->operator()(i, j) = 10 * i + j;
    const Bytes8 body = BodyOf(grid);
    // After the rank 2 come the upper bounds, not the lengths: a 2 by 3 grid stores 1 and 2. The
    // cells follow row by row, so the last word is the cell [1, 2] with 10 * 1 + 2 = 12.
    EXPECT_EQ(Hex(Bytes8(body.begin(), body.begin() + 12)), "02 00 00 00 01 00 00 00 02 00 00 00");
    EXPECT_EQ(Bytes8(body.end() - 4, body.end()), Int32Bytes(12));   // [1, 2] last

    auto cube = cilnat::MultiArray<int32_t, 3>::New({2, 1, 2});
    cube->operator()(1, 0, 1) = 7;
    MemoryWriter w;
    w.writer->Write(grid, S("grid"));
    w.writer->Write(cube, S("cube"));
    Ref<SaveKitReader> reader = ReaderOver(w.Bytes());
    auto readGrid = reader->Read2DArray<int32_t>(S("grid"));
    ASSERT_EQ(readGrid->GetLength(0), 2);
    ASSERT_EQ(readGrid->GetLength(1), 3);
    EXPECT_EQ(readGrid->operator()(1, 2), 12);
    EXPECT_EQ(readGrid->operator()(0, 1), 1);
    EXPECT_EQ(RaisedBy([&] { readGrid->operator()(2, 0); }), "System.IndexOutOfRangeException");
    auto readCube = reader->Read3DArray<int32_t>(S("cube"));
    EXPECT_EQ(readCube->GetLength(2), 2);
    EXPECT_EQ(readCube->operator()(1, 0, 1), 7);

    // A rank word 3 in a two-dimensional read is logged and read on as rank 2.
    const Bytes8 rankThree = Cat({Int32Bytes(3), Int32Bytes(0), Int32Bytes(1), Int32Bytes(5), Int32Bytes(6)});
    TheWorld().errors.clear();
    auto two = ReaderOver(rankThree)->Read2DArray<int32_t>(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()));
    EXPECT_EQ(TheWorld().errors.size(), 1u);
    EXPECT_EQ(two->GetLength(1), 2);
    EXPECT_EQ(two->operator()(0, 1), 6);

    // Bounds whose product passes 2^31 fail before anything is allocated.
    const Bytes8 huge = Cat({Int32Bytes(2), Int32Bytes(65535), Int32Bytes(65535), Int32Bytes(1)});
    EXPECT_EQ(RaisedBy([&] { ReaderOver(huge)->Read2DArray<int32_t>(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>())); }), kFormatError);
}

// What one stored record gives when the whole stream is read at once.
std::string Described(Ref<System::Object> value)
{
    // Checked first, because the calls to GetClass further down need an object.
    if (value.Get() == nullptr)
        return "null";
    // Containers describe their elements through this same function, so nested values and null
    // elements come out in one notation, for example "array int 0 int 9".
    if (cilnat::Is<cilnat::Array<Ref<System::Object>>>(value))
    {
        std::string text = "array";
        for (const Ref<System::Object>& item : *cilnat::Cast<cilnat::Array<Ref<System::Object>>>(value))
            text += " " + Described(item);
        return text;
    }
    if (cilnat::Is<G::List<Ref<System::Object>>>(value))
    {
        std::string text = "list";
        for (const Ref<System::Object>& item : *cilnat::Cast<G::List<Ref<System::Object>>>(value))
            text += " " + Described(item);
        return text;
    }
    // Only the top is described, which is enough to tell a kept order from a reversed one.
    if (cilnat::Is<G::Stack<Ref<System::Object>>>(value))
        return "stack top " + Described(cilnat::Cast<G::Stack<Ref<System::Object>>>(value)->Peek());
    if (cilnat::Is<G::Dictionary<Ref<System::Object>, Ref<System::Object>>>(value))
    {
        std::string text = "dictionary";
        for (const auto entry : *cilnat::Cast<G::Dictionary<Ref<System::Object>, Ref<System::Object>>>(value))
            text += " " + Described(entry.Key) + "=" + Described(entry.Value);
        return text;
    }
    if (value->GetClass() == cilnat::ClassOf<int32_t>())
        return "int " + std::to_string(cilnat::Unbox<int32_t>(value));
    if (value->GetClass() == cilnat::ClassOf<bool>())
        return cilnat::Unbox<bool>(value) ? "true" : "false";
    if (cilnat::Is<String>(value))
        return "'" + Utf8(cilnat::Cast<String>(value)) + "'";
    // Any other type shows its class name, so an unexpected value fails the comparison with a
    // readable message.
    return value->GetClass()->fullName;
}

TEST_F(SaveKitRecordTest, ReadAllGivesEveryRecordByTag)
{
    MemoryWriter w;
    w.writer->Write<int32_t>(1, S("one"));
    auto names = G::List<Ref<String>>::New();
    names->Add(S("x"));
    w.writer->Write(names, S("names"));
    auto levels = G::Dictionary<Ref<String>, bool>::New();
    levels->Add(S("L1"), true);
    w.writer->Write(levels, S("levels"));
    auto stack = G::Stack<int32_t>::New();
    stack->Push(4);
    stack->Push(5);
    w.writer->Write(stack, S("stack"));
    Ref<cilnat::Array<int32_t>> array = cilnat::Array<int32_t>::New(2);
    (*array)[1] = 9;
    w.writer->Write(array, S("array"));
    w.writer->Write<int32_t>(2, S("one"));   // a later record of a tag replaces the earlier one

    Ref<SaveKitReader> reader = ReaderOver(w.Bytes());
    reader->NextRecord();   // ReadAll starts over from the first record
    Ref<SaveKitLoadedData> loaded = reader->ReadAll();
    // The tag "one" is listed first although its final value was written last: replacing a value
    // keeps the place of the tag. The array's slot 0 was never set and is stored as 0.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"one", "int 2"},
        {"names", "list 'x'"},
        {"levels", "dictionary 'L1'=true"},
        {"stack", "stack top int 5"},
        {"array", "array int 0 int 9"},
    };
    Ref<cilnat::Array<Ref<String>>> tags = loaded->GetTags();
    ASSERT_EQ(tags->Length(), int32_t(expected.size()));
    for (int32_t i = 0; i < tags->Length(); ++i)
    {
        EXPECT_EQ(Utf8((*tags)[i]), expected[size_t(i)].first);
        Ref<System::Object> value;
        // Looks into the value table directly to get the stored object as it is, without the
        // conversion of the typed getters.
        ASSERT_TRUE(loaded->values.Get()->TryGetValue((*tags)[i], value));
        EXPECT_EQ(Described(value), expected[size_t(i)].second) << expected[size_t(i)].first;
    }
    EXPECT_FALSE(loaded->TagExists(S("two")));
    EXPECT_EQ(ReaderOver({})->ReadAll()->GetTags()->Length(), 0);

    // A null value counts as there; a null tag is the dictionary's argument error.
    loaded->Set(S("nothing"), nullptr);
    EXPECT_TRUE(loaded->TagExists(S("nothing")));
    EXPECT_EQ(RaisedBy([&] { loaded->Set(nullptr, nullptr); }), "System.ArgumentNullException");

    // A damaged record fails the whole read with the format error.
    Bytes8 damaged = w.Bytes();
    // 0x33 stands where a record mark or an ending zero belongs. All records before it are intact,
    // yet ReadAll raises instead of returning what it had gathered.
    damaged.push_back(0x33);
    EXPECT_EQ(RaisedBy([&] { ReaderOver(damaged)->ReadAll(); }), kFormatError);
}

// A stream with one record whose body is the given bytes, the header a single int.
Bytes8 RecordWithBody(const Bytes8& header, const Bytes8& body)
{
    // The length is computed from the parts, terminator included, so the record frame is correct
    // and only the given header or body can cause the failure.
    const Bytes8 rest = Cat({header, body, {0x7B}});
    return Cat({{0x7E, 0x01, 0x61}, Int32Bytes(int32_t(rest.size())), rest});
}

TEST_F(SaveKitRecordTest, DamagedInputFailsAtOnce)
{
    const Bytes8 intHeader = Cat({{0xFF}, Int32Bytes(HashOf("System.Int32"))});
    const Bytes8 arrayHeader = Cat({{0x51, 0xFF}, Int32Bytes(HashOf("System.Int32"))});
    const Bytes8 listHeader = Cat({{0x53, 0xFF}, Int32Bytes(HashOf("System.String"))});
    struct Case
    {
        const char* name;
        Bytes8 bytes;
    };
    // A length of -5, counted from behind the length word at offset 7, points back to offset 2,
    // inside the tag. The tag length ff ff ff 07 decodes to 16777215 with a single byte left. The
    // counts must be refused before memory is reserved for them. The order of the rows matters,
    // because two of them are picked by index after the loop.
    const Case cases[] = {
        {"record length 0", Cat({{0x7E, 0x01, 0x61}, Int32Bytes(0), intHeader})},
        {"record length -5", Cat({{0x7E, 0x01, 0x61}, Int32Bytes(-5), intHeader})},
        {"record length past the end", Cat({{0x7E, 0x01, 0x61}, Int32Bytes(1000), intHeader})},
        {"tag length past the end", {0x7E, 0xFF, 0xFF, 0xFF, 0x07, 0x61}},
        {"array count 2^31-1", RecordWithBody(arrayHeader, Int32Bytes(INT32_MAX))},
        {"negative array count", RecordWithBody(arrayHeader, Int32Bytes(-1))},
        {"list count 2^31-1", RecordWithBody(listHeader, Cat({{0}, Int32Bytes(INT32_MAX)}))},
        {"encrypted count past the end", RecordWithBody(Cat({{0x7F}, intHeader}), Int32Bytes(100000))},
        {"marker", {0x33}},
    };
    for (const Case& c : cases)
    {
        Ref<SaveKitSettings> settings = Memory();
        // With a password set, the encrypted row gets as far as its count of 100000; the other
        // rows do not use it.
        settings->encryptionPassword = S("pw");
        EXPECT_EQ(RaisedBy([&] { ReaderOver(c.bytes, settings)->ReadObject(S("a")); }), kFormatError) << c.name;
        // A walk over the records ends, by a format error or at the end.
        const std::string walk = RaisedBy([&] { ReaderOver(c.bytes, settings)->GetTags(); });
        EXPECT_TRUE(walk.empty() || walk == kFormatError) << c.name << " " << walk;
        Ref<SaveKitReader> reader = ReaderOver(c.bytes, settings);
        // The second pass uses the same reader, so a scan that failed must not leave it in a state
        // where the next one loops or claims to find the tag.
        for (int pass = 0; pass < 2; ++pass)
        {
            const std::string scan = RaisedBy([&] { EXPECT_FALSE(reader->ScanToTag(S("zz"))); });
            EXPECT_TRUE(scan.empty() || scan == kFormatError) << c.name << " " << scan;
        }
    }
    // The typed reads take their own path to the count, so the array and list rows with 2^31-1 are
    // repeated through them.
    EXPECT_EQ(RaisedBy([&] { ReaderOver(cases[4].bytes)->ReadArray<int32_t>(S("a")); }), kFormatError);
    EXPECT_EQ(RaisedBy([&] { ReaderOver(cases[6].bytes)->ReadList<Ref<String>>(S("a")); }), kFormatError);
    EXPECT_EQ(RaisedBy([&] { ReaderOver(IntRecord("a", 1))->Read<int32_t>(S("missing")); }), kFormatError);
}

TEST_F(SaveKitRecordTest, WrongPasswordsNeverGiveAValue)
{
    Ref<SaveKitSettings> settings = Memory();
    settings->encrypt = true;
    settings->encryptionPassword = S("right");
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
    writer->Write<int32_t>(5, S("i"));
    auto names = G::List<Ref<String>>::New();
    names->Add(S("alpha"));
    names->Add(S("beta"));
    writer->Write(names, S("l"));
    const Bytes8 bytes = ToVector(writer->storage->GetBytes());

    int failures = 0;
    // Many passwords are tried because a wrong one does not always fail at the same point: the
    // error may come from opening the sealed bytes, from checking the content or from running out
    // of bytes. The three accepted names stand for these; an empty name would mean that a value
    // was returned.
    for (int i = 0; i < 1000; ++i)
    {
        Ref<SaveKitSettings> wrong = Memory();
        wrong->encryptionPassword = S("wrong" + std::to_string(i));
        const std::string a = RaisedBy([&] { ReaderOver(bytes, wrong)->Read<int32_t>(S("i")); });
        const std::string b = RaisedBy([&] { ReaderOver(bytes, wrong)->ReadList<Ref<String>>(S("l")); });
        for (const std::string& raised : {a, b})
        {
            EXPECT_TRUE(raised == kFormatError || raised == "System.Security.Cryptography.CryptographicException" ||
                        raised == "System.IO.EndOfStreamException")
                << i << " " << raised;
            failures += raised.empty() ? 0 : 1;
        }
    }
    // Two reads for each of 1000 passwords; each has to raise, so one that slipped through would
    // lower the sum.
    EXPECT_EQ(failures, 2000);

    // Marker 121 read with the cipher: the reader's settings choose the transform.
    Ref<SaveKitSettings> xorSettings = Memory();
    xorSettings->encrypt = true;
    xorSettings->encryptionType = 1;
    xorSettings->encryptionPassword = S("right");
    Ref<SaveKitWriter> xorWriter = SaveKitWriter::Create(xorSettings);
    xorWriter->Write(names, S("l"));
    Ref<SaveKitSettings> cipherReader = Memory();
    // The password is the right one here, so the failure comes from the transform alone.
    cipherReader->encryptionPassword = S("right");
    const std::string raised = RaisedBy([&] { ReaderOver(ToVector(xorWriter->storage->GetBytes()), cipherReader)->ReadList<Ref<String>>(S("l")); });
    EXPECT_TRUE(raised == kFormatError || raised == "System.Security.Cryptography.CryptographicException") << raised;
}

TEST_F(SaveKitRecordTest, FailingReadsAndSavesLeaveTheFileAsItWas)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S("enc.sav"));
    settings->encrypt = true;
    settings->encryptionPassword = S("right");
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
    writer->Write<int32_t>(5, S("i"));
    writer->Save();
    writer->Dispose();
    const Bytes8 before = ReadFile(P() + "/enc.sav");
    Ref<SaveKitSettings> wrong = cilnat::NewObject<SaveKitSettings>(S("enc.sav"));
    // Encryption is not switched on for the reader, as the stored header already marks the record
    // as sealed. Any error will do here; what counts is that no value comes back and that the file
    // keeps its bytes after the reader is disposed.
    wrong->encryptionPassword = S("wrong");
    Ref<SaveKitReader> reader = SaveKitReader::Create(wrong);
    EXPECT_FALSE(RaisedBy([&] { reader->Read<int32_t>(S("i")); }).empty());
    reader->Dispose();
    EXPECT_EQ(ReadFile(P() + "/enc.sav"), before);
}
} // namespace
} // namespace SaveKitTests
