#include "shell/app/entry/PlayerScriptImages.h"

#include "scripts/BuildScriptImages.h"

void InstallPlayerScriptImages() { sample::InstallBuildScriptImages(); }
