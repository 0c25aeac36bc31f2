/*
 * Raises the index exception and builds the formatted text for the component templates and the
 * value types' ToString methods.
 */
#include "api/math/Components.h"

#include "api/formatting/TextFormat.h"
#include "cilnat/System/Exception.h"

namespace api
{
void RaiseComponentIndex(const char* message)
{
    cilnat::RaiseNew<System::IndexOutOfRangeException>(message);
}

cilnat::Ref<System::String> FormatComponents(const char* format, std::initializer_list<float> components)
{
    // Placeholder {n} in the format takes the component at position n.
    auto args = cilnat::Array<cilnat::Ref<System::Object>>::New(int32_t(components.size()));
    int32_t i = 0;
    for (float c : components)
        (*args)[i++] = c;
    return TolvaEngine::TextFormat::Format(System::String::New(format), args);
}
} // namespace api
