#pragma once
// TolvaEngineInternal.FloatLimits: the float limits the math functions take their epsilon
// from. Set once by the class constructor; denormals count as flushed to zero in this build.
#include "cilnat/Class.h"

namespace TolvaEngineInternal
{
class FloatLimits : public System::Object
{
    CIL_CLASS(FloatLimits, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    CIL_STATIC_FIELD(public, float, MinNormal);         // 2^-126, the smallest normal float
    CIL_STATIC_FIELD(public, float, MinDenormal);       // 2^-149, the smallest denormal
    CIL_STATIC_FIELD(public, bool, DenormalsFlushToZero);

private:
    FloatLimits() {}
};
} // namespace TolvaEngineInternal
