#pragma once
// Captures console output through the console output hook for the lifetime of the
// object, so tests can assert the exact texts the engine reports.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/Log.h"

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
    bool m_PassThrough;
};

// Sends every console write to standard error only: death tests match the texts a dying
// child prints there.
void SendConsoleToStderr();
