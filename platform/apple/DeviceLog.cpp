/*
 * Formats printf-style text in memory and writes it to standard error in one call, the variadic
 * entry forwarding to the va_list one.
 */
#include "apple/DeviceLog.h"

#include <cstdio>
#include <string>

void DeviceLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DeviceLogV(format, args);
    va_end(args);
}

void DeviceLogV(const char* format, va_list args)
{
    // Measuring uses up the list it is given, so it runs on a copy and args stays usable for the
    // real formatting.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    if (text.empty() || text.back() != '\n')
        text += '\n';
    // One write per line, so lines of several threads do not interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
}
