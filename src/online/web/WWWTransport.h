#pragma once
// The meeting point of the engine's network transport and the shell's URL loading: what a
// transport hears from its connection, and the four entry points the shell installs to
// create, send, cancel and destroy one.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the engine's transport of one request hears (the user data of its connection).
class WWWTransport
{
public:
    virtual ~WWWTransport() = default;
    virtual void OnResponseStatus(int32_t status) = 0;
    virtual void OnResponseHeader(const char* name, const char* value) = 0;
    // The body length the response announced; 0 when none, and for redirects.
    virtual void OnResponseHeadersDone(uint32_t expectedLength) = 0;
    virtual void OnDataReceived(const void* bytes, uint32_t count, uint32_t expectedLength) = 0;
    virtual void OnConnectionError(int32_t code) = 0;
    virtual void OnConnectionFinished() = 0;
    virtual void OnBodyBytesSent(int64_t totalWritten, int64_t totalExpected) = 0;
    // The upload data not yet taken; null and 0 when there is none.
    virtual const void* GetPendingUploadData(uint32_t& length) = 0;
    virtual void ConsumeUploadData(uint32_t count) = 0;
};

typedef std::vector<std::pair<std::string, std::string>> WWWHeaderList;

// The shell's connections, as the network transport drives them. Without one installed the
// transport fails every send with "Backend Initialization Error".
class WWWConnectionProvider
{
public:
    virtual ~WWWConnectionProvider() = default;
    // A connection for the URL with the method and headers; nothing is sent yet.
    virtual void* Create(WWWTransport* transport, const char* method, const WWWHeaderList& headers, const char* url) = 0;
    // Body bytes: the body with its length; null with a length: a chunked body pulled from
    // the transport; length 0: no body. Starts the connection.
    virtual void SetBody(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds) = 0;
    virtual void Cancel(void* connection) = 0;
    virtual void Destroy(void* connection) = 0;
};

WWWConnectionProvider* GetWWWConnectionProvider();
// Null uninstalls. Connections made before are still cancelled and destroyed through the
// provider that made them, so a provider outlives its connections.
void SetWWWConnectionProvider(WWWConnectionProvider* provider);
