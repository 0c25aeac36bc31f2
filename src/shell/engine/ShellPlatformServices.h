#pragma once
// Start-up and shutdown of the engine's platform layer: the boot clock becomes the player's
// clock and the screen manager the player's screen. The "res:" file system is created and
// mounted by the player's launch step (CreateAssetCatalogFileSystem), before the engine's
// settings are read.
class AssetCatalogFileSystemHandler;

void InstallShellPlatformServices();
void RemoveShellPlatformServices();

// The handler for "res:" paths, made once and kept for the life of the process.
AssetCatalogFileSystemHandler* CreateAssetCatalogFileSystem();
