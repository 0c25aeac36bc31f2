#pragma once
// What a managed call raised, for tests that drive managed code from C++: Catch(f) runs f and
// gives the class name and message of the managed exception it raised (both empty when none).
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace testsupport
{
struct Raised
{
    std::string className; // empty when nothing was raised
    std::string message;
};

template<class F>
Raised Catch(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        System::Exception* e = wrapper.GetException();
        return Raised{e->GetClass()->fullName, e->_message.Get() != nullptr ? e->_message->ToUtf8() : std::string()};
    }
    return Raised{};
}
} // namespace testsupport
