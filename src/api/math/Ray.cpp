/*
 * Formats a ray by boxing its origin and direction into an array whose indexes match {0} and {1}
 * in the text.
 */
#include "api/math/Ray.h"

#include "api/formatting/TextFormat.h"
#include "cilnat/System/Array.h"

namespace TolvaEngine
{
cilnat::Ref<System::String> Ray::ToString() const
{
    auto args = cilnat::Array<cilnat::Ref<System::Object>>::New(2);
    (*args)[0] = cilnat::Box(m_Origin);
    (*args)[1] = cilnat::Box(m_Direction);
    return TextFormat::Format(System::String::New("Origin: {0}, Dir: {1}"), args);
}
} // namespace TolvaEngine
