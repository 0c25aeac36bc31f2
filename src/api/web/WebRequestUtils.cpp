/*
 * Turns URL text from scripts and redirects into absolute URIs. ResolveInitialUrl tries its
 * readings of the text in a fixed order, each one running only while no URI has been built, and
 * then picks the form of the result. RedirectTo needs one parse and, for a relative location, one
 * resolve step.
 */
#include "api/web/WebRequestUtils.h"

#include "api/web/WebText.h"
#include "api/web/WebTranscoder.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Uri.h"

namespace TolvaEngineInternal
{
using cilnat::Ref;
using System::String;
using System::Uri;
using System::UriKind;

namespace
{
constexpr const char* kPassThroughPrefixes[] = {"blob:", "data:"};
constexpr const char* kSchemeSeparator = "://";
constexpr char16_t kEscapeMarker = u'%';

bool IsFormatException(System::Exception* exception)
{
    return cilnat::Is<System::FormatException>(Ref<System::Exception>(exception));
}
} // namespace

void WebRequestUtils::ClassConstructor()
{
    domainRegex = System::Text::RegularExpressions::Regex::New(String::New(kDomainPattern));
}

Ref<String> WebRequestUtils::ResolveInitialUrl(Ref<String> targetUrl, Ref<String> baseUrl)
{
    for (const char* prefix : kPassThroughPrefixes)
        if (targetUrl->StartsWith(String::New(prefix)))
            return targetUrl;
    // The base is parsed even when the target turns out to be absolute, so an unusable base raises
    // here for those targets too. Only the pass-through prefixes above avoid it.
    Ref<Uri> base = Uri::New(baseUrl);
    Ref<Uri> uri;
    if (targetUrl->CharAt(0) == u'/')
        uri = Uri::New(base, targetUrl);
    if (uri.Get() == nullptr && domainRegex.Get()->IsMatch(targetUrl))
        targetUrl = base->get_Scheme() + kSchemeSeparator + targetUrl;
    // A format exception of the text taken alone; the one raised when resolving against the
    // base would only name the base's part of the problem.
    System::Exception* formatError = nullptr;
    // Text such as "../a" skips the absolute parse and goes straight to the base.
    if (uri.Get() == nullptr && targetUrl->CharAt(0) != u'.')
    {
        try
        {
            uri = Uri::New(targetUrl);
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            if (!IsFormatException(raised.GetException()))
                throw;
            formatError = raised.GetException();
        }
    }
    if (uri.Get() == nullptr)
    {
        try
        {
            uri = Uri::New(base, targetUrl);
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            if (!IsFormatException(raised.GetException()))
                throw;
            cilnat::Raise(formatError);
        }
    }
    bool local = api::web::StartsWithIgnoringCase(*targetUrl.Get(), api::web::kFileScheme);
    bool escaped = targetUrl->IndexOf(kEscapeMarker) >= 0;
    if (local)
    {
        if (!escaped)
            return targetUrl;
        Ref<System::Text::Encoding> utf8 = System::Text::Encoding::UTF8();
        // Decoding works on bytes because one character may span several escapes: "%C3%A9" is a
        // single letter only after both bytes are joined as UTF-8.
        Ref<cilnat::Array<uint8_t>> bytes = Ref<cilnat::Array<uint8_t>>::FromObject(utf8->GetBytes(targetUrl).Object());
        return utf8->GetString(TolvaEngine::WebTranscoder::PercentDecode(bytes));
    }
    return escaped ? uri->ToString() : uri->get_AbsoluteUri();
}

Ref<String> WebRequestUtils::RedirectTo(Ref<String> baseUri, Ref<String> redirectUri)
{
    // A leading slash can be read as an absolute file path on Unix; asking for Relative keeps it a
    // path on the current host.
    UriKind kind = redirectUri->CharAt(0) == u'/' ? UriKind::Relative : UriKind::RelativeOrAbsolute;
    Ref<Uri> redirect = Uri::New(redirectUri, kind);
    if (redirect->get_IsAbsoluteUri())
        return redirect->get_AbsoluteUri();
    return Uri::New(Uri::New(baseUri, UriKind::Absolute), redirect)->get_AbsoluteUri();
}
} // namespace TolvaEngineInternal
