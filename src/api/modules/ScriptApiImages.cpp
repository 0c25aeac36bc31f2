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
            cilnat::ImageBuilder image("TolvaEngine.AnimationModule.dll");
            RegisterAnimationModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.AudioModule.dll");
            RegisterAudioModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.TextRenderingModule.dll");
            RegisterTextRenderingModule(image);
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.UIModule.dll");
            RegisterUIModule(image);
        }
    });
}

void InstallScriptApiImages()
{
    cilnat::SetBuildImagesHook(&RegisterScriptApiImages);
}
} // namespace api
