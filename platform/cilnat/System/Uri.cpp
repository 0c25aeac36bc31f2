/*
 * Breaks URI text into Parts, resolves references against a base and joins the parts again as
 * escaped text, working on plain strings; the Uri class wraps this in managed objects. Text goes
 * through Trim, SchemeLength, ParseAuthority and SplitTail into Parts, and Canonical writes them
 * out. The parsers report failure by returning false with error set to a string constant, which
 * Uri::New raises as UriFormatException. A Uri stores no Parts: it keeps the canonical text, and a
 * base is parsed again from it when a reference is resolved. A null _absoluteUri is what marks a
 * Uri as relative.
 */
#include "cilnat/System/Uri.h"

#include <cstring>

namespace cilnat::uri
{
namespace
{
constexpr const char* kEmpty = "Invalid URI: The URI is empty.";
constexpr const char* kUndetermined = "Invalid URI: The format of the URI could not be determined.";
constexpr const char* kBadHost = "Invalid URI: The hostname could not be parsed.";
constexpr const char* kBadAuthority = "Invalid URI: The Authority/Host could not be parsed.";
constexpr const char* kBadPort = "Invalid URI: Invalid port specified.";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only after IsHex has accepted c. Setting bit 0x20 folds upper case onto lower, so "A" and
// "a" both give 10.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
// strchr also finds the terminating NUL, so a zero byte has to be excluded first.
bool IsSubDelim(char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }

// Blanks and controls that the class library trims from both ends of URI text.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Narrows the view without copying; the result still points into the caller's text.
std::string_view Trim(std::string_view text)
{
    // IsTrimmed compares unsigned values, so bytes of non-ASCII characters (0x80 and above) are
    // not taken for controls.
    while (!text.empty() && IsTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

// Schemes whose URIs always have an authority and whose back slashes mean slashes.
bool IsWebScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}
bool SlashesBackSlashes(std::string_view scheme) { return IsWebScheme(scheme) || scheme == "file"; }

// Empty for a scheme without a default port, which makes ParseAuthority keep whatever port such a
// URI gives.
std::string_view DefaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    return {};
}

size_t SchemeLength(std::string_view text)
{
    if (text.empty() || !IsAlpha(text[0]))
        return 0;
    size_t i = 1;
    while (i < text.size() && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    // One letter before ":" is a drive letter, not a scheme.
    return i < text.size() && text[i] == ':' && i >= 2 ? i : 0;
}

// Splits "//authority" off the front of rest; the authority ends at "/", "?" or "#".
std::string_view TakeAuthority(std::string_view& rest)
{
    // Starts at 2 to step over the leading "//", which the caller must have checked for.
    // "//host:81/p?q" yields "host:81" and leaves "/p?q" in rest.
    size_t end = rest.find_first_of("/?#", 2);
    if (end == std::string_view::npos)
        end = rest.size();
    std::string_view authority = rest.substr(2, end - 2);
    rest.remove_prefix(end);
    return authority;
}

// Fills user info, host and port from text such as "user@Host:81". out.scheme must already be set,
// since the empty-host rule and the default port depend on it. A failure can leave out partly
// changed.
bool ParseAuthority(std::string_view authority, Parts& out, const char*& error)
{
    out.hasAuthority = true;
    // Resolve passes a copy of the base here; its user info and port must not carry over to the
    // new authority.
    out.userInfo.clear();
    out.port.clear();
    // The last "@" separates, so an earlier one stays part of the user info.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        out.userInfo = std::string(authority.substr(0, at + 1));
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority[0] == '[')
    {
        // Colons inside the brackets belong to the address, so the port is looked for only behind
        // "]": "[::1]:81" gives the host "[::1]" and the port "81".
        size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return error = kBadHost, false;
        host = authority.substr(0, close + 1);
        // The host holds at least "[" and "]" here, so size() - 2 cannot wrap below zero.
        for (char c : host.substr(1, host.size() - 2))
            if (!IsHex(c) && c != ':' && c != '.')
                return error = kBadHost, false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return error = kBadHost, false;
        port = after.empty() ? after : after.substr(1);
    }
    else if (size_t colon = authority.find(':'); colon != std::string_view::npos)
    {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    bool bracketed = !host.empty() && host[0] == '[';
    for (char c : host)
        if (!bracketed && !IsUnreserved(c) && !IsSubDelim(c) && c != '%')
            return error = kBadHost, false;
    if (host.empty() && out.scheme != "file")
        return error = kBadHost, false;
    out.host.clear();
    for (char c : host)
        out.host += Lower(c);
    uint32_t value = 0;
    for (char c : port)
    {
        if (!IsDigit(c))
            return error = kBadPort, false;
        // value is at most 65535 before this step, so it reaches at most 655359 and cannot
        // overflow, however many digits follow.
        value = value * 10 + uint32_t(c - '0');
        if (value > 65535)
            return error = kBadPort, false;
    }
    if (!port.empty())
    {
        // Printing the number again drops leading zeros: "080" becomes "80", which for http counts
        // as the default port and is left out.
        std::string number = std::to_string(value);
        if (number != DefaultPort(out.scheme))
            out.port = number;
    }
    return true;
}

// Splits path, query and fragment off the rest of a URI or reference.
void SplitTail(std::string_view rest, std::string_view& path, std::string_view& query, std::string_view& fragment)
{
    // The fragment is cut off first because a "?" behind "#" belongs to it: "/p#a?b" has no query.
    size_t hash = rest.find('#');
    fragment = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
    rest = rest.substr(0, hash == std::string_view::npos ? rest.size() : hash);
    size_t question = rest.find('?');
    // Query and fragment keep their leading mark, so a lone "?" stays distinct from no query at
    // all.
    query = question == std::string_view::npos ? std::string_view() : rest.substr(question);
    path = rest.substr(0, question == std::string_view::npos ? rest.size() : question);
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view input)
{
    // Moves segments from input to output, and ".." takes the last one back. For "/a/b/../c" the
    // output grows to "/a/b", shrinks to "/a" and ends as "/a/c".
    std::string output;
    while (!input.empty())
    {
        if (input.substr(0, 3) == "../")
            input.remove_prefix(3);
        else if (input.substr(0, 2) == "./")
            input.remove_prefix(2);
        else if (input.substr(0, 3) == "/./")
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.substr(0, 4) == "/../" || input == "/..")
        {
            // A final "/.." turns into "/" so that the result keeps its closing slash: "/a/.."
            // gives "/".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            // With no segment left to take back, the erase does nothing, so "/../a" gives "/a" and
            // cannot climb above the root.
            size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        }
        else if (input == "." || input == "..")
            input = {};
        else
        {
            // A segment moves together with its leading slash. Searching from 0 would find that
            // same slash, give length 0 and never shorten input, so the loop would not end.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// Returns a copy, changed only for the schemes that treat both slashes alike. The scheme is
// compared as it stands and must be in lower case.
std::string WithSlashes(std::string_view text, std::string_view scheme)
{
    std::string out(text);
    if (SlashesBackSlashes(scheme))
        for (char& c : out)
            if (c == '\\')
                c = '/';
    return out;
}

// Percent-escapes what the component may not carry as it is.
void AppendEscaped(std::string& out, std::string_view text, const char* extraAllowed)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        bool keep = IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || std::strchr(extraAllowed, c) != nullptr;
        // An escape already present is kept, so "%20" does not turn into "%2520". A "%" without
        // two hex digits behind it becomes "%25".
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
            keep = true;
        // The strchr above matches the terminating NUL for a zero byte, so keep has to be taken
        // back here.
        if (c == 0)
            keep = false;
        if (keep)
            out += c;
        else
        {
            // Without the unsigned cast a byte of 0x80 or above could be negative and index
            // outside kDigits. 0xC3 gives "%C3".
            unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
}
} // namespace

// Trims as ParseAbsolute does, so both see the same scheme in text with leading blanks.
bool HasScheme(std::string_view text)
{
    return SchemeLength(Trim(text)) != 0;
}

bool ParseAbsolute(std::string_view text, Parts& out, const char*& error)
{
    text = Trim(text);
    if (text.empty())
        return error = kEmpty, false;
    size_t schemeLength = SchemeLength(text);
    if (schemeLength == 0)
        return error = kUndetermined, false;
    out = Parts();
    for (char c : text.substr(0, schemeLength))
        out.scheme += Lower(c);
    // rest owns the characters that tail, path, query and fragment point to, so it must live until
    // they are copied into out.
    std::string rest = WithSlashes(text.substr(schemeLength + 1), out.scheme);
    std::string_view tail = rest;
    if (tail.substr(0, 2) == "//")
    {
        if (!ParseAuthority(TakeAuthority(tail), out, error))
            return false;
    }
    else if (IsWebScheme(out.scheme))
        return error = kBadAuthority, false;
    std::string_view path, query, fragment;
    SplitTail(tail, path, query, fragment);
    // Dot segments count only in a hierarchical path: "mailto:a/../b" keeps its path as written.
    out.path = out.hasAuthority || (!path.empty() && path[0] == '/') ? RemoveDotSegments(path) : std::string(path);
    if (out.hasAuthority && out.path.empty())
        out.path = "/";
    out.query = std::string(query);
    out.fragment = std::string(fragment);
    return true;
}

bool Resolve(const Parts& base, std::string_view reference, Parts& out, const char*& error)
{
    if (HasScheme(reference))
        return ParseAbsolute(reference, out, error);
    std::string text = WithSlashes(Trim(reference), base.scheme);
    std::string_view rest = text;
    // Starts from the base, so whatever the reference leaves out stays as the base has it.
    out = base;
    if (rest.substr(0, 2) == "//")
    {
        if (!ParseAuthority(TakeAuthority(rest), out, error))
            return false;
        std::string_view path, query, fragment;
        SplitTail(rest, path, query, fragment);
        out.path = RemoveDotSegments(path);
        if (out.path.empty())
            out.path = "/";
        out.query = std::string(query);
        out.fragment = std::string(fragment);
        return true;
    }
    std::string_view path, query, fragment;
    SplitTail(rest, path, query, fragment);
    out.fragment = std::string(fragment);
    // Without a path the base's path stays, and its query too unless the reference brings one. The
    // fragment has already been replaced, even by an empty one.
    if (path.empty())
    {
        if (!query.empty())
            out.query = std::string(query);
        return true;
    }
    out.query = std::string(query);
    if (path[0] == '/')
        out.path = RemoveDotSegments(path);
    else
    {
        // Everything behind the last slash of the base path gives way to the reference: "/a/b" and
        // "c/d" merge to "/a/c/d". A base path without a slash contributes nothing.
        size_t slash = base.path.rfind('/');
        std::string merged = base.hasAuthority && base.path.empty()
                                 ? "/" + std::string(path)
                                 : base.path.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(path);
        out.path = RemoveDotSegments(merged);
    }
    return true;
}

std::string Canonical(const Parts& parts)
{
    std::string out = parts.scheme + ":";
    if (parts.hasAuthority)
    {
        out += "//";
        AppendEscaped(out, parts.userInfo, "");
        // The host goes out unescaped because ParseAuthority has already limited its characters.
        out += parts.host;
        if (!parts.port.empty())
            out += ":" + parts.port;
    }
    AppendEscaped(out, parts.path, "/");
    if (!parts.query.empty())
    {
        out += '?';
        // The stored mark is skipped, since it was written above and would be escaped in the
        // fragment. A second "#" inside a fragment comes out as "%23".
        AppendEscaped(out, std::string_view(parts.query).substr(1), "/?");
    }
    if (!parts.fragment.empty())
    {
        out += '#';
        AppendEscaped(out, std::string_view(parts.fragment).substr(1), "/?");
    }
    return out;
}

// "%20" becomes a blank and "%C3%A9" one accented letter, while "%2F" stays, because a decoded
// slash would read as a path separator.
std::string Unescaped(std::string_view canonical)
{
    // Bytes whose escapes the display form decodes: characters without a meaning in a URI.
    auto decodes = [](unsigned char b) {
        // "%" is not in the list, so "%25" stays. Decoding it would turn "%2541" into "%41", which
        // reads as a different escape.
        return b >= 0x80 || b == ' ' || IsUnreserved(char(b)) || (b != 0 && std::strchr("\"<>\\^`{|}", b) != nullptr);
    };
    std::string out;
    size_t i = 0;
    while (i < canonical.size())
    {
        if (canonical[i] != '%' || i + 2 >= canonical.size() || !IsHex(canonical[i + 1]) || !IsHex(canonical[i + 2]))
        {
            out += canonical[i++];
            continue;
        }
        unsigned char lead = static_cast<unsigned char>(HexValue(canonical[i + 1]) * 16 + HexValue(canonical[i + 2]));
        if (lead < 0x80)
        {
            if (decodes(lead))
                out += char(lead);
            else
                out.append(canonical.substr(i, 3));
            i += 3;
            continue;
        }
        // A non-ASCII character decodes only as a whole, valid UTF-8 sequence of escapes.
        int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // extra is -1 when lead cannot start a sequence; the loop is then skipped and whole
        // becomes false.
        std::string bytes(1, char(lead));
        size_t j = i + 3;
        for (int k = 0; k < extra; ++k, j += 3)
        {
            // Stopping early leaves bytes too short, which the length test below turns into a
            // refusal.
            if (j + 2 >= canonical.size() || canonical[j] != '%' || !IsHex(canonical[j + 1]) || !IsHex(canonical[j + 2]))
                break;
            unsigned char b = static_cast<unsigned char>(HexValue(canonical[j + 1]) * 16 + HexValue(canonical[j + 2]));
            if ((b & 0xC0) != 0x80)
                break;
            bytes += char(b);
        }
        bool whole = extra > 0 && bytes.size() == size_t(extra) + 1;
        uint32_t code = 0;
        if (whole)
        {
            // Keeps the payload bits of the lead byte; each further byte adds six. "%E2%82%AC"
            // gives 2, then 0x82, then 0x20AC.
            code = uint32_t(lead) & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
            for (size_t k = 1; k < bytes.size(); ++k)
                code = (code << 6) | (uint32_t(static_cast<unsigned char>(bytes[k])) & 0x3F);
            // Smallest code that needs each length, indexed by extra. "%C0%AF" spells 0x2F in two
            // bytes, falls below 0x80 and stays escaped, as do surrogates and codes above
            // 0x10FFFF.
            const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
            whole = code >= minimum[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        }
        if (whole)
        {
            out += bytes;
            // Each decoded byte took three characters of input.
            i += bytes.size() * 3;
        }
        else
        {
            // Only the lead's escape is copied; the next one is examined on its own, so a valid
            // sequence behind a broken one still decodes.
            out.append(canonical.substr(i, 3));
            i += 3;
        }
    }
    return out;
}
} // namespace cilnat::uri

namespace System
{
using cilnat::Ref;

namespace
{
// original is the text the caller passed, so a resolved URI reports its relative reference there
// and the full address in _absoluteUri.
Ref<Uri> NewAbsolute(Ref<String> original, const cilnat::uri::Parts& parts)
{
    Ref<Uri> uri = cilnat::NewObject<Uri>();
    uri->_originalString = original;
    uri->_absoluteUri = String::New(cilnat::uri::Canonical(parts));
    uri->_scheme = String::New(parts.scheme);
    return uri;
}

[[noreturn]] void RaiseRelative()
{
    cilnat::RaiseNew<InvalidOperationException>("This operation is not supported for a relative URI.");
}

// Parses the stored canonical text anew. A relative Uri raises through get_AbsoluteUri.
cilnat::uri::Parts PartsOf(const Uri& uri)
{
    cilnat::uri::Parts parts;
    const char* error = nullptr;
    cilnat::uri::ParseAbsolute(uri.get_AbsoluteUri()->ToUtf8(), parts, error);
    return parts;
}
} // namespace

Ref<Uri> Uri::New(Ref<String> uriString)
{
    return New(uriString, UriKind::Absolute);
}

Ref<Uri> Uri::New(Ref<String> uriString, UriKind kind)
{
    if (uriString.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "uriString");
    std::string text = uriString->ToUtf8();
    // For RelativeOrAbsolute the scheme alone decides. "http:foo" therefore counts as absolute and
    // raises for its missing authority; it does not fall back to a relative URI.
    bool absolute = kind == UriKind::Absolute || (kind == UriKind::RelativeOrAbsolute && cilnat::uri::HasScheme(text));
    if (absolute)
    {
        cilnat::uri::Parts parts;
        const char* error = nullptr;
        if (!cilnat::uri::ParseAbsolute(text, parts, error))
            cilnat::RaiseNew<UriFormatException>(error);
        return NewAbsolute(uriString, parts);
    }
    if (kind == UriKind::Relative && cilnat::uri::HasScheme(text))
        cilnat::RaiseNew<UriFormatException>(
            "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.");
    // _absoluteUri and _scheme stay null, which is how get_IsAbsoluteUri recognises a relative
    // URI.
    Ref<Uri> uri = cilnat::NewObject<Uri>();
    uri->_originalString = uriString;
    return uri;
}

Ref<Uri> Uri::New(Ref<Uri> baseUri, Ref<String> relativeUri)
{
    if (baseUri.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "baseUri");
    if (relativeUri.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "relativeUri");
    if (!baseUri->get_IsAbsoluteUri())
        RaiseRelative();
    cilnat::uri::Parts parts;
    const char* error = nullptr;
    if (!cilnat::uri::Resolve(PartsOf(*baseUri.Get()), relativeUri->ToUtf8(), parts, error))
        cilnat::RaiseNew<UriFormatException>(error);
    return NewAbsolute(relativeUri, parts);
}

Ref<Uri> Uri::New(Ref<Uri> baseUri, Ref<Uri> relativeUri)
{
    if (relativeUri.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "relativeUri");
    // Returns the same object without looking at baseUri, which may then be relative or even null.
    if (relativeUri->get_IsAbsoluteUri())
        return relativeUri;
    return New(baseUri, relativeUri->_originalString);
}

Ref<String> Uri::get_AbsoluteUri() const
{
    if (!get_IsAbsoluteUri())
        RaiseRelative();
    return _absoluteUri;
}

Ref<String> Uri::get_Scheme() const
{
    if (!get_IsAbsoluteUri())
        RaiseRelative();
    return _scheme;
}

Ref<String> Uri::ToString()
{
    if (!get_IsAbsoluteUri())
        return _originalString;
    return String::New(cilnat::uri::Unescaped(_absoluteUri->ToUtf8()));
}
} // namespace System
