#pragma once
// The save kit benchmarks' runtime: the script API's images and the save kit's, with the
// type registry filled by its static start, as a benchmark has no engine resources.
#include "BenchRuntime.h"
#include "api/modules/ScriptApiModules.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace bench
{
inline bool StartSaveKitRuntime()
{
    if (!StartManagedRuntime([] {
            api::RegisterScriptApiImages();
            savekit::RegisterSaveKitImage();
        }))
        return false;
    savekit::SaveKitInit::Init();
    return true;
}
} // namespace bench
