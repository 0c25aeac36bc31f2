#include <mutex>

#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"

namespace api
{
namespace
{
// Each module image with the function that registers its classes, in registration order.
struct ModuleImage
{
    const char* assembly;
    void (*registerClasses)(cilnat::ImageBuilder& image);
};
const ModuleImage kModuleImages[] = {
    // The main engine assembly: its module assemblies answer class lookups made under its
    // name, so it holds no classes of its own but must exist as an image.
    {"TolvaEngine.dll", nullptr},
    {"TolvaEngine.SharedInternalsModule.dll", &RegisterSharedInternalsModule},
    {"TolvaEngine.CoreModule.dll", &RegisterCoreModule},
    {"TolvaEngine.TolvaConnectModule.dll", &RegisterConnectModule},
    {"TolvaEngine.PhysicsModule.dll", &RegisterPhysicsModule},
    {"TolvaEngine.ImageConversionModule.dll", &RegisterImageConversionModule},
    {"TolvaEngine.Physics2DModule.dll", &RegisterPhysics2DModule},
    {"TolvaEngine.AnimationModule.dll", &RegisterAnimationModule},
    {"TolvaEngine.AudioModule.dll", &RegisterAudioModule},
    {"TolvaEngine.TextRenderingModule.dll", &RegisterTextRenderingModule},
    {"TolvaEngine.UIModule.dll", &RegisterUIModule},
    {"TolvaEngine.TolvaWebRequestModule.dll", &RegisterTolvaWebRequestModule},
    {"TolvaEngine.WWWModule.dll", &RegisterWWWModule},
    {"TolvaEngine.GameCenterModule.dll", &RegisterGameCenterModule},
    {"TolvaEngine.IMGUIModule.dll", &RegisterIMGUIModule},
};
} // namespace

void RegisterScriptApiImages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const ModuleImage& module : kModuleImages)
        {
            cilnat::ImageBuilder image(module.assembly);
            if (module.registerClasses != nullptr)
                module.registerClasses(image);
        }
    });
}

void InstallScriptApiImages()
{
    cilnat::SetBuildImagesHook(&RegisterScriptApiImages);
}
} // namespace api
