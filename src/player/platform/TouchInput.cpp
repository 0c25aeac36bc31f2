#include "player/platform/TouchInput.h"

#include "player/services/ServiceSlot.h"

namespace
{
NullTouchInput gNullTouches;
ServiceSlot<TouchInput> gTouches(gNullTouches);
} // namespace

TouchInput& GetTouchInput() { return gTouches.Get(); }
void SetTouchInput(TouchInput* touches) { gTouches.Set(touches); }
