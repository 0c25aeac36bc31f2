/*
 * Keeps the current graphics device in a slot that falls back to a file-local Null device.
 */
#include "player/services/PlayerGfxDevice.h"

#include "player/services/ServiceSlot.h"

namespace
{
NullGfxDevice gNullDevice;
ServiceSlot<PlayerGfxDevice> gDevice(gNullDevice);
} // namespace

PlayerGfxDevice& GetPlayerGfxDevice() { return gDevice.Get(); }
void SetPlayerGfxDevice(PlayerGfxDevice* device) { gDevice.Set(device); }
