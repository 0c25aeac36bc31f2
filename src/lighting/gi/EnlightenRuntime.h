#pragma once
// The one GI runtime of the engine: made by the runtime initialisation, registered as the
// engine's IEnlighten, updated once a frame by its player-loop step (after LateUpdate and the
// procedural-material update, before rendering) and destroyed when the player cleans up.
class EnlightenRuntimeManager;

inline constexpr int kPlayerLoopSlotEnlightenRuntime = 87;

// Creates the runtime, registers it with SetIEnlighten, installs its player-loop step and
// registers CleanupEnlightenRuntime in the player-quitting list and SelectGITextureFormat in
// the graphics-initialised list (each once). Does nothing while a runtime exists.
void InitializeEnlightenRuntime();
// Undoes the above; nothing without a runtime.
void CleanupEnlightenRuntime();
// The player-loop step: one EnlightenRuntimeManager::Update.
void EnlightenRuntimeUpdateStep();

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
bool HasEnlightenRuntimeManager();
// The runtime exists, runs real-time GI and its outputs are not all ready yet.
bool AreRealtimeGIOutputsPending();
