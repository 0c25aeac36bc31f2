/*
 * Defines the service slot for the input devices, defaulting to NullShellInputDevices.
 */
#include "player/platform/ShellInputDevices.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ShellInputDevices, NullShellInputDevices, GetShellInputDevices, SetShellInputDevices)
