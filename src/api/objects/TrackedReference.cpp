/*
 * Compares and hashes handles by the native pointer they hold, so two separate handles to one
 * native object are equal.
 */
#include "api/objects/TrackedReference.h"

namespace TolvaEngine
{
bool TrackedReference::CilEquals(const TrackedReference* x, const TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::op_Equality(cilnat::Ref<TrackedReference> x, cilnat::Ref<TrackedReference> y)
{
    return CilEquals(x.Get(), y.Get());
}

bool TrackedReference::Equals(cilnat::Ref<System::Object> o)
{
    return op_Equality(cilnat::As<TrackedReference>(o), this);
}

int32_t TrackedReference::GetHashCode()
{
    // Keeps the low 32 bits, so equal pointers hash alike; 0x100000010 and 0x10 also share the
    // hash 16.
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(m_Ptr)));
}
} // namespace TolvaEngine
