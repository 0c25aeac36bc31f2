/*
 * Runs one of two coroutine paths, chosen once in Start from mode. The upload path looks for a
 * usable texture before it starts a request, while the download path applies the fetched image and
 * then waits for a further routine that deletes the stored copy. Each routine gets its own
 * SaveKitWeb from NewWeb, yields until the request's coroutine ends and only then reads failed, so
 * no result is shared between requests. What the requests do share is the component's address,
 * file name, tag and login fields.
 */
#include "game/level/WebTextureStorage.h"

#include <string>

#include "api/logging/Debug.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/web/SaveKitWeb.h"

namespace Game
{
using cilnat::Ref;
using savekit::SaveKitWeb;
using System::String;

namespace
{
// The server's answer that ends a download quietly.
constexpr int kWebTextureQuietFailure = 4;

// A null string becomes empty text, so an absent code or message can still be joined or compared.
std::string WebTextureText(const Ref<String>& text) { return text != nullptr ? text->ToUtf8() : std::string(); }

void LogWebTextureFailure(const Ref<SaveKitWeb>& web)
{
    TolvaEngine::Debug::LogError(String::New(WebTextureText(web->errorCode) + Text::kWebErrorSeparator + WebTextureText(web->errorMessage)));
}
} // namespace

// These are only starting values: the fields are read again whenever a request is built, so a
// change made before that takes effect.
WebTextureStorage::WebTextureStorage()
{
    url = Named(Text::kWebStorageURL);
    webFilename = Named(Text::kWebTextureFile);
    tag = Named(Text::kWebTextureTag);
    webUsername = savekit::SaveKitDefaults::webUsername;
    webPassword = savekit::SaveKitDefaults::webPassword;
}

void WebTextureStorage::Start()
{
    if (mode != WebTextureMode::Upload)
    {
        StartCoroutine(DownloadTextureRoutine());
        return;
    }
    Ref<TolvaEngine::Texture2D> texture = GetTexture();
    if (texture == nullptr)
    {
        TolvaEngine::Debug::LogError(Named(Text::kNoTextureToUploadText));
        return;
    }
    StartCoroutine(UploadTextureRoutine(texture));
}

// Builds a new settings object on each call, so changing one request's settings leaves the others
// alone.
Ref<savekit::SaveKitSettings> WebTextureStorage::CreateSettings()
{
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>();
    settings->webFilename = webFilename;
    settings->SetTag(tag);
    settings->webUsername = webUsername;
    settings->webPassword = webPassword;
    return settings;
}

Ref<SaveKitWeb> WebTextureStorage::NewWeb() { return cilnat::NewObject<SaveKitWeb>(url, CreateSettings()); }

Ref<TolvaEngine::Texture2D> WebTextureStorage::GetTexture()
{
    Ref<TolvaEngine::Material> material = GetComponent<TolvaEngine::Renderer>()->get_material();
    if (material == nullptr)
        return nullptr;
    Ref<TolvaEngine::Texture> texture = material->get_mainTexture();
    // The class is compared for equality, so a type derived from Texture2D is turned away too.
    // This check has to stay before FromObject, which then receives only that exact class.
    if (texture == nullptr || texture.Object()->GetClass() != cilnat::ManagedClassOf<TolvaEngine::Texture2D>())
        return nullptr;
    return Ref<TolvaEngine::Texture2D>::FromObject(texture.Object());
}

// The result matters to DownloadTextureRoutine: false ends it before the delete step, so the
// stored copy stays.
bool WebTextureStorage::ApplyTexture(Ref<TolvaEngine::Texture2D> texture)
{
    Ref<TolvaEngine::Material> material = GetComponent<TolvaEngine::Renderer>()->get_material();
    if (material == nullptr)
    {
        TolvaEngine::Debug::LogError(Named(Text::kNoMaterialText));
        return false;
    }
    material->set_mainTexture(texture);
    return true;
}

WebTextureStorage::Routine WebTextureStorage::UploadTextureRoutine(Ref<TolvaEngine::Texture2D> texture)
{
    Ref<SaveKitWeb> web = NewWeb();
    // The routine resumes here once the upload's coroutine is done; failed says nothing about the
    // outcome before that.
    co_yield StartCoroutine(web->UploadImage(texture));
    if (web->failed)
        LogWebTextureFailure(web);
    else
        TolvaEngine::Debug::Log(Named(Text::kTextureUploadedText));
}

WebTextureStorage::Routine WebTextureStorage::DownloadTextureRoutine()
{
    Ref<SaveKitWeb> web = NewWeb();
    co_yield StartCoroutine(web->Download());
    if (web->failed)
    {
        // The codes are compared as text. A match skips only the log line: the routine still ends,
        // with nothing applied and nothing deleted.
        if (WebTextureText(web->errorCode) != savekit::text::kWebFailures[kWebTextureQuietFailure].code)
            LogWebTextureFailure(web);
        co_return;
    }
    // The stored copy goes only once the texture is on the material: otherwise it would be lost.
    if (!ApplyTexture(web->LoadImage()))
        co_return;
    // A failed delete is logged inside that routine, which then ends normally, so the download
    // message below follows either way.
    co_yield StartCoroutine(DeleteTextureRoutine());
    TolvaEngine::Debug::Log(Named(Text::kTextureDownloadedText));
}

WebTextureStorage::Routine WebTextureStorage::DeleteTextureRoutine()
{
    // Built from the same fields as the download, so it names the same stored copy as long as
    // nobody changes them in between.
    Ref<SaveKitWeb> web = NewWeb();
    co_yield StartCoroutine(web->Delete());
    if (web->failed)
        LogWebTextureFailure(web);
}
} // namespace Game
