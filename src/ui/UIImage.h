#pragma once
// The UI component library's image, "TolvaEngine.UI.dll": its classes registered once, after
// the engine script API's images (the build-image hooks call it).
namespace cilnat
{
class ImageBuilder;
}

namespace ui
{
inline constexpr const char* kUIImageName = "TolvaEngine.UI.dll";
// The image's classes into the given builder.
void RegisterUIClasses(cilnat::ImageBuilder& image);
// Registers "TolvaEngine.UI.dll" once; later calls register nothing.
void RegisterUIImage();
} // namespace ui
