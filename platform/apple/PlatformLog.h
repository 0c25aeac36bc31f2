#pragma once
// The platform's own log: one line per call on the engine console (a line end is added when
// the text has none).
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
