#pragma once
// Registration of the persistent event classes into the core module's image.
namespace cilnat
{
class ImageBuilder;
}

namespace api
{
void RegisterEventClasses(cilnat::ImageBuilder& image);
} // namespace api
