#pragma once
// SaveKitReader: walks the records of a save stream, finds a record by tag (through the tag
// index when one was built), reads and checks headers, decrypts bodies, reads values by
// their stored type and copies records into a writer. Every count, length and bound read
// from the stream is checked against the bytes left in its record before anything is
// allocated, and a body read that runs past its record is refused: either raises
// SaveKitFormatException. The typed reads are defined in SaveKitReaderTyped.h.
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/MultiArray.h"
#include "savekit/cache/SaveKitRecordInfo.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/format/SaveKitHeader.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"
#include "savekit/storage/SaveKitStorage.h"

namespace System::IO
{
class BinaryReader;
}

namespace TolvaEngine
{
class GameObject;
}

namespace savekit
{
class SaveKitWriter;
class SaveKitLoadedData;

class SaveKitReader : public System::Object, public System::IDisposable
{
    CIL_CLASS(SaveKitReader, System::Object, System::IDisposable)
public:
    using Bytes = cilnat::Array<uint8_t>;
    using Tags = System::Collections::Generic::HashSet<Ref<System::String>>;
    using TagList = System::Collections::Generic::List<Ref<System::String>>;
    using Headers = System::Collections::Generic::Dictionary<Ref<System::String>, SaveKitHeader>;

    CIL_CONSTRUCTOR(public, explicit SaveKitReader, (Ref<SaveKitSettings> settings));
    // Over the bytes in memory, no tag index.
    CIL_CONSTRUCTOR(public, SaveKitReader, (Ref<Bytes> bytes, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<SaveKitReader>, Create, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<SaveKitReader>, Create, (Ref<System::String> identifier));
    // A clone of the settings naming the identifier; the given settings do not change.
    CIL_STATIC_METHOD(public, Ref<SaveKitReader>, Create, (Ref<System::String> identifier, Ref<SaveKitSettings> settings));
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());

    CIL_METHOD(public, int64_t, GetLength, ()) { return storage->GetLength(); }
    CIL_METHOD(public, void, Reset, ());
    CIL_METHOD(public, bool, NextRecord, ());
    CIL_METHOD(public, bool, ScanToTag, (Ref<System::String> tag));
    CIL_METHOD(public, bool, TagExists, (Ref<System::String> tag));
    // The settings' tag, rewound as above; without rewind the stream stays where the scan
    // left it (at the record's header when found).
    CIL_METHOD(public, bool, TagExists, ());
    CIL_METHOD(public, bool, TagExists, (bool rewind));
    CIL_METHOD(public, Ref<TagList>, GetTags, ());
    CIL_METHOD(public, void, SkipToNextRecord, ()) { storage->SetPosition(current.nextRecord); }

    CIL_METHOD(public, SaveKitHeader, ReadHeader, ());
    // Logs each mismatch and reads on; a missing tag is logged and raises
    // SaveKitFormatException, as no header of that tag can be read.
    CIL_METHOD(public, void, ValidateHeader, (uint8_t expectedCode, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer, Ref<System::String> tag));
    // The same for the settings' tag.
    CIL_METHOD(public, void, ValidateHeader, (uint8_t expectedCode, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer));

    CIL_METHOD(public, Ref<Bytes>, DecryptRecord, ());
    // A reader over the decrypted body (memory, encrypt off); the caller disposes it.
    CIL_METHOD(public, Ref<SaveKitReader>, ReadDecrypting, ());

    // The value at the header here, of the type the header names: a single value, or a
    // one-dimensional array of that type; other collections as collections of objects.
    CIL_METHOD(public, Ref<System::Object>, ReadObject, ());
    // Null for an empty stream or a missing tag.
    CIL_METHOD(public, Ref<System::Object>, ReadObject, (Ref<System::String> tag));
    // The body at the header here, read into the target through the serializer the header
    // names; the tag form does nothing for an empty stream or a missing tag.
    CIL_METHOD(public, void, ReadRecordInto, (Ref<System::Object> target));
    CIL_METHOD(public, void, ReadRecordInto, (Ref<System::String> tag, Ref<System::Object> target));
    // The body at the header here, read into the game object's component of the type the
    // header names, added when it has none.
    CIL_METHOD(public, void, ReadComponentInto, (Ref<TolvaEngine::GameObject> gameObject));
    CIL_METHOD(public, void, ReadComponentInto, (Ref<System::String> tag, Ref<TolvaEngine::GameObject> gameObject));
    // Every record's value by tag (a later record of a tag replaces an earlier one).
    CIL_METHOD(public, Ref<SaveKitLoadedData>, ReadAll, ());
    CIL_METHOD(public, Ref<Headers>, ReadHeaders, ());
    CIL_METHOD(public, void, BuildCache, ());

    CIL_METHOD(public, Ref<Bytes>, ReadAllBytes, ());
    CIL_METHOD(public, void, CopyCurrentRecord, (Ref<SaveKitWriter> writer));
    // True when at least one record was left out.
    CIL_METHOD(public, bool, CopyRecordsExcept, (Ref<Tags> tags, Ref<SaveKitWriter> writer));
    CIL_METHOD(public, bool, CopyRecordsExceptTag, (Ref<System::String> tag, Ref<SaveKitWriter> writer));
    CIL_METHOD(public, bool, CopyBytesBeforeTag, (Ref<System::String> tag, Ref<SaveKitWriter> writer));
    CIL_METHOD(public, bool, CopyRemainingBytes, (Ref<SaveKitWriter> writer));
    CIL_METHOD(public, bool, RenameTag, (Ref<System::String> oldTag, Ref<System::String> newTag, Ref<SaveKitWriter> writer));

    // The untyped bodies the writer's untyped writes give: a new array of the serializer's
    // type and the stored rank and lengths, a new list of it, a new dictionary of the two
    // serializers' types. Null, logged, without the serializers or for element types the
    // kit cannot hold (their elements are read and dropped).
    CIL_METHOD(public, Ref<System::Array>, ReadArrayUntyped, (Ref<SaveKitTypeSerializer> serializer));
    CIL_METHOD(public, Ref<System::Object>, ReadListUntyped, (Ref<SaveKitTypeSerializer> serializer));
    // The same body as a list's, into a new collection of the collection code's kind: list,
    // hash set, queue or stack (the stored elements pushed in turn).
    CIL_METHOD(public, Ref<System::Object>, ReadListUntyped, (Ref<SaveKitTypeSerializer> serializer, uint8_t collectionCode));
    CIL_METHOD(public, Ref<System::Object>, ReadDictionaryUntyped, (Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer));

    // One value through the serializer, decrypting first when the settings say so.
    CIL_METHOD(public, Ref<System::Object>, ReadValue, (Ref<SaveKitTypeSerializer> serializer));
    // A text whose byte count is checked against the bytes left in its record.
    CIL_METHOD(public, Ref<System::String>, ReadText, ());
    // A count byte, then that many bytes, checked against the bytes left in the record.
    CIL_METHOD(public, Ref<Bytes>, ReadCountedBytes, ());
    // An int32 count of elements, each at least one byte: 0 up to the bytes left.
    int32_t ReadCount(const char* field);
    // An int32 upper bound, as a length (bound + 1): 1 up to the bytes left.
    int32_t ReadLength(const char* field);
    // The lengths of rank dimensions, their product bounded by the bytes left (every element
    // takes at least one).
    void ReadLengths(int32_t* lengths, int32_t rank);
    // Bytes from here to the end of the current record while the stream stands inside it (or
    // past it: then negative), else to the end of the stream.
    int64_t BytesLeft();
    // A body read that ran past the end of its record read the next record's bytes as its own:
    // SaveKitFormatException.
    void CheckWithinRecord();
    // For callers whose records hold nothing they do not read: SaveKitFormatException unless
    // the stream stands at the current record's terminator, which it then passes.
    void CheckRecordEnd();

    // Runs op on this reader, or, when the settings say encrypt, on a reader over the
    // decrypted body, which op must read exactly to its end.
    template<class F> auto Decrypting(F op);

    // The typed reads (SaveKitReaderTyped.h).
    template<class T> T Read(Ref<SaveKitTypeSerializer> serializer);
    template<class T> T Read();
    template<class T> T Read(Ref<System::String> tag);
    template<class T> Ref<cilnat::Array<T>> ReadArray(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<cilnat::Array<T>> ReadArray();
    template<class T> Ref<cilnat::Array<T>> ReadArray(Ref<System::String> tag);
    template<class T, int R> Ref<cilnat::MultiArray<T, R>> ReadMultiArray(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<cilnat::MultiArray<T, 2>> Read2DArray(Ref<SaveKitTypeSerializer> serializer) { return ReadMultiArray<T, 2>(serializer); }
    template<class T> Ref<cilnat::MultiArray<T, 2>> Read2DArray(Ref<System::String> tag);
    template<class T> Ref<cilnat::MultiArray<T, 3>> Read3DArray(Ref<SaveKitTypeSerializer> serializer) { return ReadMultiArray<T, 3>(serializer); }
    template<class T> Ref<cilnat::MultiArray<T, 3>> Read3DArray(Ref<System::String> tag);
    template<class T> void ReadInto(Ref<SaveKitTypeSerializer> serializer, const T& target);
    template<class T> void ReadInto(const T& target);
    template<class T> void ReadInto(Ref<System::String> tag, const T& target);
    template<class T> void ReadListInto(Ref<SaveKitTypeSerializer> serializer, Ref<System::Collections::Generic::List<T>> target);
    template<class T> void ReadListInto(Ref<System::Collections::Generic::List<T>> target);
    template<class T> void ReadListInto(Ref<System::String> tag, Ref<System::Collections::Generic::List<T>> target);
    template<class T> Ref<cilnat::MultiArray<T, 2>> Read2DArray();
    template<class T> Ref<cilnat::MultiArray<T, 3>> Read3DArray();
    // A length block around a read: when the read raises, whatever the exception, the stream
    // goes to the block's end and the default comes back.
    template<class F> auto ReadOrSkip(F read);
    // The length-block forms of the argument-less reads, for the blocks WriteBlock writes; an
    // into form gives its target back when the read succeeds.
    template<class T> T ReadOrSkip();
    template<class T> T ReadIntoOrSkip(const T& target);
    template<class T> Ref<cilnat::Array<T>> ReadArrayOrSkip();
    template<class T> Ref<cilnat::Array<T>> ReadArrayIntoOrSkip(Ref<cilnat::Array<T>> target);
    template<class T> Ref<cilnat::MultiArray<T, 2>> Read2DArrayOrSkip();
    template<class T> Ref<cilnat::MultiArray<T, 3>> Read3DArrayOrSkip();
    template<class T> Ref<System::Collections::Generic::List<T>> ReadListOrSkip();
    template<class T> Ref<System::Collections::Generic::Queue<T>> ReadQueueOrSkip();
    template<class T> Ref<System::Collections::Generic::Stack<T>> ReadStackOrSkip();
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> ReadDictionaryOrSkip();
    template<class T> void ReadArrayInto(Ref<SaveKitTypeSerializer> serializer, Ref<cilnat::Array<T>> target);
    template<class T> void ReadArrayInto(Ref<cilnat::Array<T>> target);
    template<class T> void ReadArrayInto(Ref<System::String> tag, Ref<cilnat::Array<T>> target);
    template<class T> Ref<System::Collections::Generic::List<T>> ReadList(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<System::Collections::Generic::List<T>> ReadList();
    template<class T> Ref<System::Collections::Generic::List<T>> ReadList(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::HashSet<T>> ReadHashSet(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<System::Collections::Generic::HashSet<T>> ReadHashSet();
    template<class T> Ref<System::Collections::Generic::HashSet<T>> ReadHashSet(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Queue<T>> ReadQueue(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<System::Collections::Generic::Queue<T>> ReadQueue();
    template<class T> Ref<System::Collections::Generic::Queue<T>> ReadQueue(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Stack<T>> ReadStack(Ref<SaveKitTypeSerializer> serializer);
    template<class T> Ref<System::Collections::Generic::Stack<T>> ReadStack();
    template<class T> Ref<System::Collections::Generic::Stack<T>> ReadStack(Ref<System::String> tag);
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> ReadDictionary(Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer);
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> ReadDictionary();
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> ReadDictionary(Ref<System::String> tag);

    CIL_FIELD(public, Ref<SaveKitStorage>, storage);
    CIL_FIELD(public, Ref<SaveKitSettings>, settings);
    CIL_FIELD(public, Ref<SaveKitFileTagIndex>, tagIndex);
    CIL_FIELD(public, SaveKitRecordInfo, current);
    CIL_FIELD(public, Ref<System::IO::BinaryReader>, binaryReader);

protected:
    SaveKitReader() {}

private:
    void Open(Ref<SaveKitStorage> opened);
    // The position lies in the current record, from its header on.
    bool InCurrentRecord(int64_t position);
    // The stream still holds, where the index puts it, a record of the tag with the indexed length.
    bool IndexedRecordHolds(const SaveKitRecordInfo& info, Ref<System::String> tag);
    void CopyRange(Ref<SaveKitWriter> writer, int64_t from, int64_t to);
    Ref<System::Object> ReadObjectBody(const SaveKitHeader& header);
    // The serializer a header's value hash names; SaveKitFormatException when none has it.
    Ref<SaveKitTypeSerializer> HeaderSerializer(const SaveKitHeader& header);
    // Runs read with encrypt on while the header says so, then puts the setting back.
    template<class F> auto AsHeaderSays(const SaveKitHeader& header, F read);
    [[noreturn]] void RaiseBadField(const char* field);
};
} // namespace savekit
