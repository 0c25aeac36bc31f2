/*
 * Picks the storage class for a save from its settings and supplies the stream copying that the
 * storages share. The constructor of the chosen class opens the stream, readers and writers work
 * on it, and its Commit decides what becomes of the bytes. GetBytes and the copying methods here
 * move the stream's position, so a caller that still needs it must keep it.
 */
#include "savekit/storage/SaveKitStorage.h"

#include "api/logging/Debug.h"
#include "api/runtime/Application.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/storage/SaveKitFileStorage.h"
#include "savekit/storage/SaveKitMemoryStorage.h"
#include "savekit/storage/SaveKitPrefsStorage.h"
#include "savekit/storage/SaveKitResourcesStorage.h"

namespace savekit
{
using Bytes = cilnat::Array<uint8_t>;

Ref<SaveKitStorage> SaveKitStorage::Create(Ref<SaveKitSettings> settings, bool forWriting)
{
    if (settings->identifier.IsURL())
        return cilnat::NewObject<SaveKitMemoryStorage>(settings);
    switch (settings->saveLocation)
    {
    case SaveKitSettings::kPreferences:
        return cilnat::NewObject<SaveKitPrefsStorage>(settings, forWriting);
    case SaveKitSettings::kFile:
        if (TolvaEngine::Application::get_platform() == SaveKitDefaults::kPreferencesOnlyPlatform)
        {
            TolvaEngine::Debug::LogError(System::String::New(text::kNoFilesMessage));
            return cilnat::NewObject<SaveKitPrefsStorage>(settings, forWriting);
        }
        return cilnat::NewObject<SaveKitFileStorage>(settings, forWriting);
    case SaveKitSettings::kResources:
        return cilnat::NewObject<SaveKitResourcesStorage>(settings);
    case SaveKitSettings::kMemory:
        return cilnat::NewObject<SaveKitMemoryStorage>(settings);
    default:
        return nullptr;
    }
}

Ref<SaveKitStorage> SaveKitStorage::CreateFromBytes(Ref<Bytes> bytes) { return cilnat::NewObject<SaveKitMemoryStorage>(bytes); }

Ref<Bytes> SaveKitStorage::GetBytes()
{
    stream->set_Position(0);
    const int64_t length = stream->get_Length();
    if (length > INT32_MAX)
        cilnat::RaiseNew<System::IO::IOException>("Stream was too long.");
    Ref<Bytes> bytes = Bytes::New(int32_t(length));
    int32_t done = 0;
    while (done < bytes->Length())
    {
        // One read may give fewer bytes than asked for: 10 bytes can arrive as 6 and then 4, the
        // second read starting at offset 6.
        const int32_t n = stream->Read(bytes, done, bytes->Length() - done);
        // The stream ended before its stated length; the rest of the array stays zero.
        if (n == 0)
            break;
        done += n;
    }
    return bytes;
}

Ref<Bytes> SaveKitStorage::ReadBytes(int32_t n)
{
    Ref<Bytes> bytes = Bytes::New(n);
    stream->Read(bytes, 0, n);
    return bytes;
}

void SaveKitStorage::CopyAllTo(Ref<System::IO::Stream> destination)
{
    Ref<Bytes> bytes = GetBytes();
    // The base GetBytes leaves the position at the number of bytes it read, so zeros after an
    // early end are not written.
    destination->Write(bytes, 0, int32_t(stream->get_Position()));
}

void SaveKitStorage::CopyChunkedTo(Ref<System::IO::Stream> destination)
{
    stream->set_Position(0);
    Ref<Bytes> buffer = Bytes::New(settings->bufferSize);
    // Only the n bytes just read are written, as the buffer's tail may hold older ones: with a
    // bufferSize of 4, 10 bytes can go out as 4, 4 and 2.
    for (int32_t n; (n = stream->Read(buffer, 0, buffer->Length())) > 0;)
        destination->Write(buffer, 0, n);
}
} // namespace savekit
