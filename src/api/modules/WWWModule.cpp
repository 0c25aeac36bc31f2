// The classes of "TolvaEngine.WWWModule.dll".
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/web/WWW.h"
#include "cilnat/Registration.h"

namespace api
{
void RegisterWWWModule(cilnat::ImageBuilder& image)
{
    // Public without the sealed bit, so the metadata leaves WWW open to derived classes.
    image.Class<TolvaEngine::WWW>("TolvaEngine", "WWW", cilnat::kTypeAttrPublic);
}
} // namespace api
