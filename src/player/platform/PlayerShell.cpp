#include "player/platform/PlayerShell.h"

#include "player/services/ServiceSlot.h"

namespace
{
NullPlayerShell gNullShell;
ServiceSlot<PlayerShell> gShell(gNullShell);
} // namespace

PlayerShell& GetPlayerShell() { return gShell.Get(); }
void SetPlayerShell(PlayerShell* shell) { gShell.Set(shell); }
