#pragma once
// TolvaEngine.WallClock: the current local time and the 1970 epoch, for the immediate-mode GUI.
#include "cilnat/Class.h"
#include "cilnat/System/DateTime.h"

namespace TolvaEngine
{
class WallClock : public System::Object
{
    CIL_CLASS(WallClock, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    // 1970-01-01 00:00:00, UTC.
    CIL_STATIC_FIELD(public, System::DateTime, epoch);
    CIL_STATIC_METHOD(public, System::DateTime, get_now, ()) { return System::DateTime::Now(); }
    CIL_PROPERTY(now, get_now, );

private:
    WallClock() {}
};
} // namespace TolvaEngine
