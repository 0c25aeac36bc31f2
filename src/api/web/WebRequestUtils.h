#pragma once
// TolvaEngineInternal.WebRequestUtils: the URL of a request from the text a script gives
// (ResolveInitialUrl, against a base URL), and the next URL of a redirect (RedirectTo, which
// the engine calls by name while it follows one).
#include "cilnat/System/Text/Regex.h"

namespace TolvaEngineInternal
{
class WebRequestUtils : public System::Object
{
    CIL_CLASS(WebRequestUtils, System::Object)
public:
    // A bare domain name, maybe with a port and a path: it gets the base URL's scheme.
    static constexpr const char* kDomainPattern = "^\\s*[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:[0-9]+)?([/?#]|$)";

    CIL_STATIC_FIELD(private, cilnat::Ref<System::Text::RegularExpressions::Regex>, domainRegex);
    CIL_CLASS_CONSTRUCTOR();

public:
    // "blob:" and "data:" URLs as they are; "/..." against the base; a bare domain with the
    // base's scheme; else the text as an absolute URI, or else against the base. A local
    // file URL stays as given (percent-decoded when it holds escapes); any other gives the
    // absolute URI, unescaped when the text held escapes. Raises the URI parser's format
    // exception for unusable text, NullReferenceException for null and
    // IndexOutOfRangeException for the empty text.
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::String>, ResolveInitialUrl,
                      (cilnat::Ref<System::String> targetUrl, cilnat::Ref<System::String> baseUrl));
    // The absolute URI of the location, resolved against the current URL when relative.
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::String>, RedirectTo,
                      (cilnat::Ref<System::String> baseUri, cilnat::Ref<System::String> redirectUri));
};
} // namespace TolvaEngineInternal
