// The classes of "TolvaEngine.ImageConversionModule.dll".
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/rendering/ImageConversion.h"
#include "cilnat/Registration.h"

namespace api
{
void RegisterImageConversionModule(cilnat::ImageBuilder& image)
{
    // The abstract and sealed bits together are how a C# static class appears in metadata: no
    // instances and no subclasses.
    image.Class<TolvaEngine::ImageConversion>("TolvaEngine", "ImageConversion", kStaticClass);
}
} // namespace api
