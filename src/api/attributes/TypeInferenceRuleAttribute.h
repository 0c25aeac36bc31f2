#pragma once
// TolvaEngineInternal.TypeInferenceRuleAttribute: how a tool infers the result type of a
// generic-looking engine method (the type named by an argument, an array of it, ...). The
// rule is kept as text: the member name when given as a TypeInferenceRules value.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngineInternal
{
enum class TypeInferenceRules : int32_t
{
    TypeNamedByFirstArgument = 0,
    TypeNamedBySecondArgument = 1,
    ArrayOfTypeNamedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};

class TypeInferenceRuleAttribute : public System::Attribute
{
    CIL_CLASS(TypeInferenceRuleAttribute, System::Attribute)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, rule);

public:
    TypeInferenceRuleAttribute() {}
    CIL_CONSTRUCTOR(public, TypeInferenceRuleAttribute, (TypeInferenceRules value));
    CIL_CONSTRUCTOR(public, TypeInferenceRuleAttribute, (cilnat::Ref<System::String> rule)) : rule(rule) {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ()) { return rule; }
};
} // namespace TolvaEngineInternal
