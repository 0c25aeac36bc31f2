#pragma once
// The module images of the engine script API, one registration function each, and the hook
// through which the runtime's start-up registers them all (cilnat::RegisterBuildImages).
namespace cilnat
{
class ImageBuilder;
}

namespace api
{
// "TolvaEngine.CoreModule.dll"
void RegisterCoreModule(cilnat::ImageBuilder& image);
// Its behaviour scripts, coroutines, transforms and the engine's entry points for them.
void RegisterCoreModuleScripts(cilnat::ImageBuilder& image);
// Its scene, asset, preference, playable, screen, notification and layout classes.
void RegisterCoreScenesAndAssets(cilnat::ImageBuilder& image);
// Its multiplayer classes (RegisterCoreModule calls it).
void RegisterCoreNetworking(cilnat::ImageBuilder& image);
// "TolvaEngine.TolvaConnectModule.dll"
void RegisterConnectModule(cilnat::ImageBuilder& image);
// "TolvaEngine.SharedInternalsModule.dll"
void RegisterSharedInternalsModule(cilnat::ImageBuilder& image);
// The rendering classes of "TolvaEngine.CoreModule.dll" (RegisterCoreModule calls it).
void RegisterCoreRendering(cilnat::ImageBuilder& image);
// "TolvaEngine.PhysicsModule.dll"
void RegisterPhysicsModule(cilnat::ImageBuilder& image);
// "TolvaEngine.ImageConversionModule.dll"
void RegisterImageConversionModule(cilnat::ImageBuilder& image);
// "TolvaEngine.Physics2DModule.dll"
void RegisterPhysics2DModule(cilnat::ImageBuilder& image);
// "TolvaEngine.AnimationModule.dll"
void RegisterAnimationModule(cilnat::ImageBuilder& image);
// "TolvaEngine.AudioModule.dll"
void RegisterAudioModule(cilnat::ImageBuilder& image);
// "TolvaEngine.TextRenderingModule.dll"
void RegisterTextRenderingModule(cilnat::ImageBuilder& image);
// "TolvaEngine.UIModule.dll"
void RegisterUIModule(cilnat::ImageBuilder& image);
// "TolvaEngine.TolvaWebRequestModule.dll"
void RegisterTolvaWebRequestModule(cilnat::ImageBuilder& image);
// "TolvaEngine.WWWModule.dll"
void RegisterWWWModule(cilnat::ImageBuilder& image);
// "TolvaEngine.IMGUIModule.dll"
void RegisterIMGUIModule(cilnat::ImageBuilder& image);
// "TolvaEngine.GameCenterModule.dll"
void RegisterGameCenterModule(cilnat::ImageBuilder& image);

// Every module image, once; later calls register nothing.
void RegisterScriptApiImages();
// Makes RegisterScriptApiImages the runtime's build-image hook. Start-up calls it before
// the runtime starts (and before the metadata file of a data folder is written).
void InstallScriptApiImages();
} // namespace api
