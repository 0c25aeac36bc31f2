/*
 * Defines the service slot for the player shell, defaulting to NullPlayerShell.
 */
#include "player/platform/PlayerShell.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(PlayerShell, NullPlayerShell, GetPlayerShell, SetPlayerShell)
