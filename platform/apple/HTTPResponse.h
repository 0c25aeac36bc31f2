#pragma once
// An HTTP response head as the URL loading delivers it, and the reader that builds one from
// the header lines a server sends. Server bytes are untrusted: a status line that is not
// one, a header line without a name, or a head beyond the limits makes the head malformed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Header fields in order. Names compare without regard to ASCII case.
typedef std::vector<std::pair<std::string, std::string>> HTTPHeaderList;
const std::string* FindHTTPHeader(const HTTPHeaderList& headers, const char* name);
// Replaces the value of a present name (keeping its place) or appends the pair.
void SetHTTPHeader(HTTPHeaderList& headers, const std::string& name, const std::string& value);

struct HTTPResponse
{
    std::string url;
    int32_t statusCode = 0;
    // In the order received; a repeated name is joined to the first with ", ".
    HTTPHeaderList headers;
    // From "Content-Length"; -1 when not announced or not a plain decimal number.
    int64_t expectedContentLength = -1;

    const std::string* FindHeader(const char* name) const { return FindHTTPHeader(headers, name); }
    void SetHeader(const std::string& name, const std::string& value) { SetHTTPHeader(headers, name, value); }
};

class HTTPResponseHeaderReader
{
public:
    static constexpr size_t kMaxHeaderCount = 1000;
    static constexpr size_t kMaxHeadBytes = 1 << 20;

    enum LineResult
    {
        kNeedMore,
        kHeadComplete,
        kMalformed,
    };

    // One line of the head as received, with or without its line end. The first line is
    // the status line; an empty line ends the head. After kHeadComplete or kMalformed the
    // reader must be Reset before the next head.
    LineResult ReadLine(const char* line, size_t length);
    void Reset();
    const HTTPResponse& GetResponse() const { return m_Response; }
    HTTPResponse& GetResponse() { return m_Response; }

private:
    HTTPResponse m_Response;
    bool m_HaveStatus = false;
    bool m_Done = false;
    size_t m_Bytes = 0;
    std::string m_LastName;
};

// Whether the two names are equal without regard to ASCII case.
bool HTTPHeaderNamesEqual(const std::string& a, const char* b);
