#include "api/internal/FloatLimits.h"

#include <atomic>

namespace TolvaEngineInternal
{
void FloatLimits::ClassConstructor()
{
    // The fields are read by other threads' class constructors (Mathf's): published with a
    // full barrier, as volatile stores.
    MinNormal = 1.17549435e-38f;
    MinDenormal = 1.401298e-45f;
    DenormalsFlushToZero = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
} // namespace TolvaEngineInternal
