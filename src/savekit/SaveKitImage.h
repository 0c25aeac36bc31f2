#pragma once
// The save kit's image, "SaveKit.dll" (assembly "SaveKit"): its classes registered once,
// after the engine script API's images (the build-image hooks call it).
namespace cilnat
{
class ImageBuilder;
}

namespace savekit
{
inline constexpr const char* kSaveKitImageName = "SaveKit.dll";
// The image's classes into the given builder.
void RegisterSaveKitClasses(cilnat::ImageBuilder& image);
// Registers "SaveKit.dll" once; later calls register nothing.
void RegisterSaveKitImage();
} // namespace savekit
