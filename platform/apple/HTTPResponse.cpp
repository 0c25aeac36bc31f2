/*
 * Builds a response head one line at a time and finds or replaces headers by name. ReadLine takes
 * the status line first, then header lines, until an empty line ends the head and sets the content
 * length. The meaning of a line depends on state kept from earlier ones, so lines must arrive in
 * order. Once a head has ended or a line's content has been refused, further lines are malformed
 * until Reset.
 */
#include "apple/HTTPResponse.h"

#include <strings.h>

namespace
{
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    return std::string(begin, end);
}

bool IsTokenChar(char c)
{
    // RFC 9110 token characters.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (const char* p = "!#$%&'*+-.^_`|~"; *p; ++p)
        if (c == *p)
            return true;
    return false;
}

// Only digits pass, so a sign, an inner space or a repeated header joined as "5, 5" gives -1.
int64_t ParseContentLength(const std::string& text)
{
    if (text.empty())
        return -1;
    int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        // Tested before the multiplication, since signed overflow is undefined. With value at
        // 922337203685477580, a final 7 gives exactly INT64_MAX, while an 8 lowers the limit to
        // 922337203685477579 and is refused.
        if (value > (INT64_MAX - (c - '0')) / 10)
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

bool HTTPHeaderNamesEqual(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

const std::string* FindHTTPHeader(const HTTPHeaderList& headers, const char* name)
{
    for (const auto& header : headers)
        if (HTTPHeaderNamesEqual(header.first, name))
            return &header.second;
    return nullptr;
}

void SetHTTPHeader(HTTPHeaderList& headers, const std::string& name, const std::string& value)
{
    for (auto& header : headers)
        if (HTTPHeaderNamesEqual(header.first, name.c_str()))
        {
            header.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

void HTTPResponseHeaderReader::Reset()
{
    *this = HTTPResponseHeaderReader();
}

HTTPResponseHeaderReader::LineResult HTTPResponseHeaderReader::ReadLine(const char* line, size_t length)
{
    if (m_Done || line == nullptr)
        return kMalformed;
    // The count includes line ends and runs over the whole head, not one line.
    m_Bytes += length;
    if (m_Bytes > kMaxHeadBytes)
        return m_Done = true, kMalformed;
    const char* end = line + length;
    if (end > line && end[-1] == '\n')
        --end;
    if (end > line && end[-1] == '\r')
        --end;

    if (!m_HaveStatus)
    {
        // "HTTP/<version> <three digits>[ <reason>]"
        const std::string text(line, end);
        const size_t space = text.find(' ');
        // In "HTTP/1.1 200 OK" the space is at 8, so at least 12 characters are needed, the digits
        // are at 9 to 11, and index 12, if present, must be a space.
        if (text.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || text.size() < space + 4)
            return m_Done = true, kMalformed;
        int32_t status = 0;
        for (size_t i = space + 1; i < space + 4; ++i)
        {
            if (text[i] < '0' || text[i] > '9')
                return m_Done = true, kMalformed;
            status = status * 10 + (text[i] - '0');
        }
        if (text.size() > space + 4 && text[space + 4] != ' ')
            return m_Done = true, kMalformed;
        m_Response.statusCode = status;
        m_HaveStatus = true;
        return kNeedMore;
    }

    if (end == line)
    {
        m_Done = true;
        const std::string* length = m_Response.FindHeader("Content-Length");
        m_Response.expectedContentLength = length != nullptr ? ParseContentLength(*length) : -1;
        return kHeadComplete;
    }

    // A line that starts with white space continues the previous header's value.
    if (IsSpace(*line))
    {
        // No header is stored yet, so there is no value to continue.
        if (m_LastName.empty())
            return m_Done = true, kMalformed;
        const std::string more = Trimmed(line, end);
        for (auto& header : m_Response.headers)
            if (header.first == m_LastName && !more.empty())
                header.second += (header.second.empty() ? "" : " ") + more;
        return kNeedMore;
    }

    const char* colon = line;
    while (colon < end && *colon != ':')
    {
        // White space is no token character, so "Name : value" is refused.
        if (!IsTokenChar(*colon))
            return m_Done = true, kMalformed;
        ++colon;
    }
    if (colon == end || colon == line)
        return m_Done = true, kMalformed;
    std::string name(line, colon);
    std::string value = Trimmed(colon + 1, end);
    for (auto& header : m_Response.headers)
        if (HTTPHeaderNamesEqual(header.first, name.c_str()))
        {
            header.second += ", " + value;
            // Keeps the stored spelling, not this line's, because a continuation line finds its
            // header by exact comparison.
            m_LastName = header.first;
            return kNeedMore;
        }
    // Reached only by new names; a repeated one was joined above without adding an entry.
    if (m_Response.headers.size() >= kMaxHeaderCount)
        return m_Done = true, kMalformed;
    m_Response.headers.emplace_back(name, std::move(value));
    m_LastName = std::move(name);
    return kNeedMore;
}
