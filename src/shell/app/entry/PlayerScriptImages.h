#pragma once
// Which script images a player program registers: each program built from the player's
// entry defines this once (the player itself: the build's list of images, and the game's
// fields of a test run's trace).
void InstallPlayerScriptImages();
