#pragma once
// What the tests of the input, display, GUI and 2D physics faces share: natives registered by
// the name the scripting bridge uses, which write what they received into NativeLog(); engine
// object handles that are alive without an engine; and calls of members the engine reaches by
// name through the runtime's invoke.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/objects/Object.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"

namespace ApiTests
{
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Records one line in NativeLog().
inline void Record(const std::string& line)
{
    NativeLog().push_back(line);
}

template<class F>
void RegisterNative(const char* name, F* function)
{
    RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(function));
}

// A handle of class T without running its constructor (which may call the engine), bound to
// a made-up engine address so that it is alive.
template<class T>
Ref<T> LiveHandle()
{
    Ref<T> handle = Ref<T>::FromObject(
        reinterpret_cast<System::Object*>(RuntimeObjectNewOrNull(reinterpret_cast<const RuntimeClass*>(cilnat::ClassOf<T>()))));
    static uintptr_t next = 0x10000;
    handle->cachedPtr = reinterpret_cast<void*>(next += 0x100);
    return handle;
}

// Calls a static member the engine calls by name; the exception it raised, or null.
inline RuntimeException* InvokeStatic(cilnat::ClassInfo* klass, const char* name, void** args)
{
    using System::Reflection::BindingFlags;
    const cilnat::MethodInfo* method =
        System::TypeOps::FindMethod(klass, name, BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic);
    EXPECT_NE(method, nullptr) << name;
    if (method == nullptr)
        return nullptr;
    RuntimeException* exception = nullptr;
    RuntimeApiInvoke(method, nullptr, args, &exception);
    return exception;
}
} // namespace ApiTests
