/*
 * Loads a save from a text asset while the storage is constructed, so a missing asset fails there
 * and not at the first read. The methods that concern stored data only log an error.
 */
#include "savekit/storage/SaveKitResourcesStorage.h"

#include "api/assets/Resources.h"
#include "api/assets/TextAsset.h"
#include "api/logging/Debug.h"
#include "savekit/SaveKitText.h"

namespace savekit
{
using System::String;

SaveKitResourcesStorage::SaveKitResourcesStorage(Ref<SaveKitSettings> settings)
{
    this->settings = settings;
    const SaveKitIdentifier& id = settings->identifier;
    CheckExtension(id);
    Ref<String> path = id.GetResourcePath();
    // Null when nothing is found at the path and also when the asset there is of another type;
    // both count as missing.
    Ref<TolvaEngine::TextAsset> asset = cilnat::As<TolvaEngine::TextAsset>(TolvaEngine::Resources::Load(path));
    if (asset.IsNull())
    {
        Ref<String> message = String::New(text::kMissingResourceMessage) + path;
        TolvaEngine::Debug::LogError(message);
        cilnat::Raise(cilnat::NewException(cilnat::ClassSlot<System::IO::FileNotFoundException>(), message->ToUtf8().c_str()));
    }
    stream = System::IO::MemoryStream::New(asset->get_bytes());
}

void SaveKitResourcesStorage::CheckExtension(const SaveKitIdentifier& id)
{
    // The null test must come first, as the extension is dereferenced next; a null extension is
    // logged like a wrong one.
    if (id.extension.Get() == nullptr || id.extension->ToUtf8() != text::kResourceExtension)
        TolvaEngine::Debug::LogError(String::New(text::kResourceExtensionMessage) + id.relativePath);
}

void SaveKitResourcesStorage::Commit() { TolvaEngine::Debug::LogError(String::New(text::kResourcesReadOnlyMessage)); }

bool SaveKitResourcesStorage::HasExistingData()
{
    TolvaEngine::Debug::LogError(String::New(text::kResourcesReadOnlyMessage));
    return false;
}
} // namespace savekit
