#pragma once
// The web request module's tests: recording natives that keep the engine's request states
// (1 created, 2 executing, 3 done, 4 network error, 5 HTTP error) and error codes, reference-
// counted native handlers, and a log handler that keeps what scripts log through Debug.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/web/TolvaWebRequest.h"

namespace WebTests
{
using cilnat::Ref;

struct NativeHandler
{
    int refs = 1;
    bool upload = false;
    bool hasData = false;
    std::vector<uint8_t> bytes;
    std::string contentType;
};

struct NativeRequest
{
    int refs = 1;
    std::atomic<int> state{1};
    int method = 0;
    std::string customMethod;
    std::string url;
    bool chunked = true;
    std::vector<std::pair<std::string, std::string>> headers;
    NativeHandler* upload = nullptr;
    NativeHandler* download = nullptr;
    int error = 0;
    int64_t responseCode = 0;
    float uploadProgress = 0.0f;
    float downloadProgress = 0.0f;
    int aborts = 0;
};

// What the natives received, one line per call, for the calls the tests follow.
std::vector<std::string>& Calls();
// Registers the natives once and clears Calls(), the start code and the logged lines.
void ResetNatives();
// The code the next send's start yields (0: it starts).
void SetStartCode(int code);

NativeRequest& RequestOf(TolvaEngine::Networking::TolvaWebRequest& request);
NativeHandler& HandlerOf(void* pointer);

// Ends the request as the engine does: state 3 for code 0 or 1, 5 for code 10, else 4.
void Complete(NativeRequest& request, int errorCode, int64_t responseCode, const std::string& body = "",
              const std::string& contentType = "");

// What Debug logged while a LogRecorder lived: "<type> <text>" per line.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    const std::vector<std::string>& Lines() const;
};

Ref<System::String> S(const char* text);
std::string Text(Ref<System::String> text);
std::string BytesText(Ref<cilnat::Array<uint8_t>> bytes);
Ref<cilnat::Array<uint8_t>> Bytes(const std::string& bytes);
} // namespace WebTests
