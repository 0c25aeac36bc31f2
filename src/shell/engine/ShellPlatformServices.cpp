/*
 * Brings the platform layer up in a fixed order and takes it down in exactly the reverse one, so a
 * service is removed before those installed ahead of it, with the clock first in and last out.
 */
#include "shell/engine/ShellPlatformServices.h"

#include "core/memory/MemoryManager.h"
#include "shell/engine/AnalyticsDeviceFacts.h"
#include "shell/engine/AssetCatalogFileSystem.h"
#include "shell/engine/BootClock.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ScriptFacingServices.h"
#include "shell/engine/ShellDevices.h"
#include "shell/engine/ShellFontPlatform.h"
#include "shell/gamecenter/GameCenterInstall.h"
#include "shell/web/WWWConnection.h"

namespace
{
PlatformClock* gChosenClock = nullptr;
}

void SetShellPlatformClock(PlatformClock* clock)
{
    // Only remembered here: a clock that is already installed stays until the next
    // InstallShellPlatformServices. Removing the services does not clear the choice.
    gChosenClock = clock;
}

void InstallShellPlatformServices()
{
    SetPlatformClock(gChosenClock != nullptr ? gChosenClock : &GetBootPlatformClock());
    InitializeScreenManager();
    InstallShellDevices();
    InstallScriptFacingServices();
    InstallGameCenter();
    InstallShellWWWConnections();
    InstallAnalyticsDeviceFacts();
    InstallShellFontPlatform();
}

void RemoveShellPlatformServices()
{
    RemoveShellFontPlatform();
    RemoveAnalyticsDeviceFacts();
    SetWWWConnectionProvider(nullptr);
    RemoveGameCenter();
    RemoveScriptFacingServices();
    RemoveShellDevices();
    ReleaseScreenManager();
    SetPlatformClock(nullptr);
}

AssetCatalogFileSystemHandler* CreateAssetCatalogFileSystem()
{
    // Made on the first call; later calls return the same pointer, and callers must not delete it.
    static AssetCatalogFileSystemHandler* handler = TOLVA_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
    return handler;
}
