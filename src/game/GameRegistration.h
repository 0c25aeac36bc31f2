#pragma once
// The registrations of the game's folders: each folder's <Folder>Registration.cpp lists the
// classes of its headers in "GameScripts.dll", one line a class, and the image (GameImage.cpp)
// calls them in the order below. A new behaviour is a header and a source in its folder and
// one line in that folder's registration: image.Class<SightCharger>();
#include <cstdint>

#include "cilnat/Metadata.h"

namespace cilnat
{
class ImageBuilder;
}

namespace Game
{
// Classes with class-wide operations only, and plain classes the serializer writes whole.
inline constexpr uint32_t kStaticClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract | cilnat::kTypeAttrSealed;
inline constexpr uint32_t kSerializableClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable;

void RegisterActors(cilnat::ImageBuilder& image);
void RegisterInput(cilnat::ImageBuilder& image);
void RegisterCamera(cilnat::ImageBuilder& image);
void RegisterLevel(cilnat::ImageBuilder& image);
void RegisterLevelParts(cilnat::ImageBuilder& image);
void RegisterFlow(cilnat::ImageBuilder& image);
void RegisterHub(cilnat::ImageBuilder& image);
void RegisterUtilities(cilnat::ImageBuilder& image);
void RegisterProgress(cilnat::ImageBuilder& image);
void RegisterLevelProps(cilnat::ImageBuilder& image);
void RegisterDemos(cilnat::ImageBuilder& image);
} // namespace Game
