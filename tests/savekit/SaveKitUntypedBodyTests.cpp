// Bodies of values known only at run time: the writer's and reader's untyped arrays, lists
// and dictionaries, the type queries and member access beside them, and the serializer of
// values declared as the engine's texture base type.
#include <cstring>

#include "SaveKitTestWorld.h"
#include "api/events/RuntimeCalls.h"
#include "api/math/Bounds.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/System/Reflection.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/reflection/SaveKitReflection.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitObjectSerializer.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using namespace savekit;
namespace G = System::Collections::Generic;
using System::String;
using System::TypeOps;
using UntypedBytes = std::vector<uint8_t>;

// The password is set even when encrypt is false, so the flag alone decides. Writer and reader get
// separate settings objects, and the shared password is what lets one read what the other
// encrypted.
Ref<SaveKitSettings> UntypedMemory(bool encrypt = false)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    settings->encrypt = encrypt;
    settings->encryptionPassword = S("pw");
    return settings;
}

// Each call uses a new writer, so the result holds this one body from its first byte and two
// results can be compared directly.
template<class F>
UntypedBytes UntypedWritten(F write, bool encrypt = false)
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(UntypedMemory(encrypt));
    write(writer);
    return ToVector(writer->storage->GetBytes());
}

// The encrypt flag has to be the one the bytes were written with. Each call starts at the first
// byte, so tests that check the position afterwards keep the reader in a variable.
Ref<SaveKitReader> UntypedReader(const UntypedBytes& bytes, bool encrypt = false)
{
    return cilnat::NewObject<SaveKitReader>(MakeBytes(bytes), UntypedMemory(encrypt));
}

// Goes through the registry, as the kit does for a declared type, and so relies on ResetWorld
// having started it.
template<class T>
Ref<SaveKitTypeSerializer> SerializerOf()
{
    return SaveKitTypeRegistry::GetType(TypeOps::Of<T>());
}

// Copies the value in the machine's own byte order. The expected bodies are little-endian, so 12
// has to come out as 0c 00 00 00.
UntypedBytes UntypedInt(int32_t v)
{
    UntypedBytes out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

// Joins a hand-made header to its payload, such as a type hash followed by the value it announces.
UntypedBytes Cat2(const UntypedBytes& a, const UntypedBytes& b)
{
    UntypedBytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

class SaveKitUntypedTest : public SaveKitTest
{
};

TEST_F(SaveKitUntypedTest, ArraysOfAnyRankRoundTrip)
{
    Ref<cilnat::Array<int32_t>> line = cilnat::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*line)[i] = 7 + i;
    // The serializer passed is that of the element, not of the array; the rank and bounds have to
    // come from the array object itself.
    const UntypedBytes body = UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteArrayUntyped(line, SerializerOf<int32_t>()); });
    // The layout is the rank, the last index of each dimension, then the elements. Three elements
    // therefore store 2, not 3, ahead of 7, 8 and 9.
    EXPECT_EQ(Hex(body), "01 00 00 00 02 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00");
    Ref<System::Array> read = UntypedReader(body)->ReadArrayUntyped(SerializerOf<int32_t>());
    ASSERT_TRUE(cilnat::Is<cilnat::Array<int32_t>>(read));
    EXPECT_EQ((*cilnat::Cast<cilnat::Array<int32_t>>(read))[2], 9);

    // Each cell's value spells out its own indices, [0, 2] holding 2 and [1, 2] holding 12, so an
    // element put in the wrong place is noticed.
    auto grid = cilnat::MultiArray<int32_t, 2>::New({2, 3});
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            grid->operator()(i, j) = 10 * i + j;
    const UntypedBytes gridBody = UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteArrayUntyped(grid, SerializerOf<int32_t>()); });
    // Rank 2, then last indices 1 and 2 for lengths 2 and 3. The header takes 12 bytes and the six
    // elements 24 more.
    EXPECT_EQ(Hex(UntypedBytes(gridBody.begin(), gridBody.begin() + 12)), "02 00 00 00 01 00 00 00 02 00 00 00");
    EXPECT_EQ(UntypedBytes(gridBody.end() - 4, gridBody.end()), UntypedInt(12));   // [1, 2] last
    Ref<System::Array> readGrid = UntypedReader(gridBody)->ReadArrayUntyped(SerializerOf<int32_t>());
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // argument in two.
    ASSERT_TRUE((cilnat::Is<cilnat::MultiArray<int32_t, 2>>(readGrid)));
    auto typedGrid = cilnat::Cast<cilnat::MultiArray<int32_t, 2>>(readGrid);
    // The stored last index 2 has to turn back into length 3.
    EXPECT_EQ(typedGrid->GetLength(1), 3);
    EXPECT_EQ(typedGrid->operator()(1, 2), 12);

    // Text elements, plain and encrypted as a whole.
    Ref<cilnat::Array<Ref<String>>> words = cilnat::Array<Ref<String>>::New(2);
    (*words)[0] = S("a");
    (*words)[1] = S("bc");
    // Strings vary in length, so unlike the integers above the reader cannot work out the size of
    // the body from the element count.
    for (bool encrypt : {false, true})
    {
        const UntypedBytes wordBody =
            UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteArrayUntyped(words, SerializerOf<Ref<String>>()); }, encrypt);
        Ref<SaveKitReader> reader = UntypedReader(wordBody, encrypt);
        Ref<System::Array> readWords = reader->ReadArrayUntyped(SerializerOf<Ref<String>>());
        ASSERT_TRUE(cilnat::Is<cilnat::Array<Ref<String>>>(readWords)) << encrypt;
        EXPECT_EQ(Utf8((*cilnat::Cast<cilnat::Array<Ref<String>>>(readWords))[1]), "bc") << encrypt;
        // The whole body must be consumed, since whatever follows it in a longer stream starts at
        // this position. In the encrypted pass the length compared is that of the encrypted bytes.
        EXPECT_EQ(reader->storage->GetPosition(), int64_t(wordBody.size())) << encrypt;
    }
}

// The typed writes serve as the reference. Equal bytes mean that data saved through either path
// can be loaded through the other.
TEST_F(SaveKitUntypedTest, ListsAndDictionariesMatchTheTypedBodies)
{
    auto names = G::List<Ref<String>>::New();
    names->Add(S("x"));
    names->Add(S("yz"));
    const UntypedBytes typedList = UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(names); });
    // Passing the list as a plain object hides its element type, so the writer has only the
    // run-time class and the given serializer to go by.
    const UntypedBytes untypedList =
        UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteListUntyped(Ref<System::Object>(names), SerializerOf<Ref<String>>()); });
    EXPECT_EQ(untypedList, typedList);
    Ref<System::Object> list = UntypedReader(untypedList)->ReadListUntyped(SerializerOf<Ref<String>>());
    ASSERT_TRUE(cilnat::Is<G::List<Ref<String>>>(list));
    auto readNames = cilnat::Cast<G::List<Ref<String>>>(list);
    ASSERT_EQ(readNames->Count(), 2);
    EXPECT_EQ(Utf8((*readNames)[1]), "yz");

    auto scores = G::Dictionary<Ref<String>, int32_t>::New();
    scores->Add(S("L1"), 3);
    scores->Add(S("L2"), -4);
    const UntypedBytes typedMap = UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(scores); });
    const UntypedBytes untypedMap = UntypedWritten([&](Ref<SaveKitWriter> w) {
        w->WriteDictionaryUntyped(Ref<System::Object>(scores), SerializerOf<Ref<String>>(), SerializerOf<int32_t>());
    });
    EXPECT_EQ(untypedMap, typedMap);
    // Nothing but the two serializers tells the reader which dictionary to build, and the key's
    // comes first.
    Ref<System::Object> map = UntypedReader(untypedMap)->ReadDictionaryUntyped(SerializerOf<Ref<String>>(), SerializerOf<int32_t>());
    ASSERT_TRUE((cilnat::Is<G::Dictionary<Ref<String>, int32_t>>(map)));
    auto readScores = cilnat::Cast<G::Dictionary<Ref<String>, int32_t>>(map);
    int32_t value = 0;
    // S makes a new string object here, so the entry is found only if keys are compared by content
    // and not by reference.
    ASSERT_TRUE(readScores->TryGetValue(S("L2"), value));   // hashed as the typed dictionary hashes
    EXPECT_EQ(value, -4);

    // An untyped list written encrypted reads back through the typed read.
    const UntypedBytes sealed =
        UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteListUntyped(Ref<System::Object>(names), SerializerOf<Ref<String>>()); }, true);
    // The reader needs the encrypt flag as well; the password comes from UntypedMemory on both
    // sides.
    EXPECT_EQ(Utf8((*UntypedReader(sealed, true)->ReadList<Ref<String>>(SerializerOf<Ref<String>>()))[0]), "x");

    // A key type the kit cannot hold: logged, the body read through, nothing made.
    auto floats = G::Dictionary<float, int32_t>::New();
    floats->Add(1.5f, 2);
    // The typed write does accept float keys, which gives the untyped read below a well-formed
    // body to refuse.
    const UntypedBytes floatMap = UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(floats); });
    // Emptied here so that the count checked below covers the untyped read alone.
    TheWorld().errors.clear();
    Ref<SaveKitReader> reader = UntypedReader(floatMap);
    EXPECT_EQ(reader->ReadDictionaryUntyped(SerializerOf<float>(), SerializerOf<int32_t>()).Get(), nullptr);
    // Although no dictionary is made, the position is at the end of the body, so a value stored
    // after it could still be read.
    EXPECT_EQ(reader->storage->GetPosition(), int64_t(floatMap.size()));
    EXPECT_EQ(TheWorld().errors.size(), 1u);
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(UntypedMemory());
    writer->WriteDictionaryUntyped(Ref<System::Object>(floats), SerializerOf<float>(), SerializerOf<int32_t>());
    // The writing side refuses the same dictionary by marking the record as failed, and it does so
    // before a single byte reaches the storage.
    EXPECT_TRUE(writer->recordFailed);
    EXPECT_EQ(writer->storage->GetBytes()->Length(), 0);
}

// The three kinds share the body layout of a list, so the reader has to be told which one to
// build.
TEST_F(SaveKitUntypedTest, SetsQueuesAndStacksTakeTheListBodyOfTheirTypedWrites)
{
    auto set = G::HashSet<Ref<String>>::New();
    set->Add(S("x"));
    set->Add(S("yz"));
    auto queue = G::Queue<int32_t>::New();
    auto stack = G::Stack<int32_t>::New();
    for (int32_t v : {4, 5, 6})
    {
        queue->Enqueue(v);
        stack->Push(v);
    }
    struct Case
    {
        const char* name;
        Ref<System::Object> collection;
        // Passed to ReadListUntyped to choose the collection; the calls in the other tests that
        // leave it out read a list.
        uint8_t code;
        Ref<SaveKitTypeSerializer> serializer;
        // Written when the table is built, through the overload for the static type, and compared
        // with the untyped body in the loop.
        UntypedBytes typed;
    };
    const Case cases[] = {
        {"hash set", Ref<System::Object>(set), format::kHashSet, SerializerOf<Ref<String>>(),
         UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(set); })},
        {"queue", Ref<System::Object>(queue), format::kQueue, SerializerOf<int32_t>(),
         UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(queue); })},
        {"stack", Ref<System::Object>(stack), format::kStack, SerializerOf<int32_t>(),
         UntypedWritten([&](Ref<SaveKitWriter> w) { w->Write(stack); })},
    };
    for (const Case& c : cases)
    {
        const UntypedBytes body = UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteListUntyped(c.collection, c.serializer); });
        EXPECT_EQ(body, c.typed) << c.name;
        Ref<System::Object> read = UntypedReader(body)->ReadListUntyped(c.serializer, c.code);
        ASSERT_NE(read.Get(), nullptr) << c.name;
        // The class is that of the closed type, so a set of strings rebuilt as a set of objects
        // would fail here.
        EXPECT_EQ(read->GetClass(), c.collection->GetClass()) << c.name;
        // Written again, the collection read gives the same body: same elements, same order.
        EXPECT_EQ(UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteListUntyped(read, c.serializer); }), body) << c.name;
    }
    // One leading byte, the count 3, then the elements. A stack enumerates from the top, 6, 5, 4,
    // so the body holds the reverse; pushing the elements back in stored order puts 6 on top
    // again.
    EXPECT_EQ(Hex(cases[2].typed), "00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00");   // bottom first
    auto readStack = cilnat::Cast<G::Stack<int32_t>>(UntypedReader(cases[2].typed)->ReadListUntyped(SerializerOf<int32_t>(), format::kStack));
    EXPECT_EQ(readStack->Pop(), 6);
    // Contains goes through the hash lookup, so this shows that the elements were really added to
    // the set and not just copied into its storage.
    EXPECT_TRUE(cilnat::Cast<G::HashSet<Ref<String>>>(UntypedReader(cases[0].typed)->ReadListUntyped(SerializerOf<Ref<String>>(), format::kHashSet))
                    ->Contains(S("yz")));

    // Not a collection of those kinds: the class library's invalid cast, nothing written.
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(UntypedMemory());
    EXPECT_EQ(RaisedBy([&] { writer->WriteListUntyped(Ref<System::Object>(S("not a list")), SerializerOf<Ref<String>>()); }),
              "System.InvalidCastException");
    // The cast has to fail before the header is written, or the storage would be left with the
    // start of a body that has no elements.
    EXPECT_EQ(writer->storage->GetBytes()->Length(), 0);
}

// Lengths taken from damaged data must be refused with the kit's own exception and not end in a
// huge allocation or a read past the end.
TEST_F(SaveKitUntypedTest, DamagedUntypedBodiesFailAtOnce)
{
    struct Case
    {
        const char* name;
        UntypedBytes bytes;
    };
    // Ranks 0 and 4 are refused, and so is a last index of -1. In the final case both last indices
    // are 65535, so the array would have 65536 * 65536 = 2^32 elements, a product that wraps to 0
    // in 32 bits, while only one byte is left.
    const Case cases[] = {
        {"rank 0", UntypedInt(0)},
        {"rank 4", UntypedInt(4)},
        {"negative bound", {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"bounds past the bytes left", {0x02, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy([&] { UntypedReader(c.bytes)->ReadArrayUntyped(SerializerOf<int32_t>()); }), "SaveKitFormatException") << c.name;
    // One leading byte, then the count 0x7FFFFFFF, which is 2147483647 elements with no data
    // behind it.
    const UntypedBytes hugeList = {0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(RaisedBy([&] { UntypedReader(hugeList)->ReadListUntyped(SerializerOf<int32_t>()); }), "SaveKitFormatException");
    // A dictionary body has two leading bytes before its count where a list has one.
    const UntypedBytes hugeMap = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(RaisedBy([&] { UntypedReader(hugeMap)->ReadDictionaryUntyped(SerializerOf<int32_t>(), SerializerOf<int32_t>()); }),
              "SaveKitFormatException");
    TheWorld().errors.clear();
    // A null serializer is handled differently from damaged bytes: one logged error and a null
    // result, with no exception.
    EXPECT_EQ(UntypedReader(UntypedInt(1))->ReadListUntyped(nullptr).Get(), nullptr);
    EXPECT_EQ(TheWorld().errors.size(), 1u);
}

// Checks the three queries side by side, because their answers do not follow from one another.
TEST_F(SaveKitUntypedTest, TypeQueries)
{
    struct Case
    {
        Ref<System::Type> type;
        uint8_t code;
        bool collection;
        bool generic;
    };
    // Arrays of either rank share one code and count as collections without being generic. The
    // last row is a generic type that is none of the known collections: it counts as a collection,
    // yet its code is kSingle, so IsCollectionType cannot be replaced by a test of the code.
    const Case cases[] = {
        {TypeOps::Of<int32_t>(), format::kSingle, false, false},
        {TypeOps::Of<cilnat::Array<int32_t>>(), format::kArray, true, false},
        {TypeOps::Of<cilnat::MultiArray<float, 2>>(), format::kArray, true, false},
        {TypeOps::Of<G::Dictionary<Ref<String>, int32_t>>(), format::kDictionary, true, true},
        {TypeOps::Of<G::List<int32_t>>(), format::kList, true, true},
        {TypeOps::Of<G::HashSet<Ref<String>>>(), format::kHashSet, true, true},
        {TypeOps::Of<G::Queue<int32_t>>(), format::kQueue, true, true},
        {TypeOps::Of<G::Stack<int32_t>>(), format::kStack, true, true},
        {TypeOps::Of(TolvaEngine::Events::CachedRuntimeCall<bool>::CilClosedClass()), format::kSingle, true, true},
    };
    for (const Case& c : cases)
    {
        const std::string name = Utf8(c.type->ToString());
        EXPECT_EQ(SaveKitReflection::GetCollectionCode(c.type), c.code) << name;
        EXPECT_EQ(SaveKitReflection::IsCollectionType(c.type), c.collection) << name;
        EXPECT_EQ(SaveKitReflection::IsGenericType(c.type), c.generic) << name;
    }
    Ref<cilnat::Array<Ref<System::Type>>> arguments = SaveKitReflection::GetGenericArguments(TypeOps::Of<G::Dictionary<Ref<String>, int32_t>>());
    // The arguments come in declaration order, the key type before the value type.
    ASSERT_EQ(arguments->Length(), 2);
    EXPECT_EQ(Utf8((*arguments)[0]->ToString()), "System.String");
    EXPECT_EQ(Utf8((*arguments)[1]->ToString()), "System.Int32");
    // The first argument is the type assigned to and the second the type of the value: a string
    // fits an object variable, but not the other way round.
    EXPECT_TRUE(SaveKitReflection::IsAssignableFrom(TypeOps::Of<System::Object>(), TypeOps::Of<String>()));
    EXPECT_FALSE(SaveKitReflection::IsAssignableFrom(TypeOps::Of<String>(), TypeOps::Of<System::Object>()));
}

// An instance made from a definition and element types at run time has to be the very class that
// compiled code uses, so every result is checked against the typed collection.
TEST_F(SaveKitUntypedTest, GenericInstancesAreTheTypedCollections)
{
    // Turns a class slot into the type object CreateGenericInstance expects. The slot of the base
    // class stands for the open definition, and the element types are passed separately.
    auto definition = [](cilnat::ClassInfo* slot) { return TypeOps::Of(slot); };
    Ref<System::Object> list = SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::ListBase>()), TypeOps::Of<int32_t>());
    ASSERT_TRUE(cilnat::Is<G::List<int32_t>>(list));
    // Adding through the typed list shows that the instance was constructed and is usable, not
    // merely of the right class.
    cilnat::Cast<G::List<int32_t>>(list)->Add(3);
    EXPECT_EQ(cilnat::Cast<G::List<int32_t>>(list)->Count(), 1);

    Ref<System::Object> set = SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::HashSetBase>()), TypeOps::Of<Ref<String>>());
    ASSERT_TRUE(cilnat::Is<G::HashSet<Ref<String>>>(set));
    cilnat::Cast<G::HashSet<Ref<String>>>(set)->Add(S("a"));
    EXPECT_TRUE(cilnat::Cast<G::HashSet<Ref<String>>>(set)->Contains(S("a")));

    Ref<System::Object> stack = SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::StackBase>()), TypeOps::Of<TolvaEngine::Vector3>());
    ASSERT_TRUE(cilnat::Is<G::Stack<TolvaEngine::Vector3>>(stack));
    Ref<System::Object> queue = SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::QueueBase>()), TypeOps::Of<bool>());
    ASSERT_TRUE(cilnat::Is<G::Queue<bool>>(queue));

    // A dictionary takes two type arguments, here an integer key and a string value, the reverse
    // of the dictionary used in the earlier tests.
    Ref<System::Object> map = SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::DictionaryBase>()),
                                                                      TypeOps::Of<int32_t>(), TypeOps::Of<Ref<String>>());
    ASSERT_TRUE((cilnat::Is<G::Dictionary<int32_t, Ref<String>>>(map)));
    auto typed = cilnat::Cast<G::Dictionary<int32_t, Ref<String>>>(map);
    typed->Add(4, S("four"));
    EXPECT_EQ(Utf8((*typed)[4]), "four");

    // An element type the kit cannot hold: logged, nothing made.
    TheWorld().errors.clear();
    // A float key is refused here just as ReadDictionaryUntyped refuses it: null and one logged
    // error.
    EXPECT_EQ(SaveKitReflection::CreateGenericInstance(definition(cilnat::ClassSlot<G::DictionaryBase>()), TypeOps::Of<float>(),
                                                       TypeOps::Of<int32_t>())
                  .Get(),
              nullptr);
    EXPECT_EQ(TheWorld().errors.size(), 1u);
}

// The last argument chooses the kind of member, false for a field and true for a property.
TEST_F(SaveKitUntypedTest, MembersByName)
{
    Ref<SaveKitSettings> settings = UntypedMemory();
    EXPECT_TRUE(SaveKitReflection::SetMemberValue(settings, S("bufferSize"), cilnat::Box<int32_t>(77), false));
    EXPECT_EQ(settings->bufferSize, 77);
    EXPECT_EQ(cilnat::Unbox<int32_t>(SaveKitReflection::GetMemberValue(settings, S("bufferSize"), false)), 77);
    // An unknown name raises nothing: the setter reports false and the getter gives null, so
    // callers have to look at the result.
    EXPECT_FALSE(SaveKitReflection::SetMemberValue(settings, S("noSuchField"), cilnat::Box<int32_t>(1), false));
    EXPECT_EQ(SaveKitReflection::GetMemberValue(settings, S("noSuchField"), false).Get(), nullptr);
    EXPECT_EQ(SaveKitReflection::GetMemberValue(settings, S("bufferSize"), true).Get(), nullptr);   // a field, not a property

    // Bounds is a value type, so the setter has to change the contents of this box; if it worked
    // on a copy, the read below would still see the old center.
    Ref<System::Object> bounds = cilnat::Box(TolvaEngine::Bounds(TolvaEngine::Vector3(0, 0, 0), TolvaEngine::Vector3(2, 2, 2)));
    EXPECT_TRUE(SaveKitReflection::SetMemberValue(bounds, S("center"), cilnat::Box(TolvaEngine::Vector3(1, 2, 3)), true));
    EXPECT_EQ(cilnat::Unbox<TolvaEngine::Vector3>(SaveKitReflection::GetMemberValue(bounds, S("center"), true)).z, 3.0f);
}

TEST_F(SaveKitUntypedTest, TextureValuesDelegateByRunTimeType)
{
    // The serializer registered for the texture type handles no texture data in this test; it
    // passes each value on to the serializer of the value's run-time type.
    Ref<SaveKitTypeSerializer> texture = SaveKitTypeRegistry::GetType(TypeOps::Of<TolvaEngine::Texture>());
    ASSERT_TRUE(cilnat::Is<SaveKitTextureSerializer>(texture));
    EXPECT_EQ(texture->hash, SaveKitTypeRegistry::GetHash(S("TolvaEngine.Texture")));
    EXPECT_EQ(texture->typeCode, 255);

    // The body names the run-time type's serializer, as a value declared as an object does.
    const UntypedBytes viaTexture = UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteValue(cilnat::Box<int32_t>(5), texture); });
    const UntypedBytes viaObject =
        UntypedWritten([&](Ref<SaveKitWriter> w) { w->WriteValue(cilnat::Box<int32_t>(5), SerializerOf<Ref<System::Object>>()); });
    // The first four bytes are the hash that picks the serializer, 0xE2A80856 in little-endian
    // order, and the value 5 follows. Spelling them out fixes the stored form: a change to the
    // hash would make existing data unreadable.
    EXPECT_EQ(Hex(viaTexture), "56 08 a8 e2 05 00 00 00");
    EXPECT_EQ(viaTexture, viaObject);
    Ref<System::Object> read = UntypedReader(viaTexture)->ReadValue(texture);
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(cilnat::Unbox<int32_t>(read), 5);

    // A hash no serializer has: logged with the texture type's name, nothing read.
    TheWorld().errors.clear();
    EXPECT_EQ(UntypedReader(UntypedInt(12345))->ReadValue(texture).Get(), nullptr);
    // Reading into an existing object takes a separate path with its own lookup of the hash, so it
    // logs a second error.
    UntypedReader(UntypedInt(12345))->ReadInto<Ref<System::Object>>(texture, Ref<System::Object>(UntypedMemory()));
    ASSERT_EQ(TheWorld().errors.size(), 2u);
    EXPECT_NE(TheWorld().errors[0].find("TolvaEngine.Texture"), std::string::npos) << TheWorld().errors[0];
    // A stored serializer without a read-into of its own says so.
    UntypedReader(Cat2(UntypedInt(SaveKitTypeRegistry::GetHash(S("System.Int32"))), UntypedInt(5)))
        ->ReadInto<Ref<System::Object>>(texture, Ref<System::Object>(UntypedMemory()));
    // The log has not been emptied since the two unknown hashes, so this error is the third, at
    // index 2. The hash is valid this time, and the message names the stored type instead of the
    // texture type.
    ASSERT_EQ(TheWorld().errors.size(), 3u);
    EXPECT_NE(TheWorld().errors[2].find("System.Int32"), std::string::npos) << TheWorld().errors[2];

    // A value whose run-time type has no serializer drops the record it is in.
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(UntypedMemory());
    writer->WriteValue(Ref<System::Object>(UntypedMemory()), texture);
    // The failure shows in this flag and not as an exception, so code that writes such values has
    // to check it.
    EXPECT_TRUE(writer->recordFailed);
}
} // namespace
} // namespace SaveKitTests
