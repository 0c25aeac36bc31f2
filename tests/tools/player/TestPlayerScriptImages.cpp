// The test player: the player program with the test script module registered after the
// build's images, and the game's trace fields (the UI controls' texts, values and toggles).
#include "DataTestScripts.h"
#include "cilnat/Runtime.h"
#include "shell/app/entry/GameTraceFields.h"
#include "shell/app/entry/PlayerScriptImages.h"

void InstallPlayerScriptImages()
{
    cilnat::SetBuildImagesHook(&DataTestScripts::RegisterTestBuildScriptImages);
    RegisterGameTraceFields();
}
