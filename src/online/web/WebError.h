#pragma once
// The web request's error codes: 0 and 1 are success, 2 to 38 have a text each.
#include <cstdint>

enum WebError : int32_t
{
    kWebErrorOK = 0,
    kWebErrorUnknown = 2,
    kWebErrorUnsupportedProtocol = 4,
    kWebErrorGenericHTTPError = 10,
    kWebErrorWriteData = 11,
    kWebErrorReadData = 12,
    kWebErrorTimeout = 14,
    kWebErrorAborted = 17,
    kWebErrorRedirectLimitExceeded = 18,
    kWebErrorRedirectLimitInvalid = 29,
    kWebErrorInvalidRedirect = 30,
    kWebErrorCannotModifyRequest = 31,
    kWebErrorHeaderNameContainsInvalidCharacters = 32,
    kWebErrorHeaderValueContainsInvalidCharacters = 33,
    kWebErrorCannotOverrideSystemHeaders = 34,
    kWebErrorAlreadySent = 35,
    kWebErrorInvalidMethod = 36,
    kWebErrorNotImplemented = 37,
    kWebErrorNoInternetConnection = 38,
};

// The text of a code; null for 0, 1 and any code outside 2 to 38.
const char* GetWebErrorString(int32_t code);
