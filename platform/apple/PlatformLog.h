#pragma once
// The platform's own log: one line per call on the engine console.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
