#pragma once
// System.Console writes: standard output by default; a sink may take the text instead, and
// a text writer set with SetOut takes it before both.
#include "cilnat/System/String.h"

namespace System
{
namespace IO
{
class TextWriter;
}

struct Console
{
    typedef void (*Sink)(const char* utf8, size_t length, void* user);
    // Null restores standard output.
    static void SetSink(Sink sink, void* user);
    // Every later write goes to the writer (any thread). Null raises ArgumentNullException.
    static void SetOut(cilnat::Ref<IO::TextWriter> writer);
    // The writer set with SetOut; null while writes go to the sink or standard output.
    static cilnat::Ref<IO::TextWriter> Out();
    // Writes go to the sink or standard output again (a host taking its console back).
    static void ResetOut();
    static void Write(cilnat::Ref<String> text);
    static void Write(const char* utf8);
    static void WriteLine(cilnat::Ref<String> text);
    static void WriteLine(const char* utf8);
    static void WriteLine();
    template<class... A>
    static void WriteLine(const char* format, const A&... args)
    {
        WriteLine(String::Format(format, args...));
    }
};

struct GC
{
    static void Collect();
    static void WaitForPendingFinalizers();
    static void KeepAlive(cilnat::Ref<Object>) {}
};
} // namespace System
