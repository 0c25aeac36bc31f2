#pragma once
// The game's fields of a test run's trace (shell/testdriver/FrameTrace.h), for the game's
// end-to-end runs: per traced object "grounded" (its character controller's isGrounded) and
// "scripts" (each script component's class and enabled flag) and "alpha" (the colour alpha of
// its GUI texture, else of its UI graphic); per frame "timeScale", "scene" (the active scene's
// name), "mixers" (per mixer, the parameter values its levels A and B drive) and "clones" (how
// many live game objects carry each name that ends in "(Clone)").
void RegisterGameTraceFields();
