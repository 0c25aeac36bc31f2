#pragma once
// The camera events' managed side: the managed camera class's static event methods, and the
// render manager's "OnRenderObject" list of script behaviours. Installed with the player's
// managed calls.
void InstallScriptingCameraEvents();
void RemoveScriptingCameraEvents();
