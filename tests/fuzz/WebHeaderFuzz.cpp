// Fuzz target: the web request's header rules and response headers over arbitrary bytes.
// The input is split at its first two zero bytes into a header name, a header value and a
// response: the name and value go through the validating setter, and the response (lines
// "name: value") is replayed by a stand-in connection as a 302 answer, so its "Location"
// is followed like any server's redirect.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "online/web/DownloadHandler.h"
#include "online/web/HeaderHelper.h"
#include "online/web/TolvaWebRequest.h"
#include "online/web/WWWTransport.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

// The first answer is the fuzzed 302, which ends at its headers as the shell's redirect
// does; every later one (the redirect's target) is a 200. Destroying a connection waits for
// its calls to end, as the shell's does.
class ReplayConnections : public WWWConnectionProvider
{
public:
    std::vector<std::pair<std::string, std::string>> headers;
    int sends = 0;

    void* Create(WWWTransport* transport, const char*, const WWWHeaderList&, const char*) override
    {
        return new Connection{transport, std::thread()};
    }
    void SetBody(void* connection, const void*, uint32_t, uint64_t) override
    {
        Connection* c = static_cast<Connection*>(connection);
        const bool first = sends++ == 0;
        c->thread = std::thread([this, c, first] {
            WWWTransport& t = *c->transport;
            t.OnResponseStatus(first ? 302 : 200);
            if (first)
            {
                for (const auto& [name, value] : headers)
                    t.OnResponseHeader(name.c_str(), value.c_str());
                t.OnResponseHeadersDone(0);
                return;
            }
            t.OnResponseHeadersDone(0);
            t.OnDataReceived("body", 4, 0);
            t.OnConnectionFinished();
        });
    }
    void Cancel(void*) override {}
    void Destroy(void* connection) override
    {
        Connection* c = static_cast<Connection*>(connection);
        if (c->thread.joinable())
            c->thread.join();
        delete c;
    }

private:
    struct Connection
    {
        WWWTransport* transport;
        std::thread thread;
    };
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    SetConsoleOutputHook(&QuietHook);
    InitializeJobSystem();
    GetTolvaWebRequestManager().Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const std::string name = input.substr(0, first);
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string value = first == std::string::npos ? std::string() : input.substr(first + 1, second - first - 1);
    const std::string response = second == std::string::npos ? std::string() : input.substr(second + 1);

    HeaderHelper requestHeaders;
    const int32_t result = SetRequestHeader(requestHeaders, name, value, true);
    if ((result == 0) != (requestHeaders.Find(name) != nullptr))
        __builtin_trap();
    IsValidHeaderValue(value, false);

    ReplayConnections connections;
    size_t line = 0;
    while (line < response.size() && connections.headers.size() < 64)
    {
        size_t end = response.find('\n', line);
        if (end == std::string::npos)
            end = response.size();
        const std::string text = response.substr(line, end - line);
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            connections.headers.emplace_back(text.substr(0, colon), text.substr(colon + 1));
        line = end + 1;
    }
    HeaderHelper store;
    for (const auto& [n, v] : connections.headers)
        store.Set(n, v, false);

    SetWWWConnectionProvider(&connections);
    TolvaWebRequest* request = TolvaWebRequest::Create();
    request->SetUrl("http://127.0.0.1:9/start");
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    request->SetDownloadHandler(buffer);
    buffer->Release();
    request->Begin();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(request->IsDone() && request->GetRefCount() == 1))
    {
        if (std::chrono::steady_clock::now() > deadline)
            __builtin_trap(); // a redirect that never ends the request
        GetBackgroundWorker()->RunMainThreadCallbacks();
        // The stand-in's thread and the background worker answer in microseconds: a short
        // sleep between looks, where spinning on yield took a core from them.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    // A followed redirect ends at the stand-in's 200 or with a web error, never elsewhere.
    if (request->GetError() == 0 && request->GetResponseCode() != 200)
        __builtin_trap();
    request->Release();
    SetWWWConnectionProvider(nullptr);
    return 0;
}
