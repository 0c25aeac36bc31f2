/*
 * Reads values, arrays and collections whose element types are known at compile time. A tagged
 * call looks up the serializer of the declared type, checks the record header against it, then
 * hands over to the overload that takes a serializer and reads the body. Array, collection and
 * fill-in-place bodies run as callbacks of Decrypting, which picks the reader they use, so a
 * callback must read through the reader it is given and not through this. The skipping forms wrap
 * the untagged reads in ReadOrSkip, which turns an exception into an empty result and moves the
 * stream past the value.
 */
#pragma once
// The typed reads of SaveKitReader: counts come through ReadCount, so a damaged count fails
// before anything is allocated; an encrypted body is read on a reader over its plain bytes,
// which must be read exactly to its end.
#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitTypedForms.h"

namespace savekit
{
// Runs op on the reader that holds the plain body: this reader when encryption is off, otherwise
// the one ReadDecrypting returns. The result of op is kept in a variable while the end checks run,
// so op must return a value; a callback with nothing to give back returns 0. The checks come after
// op has finished, so objects it filled in place are already changed when a check raises.
template<class F>
auto SaveKitReader::Decrypting(F op)
{
    if (!settings->encrypt)
    {
        auto result = op(Ref<SaveKitReader>(this));
        CheckWithinRecord();
        return result;
    }
    // Taken before ReadDecrypting runs, so that the error below names the record that was current
    // when the call began.
    Ref<System::String> tag = current.tag;
    Ref<SaveKitReader> plain = ReadDecrypting();
    return cilnat::Using(plain, [&] {
        auto result = op(plain);
        // Equality is needed, not just staying within the body: if the plain body has 40 bytes and
        // op stops at 36, the four left over raise the wrong-password error just as a read from
        // garbled bytes would. A callback therefore has to consume its whole body, even the values
        // it means to drop.
        if (plain->storage->GetPosition() != plain->GetLength())
            SaveKitFormatException::RaiseForTag(text::kWrongPasswordProblem, tag);
        return result;
    });
}

// Does not go through Decrypting itself but straight to ReadValue, which lets the array and
// collection callbacks call it once per element on the reader they were given. Without a
// serializer it logs, returns an empty T and takes nothing from the stream.
template<class T>
T SaveKitReader::Read(Ref<SaveKitTypeSerializer> serializer)
{
    if (serializer.Get() == nullptr)
    {
        const std::string message = std::string(text::kNoSerializerOpen) + typed::DeclaredType<T>()->ToString()->ToUtf8() + text::kNoReadSerializerClose;
        TolvaEngine::Debug::LogError(System::String::New(message));
        return T{};
    }
    // ReadValue yields an object, and FromObject turns it into T: a null passes through for a
    // reference type but raises NullReferenceException for a value type such as int32_t.
    return typed::FromObject<T>(ReadValue(serializer));
}

template<class T>
T SaveKitReader::Read()
{
    return Read<T>(typed::DeclaredSerializer<T>());
}

template<class T>
T SaveKitReader::Read(Ref<System::String> tag)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    // The header stands before the body, so this has to run first. The third argument is the key
    // serializer, which only dictionaries have, hence the null here. The same serializer then
    // reads the body, so the type that was checked is the type that is read.
    ValidateHeader(format::kSingle, serializer, nullptr, tag);
    return Read<T>(serializer);
}

template<class T>
Ref<cilnat::Array<T>> SaveKitReader::ReadArray(Ref<SaveKitTypeSerializer> serializer)
{
    return Decrypting([&](Ref<SaveKitReader> r) {
        // The body starts directly with the count and has no rank in front, unlike the one
        // ReadArrayUntyped takes. The two layouts cannot be exchanged for a one-dimensional array.
        const int32_t count = r->ReadCount("array count");
        Ref<cilnat::Array<T>> array = cilnat::Array<T>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*array)[i] = r->Read<T>(serializer);
        return array;
    });
}

template<class T>
Ref<cilnat::Array<T>> SaveKitReader::ReadArray()
{
    return ReadArray<T>(typed::DeclaredSerializer<T>());
}

template<class T>
Ref<cilnat::Array<T>> SaveKitReader::ReadArray(Ref<System::String> tag)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    ValidateHeader(format::kArray, serializer, nullptr, tag);
    return ReadArray<T>(serializer);
}

template<class T, int R>
Ref<cilnat::MultiArray<T, R>> SaveKitReader::ReadMultiArray(Ref<SaveKitTypeSerializer> serializer)
{
    // The body holds the rank, one length field per dimension and then the elements in the order
    // in which the array iterates over its flat storage. An array of 2 by 3 therefore takes six
    // values after its lengths.
    return Decrypting([&](Ref<SaveKitReader> r) {
        const int32_t rank = r->binaryReader->ReadInt32();
        if (rank != R)
        {
            const std::string message = std::string(R == 2 ? text::kRank2Open : text::kRank3Open) + std::to_string(rank) + text::kRankClose;
            TolvaEngine::Debug::LogError(System::String::New(message));
        }
        int32_t lengths[R];
        r->ReadLengths(lengths, R);
        Ref<cilnat::MultiArray<T, R>> array = cilnat::MultiArray<T, R>::New(lengths);
        for (T& element : *array)
            element = r->Read<T>(serializer);
        return array;
    });
}

template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKitReader::Read2DArray()
{
    return ReadMultiArray<T, 2>(typed::DeclaredSerializer<T>());
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKitReader::Read3DArray()
{
    return ReadMultiArray<T, 3>(typed::DeclaredSerializer<T>());
}

template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKitReader::Read2DArray(Ref<System::String> tag)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    // Arrays of one, two and three dimensions share the code kArray, so the header does not tell
    // them apart; the rank is found only in the body.
    ValidateHeader(format::kArray, serializer, nullptr, tag);
    return ReadMultiArray<T, 2>(serializer);
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKitReader::Read3DArray(Ref<System::String> tag)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    ValidateHeader(format::kArray, serializer, nullptr, tag);
    return ReadMultiArray<T, 3>(serializer);
}

// Fills an object that already exists instead of making a new one. For a reference type, ToObject
// passes on the object that target refers to, so the serializer works on the caller's own
// instance.
template<class T>
void SaveKitReader::ReadInto(Ref<SaveKitTypeSerializer> serializer, const T& target)
{
    Decrypting([&](Ref<SaveKitReader> r) {
        if (serializer.Get() == nullptr)
        {
            const std::string message =
                std::string(text::kNoReadIntoSerializerOpen) + typed::DeclaredType<T>()->ToString()->ToUtf8() + text::kNoReadIntoSerializerClose;
            TolvaEngine::Debug::LogError(System::String::New(message));
        }
        else
            serializer->ReadInto(r, typed::ToObject(target));
        // Decrypting stores what its callback returns, and a void result could not be stored; the
        // 0 is ignored.
        return 0;
    });
}

template<class T>
void SaveKitReader::ReadInto(const T& target)
{
    ReadInto<T>(typed::DeclaredSerializer<T>(), target);
}

template<class T>
void SaveKitReader::ReadInto(Ref<System::String> tag, const T& target)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    ValidateHeader(format::kSingle, serializer, nullptr, tag);
    ReadInto<T>(serializer, target);
}

template<class T>
void SaveKitReader::ReadListInto(Ref<SaveKitTypeSerializer> serializer, Ref<System::Collections::Generic::List<T>> target)
{
    Decrypting([&](Ref<SaveKitReader> r) {
        // This byte comes before the count in list, set, queue and stack bodies; WriteListUntyped
        // writes it as 0. Its value is ignored, but it must be consumed or the count would be read
        // one byte too early.
        r->binaryReader->ReadByte();
        const int32_t count = r->ReadCount("collection count");
        // The stored count drives the loop, not the target's size. With 3 stored elements and a
        // target of 5, indexes 3 and 4 keep what they held. ReadInto enters Decrypting again for
        // each element, going by the settings of r.
        for (int32_t i = 0; i < count; ++i)
            r->ReadInto<T>(serializer, (*target)[i]);   // ArgumentOutOfRangeException past its end
        return 0;
    });
}

template<class T>
void SaveKitReader::ReadListInto(Ref<System::Collections::Generic::List<T>> target)
{
    ReadListInto<T>(typed::DeclaredSerializer<T>(), target);
}

template<class T>
void SaveKitReader::ReadListInto(Ref<System::String> tag, Ref<System::Collections::Generic::List<T>> target)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    ValidateHeader(format::kList, serializer, nullptr, tag);
    ReadListInto<T>(serializer, target);
}

// Reads a value that has its length in front and survives a failure inside it. Any exception from
// read is swallowed, and the caller gets an empty Result, which is null for a reference; that
// looks the same as a stored null. The length itself is read outside the try, so a failure there
// still reaches the caller. After a successful read the position is left where read ended and is
// not compared with the length.
template<class F>
auto SaveKitReader::ReadOrSkip(F read)
{
    const int64_t start = storage->GetPosition();
    const int32_t length = binaryReader->ReadInt32();
    using Result = decltype(read());
    try
    {
        return read();
    }
    catch (...)
    {
        // The length counts from start, the position before the length field. With start 100 and
        // length 24, reading resumes at 124 however far the failed read had come. The move is made
        // on this reader's storage, even if the body was being read on a separate plain reader.
        storage->SetPosition(start + length);
        return Result{};
    }
}

template<class T>
void SaveKitReader::ReadArrayInto(Ref<SaveKitTypeSerializer> serializer, Ref<cilnat::Array<T>> target)
{
    Decrypting([&](Ref<SaveKitReader> r) {
        // Unlike a list body, an array body has no byte before its count.
        const int32_t count = r->ReadCount("array count");
        for (int32_t i = 0; i < count; ++i)
            r->ReadInto<T>(serializer, (*target)[i]);   // IndexOutOfRangeException past the target's end
        return 0;
    });
}

template<class T>
void SaveKitReader::ReadArrayInto(Ref<cilnat::Array<T>> target)
{
    ReadArrayInto<T>(typed::DeclaredSerializer<T>(), target);
}

template<class T>
void SaveKitReader::ReadArrayInto(Ref<System::String> tag, Ref<cilnat::Array<T>> target)
{
    Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();
    ValidateHeader(format::kArray, serializer, nullptr, tag);
    ReadArrayInto<T>(serializer, target);
}

// Lists, sets, queues and stacks share their body: a skipped byte, the count, the values.
#define SAVEKIT_COLLECTION_READ(Name, Collection, Code, AddCall)                                \
    template<class T>                                                                            \
    Ref<System::Collections::Generic::Collection<T>> SaveKitReader::Name(Ref<SaveKitTypeSerializer> serializer) \
    {                                                                                            \
        return Decrypting([&](Ref<SaveKitReader> r) {                                            \
            auto collection = System::Collections::Generic::Collection<T>::New();                \
            r->binaryReader->ReadByte();                                                         \
            const int32_t count = r->ReadCount("collection count");                              \
            for (int32_t i = 0; i < count; ++i)                                                  \
                collection->AddCall(r->Read<T>(serializer));                                     \
            return collection;                                                                   \
        });                                                                                      \
    }                                                                                            \
    template<class T>                                                                            \
    Ref<System::Collections::Generic::Collection<T>> SaveKitReader::Name()                       \
    {                                                                                            \
        return Name<T>(typed::DeclaredSerializer<T>());                                          \
    }                                                                                            \
    template<class T>                                                                            \
    Ref<System::Collections::Generic::Collection<T>> SaveKitReader::Name(Ref<System::String> tag) \
    {                                                                                            \
        Ref<SaveKitTypeSerializer> serializer = typed::DeclaredSerializer<T>();                  \
        ValidateHeader(Code, serializer, nullptr, tag);                                          \
        return Name<T>(serializer);                                                              \
    }

// Each line defines three overloads that differ only in the container, the header code and the
// call that adds an element. Elements are added in stored order, so for 1, 2, 3 a queue has 1 at
// its head and a stack has 3 on top.
SAVEKIT_COLLECTION_READ(ReadList, List, format::kList, Add)
SAVEKIT_COLLECTION_READ(ReadHashSet, HashSet, format::kHashSet, Add)
SAVEKIT_COLLECTION_READ(ReadQueue, Queue, format::kQueue, Enqueue)
SAVEKIT_COLLECTION_READ(ReadStack, Stack, format::kStack, Push)
#undef SAVEKIT_COLLECTION_READ

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitReader::ReadDictionary(Ref<SaveKitTypeSerializer> keySerializer,
                                                                                    Ref<SaveKitTypeSerializer> valueSerializer)
{
    return Decrypting([&](Ref<SaveKitReader> r) {
        auto dictionary = System::Collections::Generic::Dictionary<K, V>::New();
        // Two bytes precede the count here, where the other collections have one; both are read
        // and ignored.
        r->binaryReader->ReadByte();
        r->binaryReader->ReadByte();
        const int32_t count = r->ReadCount("dictionary count");
        for (int32_t i = 0; i < count; ++i)
        {
            // The key gets a statement of its own because C++ does not fix the order in which call
            // arguments are evaluated. With both reads inside the Add call, the value could be
            // taken from the stream before its key.
            K key = r->Read<K>(keySerializer);
            dictionary->Add(key, r->Read<V>(valueSerializer));
        }
        return dictionary;
    });
}

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitReader::ReadDictionary(Ref<System::String> tag)
{
    Ref<SaveKitTypeSerializer> keySerializer = typed::DeclaredSerializer<K>();
    Ref<SaveKitTypeSerializer> valueSerializer = typed::DeclaredSerializer<V>();
    // ValidateHeader takes the value serializer before the key serializer, the reverse of the
    // order ReadDictionary takes them in. Both have the same type, so a swap would compile
    // unnoticed.
    ValidateHeader(format::kDictionary, valueSerializer, keySerializer, tag);
    return ReadDictionary<K, V>(keySerializer, valueSerializer);
}

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitReader::ReadDictionary()
{
    return ReadDictionary<K, V>(typed::DeclaredSerializer<K>(), typed::DeclaredSerializer<V>());
}

template<class T>
T SaveKitReader::ReadOrSkip()
{
    // Passing a callable selects the ReadOrSkip overload that does the work; this overload takes
    // no arguments and only supplies the typed read.
    return ReadOrSkip([&] { return Read<T>(); });
}

template<class T>
T SaveKitReader::ReadIntoOrSkip(const T& target)
{
    // Success returns the target itself and failure an empty T. A failure halfway does not undo
    // what was already written into the target, so an empty result does not mean the target is
    // unchanged.
    return ReadOrSkip([&] {
        ReadInto<T>(target);
        return target;
    });
}

template<class T>
Ref<cilnat::Array<T>> SaveKitReader::ReadArrayOrSkip()
{
    return ReadOrSkip([&] { return ReadArray<T>(); });
}

template<class T>
Ref<cilnat::Array<T>> SaveKitReader::ReadArrayIntoOrSkip(Ref<cilnat::Array<T>> target)
{
    // As with a single target, elements filled before a failure keep their new contents although
    // null is returned.
    return ReadOrSkip([&] {
        ReadArrayInto<T>(target);
        return target;
    });
}

template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKitReader::Read2DArrayOrSkip()
{
    return ReadOrSkip([&] { return Read2DArray<T>(); });
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKitReader::Read3DArrayOrSkip()
{
    return ReadOrSkip([&] { return Read3DArray<T>(); });
}

template<class T>
Ref<System::Collections::Generic::List<T>> SaveKitReader::ReadListOrSkip()
{
    return ReadOrSkip([&] { return ReadList<T>(); });
}

template<class T>
Ref<System::Collections::Generic::Queue<T>> SaveKitReader::ReadQueueOrSkip()
{
    return ReadOrSkip([&] { return ReadQueue<T>(); });
}

template<class T>
Ref<System::Collections::Generic::Stack<T>> SaveKitReader::ReadStackOrSkip()
{
    return ReadOrSkip([&] { return ReadStack<T>(); });
}

template<class K, class V>
Ref<System::Collections::Generic::Dictionary<K, V>> SaveKitReader::ReadDictionaryOrSkip()
{
    // The dictionary is kept or dropped as a whole: if the tenth entry fails, the nine read before
    // it are lost as well and the result is null.
    return ReadOrSkip([&] { return ReadDictionary<K, V>(); });
}
} // namespace savekit
