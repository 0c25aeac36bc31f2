#pragma once
// Errors reported with an object as their context: the log entry carries the object's
// instance ID (0 without an object), so the console can point at the object.
#include <cstdint>

#include "core/strings/String.h"

class Object;

void LogErrorWithContext(Object* context, const char* text);
// The same with a printf-style text.
void LogErrorWithContextFormat(Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Names the file an object was read from (false when it was not read from one).
using ContextFileNamer = bool (*)(int32_t instanceID, core::string& fileName);
// While one lives on this thread, an error logged with a context object that was read from a
// file starts with that file's name: the repairs a load makes to damaged objects report them by
// object, and the reader of the log needs to know which file was damaged.
// A scene's objects no longer answer to the namer once the scene owns them, so the scene's load
// names its whole batch by the scene's file; a namer that knows an object's file takes precedence.
class ScopedContextFileNamer
{
public:
    explicit ScopedContextFileNamer(ContextFileNamer namer);
    explicit ScopedContextFileNamer(const core::string& batchFileName);
    ~ScopedContextFileNamer();
    ScopedContextFileNamer(const ScopedContextFileNamer&) = delete;
    ScopedContextFileNamer& operator=(const ScopedContextFileNamer&) = delete;

private:
    ContextFileNamer m_PreviousNamer;
    const core::string* m_PreviousBatchFileName;
};
