#pragma once
// Header stores, the rules a header set from outside must pass, and the redirect counter.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Pairs in the order they were added; names unique ignoring ASCII case.
class HeaderHelper
{
public:
    typedef std::pair<std::string, std::string> Header;

    // The value of the first pair whose name equals the given one ignoring ASCII case.
    const std::string* Find(const std::string& name) const;
    // A new name is appended; a known one gets the value (replace) or ",value" appended.
    void Set(const std::string& name, const std::string& value, bool replace);
    const std::vector<Header>& GetHeaders() const { return m_Headers; }
    size_t Size() const { return m_Headers.size(); }

private:
    std::vector<Header> m_Headers;
};

// Token characters only (0x21-0x7E without the separators), not empty.
bool IsValidHeaderName(const std::string& name);
// Quotes, escapes inside quotes, folded continuation lines and (when allowed) balanced
// comments; no other control byte and nothing at or above 0x7F.
bool IsValidHeaderValue(const std::string& value, bool allowComments);
// The validating setter of headers set from outside the engine: 0, or 32 (name), 33 (value),
// 34 (a name the engine sets itself). The store is unchanged on failure.
int32_t SetRequestHeader(HeaderHelper& headers, const std::string& name, const std::string& value, bool replace);

bool IsRedirectStatus(int64_t status);

class RedirectHelper
{
public:
    static const int32_t kDefaultLimit = 32;
    static const int32_t kMaximumLimit = 128;

    // 29 when the limit is above 128 or (read as unsigned) below the redirects already
    // followed; a negative limit means none (-1).
    int32_t SetLimit(int32_t limit);
    // Counts a redirect status; 18 once the count passes the limit.
    int32_t Check(int64_t status);
    int32_t GetLimit() const { return m_Limit; }
    int32_t GetCount() const { return m_Count; }

private:
    int32_t m_Limit = kDefaultLimit;
    int32_t m_Count = 0;
};

bool StartsWithIgnoringCase(const std::string& text, const char* prefix);
