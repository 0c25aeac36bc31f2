#include "api/internal/FloatLimits.h"

namespace TolvaEngineInternal
{
void FloatLimits::ClassConstructor()
{
    // The fields are read by other threads' class constructors (Mathf's); the runtime runs a
    // class constructor under its own lock and publishes its end with a release store, which
    // orders these writes before any reader that waited for it.
    MinNormal = 1.17549435e-38f;
    MinDenormal = 1.401298e-45f;
    DenormalsFlushToZero = true;
}
} // namespace TolvaEngineInternal
