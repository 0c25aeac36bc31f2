// The attributes whose constructors do more than store their arguments.
#include "api/attributes/HeaderFileAttribute.h"
#include "api/attributes/TypeInferenceRuleAttribute.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine::Bindings
{
HeaderFileAttribute::HeaderFileAttribute(cilnat::Ref<System::String> header)
{
    if (header.Get() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "header");
    if (header->Length() == 0)
        cilnat::RaiseArgument<System::ArgumentException>("The header file path must not be empty.", "header");
    this->header = header;
    isSystemHeader = false;
}
} // namespace TolvaEngine::Bindings

namespace TolvaEngineInternal
{
TypeInferenceRuleAttribute::TypeInferenceRuleAttribute(TypeInferenceRules value)
{
    // The member's name, as the boxed value's ToString gives it.
    rule = cilnat::Ref<System::Object>(value)->ToString();
}
} // namespace TolvaEngineInternal
