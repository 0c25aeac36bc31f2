#include <mutex>

#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"

namespace api
{
void RegisterScriptApiImages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        {
            cilnat::ImageBuilder image("TolvaEngine.SharedInternalsModule.dll");
            RegisterSharedInternalsModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.CoreModule.dll");
            RegisterCoreModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.TolvaConnectModule.dll");
            RegisterConnectModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.PhysicsModule.dll");
            RegisterPhysicsModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.ImageConversionModule.dll");
            RegisterImageConversionModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.Physics2DModule.dll");
            RegisterPhysics2DModule(image);
        }
    });
}

void InstallScriptApiImages()
{
    cilnat::SetBuildImagesHook(&RegisterScriptApiImages);
}
} // namespace api
