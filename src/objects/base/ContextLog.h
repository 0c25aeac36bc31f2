#pragma once
// Errors reported with an object as their context: the log entry carries the object's
// instance ID (0 without an object), so the console can point at the object.
class Object;

void LogErrorWithContext(Object* context, const char* text);
// The same with a printf-style text.
void LogErrorWithContextFormat(Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
