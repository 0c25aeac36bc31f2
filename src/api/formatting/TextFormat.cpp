#include "api/formatting/TextFormat.h"

#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
cilnat::Ref<System::String> TextFormat::Format(cilnat::Ref<System::String> format,
                                               cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args)
{
    cilnat::EnsureStatics<System::String>();
    if (format.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "format");
    if (args.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "args");
    return System::String::FormatObjects(format, args->begin(), args->Length());
}
} // namespace TolvaEngine
