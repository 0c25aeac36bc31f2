#pragma once
// The audio side's calls into managed code: the AudioSettings entry points the audio update
// invokes, and the float arrays of the script buffer cache.

// Installs both (at scripting start-up) and removes them again.
void InstallScriptingAudioCalls();
void RemoveScriptingAudioCalls();
