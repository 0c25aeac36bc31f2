#pragma once
// Joins the Game Center bridge to the rest of the player: the script bindings reach it as
// the shell's Game Center (ShellGameCenter), and its results become calls of the managed
// GameCenterPlatform's members (and of leaderboard objects' members) by name over the
// scripting runtime, with the engine's textures for photos and images. Results that arrive
// while no scripting runtime runs are dropped.
#include "shell/gamecenter/GameCenterCalls.h"

void InstallGameCenter();
void RemoveGameCenter();

// The scripts' side over the scripting runtime, as InstallGameCenter installs it.
GameCenterScripts& GetRuntimeGameCenterScripts();
