// The classes of "TolvaEngine.ImageConversionModule.dll".
#include "api/modules/ScriptApiModules.h"
#include "api/rendering/ImageConversion.h"
#include "cilnat/Registration.h"

namespace api
{
void RegisterImageConversionModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    image.Class<TolvaEngine::ImageConversion>("TolvaEngine", "ImageConversion",
                                              kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit);
}
} // namespace api
