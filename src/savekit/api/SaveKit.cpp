/*
 * Carries out the raw, image, object, audio and caching calls, mostly as one settings object and a
 * single writer or reader pass. Text and text asset overloads are reduced to byte arrays and end
 * in WriteRaw, the one place that tells a raw save from an append. Loads hand a lambda to Reading
 * and return what it returns. LoadAudio takes another road: it uses the settings for the path and
 * extension and fetches the file through a WWW request. The extension and platform checks log and
 * let the call go on, so a logged error does not mean that nothing was done.
 */
#include "savekit/api/SaveKit.h"

#include <chrono>
#include <thread>

#include "api/assets/TextAsset.h"
#include "api/audio/AudioClip.h"
#include "api/logging/Debug.h"
#include "api/rendering/ImageConversion.h"
#include "api/rendering/Texture.h"
#include "api/runtime/Application.h"
#include "api/web/WWW.h"
#include "cilnat/System/Text/Encoding.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/settings/SaveKitDefaults.h"

namespace savekit
{
using System::String;
using TolvaEngine::Debug;

namespace
{
void ApiLogError(const char* message) { Debug::LogError(String::New(message)); }

Ref<SaveKit::Bytes> ApiUtf8Bytes(Ref<String> text)
{
    return Ref<SaveKit::Bytes>::FromObject(System::Text::Encoding::UTF8()->GetBytes(text).Object());
}

// A missing extension gives the empty string and any other is lower-cased, so a literal compared
// with the result must itself be lower case to match.
Ref<String> ApiLowerExtension(const SaveKitSettings& settings)
{
    return settings.identifier.extension.Get() != nullptr ? settings.identifier.extension->ToLower() : String::Empty();
}

// Null text matches no literal, not even an empty one.
bool MatchesText(Ref<String> text, const char* literal) { return text.Get() != nullptr && text->ToUtf8() == literal; }

// The whole stored data from its start.
Ref<SaveKit::Bytes> ReadAllOf(Ref<SaveKitSettings> settings)
{
    return SaveKit::Reading(settings, [](Ref<SaveKitReader> reader) { return reader->ReadAllBytes(); });
}
} // namespace

Ref<SaveKitSettings> SaveKit::SettingsFor(Ref<String> identifier) { return cilnat::NewObject<SaveKitSettings>(identifier); }

Ref<SaveKitSettings> SaveKit::SettingsFor(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return settings->CloneWithIdentifier(identifier);
}

// Raw saves and appends all end here. The settings may be changed because SettingsFor has given
// the call an object of its own, so a caller's template keeps its mode.
void SaveKit::WriteRaw(Ref<SaveKitSettings> settings, Ref<Bytes> bytes, bool append)
{
    // Set before Writing, which makes the writer on these settings.
    if (append)
        settings->appendMode = SaveKitSettings::kAppend;
    // Merging is off: raw bytes carry no tagged records that could be matched against stored ones.
    Writing(settings, false, [&](Ref<SaveKitWriter> writer) {
        // Null or empty bytes write nothing, but the lambda does not answer false, so the commit
        // still runs.
        if (bytes.Get() != nullptr && bytes->Length() > 0)
            writer->WriteRaw(bytes);
    });
}

void SaveKit::SaveRaw(Ref<Bytes> bytes, Ref<String> identifier) { WriteRaw(SettingsFor(identifier), bytes, false); }
void SaveKit::SaveRaw(Ref<Bytes> bytes, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    WriteRaw(SettingsFor(identifier, settings), bytes, false);
}
void SaveKit::SaveRaw(Ref<String> text, Ref<String> identifier) { SaveRaw(ApiUtf8Bytes(text), identifier); }
void SaveKit::SaveRaw(Ref<String> text, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    SaveRaw(ApiUtf8Bytes(text), identifier, settings);
}
void SaveKit::SaveRaw(Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier) { SaveRaw(asset->get_bytes(), identifier); }
void SaveKit::SaveRaw(Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    SaveRaw(asset->get_bytes(), identifier, settings);
}

void SaveKit::AppendRaw(Ref<Bytes> bytes, Ref<String> identifier) { WriteRaw(SettingsFor(identifier), bytes, true); }
void SaveKit::AppendRaw(Ref<Bytes> bytes, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    WriteRaw(SettingsFor(identifier, settings), bytes, true);
}
void SaveKit::AppendRaw(Ref<String> text, Ref<String> identifier) { AppendRaw(ApiUtf8Bytes(text), identifier); }
void SaveKit::AppendRaw(Ref<String> text, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    AppendRaw(ApiUtf8Bytes(text), identifier, settings);
}
void SaveKit::AppendRaw(Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier) { AppendRaw(asset->get_bytes(), identifier); }
void SaveKit::AppendRaw(Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    AppendRaw(asset->get_bytes(), identifier, settings);
}

void SaveKit::SaveImage(Ref<TolvaEngine::Texture2D> texture, Ref<String> identifier)
{
    Ref<SaveKitSettings> settings = SettingsFor(identifier);
    if (!MatchesText(ApiLowerExtension(*settings), text::kPngExtension))
        ApiLogError(text::kNotPngMessage);
    // The encoding runs inside the lambda, once the writer exists. The PNG bytes go in with no tag
    // or record around them, which is why LoadImage can take the whole stored data as one picture.
    Writing(settings, false, [&](Ref<SaveKitWriter> writer) { writer->WriteRaw(TolvaEngine::ImageConversion::EncodeToPNG(texture)); });
}

Ref<SaveKit::Bytes> SaveKit::LoadRaw(Ref<String> identifier) { return ReadAllOf(SettingsFor(identifier)); }

Ref<SaveKit::Bytes> SaveKit::LoadRaw(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return ReadAllOf(SettingsFor(identifier, settings));
}

Ref<System::Object> SaveKit::LoadObject(Ref<String> identifier)
{
    Ref<SaveKitSettings> s = SettingsFor(identifier);
    // The lambda may hold s by reference because Reading calls it before returning. The tag comes
    // from the same settings the reader was made on.
    return Reading(s, [&](Ref<SaveKitReader> reader) { return reader->ReadObject(s->GetTag()); });
}

Ref<System::Object> SaveKit::LoadObject(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    Ref<SaveKitSettings> s = SettingsFor(identifier, settings);
    return Reading(s, [&](Ref<SaveKitReader> reader) { return reader->ReadObject(s->GetTag()); });
}

Ref<SaveKitLoadedData> SaveKit::LoadAll(Ref<String> identifier)
{
    return Reading(SettingsFor(identifier), [](Ref<SaveKitReader> reader) { return reader->ReadAll(); });
}

Ref<SaveKitLoadedData> SaveKit::LoadAll(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return Reading(SettingsFor(identifier, settings), [](Ref<SaveKitReader> reader) { return reader->ReadAll(); });
}

Ref<TolvaEngine::Texture2D> SaveKit::LoadImage(Ref<String> identifier)
{
    if (TolvaEngine::Application::get_platform() == SaveKitDefaults::kPreferencesOnlyPlatform)
        ApiLogError(text::kNoImagesMessage);
    Ref<SaveKitSettings> settings = SettingsFor(identifier);
    if (!settings->IsImagePath())
        ApiLogError(text::kNoImagePathMessage);
    // The byte array selects the other overload, which makes the texture. The reader is already
    // disposed by then, as the bytes were read in full.
    return LoadImage(ReadAllOf(settings));
}

Ref<TolvaEngine::Texture2D> SaveKit::LoadImage(Ref<Bytes> bytes)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(1, 1);
    TolvaEngine::ImageConversion::LoadImage(texture, bytes);
    return texture;
}

Ref<TolvaEngine::AudioClip> SaveKit::LoadAudio(Ref<String> identifier)
{
    const int32_t platform = TolvaEngine::Application::get_platform();
    if (platform == SaveKitDefaults::kPreferencesOnlyPlatform)
        ApiLogError(text::kNoAudioFilesMessage);
    Ref<SaveKitSettings> settings = SettingsFor(identifier);
    Ref<String> extension = ApiLowerExtension(*settings);
    // Entry 0 of the table belongs to the Ogg message and entry 1 to the MP3 message below, so a
    // change in the table's order must be matched here.
    if (MatchesText(extension, text::kAudioExtensions[0]) && (platform == 1 || platform == 2))
        ApiLogError(text::kOggPlatformMessage);
    if (MatchesText(extension, text::kAudioExtensions[1]) && (platform == 8 || platform == 11))
        ApiLogError(text::kMp3PlatformMessage);
    // The request takes a URL, so the local path gets a prefix. The loop below holds the calling
    // thread, looking again after each sleep of about a millisecond, because the finished clip is
    // this method's return value.
    Ref<TolvaEngine::WWW> download = cilnat::NewObject<TolvaEngine::WWW>(String::New(text::kLocalFilePrefix) + settings->identifier.fullPath);
    // A local request completes on the engine's threads.
    while (!download->get_isDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read after the wait, when the request has its final state. Null and empty both mean no
    // error; any other text is logged and the clip step still runs.
    Ref<String> error = download->get_error();
    if (!String::IsNullOrEmpty(error))
        Debug::LogError(error);
    // The engine's operation that turns a finished download into a clip is called directly
    // (this engine has no lookup of it by name); it logs why when it gives null. The clip
    // keeps its own copy of the bytes, so the download goes now.
    Ref<TolvaEngine::AudioClip> clip = TolvaEngine::WWW::CreateAudioClip(download);
    download->Dispose();
    return clip;
}

void SaveKit::CacheFile(Ref<String> identifier)
{
    // Reading hands back the lambda's result, so the 0 is there to give it one; CacheFile drops
    // it.
    Reading(SettingsFor(identifier), [](Ref<SaveKitReader> reader) {
        reader->BuildCache();
        return 0;
    });
}
} // namespace savekit
