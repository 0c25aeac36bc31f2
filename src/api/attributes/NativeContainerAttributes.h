#pragma once
// The markers of namespace TolvaEngine.Collections that describe native containers (the
// value types that own unmanaged memory) and how jobs may use them. They are plain class
// and field markers without fields of their own; the job safety checks are what read them.
#include "cilnat/System/Attribute.h"

// One declaration per marker: the class and the constructor the runtime uses.
#define TOLVA_COLLECTIONS_MARKER(Name)          \
    class Name : public System::Attribute       \
    {                                           \
        CIL_CLASS(Name, System::Attribute)      \
    public:                                     \
        Name() {}                               \
    };

namespace TolvaEngine
{
namespace Collections
{
// Class markers of container types.
TOLVA_COLLECTIONS_MARKER(NativeContainerAttribute)
TOLVA_COLLECTIONS_MARKER(NativeContainerIsAtomicWriteOnlyAttribute)
TOLVA_COLLECTIONS_MARKER(NativeContainerSupportsDeallocateOnJobCompletionAttribute)
TOLVA_COLLECTIONS_MARKER(NativeContainerSupportsMinMaxWriteRestrictionAttribute)
// Field markers of containers held by jobs.
TOLVA_COLLECTIONS_MARKER(DeallocateOnJobCompletionAttribute)
TOLVA_COLLECTIONS_MARKER(NativeDisableParallelForRestrictionAttribute)
TOLVA_COLLECTIONS_MARKER(NativeFixedLengthAttribute)
TOLVA_COLLECTIONS_MARKER(NativeMatchesParallelForLengthAttribute)
TOLVA_COLLECTIONS_MARKER(ReadOnlyAttribute)
TOLVA_COLLECTIONS_MARKER(WriteOnlyAttribute)
} // namespace Collections
} // namespace TolvaEngine

#undef TOLVA_COLLECTIONS_MARKER
