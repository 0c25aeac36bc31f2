/*
 * Stores headers, checks the ones set from outside and counts redirects. SetRequestHeader passes a
 * header through the name check, the value check and the lists of reserved names, and only then
 * calls HeaderHelper::Set, so a refused header leaves the store as it was. Set itself validates
 * nothing. RedirectHelper is independent of the store: SetLimit and Check share one running count.
 */
#include "online/web/HeaderHelper.h"

#include <cstring>
#include <strings.h>

#include "online/web/WebError.h"

namespace
{
// Names only the engine or the connection sets (compared exactly, case included).
const char* const kForbiddenNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection", "Content-Length", "Date",
    "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via",
    "X-Tolva-Version",
};
const char* const kForbiddenPrefixes[] = {"sec-", "proxy-"};
// Their values carry no comments.
const char* const kNamesWithoutComments[] = {"Accept-Encoding", "Accept-Language", "From"};
const char kSeparators[] = "()<>@,;:\\\"/[]?={}";

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const size_t length = strlen(prefix);
    return text.size() >= length && strncasecmp(text.data(), prefix, length) == 0;
}

const std::string* HeaderHelper::Find(const std::string& name) const
{
    for (const Header& header : m_Headers)
        if (EqualsIgnoringCase(header.first, name))
            return &header.second;
    return nullptr;
}

// Without replace, setting "a" and then "b" under one name leaves the single value "a,b". The
// spelling of the name from the first call is kept.
void HeaderHelper::Set(const std::string& name, const std::string& value, bool replace)
{
    for (Header& header : m_Headers)
    {
        if (!EqualsIgnoringCase(header.first, name))
            continue;
        if (replace)
            header.second = value;
        else
            header.second.append(",").append(value);
        return;
    }
    m_Headers.emplace_back(name, value);
}

bool IsValidHeaderName(const std::string& name)
{
    if (name.empty())
        return false;
    // The range alone refuses spaces, control bytes and non-ASCII bytes; the separator list then
    // removes the punctuation that has a meaning in header syntax.
    for (unsigned char c : name)
        if (c < 0x21 || c > 0x7E || (c != 0 && strchr(kSeparators, c) != nullptr))
            return false;
    return true;
}

// A single pass with two pieces of state: whether the position is inside quotes, and how many
// comments are open. Parentheses inside quotes are plain text and leave the depth alone. "(a(b))"
// reaches depth 2 and returns to 0, so it passes when comments are allowed.
bool IsValidHeaderValue(const std::string& value, bool allowComments)
{
    bool inQuotes = false;
    int depth = 0;
    const size_t size = value.size();
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            if (!inQuotes)
                return false;
            // Skipping the byte keeps an escaped quote from closing the string. A backslash at the
            // very end leaves the quotes open, so the final test refuses the value.
            ++i; // the escaped byte goes unexamined
            continue;
        }
        if (c == '\r')
        {
            // A line break is accepted only as a fold, that is CR, LF and then a space or tab;
            // otherwise the rest of the value would begin a new header line. "a\r\n b" passes,
            // while "a\r\n" has no byte after the break and fails. A lone LF is refused by the
            // control byte test below.
            if (i + 2 >= size || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
            continue;
        }
        if (!inQuotes && c == '(')
        {
            if (!allowComments)
                return false;
            ++depth;
            continue;
        }
        if (!inQuotes && c == ')')
        {
            if (depth == 0)
                return false;
            --depth;
            continue;
        }
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return depth == 0 && !inQuotes;
}

int32_t SetRequestHeader(HeaderHelper& headers, const std::string& name, const std::string& value, bool replace)
{
    // The name is checked first, which also rules out embedded NUL bytes, so the C string
    // comparisons below see the whole name. The order also decides which error is returned when
    // several rules are broken.
    if (!IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    bool allowComments = true;
    for (const char* noComments : kNamesWithoutComments)
        if (strcasecmp(name.c_str(), noComments) == 0)
            allowComments = false;
    if (!IsValidHeaderValue(value, allowComments))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    for (const char* prefix : kForbiddenPrefixes)
        if (StartsWithIgnoringCase(name, prefix))
            return kWebErrorCannotOverrideSystemHeaders;
    for (const char* forbidden : kForbiddenNames)
        if (name == forbidden)
            return kWebErrorCannotOverrideSystemHeaders;
    headers.Set(name, value, replace);
    return kWebErrorOK;
}

bool IsRedirectStatus(int64_t status)
{
    // Accepts 300 to 303, 305, 307 and 308. 304 answers a conditional request and does not send
    // the client elsewhere.
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}

int32_t RedirectHelper::SetLimit(int32_t limit)
{
    // Read as unsigned, a negative limit becomes huge and so passes the second test. After 3
    // redirects a limit of 2 is refused, 3 is accepted, and -5 is stored as -1.
    if (limit > kMaximumLimit || uint32_t(limit) < uint32_t(m_Count))
        return kWebErrorRedirectLimitInvalid;
    m_Limit = limit < 0 ? -1 : limit;
    return kWebErrorOK;
}

int32_t RedirectHelper::Check(int64_t status)
{
    if (!IsRedirectStatus(status))
        return kWebErrorOK;
    // Counts before comparing: with a limit of 2 the third redirect fails, and with a limit of 0
    // the first does.
    ++m_Count;
    if (m_Limit != -1 && m_Count > m_Limit)
        return kWebErrorRedirectLimitExceeded;
    return kWebErrorOK;
}
