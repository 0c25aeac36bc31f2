#pragma once
// Start-up and shutdown of the engine's platform layer: the boot clock (or the clock the
// program chose before start-up) becomes the player's clock and the screen manager the
// player's screen. The "res:" file system is created and
// mounted by the player's launch step (CreateAssetCatalogFileSystem), before the engine's
// settings are read.
class AssetCatalogFileSystemHandler;
class PlatformClock;

void InstallShellPlatformServices();
void RemoveShellPlatformServices();
// The clock InstallShellPlatformServices installs instead of the boot clock (a test run's
// virtual clock); null gives the boot clock back. Set before start-up.
void SetShellPlatformClock(PlatformClock* clock);

// The handler for "res:" paths, made once and kept for the life of the process.
AssetCatalogFileSystemHandler* CreateAssetCatalogFileSystem();
