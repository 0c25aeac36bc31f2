/*
 * Declares four independent components, of which only ValueTable holds fields of its own; the
 * others add no state to MonoBehaviour.
 */
#pragma once
// Behaviours that only carry data for the scenes, or answer messages with nothing.
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Array.h"

namespace Game
{
class EmptyBehaviour : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyBehaviour, TolvaEngine::MonoBehaviour)
public:
    EmptyBehaviour() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
};

// Differs from EmptyCarrierB by its type alone, which still keeps the two apart in a component
// lookup.
class EmptyCarrierA : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyCarrierA, TolvaEngine::MonoBehaviour)
public:
    EmptyCarrierA() {}
};

class EmptyCarrierB : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyCarrierB, TolvaEngine::MonoBehaviour)
public:
    EmptyCarrierB() {}
};

class ValueTable : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ValueTable, TolvaEngine::MonoBehaviour)
public:
    // Allocates and fills both fields, so they hold their defaults as soon as the object is
    // constructed.
    ValueTable();

    CIL_FIELD(public, cilnat::Ref<cilnat::Array<int32_t>>, values);
    CIL_FIELD(public, cilnat::Ref<System::String>, text);
};
} // namespace Game
