/*
 * Defines the service slot for the touch input, defaulting to NullTouchInput.
 */
#include "player/platform/TouchInput.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(TouchInput, NullTouchInput, GetTouchInput, SetTouchInput)
