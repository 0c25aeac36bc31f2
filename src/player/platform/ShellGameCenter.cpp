/*
 * Hooks Game Center delivery into the player loop: the module's initialise callback fills a loop
 * slot with a function that looks the bridge up on each run, so a bridge installed later is still
 * used.
 */
#include "player/platform/ShellGameCenter.h"

#include "files/modules/ModuleCallbacks.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ShellGameCenter, NullShellGameCenter, GetShellGameCenter, SetShellGameCenter)

namespace
{
void Nothing() {}
// At most one queued result per frame, on the main thread.
void DeliverGameCenterResults() { GetShellGameCenter().DeliverQueuedCallbacks(); }
void InstallDeliveryStep() { GetPlayerLoopSlots().steps[kPlayerLoopSlotGameCenter] = &DeliverGameCenterResults; }
} // namespace

void RegisterGameCenterModule(ModuleCallbacks& callbacks) { RegisterModuleCallbacks(callbacks, &Nothing, &InstallDeliveryStep, &Nothing); }
