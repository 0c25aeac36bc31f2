/*
 * Registers the script images of the engine API, the UI library, the save kit and the game, then
 * builds the sample and probe images here. The whole registration is handed to the runtime as one
 * hook.
 */
#include "BuildScriptImages.h"

#include <mutex>

#include "SampleScripts.h"
#include "TestProbes.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "savekit/SaveKitImage.h"
#include "game/GameImage.h"
#include "ui/UIImage.h"

namespace sample
{
void RegisterBuildScriptImages()
{
    api::RegisterScriptApiImages();
    ui::RegisterUIImage();
    savekit::RegisterSaveKitImage();
    Game::RegisterGameScriptsImage();
    // The flag covers the two images built below; the four calls above run again on each call.
    static std::once_flag once;
    std::call_once(once, [] {
        cilnat::ImageBuilder image("SampleScripts.dll");
        SampleScripts::RegisterSampleScripts(image);
        // The probes of the player's end-to-end tests; no sample scene uses them.
        cilnat::ImageBuilder probes("TestProbes.dll");
        TestProbes::RegisterTestProbes(probes);
    });
}

void InstallBuildScriptImages() { cilnat::SetBuildImagesHook(&RegisterBuildScriptImages); }
} // namespace sample
