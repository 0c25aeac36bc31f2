#pragma once
// The game's script image, "GameScripts.dll": the classes of its behaviours and of the plain
// classes that serve them, registered once after the engine script API's images and the UI
// library's (the build's image list calls it).
namespace cilnat
{
class ImageBuilder;
}

namespace Game
{
inline constexpr const char* kGameScriptsImageName = "GameScripts.dll";
// The image's classes into the given builder.
void RegisterGameClasses(cilnat::ImageBuilder& image);
// Registers "GameScripts.dll" once; later calls register nothing.
void RegisterGameScriptsImage();
} // namespace Game
