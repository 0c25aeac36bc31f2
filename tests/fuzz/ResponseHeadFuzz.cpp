// Fuzz target: response heads from a server, line by line, through the head reader and on
// to the shell's response handling (status, headers, announced length) of a connection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apple/HTTPResponse.h"
#include "shell/web/WWWConnection.h"

namespace
{
// Only response heads are fed in, so the callbacks for data, errors, the end of the connection and
// uploads do nothing.
class CountingTransport : public WWWTransport
{
public:
    void OnResponseStatus(int32_t) override { ++calls; }
    // Reading the first character of both strings touches the memory behind them, so a bad pointer
    // shows up here. The count grows by one for each string that is empty.
    void OnResponseHeader(const char* name, const char* value) override { calls += int(name[0] == '\0') + int(value[0] == '\0'); }
    void OnResponseHeadersDone(uint32_t) override { ++calls; }
    void OnDataReceived(const void*, uint32_t, uint32_t) override {}
    void OnConnectionError(int32_t) override {}
    void OnConnectionFinished() override {}
    void OnBodyBytesSent(int64_t, int64_t) override {}
    // A null pointer with length 0 reports that there is nothing to upload.
    const void* GetPendingUploadData(uint32_t& length) override
    {
        length = 0;
        return nullptr;
    }
    void ConsumeUploadData(uint32_t) override {}
    int calls = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The delegate is given the address of the transport, so the transport is declared first and
    // is destroyed last.
    CountingTransport transport;
    Retained<TolvaWWWConnectionDelegate> delegate = MakeRetained<TolvaWWWConnectionDelegate>("https://example.invalid/", &transport);
    HTTPResponseHeaderReader reader;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size)
    {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        // The length includes the newline when there is one: "AB\nC" gives lines of 3 and 1 bytes.
        // It is at least 1, so the loop always moves on.
        const size_t length = (end < size ? end + 1 : end) - start;
        const HTTPResponseHeaderReader::LineResult result = reader.ReadLine(text + start, length);
        if (result == HTTPResponseHeaderReader::kHeadComplete)
        {
            // The response must be handed over before Reset clears the reader for the next head.
            // One input can hold several heads, and all of them go to the same delegate.
            delegate->HandleResponse(reader.GetResponse());
            reader.Reset();
        }
        else if (result == HTTPResponseHeaderReader::kMalformed)
            reader.Reset();
        start += length;
    }
    return 0;
}
