/*
 * Installs the build's script images, then registers the game's trace fields.
 */
#include "shell/app/entry/PlayerScriptImages.h"

#include "scripts/BuildScriptImages.h"
#include "shell/app/entry/GameTraceFields.h"

void InstallPlayerScriptImages()
{
    sample::InstallBuildScriptImages();
    RegisterGameTraceFields();
}
