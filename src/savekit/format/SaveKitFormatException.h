#pragma once
// SaveKitFormatException: a save stream that is not well formed. The message names what was
// wrong and where in the stream.
#include "cilnat/System/Exception.h"

namespace savekit
{
class SaveKitFormatException : public System::Exception
{
    CIL_CLASS(SaveKitFormatException, System::Exception)
public:
    SaveKitFormatException() {}
    explicit SaveKitFormatException(cilnat::Ref<System::String> message) : System::Exception(message) {}

    // Raises one naming the field and the stream position.
    [[noreturn]] static void Raise(const char* field, int64_t position);
    // Raises one naming the record's tag.
    [[noreturn]] static void RaiseForTag(const char* problem, cilnat::Ref<System::String> tag);
};
} // namespace savekit
