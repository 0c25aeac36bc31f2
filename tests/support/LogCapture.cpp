/*
 * Installs a console output hook that formats each write and stores its text and level in
 * file-wide lists, which the query methods copy out under one mutex. The lists are shared, not per
 * object: constructing a capture empties them, and destroying it puts back the hook that was there
 * before.
 */
#include "support/LogCapture.h"

#include <cstdio>

namespace
{
std::mutex gMutex;
std::vector<std::string> gLines;
std::vector<int> gLevels;
LogCapture* gActive = nullptr;
bool gPassThrough = false;

int StderrHook(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}
}

void SendConsoleToStderr() { SetConsoleOutputHook(&StderrHook); }

LogCapture::LogCapture(bool passThrough) : m_Previous(GetConsoleOutputHook())
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
    gLevels.clear();
    gActive = this;
    gPassThrough = passThrough;
    SetConsoleOutputHook(&LogCapture::Hook);
}

LogCapture::~LogCapture()
{
    SetConsoleOutputHook(m_Previous);
    std::lock_guard<std::mutex> lock(gMutex);
    gActive = nullptr;
}

int LogCapture::Hook(int level, const char* format, va_list args)
{
    char stackBuffer[1024];
    va_list copy;
    // Formatting consumes a va_list, so the first attempt works on a copy and leaves args intact
    // for a second pass.
    va_copy(copy, args);
    int n = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    std::string text;
    // The returned length excludes the terminator: 1023 characters fit the stack buffer, while
    // 1024 or more need the second pass into a string of exact size.
    if (n >= int(sizeof(stackBuffer)))
    {
        text.resize(size_t(n));
        vsnprintf(text.data(), size_t(n) + 1, format, args);
    }
    else if (n > 0)
        text.assign(stackBuffer, size_t(n));
    if (IsDroppedHeapWindowReport(text))
        return gPassThrough ? 1 : 0;
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back(std::move(text));
    // Text and level are added under the same lock, so equal indexes in the two lists describe the
    // same write.
    gLevels.push_back(level);
    return gPassThrough ? 1 : 0;
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

std::vector<int> LogCapture::Levels() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLevels;
}

std::string LogCapture::Text() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::string all;
    for (auto& l : gLines)
        all += l;
    return all;
}

bool LogCapture::Contains(std::string_view text) const
{
    // The search runs over the joined writes, so a text split across several console writes is
    // still found.
    return Text().find(text) != std::string::npos;
}

size_t LogCapture::Count(std::string_view text) const
{
    std::string all = Text();
    size_t count = 0;
    for (size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + text.size()))
        ++count;
    return count;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
    gLevels.clear();
}
