#pragma once
// Joins the Game Center bridge to the rest of the player: the script bindings reach it as
// the shell's Game Center (ShellGameCenter), and its results become calls of the managed
// GameCenterPlatform's members (and of leaderboard objects' members) by name over the
// scripting runtime. Results that arrive while no scripting runtime runs are dropped.
// Photos and images become engine textures (GameCenterTextures.h).
#include "shell/gamecenter/GameCenterCalls.h"

void InstallGameCenter();
void RemoveGameCenter();

// The scripts' side over the scripting runtime, as InstallGameCenter installs it.
GameCenterScripts& GetRuntimeGameCenterScripts();
