#pragma once
// SaveKitWriter: writes tagged records into the storage its settings name and, when saved,
// merges them with the stored records whose tags it did not write. Single use: create,
// write, save or commit, dispose. The typed writes (Write<T>, WriteBlock<T>) are declared
// here and defined in SaveKitWriterTyped.h, which only the code that calls them includes.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Markers.h"
#include "savekit/format/SaveKitFormat.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitStorage.h"

namespace System::IO
{
class BinaryWriter;
}

namespace savekit
{
class SaveKitWriter : public System::Object, public System::IDisposable
{
    CIL_CLASS(SaveKitWriter, System::Object, System::IDisposable)
public:
    using Bytes = cilnat::Array<uint8_t>;
    using Tags = System::Collections::Generic::HashSet<Ref<System::String>>;

    CIL_CONSTRUCTOR(public, explicit SaveKitWriter, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<SaveKitWriter>, Create, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<SaveKitWriter>, Create, (Ref<System::String> identifier));
    CIL_STATIC_METHOD(public, Ref<SaveKitWriter>, Create, (Ref<System::String> identifier, Ref<SaveKitSettings> settings));

    CIL_METHOD(public, void, Save, ()) { Commit(true); }
    // With merge and stored data, the stored records this writer did not replace follow its
    // own; a malformed stored stream raises before anything stored changes.
    CIL_METHOD(public, void, Commit, (bool merge));
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());

    // Record start and header; false (logged, nothing written) without a value serializer.
    CIL_METHOD(public, bool, WriteRecord, (Ref<System::String> tag, uint8_t code, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer));
    // The same under the settings' tag.
    CIL_METHOD(public, bool, WriteRecord, (uint8_t code, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer));
    CIL_METHOD(public, void, WriteTerminator, ());
    CIL_METHOD(public, void, EndRecord, ());
    CIL_METHOD(public, void, MarkTagWritten, (Ref<System::String> tag));
    // A length block: the start position, after an int32 placeholder; EndBlock writes there
    // the block's length, its own four bytes included.
    CIL_METHOD(public, int32_t, BeginBlock, ());
    CIL_METHOD(public, void, EndBlock, (int32_t start));
    CIL_METHOD(public, void, WriteRaw, (Ref<Bytes> bytes));

    // A writer over memory for a body to be encrypted: encrypt off, this writer's type.
    CIL_METHOD(public, Ref<SaveKitWriter>, CreateMemoryWriter, ());
    CIL_METHOD(public, Ref<Bytes>, EncryptRecord, (Ref<SaveKitWriter> memoryWriter, Ref<System::String> password));

    // Both append the records of the stored data (or of the bytes) whose tags this writer did
    // not write. A malformed stream raises SaveKitFormatException; the writer then holds half a
    // merge and refuses to commit, so the stored data stays as it was.
    CIL_METHOD(public, void, MergeExisting, ());
    CIL_METHOD(public, void, MergeFromBytes, (Ref<Bytes> bytes));
    // The same, then the storage's commit when commit is set.
    CIL_METHOD(public, void, MergeFromBytes, (Ref<Bytes> bytes, bool commit));
    // The stored data with the first record of the old tag renamed; false when there is none.
    // The caller commits without merging.
    CIL_METHOD(public, bool, RenameTag, (Ref<System::String> oldTag, Ref<System::String> newTag));
    // The same with the settings' tag as the old tag.
    CIL_METHOD(public, bool, RenameTag, (Ref<System::String> newTag));

    // One value through its serializer; without one, logged and the open record is dropped.
    CIL_METHOD(public, void, WriteValue, (Ref<System::Object> value, Ref<SaveKitTypeSerializer> serializer));
    // Bodies of values whose types are known only at run time, element by element through
    // the serializers (encrypted as a whole when the settings say so): an array of any rank
    // (rank, upper bounds, elements last index fastest), a list (or a hash set, queue or stack,
    // in the order its typed write takes), a dictionary.
    CIL_METHOD(public, void, WriteArrayUntyped, (Ref<System::Array> array, Ref<SaveKitTypeSerializer> serializer));
    CIL_METHOD(public, void, WriteListUntyped, (Ref<System::Object> list, Ref<SaveKitTypeSerializer> serializer));
    CIL_METHOD(public, void, WriteDictionaryUntyped, (Ref<System::Object> dictionary, Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer));
    // Logs "open, type, close" and marks the open record as one that cannot be written.
    void ReportMissingSerializer(const char* open, Ref<System::Type> type, const char* close);
    // Ends a record begun with WriteRecord: terminator, length and tag, or, when a value in
    // it could not be written, the record taken back out of the stream. True when kept.
    bool FinishRecord(Ref<System::String> tag);

    // The typed writes (SaveKitWriterTyped.h): argument-less, serializer and tag forms of a
    // single value, a one-dimensional array, a list, hash set, queue, stack and dictionary.
    template<class T> void Write(const T& value);
    template<class T> void Write(const T& value, Ref<SaveKitTypeSerializer> serializer);
    template<class T> void Write(const T& value, Ref<System::String> tag);
    template<class T> void Write(const T& value, Ref<System::String> tag, Ref<SaveKitTypeSerializer> serializer);
    template<class K, class V> void Write(const Ref<System::Collections::Generic::Dictionary<K, V>>& value, Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer);
    template<class T> void WriteBlock(const T& value);
    // The encrypted twins: the plain body written on a memory writer, then its encrypted bytes
    // with their count here, whatever this writer's own encrypt flag says.
    template<class T> void WriteEncrypted(const T& value, Ref<SaveKitTypeSerializer> serializer);
    template<class K, class V> void WriteEncrypted(const Ref<System::Collections::Generic::Dictionary<K, V>>& value, Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer);

    CIL_FIELD(public, Ref<SaveKitSettings>, settings);
    CIL_FIELD(public, Ref<SaveKitStorage>, storage);
    CIL_FIELD(public, Ref<Tags>, writtenTags);
    CIL_FIELD(public, Ref<System::IO::BinaryWriter>, binaryWriter);
    CIL_FIELD(public, int64_t, lengthFieldPosition);
    CIL_FIELD(public, int64_t, recordStart);      // the open record's marker
    CIL_FIELD(public, bool, recordFailed);        // a value of the open record had no serializer
    CIL_FIELD(public, bool, mergeFailed);         // a merge raised part way: nothing may be committed

protected:
    SaveKitWriter() {}

private:
    // The body plain here, or sealed when the settings encrypt.
    template<class F> void WriteBody(F body);
    template<class F> void WriteSealed(F body);
    void MergeWith(Ref<SaveKitReader> reader);
    // Stores the written stream; drops the tag index of the stored data first.
    void CommitStorage();
};
} // namespace savekit
