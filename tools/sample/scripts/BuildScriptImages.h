#pragma once
// The script images of this build's player: the engine script API's modules, the UI library,
// the save kit ("SaveKit.dll"), the game's "GameScripts.dll", then the bundled sample's
// "SampleScripts.dll". The player, the data builder and the metadata tool all install this one
// list, so the metadata of a Data folder they make matches the player.
namespace sample
{
// Registers the images once; later calls register nothing.
void RegisterBuildScriptImages();
// Makes RegisterBuildScriptImages the runtime's build-image hook (before the runtime starts).
void InstallBuildScriptImages();
} // namespace sample
