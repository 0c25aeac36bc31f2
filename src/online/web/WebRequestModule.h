#pragma once
// The web-request module's place in the engine's module list: its initialisation starts the
// request manager and puts its per-frame update in the player loop, its clean-up takes the
// update out and aborts the requests still sending.
struct ModuleCallbacks;

// The player-loop slot of the request manager's per-frame update (frame start).
inline constexpr int kPlayerLoopSlotWebRequestUpdate = 11;

void RegisterWebRequestModule(ModuleCallbacks& callbacks);
