#pragma once
// System.Uri as far as the web request module uses it: absolute URIs parsed from text, relative
// references kept as given, a relative reference resolved against an absolute base (RFC 3986
// section 5.2 with dot segments removed), the escaped canonical form (AbsoluteUri) and the
// unescaped display form (ToString).
//
// The canonical form lower-cases the scheme and host, drops a scheme's default port, gives a
// hierarchical URI with an authority at least the path "/", turns back slashes into slashes
// for the web and file schemes, and percent-escapes every byte a URI may not carry as it
// is (blanks, controls, quotes, angle brackets, bytes of non-ASCII characters, a "%" that
// starts no escape). Escapes already present are kept.
#include <string>
#include <string_view>

#include "cilnat/System/Exception.h"

namespace System
{
enum class UriKind : int32_t
{
    RelativeOrAbsolute = 0,
    Absolute = 1,
    Relative = 2,
};

CIL_DECLARE_EXCEPTION(UriFormatException, FormatException)

class Uri : public Object
{
    CIL_CLASS(Uri, Object)
public:
    Uri() {}
    // UriFormatException for text that is no absolute URI; ArgumentNullException for null.
    static cilnat::Ref<Uri> New(cilnat::Ref<String> uriString);
    static cilnat::Ref<Uri> New(cilnat::Ref<String> uriString, UriKind kind);
    // The reference resolved against the base; an absolute reference stands for itself.
    // InvalidOperationException when the base is relative.
    static cilnat::Ref<Uri> New(cilnat::Ref<Uri> baseUri, cilnat::Ref<String> relativeUri);
    static cilnat::Ref<Uri> New(cilnat::Ref<Uri> baseUri, cilnat::Ref<Uri> relativeUri);

    bool get_IsAbsoluteUri() const { return _absoluteUri.Get() != nullptr; }
    // These raise InvalidOperationException for a relative URI.
    cilnat::Ref<String> get_AbsoluteUri() const;
    cilnat::Ref<String> get_Scheme() const;
    cilnat::Ref<String> get_OriginalString() const { return _originalString; }
    // The unescaped form of an absolute URI; a relative one gives its text as given.
    cilnat::Ref<String> ToString() override;

    CIL_FIELD(internal, cilnat::Ref<String>, _originalString);
    // The canonical escaped text; null for a relative reference.
    CIL_FIELD(internal, cilnat::Ref<String>, _absoluteUri);
    CIL_FIELD(internal, cilnat::Ref<String>, _scheme);
};
} // namespace System

namespace cilnat::uri
{
// The parts of an absolute URI as the canonical form writes them.
struct Parts
{
    std::string scheme;      // lower case, without ":"
    bool hasAuthority = false;
    std::string userInfo;    // with its "@" when present
    std::string host;        // lower case
    std::string port;        // decimal, empty for none or the scheme's default
    std::string path;
    std::string query;       // with its "?" when present
    std::string fragment;    // with its "#" when present
};

// Parses absolute text (blanks around it ignored). False with the class library's message
// when the text is not an absolute URI or its authority is unusable.
bool ParseAbsolute(std::string_view text, Parts& out, const char*& error);
// Whether the text starts with a scheme and ":" (then it is meant as an absolute URI).
bool HasScheme(std::string_view text);
// The reference resolved against an absolute base; false with a message when the result's
// authority is unusable.
bool Resolve(const Parts& base, std::string_view reference, Parts& out, const char*& error);
std::string Canonical(const Parts& parts);
// The canonical text with the escapes of bytes that carry no URI meaning decoded (blanks,
// unreserved characters, valid UTF-8 sequences); escapes of delimiters stay.
std::string Unescaped(std::string_view canonical);
} // namespace cilnat::uri
