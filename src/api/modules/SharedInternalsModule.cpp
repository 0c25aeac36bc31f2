// The classes of "TolvaEngine.SharedInternalsModule.dll".
#include "api/attributes/HeaderFileAttribute.h"
#include "api/formatting/TextFormat.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"

namespace api
{
void RegisterSharedInternalsModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    // The C++ namespace Bindings becomes part of the dotted namespace string, not a declaring
    // type, so the attribute is registered as a top-level class.
    image.Class<TolvaEngine::Bindings::HeaderFileAttribute>("TolvaEngine.Bindings", "HeaderFileAttribute",
                                                           kTypeAttrPublic | kTypeAttrSealed);
    // These are the four bits of kStaticClass, written out; the class can be neither created nor
    // derived from.
    image.Class<TolvaEngine::TextFormat>("TolvaEngine", "TextFormat",
                                         kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit);
}
} // namespace api
