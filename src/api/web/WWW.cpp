#include "api/web/WWW.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"
#include "cilnat/System/Exception.h"
#include "api/web/WebText.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::String;
using Networking::TolvaWebRequest;

namespace
{
constexpr const char* kNotLocal = "The download has not finished yet: only a local file can be read before it is done";
constexpr const char* kStatusFormat = "{0} {1}";
constexpr const char* kNoAudioData = "The download of {0} has no data to make an audio clip of";

// Reason phrases by range, each indexed by the code minus the range's first code.
constexpr const char* kSuccessTexts[] = {"OK", "Created", "Accepted", "Non-Authoritative Information", "No Content",
                                         "Reset Content", "Partial Content"};
constexpr const char* kRedirectTexts[] = {"Multiple Choices", "Moved Permanently", "Found", "See Other", "Not Modified",
                                          "Use Proxy", "", "Temporary Redirect"};
constexpr const char* kClientErrorTexts[] = {"Bad Request", "Unauthorized", "Payment Required", "Forbidden", "Not Found",
                                             "Method Not Allowed", "Not Acceptable", "Proxy Authentication Required",
                                             "Request Timeout", "Conflict", "Gone", "Length Required", "Precondition Failed",
                                             "Request Entity Too Large", "Request-URI Too Long", "Unsupported Media Type",
                                             "Requested Range Not Satisfiable"};
constexpr const char* kServerErrorTexts[] = {"Internal Server Error", "Not Implemented", "Bad Gateway", "Service Unavailable",
                                             "Gateway Timeout", "HTTP Version Not Supported"};
// A code of its own in the table, with the text of 417.
constexpr int64_t kOddCode = 41;
constexpr const char* kOddCodeText = "Expectation Failed";

struct StatusRange
{
    int64_t first;
    const char* const* texts;
    int64_t count;
};
constexpr StatusRange kStatusRanges[] = {
    {400, kClientErrorTexts, int64_t(std::size(kClientErrorTexts))},
    {200, kSuccessTexts, int64_t(std::size(kSuccessTexts))},
    {300, kRedirectTexts, int64_t(std::size(kRedirectTexts))},
    {500, kServerErrorTexts, int64_t(std::size(kServerErrorTexts))},
};
} // namespace

WWW::WWW(Ref<String> url)
{
    _webRequest = TolvaWebRequest::Get(url);
    _webRequest->SendRequest();
}

WWW::WWW(Ref<String> url, Ref<WebForm> form)
{
    _webRequest = TolvaWebRequest::PostForm(url, form);
    _webRequest->set_chunked(false);
    _webRequest->SendRequest();
}

bool WWW::WaitForLocalCompletion()
{
    if (_webRequest->get_isDone())
        return true;
    Ref<String> url = _webRequest->get_url();
    if (!api::web::StartsWithIgnoringCase(*url.Get(), api::web::kFileScheme))
    {
        Debug::LogError(String::New(kNotLocal));
        return false;
    }
    // The engine finishes a local read on its own threads while this one polls.
    while (!_webRequest->get_isDone())
    {
    }
    return true;
}

Ref<Networking::DownloadHandler> WWW::ReadableHandler()
{
    if (!WaitForLocalCompletion() || _webRequest->get_isNetworkError())
        return nullptr;
    return _webRequest->get_downloadHandler();
}

Ref<cilnat::Array<uint8_t>> WWW::get_responseBytes()
{
    Ref<Networking::DownloadHandler> handler = ReadableHandler();
    return handler.Get() != nullptr ? handler->get_data() : cilnat::Array<uint8_t>::New(0);
}

Ref<String> WWW::get_responseText()
{
    Ref<Networking::DownloadHandler> handler = ReadableHandler();
    return handler.Get() != nullptr ? handler->get_text() : String::Empty();
}

Ref<String> WWW::get_error()
{
    if (!_webRequest->get_isDone())
        return nullptr;
    if (_webRequest->get_isNetworkError())
        return _webRequest->get_errorText();
    int64_t code = _webRequest->get_responseCode();
    if (code < 400)
        return nullptr;
    return String::Format(kStatusFormat, code, GetStatusText(code));
}

bool WWW::get_isDone() { return _webRequest->get_isDone(); }

float WWW::get_progress()
{
    float progress = _webRequest->get_downloadProgress();
    return progress > 0.0f ? progress : 0.0f;
}

float WWW::get_uploadProgress()
{
    float progress = _webRequest->get_uploadProgress();
    return progress > 0.0f ? progress : 0.0f;
}

Ref<String> WWW::get_url() { return _webRequest->get_url(); }

bool WWW::get_keepWaiting() { return !_webRequest->get_isDone(); }

void WWW::Dispose() { _webRequest->Dispose(); }

Ref<String> WWW::GetStatusText(int64_t errorCode)
{
    for (const StatusRange& range : kStatusRanges)
        if (errorCode >= range.first && errorCode < range.first + range.count)
            return String::New(range.texts[errorCode - range.first]);
    return String::New(errorCode == kOddCode ? kOddCodeText : "");
}

Ref<AudioClip> WWW::CreateAudioClip(Ref<WWW> download)
{
    if (download.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    Ref<cilnat::Array<uint8_t>> bytes = download->get_responseBytes();
    if (bytes.Get() == nullptr || bytes->Length() == 0)
    {
        Debug::LogError(String::Format(kNoAudioData, download->get_url()));
        return nullptr;
    }
    return INTERNAL_CALL_CreateAudioClip(bytes, download->get_url());
}

Ref<AudioClip> WWW::INTERNAL_CALL_CreateAudioClip(Ref<cilnat::Array<uint8_t>> data, Ref<String> url)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> create(
        "TolvaEngine.WWW::INTERNAL_CALL_CreateAudioClip(System.Byte[],System.String)");
    return Ref<AudioClip>::FromObject(create(data.Object(), url.Object()));
}
} // namespace TolvaEngine
