#pragma once
// The script API tests' world: the API's module images registered through the runtime's
// build-image hook and the runtime started over them, natives the tests register for the
// bindings they drive, and helpers to catch managed exceptions.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace ApiTests
{
// Runs f and returns the managed exception it raised, or null.
template<class F>
System::Exception* CatchManaged(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException();
    }
    return nullptr;
}

// The values of the class's static fields of type T, in declaration order; each class
// initialiser has run first.
template<class T>
std::vector<T> StaticValuesOf(cilnat::ClassInfo* klass)
{
    cilnat::EnsureClassInitialized(klass);
    std::vector<T> values;
    for (const cilnat::FieldInfo* field : klass->fields)
        if ((field->flags & cilnat::kFieldAttrStatic) != 0 && field->type != nullptr && field->type->klass == klass)
            values.push_back(*static_cast<const T*>(field->staticAddress));
    return values;
}

inline std::string MessageOf(System::Exception* e)
{
    return e != nullptr && e->_message.Get() != nullptr ? e->_message->ToUtf8() : std::string("<none>");
}

inline std::string ClassNameOf(System::Exception* e)
{
    return e != nullptr ? e->GetClass()->fullName : std::string("<none>");
}

// Registers a test's stand-in for a binding. Registered before the member's first call, it
// is the one the member resolves and keeps.
template<class F>
void RegisterNative(const char* signature, F* function)
{
    RuntimeApiRegisterInternalCall(signature, reinterpret_cast<void*>(function));
}

// printf-style text, for expected values and recorded calls.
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

inline std::string Utf8(cilnat::Ref<System::String> s)
{
    return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>");
}
} // namespace ApiTests
