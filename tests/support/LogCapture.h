#pragma once
// Captures console output through the console output hook for the lifetime of the
// object, so tests can assert the exact texts the engine reports.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/Log.h"

// The address and thread sanitizers' heaps spread their size classes over many 4 GB address
// windows, so the process-wide allocator's one-time window report ("Using memoryadresses from
// more that 16GB of memory") lands in whichever test allocates at the wrong moment. It says
// where the host heap places blocks, not what the test did: under those builds the capture
// drops the line, and the allocator's own test of the report is skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kLogCaptureDropsHeapWindowReport = true;
#else
inline constexpr bool kLogCaptureDropsHeapWindowReport = false;
#endif
// True for the window report in the builds whose captures drop it (every capture asks here).
inline bool IsDroppedHeapWindowReport(std::string_view text)
{
    return kLogCaptureDropsHeapWindowReport && text.substr(0, 50) == "Using memoryadresses from more that 16GB of memory";
}

class LogCapture
{
public:
    // passThrough: also let the text reach standard output.
    explicit LogCapture(bool passThrough = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every console write, formatted, in order.
    std::vector<std::string> Lines() const;
    // Console levels of the writes, in order (0 error, 1 assert, 2 warning, 3 log, 5 plain).
    std::vector<int> Levels() const;
    // All writes joined.
    std::string Text() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    static int Hook(int level, const char* format, va_list args);
    ConsoleOutputHook m_Previous;
};

// Sends every console write to standard error only: death tests match the texts a dying
// child prints there.
void SendConsoleToStderr();
