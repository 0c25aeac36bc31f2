#pragma once
// The audio side's calls into managed code: the AudioSettings entry points the audio update
// invokes, the float arrays of the script buffer cache, and the script clips' PCM reader and
// set-position callbacks (run on the kit's stream thread, attached to the runtime).

// Installs them all (at scripting start-up) and removes them again.
void InstallScriptingAudioCalls();
void RemoveScriptingAudioCalls();
