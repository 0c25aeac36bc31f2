#pragma once
// TolvaEngine.TrackedReference: the managed handle of an engine-owned native object that is
// no engine Object (an animation state, say). Null in the managed sense when its pointer is.
#include "api/bindings/Marshalling.h"
#include "cilnat/Class.h"

namespace TolvaEngine
{
class TrackedReference : public System::Object
{
    CIL_CLASS(TrackedReference, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);

public:
    // The == of managed code: both null, or the same native pointer; a handle without a
    // pointer equals null.
    CIL_STATIC_METHOD(public, bool, op_Equality, (cilnat::Ref<TrackedReference> x, cilnat::Ref<TrackedReference> y));
    CIL_STATIC_METHOD(public, bool, op_Inequality, (cilnat::Ref<TrackedReference> x, cilnat::Ref<TrackedReference> y))
    {
        return !op_Equality(x, y);
    }
    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> o));
    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ());

    // What Ref<TrackedReference> comparisons use.
    static bool CilIsNull(const TrackedReference* p) { return p == nullptr || p->m_Ptr == nullptr; }
    static bool CilEquals(const TrackedReference* x, const TrackedReference* y);

    // The native record the pointer crosses platform invoke in.
    struct Record
    {
        void* m_Ptr;
    };
    using Marshal = api::FieldMarshalling<&TrackedReference::m_Ptr, &Record::m_Ptr>;

protected:
    TrackedReference() {}
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::TrackedReference, m_Ptr, 16)
