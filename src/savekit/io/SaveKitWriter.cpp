#include "savekit/io/SaveKitWriter.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/crypto/SaveKitCipher.h"
#include "savekit/crypto/SaveKitObfuscator.h"
#include "savekit/io/SaveKitReader.h"

namespace savekit
{
using System::String;

SaveKitWriter::SaveKitWriter(Ref<SaveKitSettings> writerSettings)
{
    settings = writerSettings;
    storage = SaveKitStorage::Create(writerSettings, true);
    writtenTags = Tags::New();
    binaryWriter = cilnat::NewObject<System::IO::BinaryWriter>(storage->stream);
}

Ref<SaveKitWriter> SaveKitWriter::Create(Ref<SaveKitSettings> writerSettings) { return cilnat::NewObject<SaveKitWriter>(writerSettings); }

Ref<SaveKitWriter> SaveKitWriter::Create(Ref<String> identifier)
{
    return Create(cilnat::NewObject<SaveKitSettings>(identifier));
}

Ref<SaveKitWriter> SaveKitWriter::Create(Ref<String> identifier, Ref<SaveKitSettings> base)
{
    return Create(base->CloneWithIdentifier(identifier));
}

void SaveKitWriter::Commit(bool merge)
{
    if (mergeFailed)
    {
        // A caller that caught the merge's error must not store the records copied so far in
        // place of the whole stored data.
        TolvaEngine::Debug::LogError(String::New(text::kCommitAfterFailedMergeMessage));
        return;
    }
    if (merge && storage->HasExistingData())
        MergeExisting();
    CommitStorage();
}

void SaveKitWriter::CommitStorage()
{
    // The stored stream is about to take other bytes: positions indexed in the old one would
    // lead a later read into another record's bytes (a wrong value, given silently). Without
    // an index reads scan the new stream; a failing commit only costs the index.
    if (settings->identifier.fullPath.Get() != nullptr)
        SaveKitTagCache::Remove(settings->identifier.fullPath);
    storage->Commit();
}

void SaveKitWriter::Dispose()
{
    if (binaryWriter.Get() != nullptr)
        binaryWriter->Close();
}

bool SaveKitWriter::WriteRecord(uint8_t code, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer)
{
    return WriteRecord(settings->GetTag(), code, valueSerializer, keySerializer);
}

bool SaveKitWriter::WriteRecord(Ref<String> tag, uint8_t code, Ref<SaveKitTypeSerializer> valueSerializer, Ref<SaveKitTypeSerializer> keySerializer)
{
    if (valueSerializer.Get() == nullptr)
    {
        TolvaEngine::Debug::LogError(String::New(text::kNoRecordSerializer));
        return false;
    }
    recordStart = storage->GetPosition();
    recordFailed = false;
    binaryWriter->Write(format::kRecordMarker);
    binaryWriter->Write(tag);
    lengthFieldPosition = storage->GetPosition();
    binaryWriter->Write(int32_t(0));
    if (settings->encrypt)
        binaryWriter->Write(settings->encryptionType != 0 ? format::kObfuscationMarker : format::kCipherMarker);
    if (code != format::kSingle)
        binaryWriter->Write(code);
    binaryWriter->Write(format::kHeaderEnd);
    binaryWriter->Write(valueSerializer->hash);
    if (keySerializer.Get() != nullptr)
        binaryWriter->Write(keySerializer->hash);
    return true;
}

void SaveKitWriter::WriteTerminator() { binaryWriter->Write(format::kTerminator); }

void SaveKitWriter::EndRecord()
{
    const int64_t end = storage->GetPosition();
    storage->SetPosition(lengthFieldPosition);
    binaryWriter->Write(int32_t(end - lengthFieldPosition - 4));
    storage->SetPosition(end);
    lengthFieldPosition = 0;
}

void SaveKitWriter::MarkTagWritten(Ref<String> tag) { writtenTags->Add(tag); }

bool SaveKitWriter::FinishRecord(Ref<String> tag)
{
    if (recordFailed)
    {
        // Taken back out, so the stored record of this tag survives the save.
        storage->SetLength(recordStart);
        storage->SetPosition(recordStart);
        lengthFieldPosition = 0;
        recordFailed = false;
        return false;
    }
    WriteTerminator();
    EndRecord();
    MarkTagWritten(tag);
    return true;
}

int32_t SaveKitWriter::BeginBlock()
{
    const int32_t start = int32_t(storage->GetPosition());
    binaryWriter->Write(int32_t(1));
    return start;
}

void SaveKitWriter::EndBlock(int32_t start)
{
    const int64_t end = storage->GetPosition();
    storage->SetPosition(start);
    binaryWriter->Write(int32_t(end - start));
    storage->SetPosition(end);
}

void SaveKitWriter::WriteRaw(Ref<Bytes> bytes)
{
    if (bytes.Get() != nullptr && bytes->Length() > 0)
        binaryWriter->Write(bytes);
}

Ref<SaveKitWriter> SaveKitWriter::CreateMemoryWriter()
{
    Ref<SaveKitSettings> memory = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    memory->encrypt = false;
    memory->encryptionType = settings->encryptionType;
    return Create(memory);
}

Ref<SaveKitWriter::Bytes> SaveKitWriter::EncryptRecord(Ref<SaveKitWriter> memoryWriter, Ref<String> password)
{
    Ref<Bytes> plain = memoryWriter->storage->GetBytes();
    if (memoryWriter->settings->encryptionType != 0)
        return SaveKitObfuscator::Obfuscate(plain, password);
    return cilnat::NewObject<SaveKitCipher>(password, 0)->Encrypt(plain);
}

void SaveKitWriter::MergeWith(Ref<SaveKitReader> reader)
{
    cilnat::Using(reader, [&] {
        try
        {
            reader->CopyRecordsExcept(writtenTags, this);
        }
        catch (...)
        {
            mergeFailed = true;
            throw;
        }
    });
}

void SaveKitWriter::MergeExisting() { MergeWith(SaveKitReader::Create(settings)); }

void SaveKitWriter::MergeFromBytes(Ref<Bytes> bytes) { MergeWith(cilnat::NewObject<SaveKitReader>(bytes, settings)); }

void SaveKitWriter::MergeFromBytes(Ref<Bytes> bytes, bool commit)
{
    MergeFromBytes(bytes);
    if (commit)
        CommitStorage();
}

bool SaveKitWriter::RenameTag(Ref<String> oldTag, Ref<String> newTag)
{
    Ref<SaveKitReader> reader = SaveKitReader::Create(settings);
    return cilnat::Using(reader, [&] { return reader->RenameTag(oldTag, newTag, this); });
}

bool SaveKitWriter::RenameTag(Ref<String> newTag) { return RenameTag(settings->GetTag(), newTag); }

void SaveKitWriter::WriteValue(Ref<System::Object> value, Ref<SaveKitTypeSerializer> serializer)
{
    if (serializer.Get() != nullptr)
    {
        serializer->Write(value, this);
        return;
    }
    ReportMissingSerializer(text::kNoSerializerOpen, System::TypeOps::Of(value->GetClass()), text::kNoSerializerClose);
}

void SaveKitWriter::ReportMissingSerializer(const char* open, Ref<System::Type> type, const char* close)
{
    const std::string message = std::string(open) + type->ToString()->ToUtf8() + close;
    TolvaEngine::Debug::LogError(String::New(message));
    recordFailed = true;
}
} // namespace savekit
