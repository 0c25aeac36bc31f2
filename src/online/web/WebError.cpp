/*
 * Keeps the texts of the web error codes in one array ordered by code and looks them up by offset.
 * Inserting or removing an entry shifts the text of every code after it.
 */
#include "online/web/WebError.h"

namespace
{
const char* const kWebErrorTexts[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Codes 2 to 38 make 37 entries; this stops the build if the table and the range test in
// GetWebErrorString drift apart in size.
static_assert(sizeof(kWebErrorTexts) / sizeof(kWebErrorTexts[0]) == 37);
} // namespace

const char* GetWebErrorString(int32_t code)
{
    if (code < 2 || code > 38)
        return nullptr;
    // The first text belongs to code 2, so code 14 reads entry 12, "Request timeout".
    return kWebErrorTexts[code - 2];
}
