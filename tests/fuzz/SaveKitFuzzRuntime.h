#pragma once
// The save kit fuzz targets' runtime: the script API's images and the save kit's, the
// platform code, a persistent data folder that does not exist (nothing may write files) and
// a silent error log, plus any natives of the target's own, with the type registry filled;
// and a call that drops the managed exceptions bad input may raise.
#include <initializer_list>
#include <utility>

#include "FuzzRuntime.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/String.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace fuzz
{
inline int32_t SaveKitPlatformNative() { return 8; }
inline System::Object* SaveKitPersistentPathNative() { return System::String::New("/nonexistent/tolva-savekit-fuzz").Get(); }
inline void SaveKitLogNative(int32_t, System::Object*, System::Object*) {}

inline bool StartSaveKitRuntime(std::initializer_list<std::pair<const char*, void*>> natives)
{
    const std::pair<const char*, void*> common[] = {
        {"TolvaEngine.Application::get_platform()", reinterpret_cast<void*>(&SaveKitPlatformNative)},
        {"TolvaEngine.Application::get_persistentDataPath()", reinterpret_cast<void*>(&SaveKitPersistentPathNative)},
        {"TolvaEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&SaveKitLogNative)},
    };
    for (const auto& [name, function] : common)
        RuntimeApiRegisterInternalCall(name, function);
    for (const auto& [name, function] : natives)
        RuntimeApiRegisterInternalCall(name, function);
    if (!StartManagedRuntime([] {
            api::RegisterScriptApiImages();
            savekit::RegisterSaveKitImage();
        }))
        return false;
    // No engine resources here: the registry starts by its static path.
    savekit::SaveKitInit::Init();
    return true;
}

template<class F>
void TryManaged(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper&)
    {
    }
}
} // namespace fuzz
