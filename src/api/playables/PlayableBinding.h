#pragma once
// TolvaEngine.Playables.PlayableBinding: what a playable asset's output binds to. Only the
// source binding type and the two constants are used here; the type is a managed reference,
// so the binding cannot cross platform invoke.
#include "api/bindings/Marshalling.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine::Playables
{
struct PlayableBinding
{
    CIL_VALUE_TYPE(PlayableBinding)
    // Registered under the name the compiler gives an auto-property's backing field.
    cilnat::Ref<System::Type> sourceBindingType;

    CIL_METHOD(public, cilnat::Ref<System::Type>, get_sourceBindingType, () const) { return sourceBindingType; }
    CIL_PROPERTY(sourceBindingType, get_sourceBindingType, );

    // Sets None (an empty array) and DefaultDuration (+infinity).
    static void ClassConstructor();

    struct Record
    {
        void* sourceBindingType;
    };
    using Marshal = api::FieldMarshalling<&PlayableBinding::sourceBindingType, &Record::sourceBindingType>;
};

// The static fields of PlayableBinding, in declaration order.
struct PlayableBindingStatics
{
    static inline cilnat::StaticField<cilnat::Ref<cilnat::Array<PlayableBinding>>, PlayableBinding> None;
    static inline cilnat::StaticField<double, PlayableBinding> DefaultDuration;
};
} // namespace TolvaEngine::Playables
