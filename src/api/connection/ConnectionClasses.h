#pragma once
// Registration of the player connection classes into the core module's image.
namespace cilnat
{
class ImageBuilder;
}

namespace api
{
void RegisterPlayerConnectionClasses(cilnat::ImageBuilder& image);
} // namespace api
