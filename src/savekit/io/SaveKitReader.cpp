/*
 * Reads a stream of tagged records, each laid out as a marker byte, the tag, an int32 length and a
 * body that opens with a type header and closes with a terminator. NextRecord walks from record to
 * record by the positions kept in current, and ScanToTag uses the tag index or that walk to put
 * the stream on a header. ReadHeader then has to run before the value is read, as it names the
 * serializers and collection kind and leaves the stream at the value. The stream position and
 * current are shared state, so a scan, read or copy changes where the next call starts. The
 * copying methods move raw record bytes to a writer without decoding values.
 */
#include "savekit/io/SaveKitReader.h"

#include <algorithm>
#include <string>

#include "api/logging/Debug.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "savekit/SaveKitText.h"
#include "savekit/crypto/SaveKitCipher.h"
#include "savekit/crypto/SaveKitObfuscator.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace savekit
{
using System::Object;
using System::String;
namespace G = System::Collections::Generic;

namespace
{
void LogError(const char* lead, Ref<String> tag)
{
    // A null tag is logged as an empty name, so the report of a bad call does not itself
    // dereference null.
    const std::string name = tag.Get() != nullptr ? tag->ToUtf8() : std::string();
    TolvaEngine::Debug::LogError(String::New(std::string(lead) + name));
}
} // namespace

SaveKitReader::SaveKitReader(Ref<SaveKitSettings> readerSettings)
{
    settings = readerSettings;
    if (readerSettings->identifier.fullPath.Get() != nullptr)
        tagIndex = SaveKitTagCache::Get(readerSettings->identifier.fullPath);
    Open(SaveKitStorage::Create(readerSettings, false));
}

SaveKitReader::SaveKitReader(Ref<Bytes> bytes, Ref<SaveKitSettings> readerSettings)
{
    settings = readerSettings;
    // tagIndex stays null on this path, so ScanToTag finds tags by walking the records.
    Open(SaveKitStorage::CreateFromBytes(bytes));
}

void SaveKitReader::Open(Ref<SaveKitStorage> opened)
{
    storage = opened;
    current = SaveKitRecordInfo::Make(false);
    binaryReader = cilnat::NewObject<System::IO::BinaryReader>(storage->stream);
}

Ref<SaveKitReader> SaveKitReader::Create(Ref<SaveKitSettings> readerSettings) { return cilnat::NewObject<SaveKitReader>(readerSettings); }

Ref<SaveKitReader> SaveKitReader::Create(Ref<String> identifier) { return Create(cilnat::NewObject<SaveKitSettings>(identifier)); }

Ref<SaveKitReader> SaveKitReader::Create(Ref<String> identifier, Ref<SaveKitSettings> base) { return Create(base->CloneWithIdentifier(identifier)); }

void SaveKitReader::Dispose()
{
    // Open sets binaryReader last, so it is still null on a reader whose opening did not finish.
    if (binaryReader.Get() != nullptr)
        binaryReader->Close();
}

// Reports the present stream position, so a caller that has already consumed the field steps back
// over it first, as ReadCount and ReadLength do.
void SaveKitReader::RaiseBadField(const char* field) { SaveKitFormatException::Raise(field, storage->GetPosition()); }

bool SaveKitReader::InCurrentRecord(int64_t position)
{
    // There is deliberately no upper test on position: one past nextRecord still counts as inside,
    // which is how CheckWithinRecord can see an overrun and BytesLeft can go negative.
    return current.nextRecord > current.headerStart && position >= current.headerStart && current.nextRecord <= storage->GetLength();
}

// With headerStart 20 and nextRecord 50, position 30 gives 19: bytes 30 to 48 are body and byte 49
// is the terminator. At position 50 the result is -1, which makes even a count of zero fail the
// callers' checks.
int64_t SaveKitReader::BytesLeft()
{
    const int64_t position = storage->GetPosition();
    // The record's last byte is its terminator: a body ends before it.
    if (InCurrentRecord(position))
        return current.nextRecord - 1 - position;
    return storage->GetLength() - position;
}

void SaveKitReader::CheckWithinRecord()
{
    const int64_t position = storage->GetPosition();
    // At the next record's start is where a skipped body leaves the stream.
    if (InCurrentRecord(position) && position > current.nextRecord)
        SaveKitFormatException::RaiseForTag(text::kBodyOverrunProblem, current.tag);
}

void SaveKitReader::CheckRecordEnd()
{
    const int64_t position = storage->GetPosition();
    // The tests run left to right, so the byte is consumed only when the stream stands exactly on
    // the record's last byte. On success the stream is left at nextRecord.
    if (!InCurrentRecord(position) || position != current.nextRecord - 1 || binaryReader->ReadByte() != format::kTerminator)
        SaveKitFormatException::RaiseForTag(text::kRecordEndProblem, current.tag);
}

Ref<SaveKitReader::Bytes> SaveKitReader::ReadCountedBytes()
{
    // Kept so that the exception points at the count byte and not at the data behind it.
    const int64_t start = storage->GetPosition();
    const uint8_t count = binaryReader->ReadByte();
    if (count > BytesLeft())
        SaveKitFormatException::Raise("counted bytes", start);
    return binaryReader->ReadBytes(count);
}

int32_t SaveKitReader::ReadCount(const char* field)
{
    const int32_t count = binaryReader->ReadInt32();
    // BytesLeft is taken after the four count bytes were read, so it covers the elements alone. A
    // count of zero passes.
    if (count < 0 || count > BytesLeft())
    {
        // Back over the int32, so that RaiseBadField reports where the field starts.
        storage->SetPosition(storage->GetPosition() - 4);
        RaiseBadField(field);
    }
    return count;
}

int32_t SaveKitReader::ReadLength(const char* field)
{
    const int32_t bound = binaryReader->ReadInt32();
    // Widened before adding one, so the largest int32 does not wrap in the comparison. A stored
    // bound of 4 means 5 elements; a bound of -1 is refused, so an empty dimension cannot be read
    // here.
    if (bound < 0 || int64_t(bound) + 1 > BytesLeft())
    {
        storage->SetPosition(storage->GetPosition() - 4);
        RaiseBadField(field);
    }
    return bound + 1;
}

void SaveKitReader::ReadLengths(int32_t* lengths, int32_t rank)
{
    int64_t total = 1;
    for (int32_t d = 0; d < rank; ++d)
    {
        lengths[d] = ReadLength("array upper bound");
        total *= lengths[d];
        // Tested after each dimension, so an oversized product is refused before the next factor
        // is applied. Bounds 3 and 4 become lengths 4 and 5, and the total of 20 needs at least 20
        // bytes after the second bound.
        if (total > BytesLeft())
            SaveKitFormatException::Raise("array bounds", storage->GetPosition());
    }
}

Ref<String> SaveKitReader::ReadText()
{
    const int64_t start = storage->GetPosition();
    const int32_t length = binaryReader->Read7BitEncodedInt();
    // Against the record's end, not the stream's: a text must not take the next record's bytes.
    if (length < 0 || length > BytesLeft())
        SaveKitFormatException::Raise("text length", start);
    // ReadString reads the length prefix itself, so the stream goes back to the prefix once the
    // length has been checked.
    storage->SetPosition(start);
    return binaryReader->ReadString();
}

void SaveKitReader::Reset()
{
    storage->SetPosition(0);
    // NextRecord starts from current.nextRecord and not from the stream position, so moving the
    // stream alone would not restart the walk.
    current = SaveKitRecordInfo::Make(true);
}

// Moves to the record after current. For a record at 0 with the tag "ab", the marker is byte 0,
// the tag takes bytes 1 to 3 and the length bytes 4 to 7; headerStart is then 8, and a stored
// length of 12 gives nextRecord 20.
bool SaveKitReader::NextRecord()
{
    const int64_t length = storage->GetLength();
    if (current.nextRecord >= length)
        return false;
    // Seeks by the stored position, so callers may leave a body unread or half read between two
    // calls.
    storage->SetPosition(current.nextRecord);
    const int64_t start = current.nextRecord;
    // At the end marker current is left unchanged, so calling again stops at the same byte and
    // gives false again.
    const uint8_t marker = binaryReader->ReadByte();
    if (marker == format::kEndOfRecords)
        return false;
    if (marker != format::kRecordMarker)
        SaveKitFormatException::Raise("record marker", start);
    // The positions are taken before anything else, so a failing record never leaves the
    // walk pointing back at itself.
    current.recordStart = start;
    // Until the length is known the record provisionally spans the rest of the stream. ReadText
    // needs this: measured against the previous record, BytesLeft would be negative and a good tag
    // would be refused.
    current.headerStart = start;
    current.nextRecord = length;
    current.tag = ReadText();
    const int64_t lengthField = storage->GetPosition();
    const int32_t recordLength = binaryReader->ReadInt32();
    const int64_t headerStart = storage->GetPosition();
    // The length counts from the byte after the length field. Zero is refused too, which keeps
    // nextRecord above headerStart as InCurrentRecord requires.
    if (recordLength <= 0 || recordLength > length - headerStart)
        SaveKitFormatException::Raise("record length", lengthField);
    current.headerStart = headerStart;
    current.nextRecord = headerStart + recordLength;
    return true;
}

// On success both routes leave current on the record and the stream at its first header byte. The
// walk stops at the first record with the tag; after a failed walk current no longer names the
// record the caller was on.
bool SaveKitReader::ScanToTag(Ref<String> tag)
{
    if (GetLength() <= 0)
        return false;
    if (tagIndex.Get() != nullptr)
    {
        // An index entry is only a hint. When it is invalid or no longer matches the stream, the
        // full walk below decides.
        SaveKitRecordInfo info = tagIndex->Get(tag);
        if (!info.invalid && IndexedRecordHolds(info, tag))
        {
            current = info;
            storage->SetPosition(info.headerStart);
            return true;
        }
    }
    Reset();
    while (NextRecord())
    {
        if (String::CilEquals(current.tag.Get(), tag.Get()))
            return true;
    }
    return false;
}

bool SaveKitReader::IndexedRecordHolds(const SaveKitRecordInfo& info, Ref<String> tag)
{
    // The bytes may have changed under the index (the file replaced from outside the kit): a
    // record found elsewhere must not be read as this one. The stored tag is compared as the
    // writer stores it, byte for byte.
    Ref<System::IO::MemoryStream> expected = System::IO::MemoryStream::New();
    // Rebuilds the bytes that should precede the header: marker, tag and record length. For
    // recordStart 0, headerStart 8, nextRecord 20 and the tag "ab" that is 8 bytes ending in the
    // int32 12.
    Ref<System::IO::BinaryWriter> text = cilnat::NewObject<System::IO::BinaryWriter>(expected);
    text->Write(format::kRecordMarker);
    text->Write(tag);
    text->Write(int32_t(info.nextRecord - info.headerStart));
    Ref<Bytes> start = expected->ToArray();
    // The positions are checked for consistency before the seek, so a stale entry cannot send the
    // stream outside its range.
    if (info.recordStart < 0 || info.headerStart - info.recordStart != start->Length() || info.nextRecord <= info.headerStart
        || info.nextRecord > GetLength())
        return false;
    storage->SetPosition(info.recordStart);
    Ref<Bytes> stored = binaryReader->ReadBytes(start->Length());
    // ReadBytes can return fewer bytes at the end of the stream, so the lengths are compared
    // before the contents.
    return stored->Length() == start->Length() && std::equal(stored->begin(), stored->end(), start->begin());
}

bool SaveKitReader::TagExists(Ref<String> tag)
{
    const bool found = ScanToTag(tag);
    // The rewind also drops the found record from current, so a caller that wants to read it has
    // to scan for the tag again.
    if (GetLength() > 0)
        Reset();
    return found;
}

bool SaveKitReader::TagExists() { return TagExists(settings->GetTag()); }

bool SaveKitReader::TagExists(bool rewind)
{
    if (rewind)
        return TagExists();
    return ScanToTag(settings->GetTag());
}

// Goes on from current without a Reset, so records already walked are not listed. A tag stored
// twice appears twice.
Ref<SaveKitReader::TagList> SaveKitReader::GetTags()
{
    Ref<TagList> tags = TagList::New();
    while (NextRecord())
        tags->Add(current.tag);
    return tags;
}

// Accepts two forms of type name: a one-byte old type code, or kHeaderEnd followed by an int32
// hash. Encryption markers and a collection code may come first. The stream ends up at the first
// byte of the value.
SaveKitHeader SaveKitReader::ReadHeader()
{
    Ref<SaveKitSettings> stored = cilnat::NewObject<SaveKitSettings>();
    // Set to plain first, so that encrypt in the returned header is true only when a marker was
    // read.
    stored->encrypt = false;
    stored->encryptionType = 0;
    uint8_t code = format::kSingle;
    int32_t pendingValueHash = 0;
    // Turns an old one-byte code into the serializer's hash, so the rest of the reader deals with
    // hashes alone.
    auto hashOfCode = [this](uint8_t typeCode) {
        Ref<SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetTypeByCode(typeCode);
        if (serializer.Get() == nullptr)
            RaiseBadField(text::kUnknownTypeProblem);
        return serializer->hash;
    };
    // Leaves only by returning or raising. Encryption markers, terminators and collection codes
    // are taken in or passed over, and the loop goes on to the type.
    for (;;)
    {
        const int64_t at = storage->GetPosition();
        const uint8_t b = binaryReader->ReadByte();
        if (b == format::kObfuscationMarker || b == format::kCipherMarker)
        {
            stored->encrypt = true;
            stored->encryptionType = b == format::kObfuscationMarker ? 1 : 0;
        }
        else if (b == format::kTerminator)
        {
        }
        else if (b == format::kHeaderEnd)
        {
            const int32_t h = binaryReader->ReadInt32();
            // After an old dictionary value code, the hash found here belongs to the key, and the
            // value's hash is the pending one.
            if (code == format::kDictionary)
                return SaveKitHeader(code, h, pendingValueHash, stored);
            return SaveKitHeader(code, 0, h, stored);
        }
        else if (b == format::kDictionary)
        {
            code = b;
            const uint8_t c = binaryReader->ReadByte();
            if (c == format::kHeaderEnd)
            {
                // The value's hash is stored before the key's. It is read in its own statement
                // because C++ does not fix the order in which function arguments are evaluated.
                const int32_t valueHash = binaryReader->ReadInt32();
                return SaveKitHeader(code, binaryReader->ReadInt32(), valueHash, stored);
            }
            if (c > format::kLastOldTypeCode)
                SaveKitFormatException::Raise("old dictionary value type code", at + 1);
            pendingValueHash = hashOfCode(c);
        }
        else if (b >= format::kArray && b <= format::kLastOldCollectionCode)
            code = b;
        else if (b <= format::kLastOldTypeCode)
        {
            // In the old dictionary form the value code followed the dictionary byte directly, so
            // the type code reached here is the key's.
            if (code == format::kDictionary)
                return SaveKitHeader(code, hashOfCode(b), pendingValueHash, stored);
            return SaveKitHeader(code, 0, hashOfCode(b), stored);
        }
        else
            SaveKitFormatException::Raise("header byte", at);
    }
}

void SaveKitReader::ValidateHeader(uint8_t expectedCode, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer,
                                   Ref<String> tag)
{
    if (!ScanToTag(tag))
    {
        LogError(text::kMissingTagMessage, tag);
        SaveKitFormatException::RaiseForTag(text::kMissingTagProblem, tag);
    }
    const SaveKitHeader header = ReadHeader();
    if (valueSerializer.Get() == nullptr)
        LogError(text::kNoValueSerializerMessage, tag);
    // Mismatches do not stop the read; the stream is left after the header, ready for the value.
    if (header.collectionType != expectedCode)
        LogError(expectedCode == format::kSingle ? text::kExpectedSingleMessage : text::kExpectedCollectionMessage, tag);
    if (keySerializer.Get() != nullptr && keySerializer->hash != header.keyTypeHash)
        LogError(text::kKeyTypeMessage, tag);
    if (valueSerializer.Get() != nullptr && valueSerializer->hash != header.valueTypeHash)
        LogError(text::kValueTypeMessage, tag);
    // Encryption is only ever switched on here, and unlike in AsHeaderSays it stays on in the
    // settings object after the call.
    if (header.settings->encrypt)
        settings->encrypt = true;
}

void SaveKitReader::ValidateHeader(uint8_t expectedCode, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer)
{
    ValidateHeader(expectedCode, valueSerializer, keySerializer, settings->GetTag());
}

Ref<SaveKitReader::Bytes> SaveKitReader::DecryptRecord()
{
    const int32_t n = ReadCount("encrypted byte count");
    Ref<Bytes> encrypted = binaryReader->ReadBytes(n);
    // Both the method and the password come from this reader's settings; the header only decides
    // whether to decrypt.
    if (settings->encryptionType != 0)
        return SaveKitObfuscator::Obfuscate(encrypted, settings->encryptionPassword);
    return cilnat::NewObject<SaveKitCipher>(settings->encryptionPassword, 0)->Decrypt(encrypted);
}

Ref<SaveKitReader> SaveKitReader::ReadDecrypting()
{
    Ref<SaveKitSettings> memory = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    // The body is already plain in the inner reader, so its own value reads must not decrypt a
    // second time.
    memory->encrypt = false;
    // DecryptRecord takes the whole encrypted block off this stream first, so this reader already
    // stands behind it when the inner one starts.
    return cilnat::NewObject<SaveKitReader>(DecryptRecord(), memory);
}

Ref<Object> SaveKitReader::ReadValue(Ref<SaveKitTypeSerializer> serializer)
{
    // The serializer must read from r and not from this reader, as r may be the one over the
    // decrypted bytes.
    return Decrypting([&](Ref<SaveKitReader> r) { return serializer->Read(r); });
}

Ref<SaveKitTypeSerializer> SaveKitReader::HeaderSerializer(const SaveKitHeader& header)
{
    Ref<SaveKitTypeSerializer> value = SaveKitTypeRegistry::GetType(header.valueTypeHash);
    if (value.Get() == nullptr)
        RaiseBadField(text::kUnknownTypeProblem);
    return value;
}

template<class F>
auto SaveKitReader::AsHeaderSays(const SaveKitHeader& header, F read)
{
    const bool wasEncrypted = settings->encrypt;
    // The header decides: a stored marker switches the decrypting forms on for this value.
    settings->encrypt = wasEncrypted || header.settings->encrypt;
    try
    {
        // The result is held in a variable so that the setting is put back only after the read. It
        // cannot be void, which is why callers with nothing to return give back 0.
        auto result = read();
        settings->encrypt = wasEncrypted;
        return result;
    }
    catch (...)
    {
        // Restored on failure as well; otherwise one failing encrypted record would make later
        // plain records go through decryption.
        settings->encrypt = wasEncrypted;
        throw;
    }
}

Ref<Object> SaveKitReader::ReadObjectBody(const SaveKitHeader& header)
{
    Ref<SaveKitTypeSerializer> value = HeaderSerializer(header);
    Ref<SaveKitTypeSerializer> key;
    // Only a dictionary header carries a key type; for the other kinds ReadHeader gives a key hash
    // of 0, which is not looked up.
    if (header.collectionType == format::kDictionary)
    {
        key = SaveKitTypeRegistry::GetType(header.keyTypeHash);
        if (key.Get() == nullptr)
            RaiseBadField(text::kUnknownTypeProblem);
    }
    switch (header.collectionType)
    {
    case format::kSingle:
        return ReadValue(value);
    case format::kArray:
        return ReadArray<Ref<Object>>(value);
    case format::kDictionary:
        return ReadDictionary<Ref<Object>, Ref<Object>>(key, value);
    case format::kList:
        return ReadList<Ref<Object>>(value);
    case format::kHashSet:
        return ReadHashSet<Ref<Object>>(value);
    case format::kQueue:
        return ReadQueue<Ref<Object>>(value);
    case format::kStack:
        return ReadStack<Ref<Object>>(value);
    default:
        return nullptr;
    }
}

Ref<Object> SaveKitReader::ReadObject()
{
    const SaveKitHeader header = ReadHeader();
    return AsHeaderSays(header, [&] { return ReadObjectBody(header); });
}

Ref<Object> SaveKitReader::ReadObject(Ref<String> tag)
{
    if (GetLength() <= 0)
        return nullptr;
    Reset();
    if (!ScanToTag(tag))
        return nullptr;
    return ReadObject();
}

void SaveKitReader::ReadRecordInto(Ref<Object> target)
{
    const SaveKitHeader header = ReadHeader();
    Ref<SaveKitTypeSerializer> serializer = HeaderSerializer(header);
    AsHeaderSays(header, [&] {
        ReadInto<Ref<Object>>(serializer, target);
        return 0;
    });
}

void SaveKitReader::ReadRecordInto(Ref<String> tag, Ref<Object> target)
{
    if (GetLength() <= 0 || !ScanToTag(tag))
        return;
    ReadRecordInto(target);
}

void SaveKitReader::ReadComponentInto(Ref<TolvaEngine::GameObject> gameObject)
{
    const SaveKitHeader header = ReadHeader();
    Ref<SaveKitTypeSerializer> serializer = HeaderSerializer(header);
    // A stored type that is not a component cannot be attached to a game object. It is logged and
    // its body skipped, so the stream stands at the next record.
    if (!cilnat::ClassIsAssignableFrom(cilnat::ClassOf<TolvaEngine::Component>(), serializer->type->m_Impl))
    {
        LogError(text::kNotAComponentMessage, current.tag);
        SkipToNextRecord();
        return;
    }
    Ref<TolvaEngine::Component> component = gameObject->GetComponent(serializer->type);
    if (TolvaEngine::Object::op_Equality(component, nullptr))
        component = gameObject->AddComponent(serializer->type);
    AsHeaderSays(header, [&] {
        // The nesting matters: AsHeaderSays sets encrypt from the header, and Decrypting then
        // looks at that setting to choose the reader.
        Decrypting([&](Ref<SaveKitReader> r) {
            serializer->ReadIntoComponent(r, component);
            return 0;
        });
        return 0;
    });
}

void SaveKitReader::ReadComponentInto(Ref<String> tag, Ref<TolvaEngine::GameObject> gameObject)
{
    if (GetLength() <= 0 || !ScanToTag(tag))
        return;
    ReadComponentInto(gameObject);
}

Ref<SaveKitLoadedData> SaveKitReader::ReadAll()
{
    Ref<SaveKitLoadedData> loaded = cilnat::NewObject<SaveKitLoadedData>();
    Reset();
    // ReadObject needs no clean finish at the record's end, because NextRecord seeks to the stored
    // start of the next one.
    while (NextRecord())
        loaded->Set(current.tag, ReadObject());
    return loaded;
}

Ref<SaveKitReader::Headers> SaveKitReader::ReadHeaders()
{
    Ref<Headers> headers = Headers::New();
    Reset();
    while (NextRecord())
        headers->Set(current.tag, ReadHeader());
    return headers;
}

void SaveKitReader::BuildCache()
{
    if (settings->identifier.fullPath.Get() == nullptr)
        return;
    // Created before the length test, so an empty file still gets a new, empty index.
    tagIndex = SaveKitTagCache::Create(settings->identifier.fullPath);
    if (GetLength() <= 0)
        return;
    Reset();
    while (NextRecord())
        tagIndex->Add(current.tag, current.recordStart, current.headerStart, current.nextRecord);
}

// Reads from the present position without rewinding, so call it before anything has moved the
// stream.
Ref<SaveKitReader::Bytes> SaveKitReader::ReadAllBytes() { return binaryReader->ReadBytes(int32_t(GetLength())); }

// Copies the bytes from "from" up to but not including "to". In streamed mode with a bufferSize of
// 1000, a range of 2500 bytes goes out as 1000, 1000 and 500; otherwise the chunk limit is
// INT32_MAX.
void SaveKitReader::CopyRange(Ref<SaveKitWriter> writer, int64_t from, int64_t to)
{
    storage->SetPosition(from);
    const int32_t chunk = settings->bufferMode == SaveKitSettings::kStreamed && settings->bufferSize > 0 ? settings->bufferSize : INT32_MAX;
    for (int64_t left = to - from; left > 0;)
    {
        const int32_t n = int32_t(std::min<int64_t>(left, chunk));
        Ref<Bytes> bytes = binaryReader->ReadBytes(n);
        // A short read raises, since going on would leave the writer with a truncated record.
        if (bytes->Length() != n)
            cilnat::RaiseNew<System::IO::EndOfStreamException>("Unable to read beyond the end of the stream.");
        writer->WriteRaw(bytes);
        left -= n;
    }
}

void SaveKitReader::CopyCurrentRecord(Ref<SaveKitWriter> writer) { CopyRange(writer, current.recordStart, current.nextRecord); }

bool SaveKitReader::CopyRecordsExcept(Ref<Tags> tags, Ref<SaveKitWriter> writer)
{
    if (GetLength() <= 0)
        return false;
    Reset();
    if (tagIndex.Get() != nullptr)
        for (const Ref<String>& tag : *tags)
            tagIndex->Remove(tag);
    bool leftOut = false;
    // The walk stops at the end marker without copying it, so the writer receives records only.
    while (NextRecord())
    {
        if (tagIndex.Get() != nullptr)
            tagIndex->Set(current);
        if (tags->Contains(current.tag))
        {
            leftOut = true;
            continue;
        }
        if (tagIndex.Get() != nullptr)
            tagIndex->Remove(current.tag);
        const SaveKitRecordInfo record = current;
        CopyCurrentRecord(writer);
        current = record;
    }
    return leftOut;
}

bool SaveKitReader::CopyRecordsExceptTag(Ref<String> tag, Ref<SaveKitWriter> writer)
{
    Reset();
    if (tagIndex.Get() != nullptr)
        tagIndex->Remove(tag);
    bool found = false;
    // There is no early exit on a match: every record with the tag is left out, not just the
    // first.
    while (NextRecord())
    {
        if (tagIndex.Get() != nullptr)
            tagIndex->Set(current);
        if (String::CilEquals(current.tag.Get(), tag.Get()))
        {
            found = true;
            continue;
        }
        const SaveKitRecordInfo record = current;
        CopyCurrentRecord(writer);
        current = record;
    }
    return found;
}

bool SaveKitReader::CopyBytesBeforeTag(Ref<String> tag, Ref<SaveKitWriter> writer)
{
    if (!ScanToTag(tag))
        return false;
    // The scan left the stream at the record's header; copying moves it, so the place is kept and
    // restored for a caller that reads on.
    const int64_t back = storage->GetPosition();
    CopyRange(writer, 0, current.recordStart);
    storage->SetPosition(back);
    return true;
}

bool SaveKitReader::CopyRemainingBytes(Ref<SaveKitWriter> writer)
{
    const int64_t from = storage->GetPosition();
    const int64_t to = GetLength();
    if (from >= to)
        return false;
    // Takes everything up to the end of the stream, including an end marker if one is stored.
    CopyRange(writer, from, to);
    return true;
}

bool SaveKitReader::RenameTag(Ref<String> oldTag, Ref<String> newTag, Ref<SaveKitWriter> writer)
{
    if (tagIndex.Get() != nullptr && !tagIndex->Get(oldTag).invalid)
        tagIndex->Rename(oldTag, newTag);
    // The scan comes before the copy, so with a missing tag nothing has been written when this
    // returns false.
    if (!CopyBytesBeforeTag(oldTag, writer))
        return false;
    // Passes over the old marker and tag again, to bring the stream to the length field.
    storage->SetPosition(current.recordStart);
    binaryReader->ReadByte();
    ReadText();
    writer->binaryWriter->Write(format::kRecordMarker);
    writer->binaryWriter->Write(newTag);
    // The length is written unchanged because it does not count the tag. Renaming "ab" to "abcd"
    // makes the record two bytes longer, yet a length of 12 stays 12.
    writer->binaryWriter->Write(binaryReader->ReadInt32());
    // Carries over the renamed record's body and all that follows it, so a later record with the
    // same old tag keeps its name.
    CopyRemainingBytes(writer);
    return true;
}
} // namespace savekit
