// Untrusted identifier texts through the save kit's settings, and untrusted preference values
// read through its preferences storage. The first line of the input is the identifier, the
// rest the value stored under its preference key. Bad input may raise managed exceptions
// (a value that is no Base64 raises FormatException); it must never crash, hang or touch a
// file.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "SaveKitFuzzRuntime.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitStorage.h"

namespace
{
using cilnat::Ref;
using System::String;

std::map<std::string, std::string>& Prefs()
{
    static std::map<std::string, std::string> prefs;
    return prefs;
}
std::string Text(System::Object* s) { return Ref<String>::FromObject(s)->ToUtf8(); }
bool TrySetNative(System::Object* key, System::Object* value)
{
    Prefs()[Text(key)] = Text(value);
    return true;
}
System::Object* GetNative(System::Object* key, System::Object* defaultValue)
{
    auto it = Prefs().find(Text(key));
    return it != Prefs().end() ? String::New(it->second).Get() : defaultValue;
}
bool HasKeyNative(System::Object* key) { return Prefs().count(Text(key)) != 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = fuzz::StartSaveKitRuntime({
        {"TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", reinterpret_cast<void*>(&TrySetNative)},
        {"TolvaEngine.PlayerPrefs::GetString(System.String,System.String)", reinterpret_cast<void*>(&GetNative)},
        {"TolvaEngine.PlayerPrefs::HasKey(System.String)", reinterpret_cast<void*>(&HasKeyNative)},
    });
    if (!started)
        std::abort();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view identifier = input.substr(0, newline);
    const std::string_view value = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    Prefs().clear();

    fuzz::TryManaged([&] {
        Ref<String> text = String::New(identifier);
        Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(text);
        const savekit::SaveKitIdentifier& id = settings->identifier;
        for (int32_t kind = -1; kind <= 2; ++kind)
            id.GetPath(kind);
        id.GetFolderPath();
        id.GetResourcePath();
        settings->IsImagePath();
        settings->CloneWithIdentifier(text);
        settings->SetMeshSettingsFromBytes(settings->GetMeshSettingsBytes());

        // The value under the settings' preference key, read and appended to.
        settings->saveLocation = savekit::SaveKitSettings::kPreferences;
        if (id.IsURL())
            return;
        Prefs()[id.relativePath->ToUtf8()] = std::string(value);
        Ref<savekit::SaveKitStorage> reader = savekit::SaveKitStorage::Create(settings, false);
        Ref<cilnat::Array<uint8_t>> bytes = reader->GetBytes();
        settings->appendMode = 1;
        Ref<savekit::SaveKitStorage> writer = savekit::SaveKitStorage::Create(settings, true);
        writer->stream->Write(bytes, 0, bytes->Length() < 64 ? bytes->Length() : 64);
        writer->Commit();
    });
    return 0;
}
