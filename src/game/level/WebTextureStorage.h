#pragma once
// Keeps a texture on the web storage through the save kit's web back end. Upload mode sends
// the renderer's main texture under the tag; download mode fetches it, puts it on the
// material and, once it is on it, deletes the stored copy. Every failure is logged; nothing
// is retried.
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
class SaveKitWeb;
}

namespace Game
{
// 0 uploads; any other value downloads.
enum class WebTextureMode : int32_t
{
    Upload = 0,
    Download = 1,
};

class WebTextureStorage : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(WebTextureStorage, TolvaEngine::MonoBehaviour)
public:
    using Routine = cilnat::Ref<System::Collections::IEnumerator>;

    // The kit's default web user name and password.
    WebTextureStorage();

    CIL_FIELD(public, WebTextureMode, mode) = WebTextureMode::Upload;
    CIL_FIELD(public, cilnat::Ref<System::String>, url);
    CIL_FIELD(public, cilnat::Ref<System::String>, webFilename);
    CIL_FIELD(public, cilnat::Ref<System::String>, tag);
    CIL_FIELD(public, cilnat::Ref<System::String>, webUsername);
    CIL_FIELD(public, cilnat::Ref<System::String>, webPassword);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, cilnat::Ref<savekit::SaveKitSettings>, CreateSettings, ());
    // The material's main texture when it is exactly a Texture2D, else null.
    CIL_METHOD(public, cilnat::Ref<TolvaEngine::Texture2D>, GetTexture, ());
    // False, logged, when the renderer has no material.
    CIL_METHOD(public, bool, ApplyTexture, (cilnat::Ref<TolvaEngine::Texture2D> texture));
    CIL_METHOD(public, Routine, UploadTextureRoutine, (cilnat::Ref<TolvaEngine::Texture2D> texture));
    CIL_METHOD(public, Routine, DownloadTextureRoutine, ());
    CIL_METHOD(public, Routine, DeleteTextureRoutine, ());

private:
    cilnat::Ref<savekit::SaveKitWeb> NewWeb();
};
} // namespace Game
