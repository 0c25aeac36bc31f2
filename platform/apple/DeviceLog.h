#pragma once
// The device log: the system's log of every program, standard error on this platform. A
// line end is added when the text has none.
#include <cstdarg>

void DeviceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DeviceLogV(const char* format, va_list args);
