/*
 * Defines the service slot for the script services, defaulting to NullShellScriptServices.
 */
#include "player/platform/ShellScriptServices.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ShellScriptServices, NullShellScriptServices, GetShellScriptServices, SetShellScriptServices)
