#include "shell/engine/ShellPlatformServices.h"

#include "core/memory/MemoryManager.h"
#include "shell/engine/AssetCatalogFileSystem.h"
#include "shell/engine/BootClock.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ScriptFacingServices.h"
#include "shell/engine/ShellDevices.h"
#include "shell/gamecenter/GameCenterInstall.h"
#include "shell/web/WWWConnection.h"

void InstallShellPlatformServices()
{
    SetPlatformClock(&GetBootPlatformClock());
    InitializeScreenManager();
    InstallShellDevices();
    InstallScriptFacingServices();
    InstallGameCenter();
    InstallShellWWWConnections();
}

void RemoveShellPlatformServices()
{
    SetWWWConnectionProvider(nullptr);
    RemoveGameCenter();
    RemoveScriptFacingServices();
    RemoveShellDevices();
    ReleaseScreenManager();
    SetPlatformClock(nullptr);
}

AssetCatalogFileSystemHandler* CreateAssetCatalogFileSystem()
{
    static AssetCatalogFileSystemHandler* handler = TOLVA_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
    return handler;
}
