/*
 * Keeps a save as Base64 text in the engine's preferences. For reading, the constructor decodes
 * the entry into a memory stream; a writer starts empty, and Commit takes the whole stream and
 * replaces the entry or joins the bytes to it.
 */
#include "savekit/storage/SaveKitPrefsStorage.h"

#include <cstring>

#include "api/prefs/PlayerPrefs.h"
#include "cilnat/System/Convert.h"

namespace savekit
{
using TolvaEngine::PlayerPrefs;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
Ref<Bytes> FromBase64(Ref<System::String> text) { return Ref<Bytes>::FromObject(System::Convert::FromBase64String(text).Object()); }
} // namespace

SaveKitPrefsStorage::SaveKitPrefsStorage(Ref<SaveKitSettings> settings, bool forWriting)
{
    this->settings = settings;
    if (!forWriting && PlayerPrefs::HasKey(Key()))
        stream = System::IO::MemoryStream::New(FromBase64(PlayerPrefs::GetString(Key())));
    else
        stream = System::IO::MemoryStream::New();
}

void SaveKitPrefsStorage::Commit()
{
    Ref<Bytes> bytes = GetBytes();
    if (settings->appendMode == SaveKitSettings::kAppend)
        Append(bytes);
    else
        Store(bytes);
}

bool SaveKitPrefsStorage::HasExistingData() { return PlayerPrefs::HasKey(Key()); }

void SaveKitPrefsStorage::Store(Ref<Bytes> bytes) { PlayerPrefs::SetString(Key(), System::Convert::ToBase64String(bytes)); }

void SaveKitPrefsStorage::Append(Ref<Bytes> bytes)
{
    if (!PlayerPrefs::HasKey(Key()))
    {
        Store(bytes);
        return;
    }
    // The bytes are joined, not the texts, since padding may end the stored text: byte 1 is "AQ=="
    // and bytes 2, 3 are "AgM=", but 1, 2, 3 together are "AQID".
    Ref<Bytes> stored = FromBase64(PlayerPrefs::GetString(Key()));
    // Added in 64 bits so that the limit can be tested: two arrays of 1,500,000,000 bytes make
    // 3,000,000,000, more than an int32_t holds.
    const int64_t total = int64_t(stored->Length()) + bytes->Length();
    if (total > INT32_MAX)
        cilnat::RaiseNew<System::OverflowException>();
    Ref<Bytes> joined = Bytes::New(int32_t(total));
    if (stored->Length() > 0)
        std::memcpy(joined->Data(), stored->Data(), size_t(stored->Length()));
    if (bytes->Length() > 0)
        std::memcpy(joined->Data() + stored->Length(), bytes->Data(), size_t(bytes->Length()));
    Store(joined);
}
} // namespace savekit
