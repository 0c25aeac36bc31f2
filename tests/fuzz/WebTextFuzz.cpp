// Untrusted text through the web request module's text handling: the charset of a response's
// content type and the encoding it names, percent decoding of a body, the URL of a request
// from a script's text, and the next URL of a redirect (the server's "Location" header).
// Bad text may raise managed exceptions; it must never crash, hang or read out of bounds.
// The first line of the input is the current URL, the rest the text under test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "FuzzRuntime.h"
#include "api/modules/ScriptApiModules.h"
#include "api/web/WebRequestUtils.h"
#include "api/web/WebText.h"
#include "api/web/WebTranscoder.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "core/logging/Log.h"

namespace
{
// The runtime with the script API's images, started once for the whole run.
bool StartRuntime() { return fuzz::StartManagedRuntime(&api::RegisterScriptApiImages); }

using cilnat::Ref;
using System::String;
using Bytes = cilnat::Array<uint8_t>;

// Runs one call; a managed exception is an allowed answer to bad text.
template<class F>
void Try(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartRuntime();
    if (!started)
        std::abort();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view current = newline == std::string_view::npos ? std::string_view("http://localhost/") : input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);
    Ref<String> textString = String::New(text);
    Ref<String> currentString = String::New(current);

    Try([&] {
        Ref<String> charset = api::web::CharsetOf(textString);
        if (charset.Get() != nullptr)
            System::Text::Encoding::GetEncoding(charset)->GetString(Ref<System::Array>::FromObject(
                System::Text::Encoding::UTF8()->GetBytes(textString).Object()));
    });
    Try([&] {
        Ref<Bytes> bytes = Bytes::New(int32_t(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            (*bytes)[int32_t(i)] = uint8_t(text[i]);
        TolvaEngine::WebTranscoder::PercentDecode(bytes);
    });
    Try([&] { TolvaEngineInternal::WebRequestUtils::ResolveInitialUrl(textString, currentString); });
    Try([&] { TolvaEngineInternal::WebRequestUtils::RedirectTo(currentString, textString); });
    return 0;
}
