#pragma once
// Managed classes the API tests aim at: a probe whose members are wrappers of each form, a
// script class carrying the API's attributes, and a value type with a reference field. The
// natives the tests register record what they received in NativeLog().
#include <string>
#include <vector>

#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RangeAttribute.h"
#include "api/attributes/RequiredComponentAttribute.h"
#include "api/attributes/SerializeField.h"
#include "api/attributes/SpaceAttribute.h"
#include "api/attributes/TooltipAttribute.h"
#include "api/attributes/TypeInferenceRuleAttribute.h"
#include "api/math/Quaternion.h"
#include "api/objects/TrackedReference.h"
#include "cilnat/Class.h"
#include "cilnat/System/Type.h"

namespace ApiTests
{
using cilnat::Ref;

std::vector<std::string>& NativeLog();

// What the test natives of the engine's math bindings write into their results.
struct NativeResults
{
    TolvaEngine::Quaternion quaternion;
    TolvaEngine::Vector3 eulerRadians;
    float deltaTime = 0.02f;
};
NativeResults& Natives();

class Probe : public System::Object
{
    CIL_CLASS(Probe, System::Object)
public:
    Probe() {}
    // Plain wrappers: an instance one and a static one.
    CIL_METHOD(public, int32_t, Combine, (int32_t a, float b));
    CIL_STATIC_METHOD(public, int32_t, Count, (int32_t a, int32_t b));
    // An old-style struct getter.
    CIL_METHOD(public, TolvaEngine::Vector3, get_offset, ());
    // Bound by the name the scripting bridge registers for components.
    CIL_METHOD(public, Ref<System::Object>, get_transform, ());
    // A binding nobody registers.
    CIL_STATIC_METHOD(public, int32_t, Missing, (int32_t a));
};

// A component the tests look at through reflection: fields and the class carry the API's
// attributes with their constructor arguments.
class Mover : public System::Object
{
    CIL_CLASS(Mover, System::Object)
public:
    Mover() {}
    CIL_FIELD(public, float, speed, cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Speed")>,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("Units per second")>,
              cilnat::Attr<TolvaEngine::RangeAttribute, 0, 4.5f>);
    CIL_FIELD(private, float, gap, TolvaEngine::SerializeField, TolvaEngine::SpaceAttribute,
              cilnat::Attr<TolvaEngine::SpaceAttribute, 12>);
    CIL_METHOD(public, void, Step, (), cilnat::Attr<TolvaEngineInternal::TypeInferenceRuleAttribute,
                                                     TolvaEngineInternal::TypeInferenceRules::ArrayOfTypeNamedByFirstArgument>)
    {
    }
};
class FastMover : public Mover
{
    CIL_CLASS(FastMover, Mover)
public:
    FastMover() {}
};

// A value type whose only field is a reference (as the playable binding's source type).
struct BindingSample
{
    CIL_VALUE_TYPE(BindingSample)
    Ref<System::Type> sourceType;
    struct Record
    {
        void* sourceType;
    };
};

// A tracked reference of the engine (as an animation state would be).
class TrackedSample : public TolvaEngine::TrackedReference
{
    CIL_CLASS(TrackedSample, TolvaEngine::TrackedReference)
public:
    TrackedSample() {}
    static Ref<TrackedSample> New(void* pointer)
    {
        Ref<TrackedSample> sample = cilnat::NewObject<TrackedSample>();
        sample->m_Ptr = pointer;
        return sample;
    }
};
} // namespace ApiTests
