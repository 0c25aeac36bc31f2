/*
 * Builds the forms posted to the save server and interprets the answers. An operation call only
 * wraps this object in an enumerator; the enumerator's first step asks for a form and stores the
 * new request in the request field, and its second step calls CheckResponse. The result methods
 * read that same field, so they belong after the coroutine has ended. Local copies pass a stricter
 * gate than loads: DownloadedData refuses unfinished, empty or failed responses, while LoadBytes
 * logs and still hands out the body.
 */
#include "savekit/web/SaveKitWeb.h"

#include "api/logging/Debug.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Text/Encoding.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/crypto/SaveKitMD5.h"
#include "savekit/web/SaveKitWebOperation.h"

namespace savekit
{
using System::String;
using TolvaEngine::WebForm;

namespace
{
Ref<String> WebText(const char* utf8) { return String::New(utf8); }
// Settings fields may be null; the form then carries an empty string, so the set of posted fields
// stays the same.
Ref<String> WebOrEmpty(Ref<String> s) { return s.Get() != nullptr ? s : String::Empty(); }

// Taking the table as an array reference lets N follow its length, so tables of different sizes
// share this one function. The comparison is exact, so the key has to be lower-cased beforehand.
template<size_t N>
bool IsSpelling(const std::string& key, const char* const (&spellings)[N])
{
    for (const char* spelling : spellings)
        if (key == spelling)
            return true;
    return false;
}

// An option of the query whose value is a secret, matched as the identifier parser matches
// keys (lower-cased).
bool IsSecretOption(Ref<String> pair)
{
    // The key ends at the first '=': "key=a=b" gives "key". An option without '=' is taken whole
    // as a key.
    const int32_t equals = pair->IndexOf(u'=');
    const std::string key = (equals >= 0 ? pair->Substring(0, equals) : pair)->ToLower()->ToUtf8();
    return IsSpelling(key, text::kPasswordKeys) || IsSpelling(key, text::kWebUsernameKeys) || IsSpelling(key, text::kWebPasswordKeys);
}

// The settings forms of the local copies raise for null settings, copied or not.
Ref<SaveKitSettings> Required(Ref<SaveKitSettings> settings)
{
    // Raising here matters because CopyToLocal reads null settings as "none given" and would
    // silently use the overload without settings.
    if (settings.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    return settings;
}

SaveKitWeb::Enumerator AsEnumerator(Ref<SaveKitWebOperation> operation)
{
    return SaveKitWeb::Enumerator::FromObject(operation.Object());
}
} // namespace

SaveKitWeb::SaveKitWeb(Ref<String> identifier)
{
    // Both texts start out empty rather than null, so they can be read before any operation has
    // run.
    errorMessage = String::Empty();
    errorCode = String::Empty();
    settings = cilnat::NewObject<SaveKitSettings>(identifier);
}

SaveKitWeb::SaveKitWeb(Ref<String> identifier, Ref<SaveKitSettings> baseSettings)
{
    errorMessage = String::Empty();
    errorCode = String::Empty();
    settings = baseSettings->CloneWithIdentifier(identifier);
}

SaveKitWeb::Enumerator SaveKitWeb::Upload(Ref<Bytes> data)
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebUpload>(Ref<SaveKitWeb>(this), data));
}

SaveKitWeb::Enumerator SaveKitWeb::Upload(Ref<String> data)
{
    // The text is encoded during this call, not when the coroutine first runs. The enumerator then
    // holds just the byte array.
    Ref<Bytes> bytes = Ref<Bytes>::FromObject(System::Text::Encoding::UTF8()->GetBytes(data).Object());
    return Upload(bytes);
}

SaveKitWeb::Enumerator SaveKitWeb::UploadImage(Ref<TolvaEngine::Texture2D> texture)
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebImageUpload>(Ref<SaveKitWeb>(this), texture));
}

SaveKitWeb::Enumerator SaveKitWeb::UploadFile(Ref<String> identifier)
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebFileUpload>(Ref<SaveKitWeb>(this), identifier));
}

SaveKitWeb::Enumerator SaveKitWeb::Download()
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebRequest>(Ref<SaveKitWeb>(this), SaveKitWebRequest::kDownload));
}

SaveKitWeb::Enumerator SaveKitWeb::Delete()
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebRequest>(Ref<SaveKitWeb>(this), SaveKitWebRequest::kDelete));
}

SaveKitWeb::Enumerator SaveKitWeb::DownloadFileList()
{
    return AsEnumerator(cilnat::NewObject<SaveKitWebRequest>(Ref<SaveKitWeb>(this), SaveKitWebRequest::kFileList));
}

Ref<SaveKitWeb::Bytes> SaveKitWeb::LoadBytes()
{
    RunningCheck();
    // Read straight from the latest request: before any operation request is null, RunningCheck
    // lets that pass, and this line raises.
    Ref<Bytes> body = request->get_responseBytes();
    if (body->Length() == 0)
        TolvaEngine::Debug::LogError(WebText(text::kWebNoDataMessage));
    return body;
}

Ref<TolvaEngine::Texture2D> SaveKitWeb::LoadImage() { return SaveKit::LoadImage(LoadBytes()); }

// The gate in front of a local save. The tests run in a fixed order: finished, then not empty,
// then no failure. A network error with an empty body is therefore logged as missing data and not
// with its own error text.
Ref<SaveKitWeb::Bytes> SaveKitWeb::DownloadedData()
{
    RunningCheck();
    // RunningCheck only logs, so an unfinished request has to be turned away here; a partial body
    // must not reach the local save.
    if (!request->get_isDone())
        return nullptr;
    Ref<Bytes> body = request->get_responseBytes();
    if (body->Length() == 0)
    {
        TolvaEngine::Debug::LogError(WebText(text::kWebNoDataMessage));
        return nullptr;
    }
    Ref<String> code;
    Ref<String> message;
    // Asks FindFailure directly instead of CheckResponse, so copying leaves failed and the error
    // texts as the operation set them.
    if (FindFailure(request, code, message))
    {
        TolvaEngine::Debug::LogError(WebText(text::kWebKeptLocalMessage) + message);
        return nullptr;
    }
    return body;
}

bool SaveKitWeb::CopyToLocal(Ref<String> identifier, Ref<SaveKitSettings> localSettings, bool append)
{
    // The body is judged before anything local is touched; on null the function leaves without
    // calling the local storage.
    Ref<Bytes> body = DownloadedData();
    if (body.Get() == nullptr)
        return false;
    if (localSettings.Get() == nullptr)
        append ? SaveKit::AppendRaw(body, identifier) : SaveKit::SaveRaw(body, identifier);
    else
        append ? SaveKit::AppendRaw(body, identifier, localSettings) : SaveKit::SaveRaw(body, identifier, localSettings);
    return true;
}

bool SaveKitWeb::SaveToLocal(Ref<String> identifier) { return CopyToLocal(identifier, nullptr, false); }
bool SaveKitWeb::SaveToLocal(Ref<String> identifier, Ref<SaveKitSettings> localSettings)
{
    // Required runs while the arguments are evaluated, so null settings raise even when there is
    // no download to copy.
    return CopyToLocal(identifier, Required(localSettings), false);
}
bool SaveKitWeb::AppendToLocal(Ref<String> identifier) { return CopyToLocal(identifier, nullptr, true); }
bool SaveKitWeb::AppendToLocal(Ref<String> identifier, Ref<SaveKitSettings> localSettings)
{
    return CopyToLocal(identifier, Required(localSettings), true);
}

// Splits the body at '\n' alone; "a\n\nb\n" splits into "a", "", "b", "" and comes back as "a",
// "b". The body is not tested for a failure code here, so failed should be read first.
Ref<SaveKitWeb::Strings> SaveKitWeb::GetFileList()
{
    Ref<Strings> lines = Ref<Strings>::FromObject(request->get_responseText()->Split(u'\n').Object());
    Ref<System::Collections::Generic::List<Ref<String>>> names = System::Collections::Generic::List<Ref<String>>::New();
    for (const Ref<String>& line : *lines)
        if (line->Length() > 0)
            names->Add(line);
    return Ref<Strings>::FromObject(names->ToArray().Object());
}

// A null request passes silently, which lets the first operation of an object call this before
// anything was sent.
void SaveKitWeb::RunningCheck()
{
    if (request.Get() != nullptr && !request->get_isDone())
        TolvaEngine::Debug::LogError(WebText(text::kWebRunningMessage));
}

// The transport error is tested first, and when there is one the body is not looked at. On a false
// return code and message are left as the caller passed them.
bool SaveKitWeb::FindFailure(Ref<TolvaEngine::WWW> www, Ref<String>& code, Ref<String>& message)
{
    Ref<String> error = www->get_error();
    if (!String::IsNullOrEmpty(error))
    {
        code = WebText(text::kWebNetworkCode);
        message = WebText(text::kWebNetworkPrefix) + error;
        return true;
    }
    Ref<String> body = www->get_responseText();
    // A failure is reported by a body of exactly two characters. Longer or shorter bodies are data
    // and skip the table; a two-character body that is not in the table is data as well.
    if (body->Length() != 2)
        return false;
    for (const text::WebFailure& failure : text::kWebFailures)
        if (body->ToUtf8() == failure.code)
        {
            code = WebText(failure.code);
            message = WebText(failure.message);
            return true;
        }
    return false;
}

// Clears the previous outcome before looking at the request, so a success after a failure does not
// keep the old texts and a raise in between leaves failed false.
bool SaveKitWeb::CheckResponse()
{
    failed = false;
    errorMessage = String::Empty();
    errorCode = String::Empty();
    Ref<String> code = String::Empty();
    Ref<String> message = String::Empty();
    if (!FindFailure(request, code, message))
        return false;
    failed = true;
    errorCode = code;
    errorMessage = message;
    return true;
}

// A null password becomes the empty string before hashing, so mode 0 still sends a digest. Any
// mode other than 0 sends the text unchanged.
Ref<String> SaveKitWeb::PasswordText()
{
    Ref<String> password = WebOrEmpty(settings->webPassword);
    return passwordMode == 0 ? SaveKitMD5::GetHashText(password)->ToLower() : password;
}

// The common part of every form here. The values are read from settings at the time of the call,
// which for an operation is its first step, so changes made before then are still sent.
Ref<WebForm> SaveKitWeb::BaseForm()
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(WebText(text::kWebFileField), WebOrEmpty(settings->webFilename));
    form->AddTextField(WebText(text::kWebTagField), WebOrEmpty(settings->identifier.tag));
    form->AddTextField(WebText(text::kWebUserField), WebOrEmpty(settings->webUsername));
    form->AddTextField(WebText(text::kWebPasswordField), PasswordText());
    return form;
}

// The type field tells the server whether one tag or the whole file is meant: with a tag in the
// identifier its value is the same text that names the tag field, otherwise the whole-file text.
Ref<WebForm> SaveKitWeb::ModeForm(const char* mode, bool withType)
{
    Ref<WebForm> form = BaseForm();
    form->AddTextField(WebText(text::kWebModeField), WebText(mode));
    if (withType)
        form->AddTextField(WebText(text::kWebTypeField), WebText(settings->identifier.HasTag() ? text::kWebTagField : text::kWebWholeFileType));
    return form;
}

Ref<WebForm> SaveKitWeb::UploadForm(Ref<Bytes> data)
{
    Ref<WebForm> form = ModeForm(text::kWebUploadMode, false);
    form->AddBytes(WebText(text::kWebDataField), data);
    return form;
}

// Download and delete can address a tag or a whole file, so they ask for the type field; upload
// and file list leave it out.
Ref<WebForm> SaveKitWeb::DownloadForm() { return ModeForm(text::kWebDownloadMode, true); }
Ref<WebForm> SaveKitWeb::DeleteForm() { return ModeForm(text::kWebDeleteMode, true); }
Ref<WebForm> SaveKitWeb::FileListForm() { return ModeForm(text::kWebFileListMode, false); }

Ref<String> SaveKitWeb::RequestURL() { return WithoutSecretOptions(settings->identifier.rawIdentifier); }

// Drops secret options and keeps the others in their order. With S standing for a secret key,
// "save?a=1&S=x&b=2" becomes "save?a=1&b=2", and "save?S=x" becomes "save" without the question
// mark.
Ref<String> SaveKitWeb::WithoutSecretOptions(Ref<String> url)
{
    // Only the first '?' splits the URL; a later one stays part of an option.
    const int32_t question = url->IndexOf(u'?');
    if (question < 0)
        return url;
    Ref<Strings> pairs = Ref<Strings>::FromObject(url->Substring(question + 1)->Split(u'&').Object());
    Ref<String> kept = String::Empty();
    bool any = false;
    for (const Ref<String>& pair : *pairs)
    {
        if (IsSecretOption(pair))
            continue;
        // The flag decides about the separator, since a kept option may itself be an empty string
        // and the text alone would not show that one was kept.
        kept = any ? kept + u'&' + pair : pair;
        any = true;
    }
    Ref<String> path = url->Substring(0, question);
    return any ? path + u'?' + kept : path;
}

void RegisterSaveKitWebClasses(cilnat::ImageBuilder& image)
{
    const char* const space = "";
    image.Class<SaveKitWeb>(space, "SaveKitWeb");
    // The shared base is registered with explicit public and abstract attributes; the concrete
    // operations after it use the defaults.
    image.Class<SaveKitWebOperation>(space, "SaveKitWebOperation", cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
    image.Class<SaveKitWebUpload>(space, "SaveKitWebUpload");
    image.Class<SaveKitWebImageUpload>(space, "SaveKitWebImageUpload");
    image.Class<SaveKitWebFileUpload>(space, "SaveKitWebFileUpload");
    image.Class<SaveKitWebRequest>(space, "SaveKitWebRequest");
    image.Class<SaveKitWebTypedUpload>(space, "SaveKitWebTypedUpload");
}
} // namespace savekit
