/*
 * Holds a save in a memory stream and, on Commit, copies it into an array that GetBytes hands out
 * from then on.
 */
#include "savekit/storage/SaveKitMemoryStorage.h"

namespace savekit
{
using Bytes = cilnat::Array<uint8_t>;

SaveKitMemoryStorage::SaveKitMemoryStorage()
{
    settings = cilnat::NewObject<SaveKitSettings>();
    stream = System::IO::MemoryStream::New();
}

SaveKitMemoryStorage::SaveKitMemoryStorage(Ref<SaveKitSettings> settings)
{
    this->settings = settings;
    stream = System::IO::MemoryStream::New();
}

SaveKitMemoryStorage::SaveKitMemoryStorage(Ref<Bytes> bytes)
{
    settings = cilnat::NewObject<SaveKitSettings>();
    stream = System::IO::MemoryStream::New(bytes);
}

void SaveKitMemoryStorage::Commit()
{
    Ref<System::IO::MemoryStream> copy = System::IO::MemoryStream::New();
    if (settings->bufferMode == SaveKitSettings::kStreamed)
        CopyChunkedTo(copy);
    else
        CopyAllTo(copy);
    resultBytes = copy->ToArray();
}

// Null means not yet committed. Committing an empty stream gives an array of length 0, not null,
// so that too counts as a result.
Ref<Bytes> SaveKitMemoryStorage::GetBytes() { return resultBytes.Get() != nullptr ? resultBytes : SaveKitStorage::GetBytes(); }
} // namespace savekit
