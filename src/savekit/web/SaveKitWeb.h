#pragma once
// SaveKitWeb: save data kept on the game's save server. One object serves one URL
// identifier; each operation is a coroutine that posts one form to the server and, when the
// request is done, examines the response (done, failed and the error texts describe the
// latest operation). Results are read afterwards: the body as bytes or text, the typed
// loads through a reader over it, the file list, or a copy into a local save, which is
// written only when the download brought data and no failure.
// The typed uploads and loads are declared here and defined in SaveKitWebTyped.h.
#include "api/web/WWW.h"
#include "api/web/WebForm.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/MultiArray.h"
#include "savekit/settings/SaveKitSettings.h"

namespace TolvaEngine
{
class Texture2D;
}
namespace cilnat
{
class ImageBuilder;
}

namespace savekit
{
class SaveKitReader;

class SaveKitWeb : public System::Object
{
    CIL_CLASS(SaveKitWeb, System::Object)
public:
    using Bytes = cilnat::Array<uint8_t>;
    using Strings = cilnat::Array<Ref<System::String>>;
    using Enumerator = Ref<System::Collections::IEnumerator>;

    CIL_CONSTRUCTOR(public, explicit SaveKitWeb, (Ref<System::String> identifier));
    // A copy of the settings with the identifier parsed into it; the caller's object stays
    // as it was. Null settings raise NullReferenceException.
    CIL_CONSTRUCTOR(public, SaveKitWeb, (Ref<System::String> identifier, Ref<SaveKitSettings> baseSettings));

    CIL_FIELD(public, bool, done);     // set by the first completed operation, never cleared
    CIL_FIELD(public, bool, failed);   // the latest completed operation failed
    CIL_FIELD(public, Ref<System::String>, errorMessage);
    CIL_FIELD(public, Ref<System::String>, errorCode);
    CIL_FIELD(public, int32_t, passwordMode);   // 0: the web password goes as its MD5 digest
    CIL_FIELD(public, Ref<SaveKitSettings>, settings);
    CIL_FIELD(public, Ref<TolvaEngine::WWW>, request);   // the latest operation's

    // Operations: each enumerator, run as a coroutine, sends one request.
    CIL_METHOD(public, Enumerator, Upload, (Ref<Bytes> data));
    // The text's UTF-8 bytes.
    CIL_METHOD(public, Enumerator, Upload, (Ref<System::String> data));
    // Encoded as PNG when the coroutine first runs.
    CIL_METHOD(public, Enumerator, UploadImage, (Ref<TolvaEngine::Texture2D> texture));
    // The raw bytes of the local save, read when the coroutine first runs.
    CIL_METHOD(public, Enumerator, UploadFile, (Ref<System::String> identifier));
    CIL_METHOD(public, Enumerator, Download, ());
    CIL_METHOD(public, Enumerator, Delete, ());
    CIL_METHOD(public, Enumerator, DownloadFileList, ());
    // One whole record of the value under the settings' tag, posted to the URL without its
    // query. Every form of the writer's tag write: a value, arrays of rank 1 to 3, a
    // dictionary, list, hash set, queue or stack.
    template<class T> Enumerator Upload(const T& value);

    // Results of the latest request; before any request they raise NullReferenceException.
    CIL_METHOD(public, Ref<Bytes>, get_bytes, ()) { return request->get_responseBytes(); }
    CIL_METHOD(public, Ref<System::String>, get_text, ()) { return request->get_responseText(); }
    CIL_METHOD(public, float, get_downloadProgress, ()) { return request->get_progress(); }
    CIL_METHOD(public, float, get_uploadProgress, ()) { return request->get_uploadProgress(); }
    CIL_PROPERTY(bytes, get_bytes, );
    CIL_PROPERTY(text, get_text, );
    CIL_PROPERTY(downloadProgress, get_downloadProgress, );
    CIL_PROPERTY(uploadProgress, get_uploadProgress, );
    // The body after the running and data checks (which log and go on).
    CIL_METHOD(public, Ref<Bytes>, LoadBytes, ());
    // A new texture the checked body is loaded into.
    CIL_METHOD(public, Ref<TolvaEngine::Texture2D>, LoadImage, ());
    // The body's lines, empty ones dropped.
    CIL_METHOD(public, Ref<Strings>, GetFileList, ());

    // Local copies of the download. Only a finished request that failed in no way and brought
    // bytes is copied; otherwise the kit's error is logged, the local save stays as it was and
    // the answer is false. A save replaces the local data whole through the storage's commit
    // (there is no delete before it); an append adds the body at its end. With settings, a
    // copy of them with the identifier parsed in.
    CIL_METHOD(public, bool, SaveToLocal, (Ref<System::String> identifier));
    CIL_METHOD(public, bool, SaveToLocal, (Ref<System::String> identifier, Ref<SaveKitSettings> localSettings));
    CIL_METHOD(public, bool, AppendToLocal, (Ref<System::String> identifier));
    CIL_METHOD(public, bool, AppendToLocal, (Ref<System::String> identifier, Ref<SaveKitSettings> localSettings));

    // The typed loads (tag forms): a reader over the checked body with these settings,
    // disposed on every path.
    template<class T> T Load(Ref<System::String> tag);
    template<class T> void LoadInto(Ref<System::String> tag, const T& target);
    template<class T> Ref<cilnat::Array<T>> LoadArray(Ref<System::String> tag);
    template<class T> void LoadArrayInto(Ref<System::String> tag, Ref<cilnat::Array<T>> target);
    template<class T> Ref<cilnat::MultiArray<T, 2>> Load2DArray(Ref<System::String> tag);
    template<class T> Ref<cilnat::MultiArray<T, 3>> Load3DArray(Ref<System::String> tag);
    template<class K, class V> Ref<System::Collections::Generic::Dictionary<K, V>> LoadDictionary(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::List<T>> LoadList(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::HashSet<T>> LoadHashSet(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Queue<T>> LoadQueue(Ref<System::String> tag);
    template<class T> Ref<System::Collections::Generic::Stack<T>> LoadStack(Ref<System::String> tag);

    // What the operations share.
    // Logs when a request exists and has not finished; the caller goes on.
    CIL_METHOD(public, void, RunningCheck, ());
    // Sets failed and the error texts from the latest request; true for a failure.
    CIL_METHOD(public, bool, CheckResponse, ());
    // The failure a finished request reports, without touching this object: a network or
    // HTTP error, or a body that is exactly one of the server's failure codes.
    static bool FindFailure(Ref<TolvaEngine::WWW> www, Ref<System::String>& code, Ref<System::String>& message);
    // File name, tag, user and password fields.
    CIL_METHOD(public, Ref<TolvaEngine::WebForm>, BaseForm, ());
    CIL_METHOD(public, Ref<TolvaEngine::WebForm>, UploadForm, (Ref<Bytes> data));
    CIL_METHOD(public, Ref<TolvaEngine::WebForm>, DownloadForm, ());
    CIL_METHOD(public, Ref<TolvaEngine::WebForm>, DeleteForm, ());
    CIL_METHOD(public, Ref<TolvaEngine::WebForm>, FileListForm, ());
    // The web password as the server expects it: 32 lower-case hexadecimal digits of its MD5
    // digest in mode 0, else as stored.
    CIL_METHOD(public, Ref<System::String>, PasswordText, ());
    // The raw identifier without the options that carry secrets (the kit's password, the web
    // user name and password): the settings took them already, the URL must not carry them
    // to server logs and proxies.
    CIL_METHOD(public, Ref<System::String>, RequestURL, ());
    CIL_STATIC_METHOD(public, Ref<System::String>, WithoutSecretOptions, (Ref<System::String> url));

protected:
    SaveKitWeb() {}

private:
    Ref<TolvaEngine::WebForm> ModeForm(const char* mode, bool withType);
    // The body when it may replace or extend a local save, else null (logged).
    Ref<Bytes> DownloadedData();
    bool CopyToLocal(Ref<System::String> identifier, Ref<SaveKitSettings> localSettings, bool append);
    template<class F> auto WithReader(F read);
};

// The web storage's classes into the kit's image.
void RegisterSaveKitWebClasses(cilnat::ImageBuilder& image);
} // namespace savekit
