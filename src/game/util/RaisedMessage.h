#pragma once
// The message of a managed exception the game caught, for the error line it logs.
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace Game
{
inline std::string RaisedMessage(const cilnat::CilnatExceptionWrapper& raised)
{
    System::Exception* exception = raised.GetException();
    cilnat::Ref<System::String> message = exception != nullptr ? exception->get_Message() : nullptr;
    return message != nullptr ? message->ToUtf8() : std::string();
}
} // namespace Game
