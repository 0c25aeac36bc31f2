#pragma once
// The "TolvaConnect" engine module: its initialisation creates the session service and then
// the analytics client (hooks registered, per-frame step in the player loop, the scene-load
// hook that starts a session); its clean-up destroys them in reverse order.
struct ModuleCallbacks;
class TolvaConnectService;
class TolvaConnectClient;

// The player-loop slot of the connect client's per-frame update (its periodic report), early
// in the frame; the client sets it while it exists and clears it with itself. The later
// analytics slot has no step in this system and is only cleared.
inline constexpr int kPlayerLoopSlotConnectClientUpdate = 9;
inline constexpr int kPlayerLoopSlotAnalyticsStep = 71;

void RegisterTolvaConnectModule(ModuleCallbacks& callbacks);
void InitializeTolvaConnectModule();
void CleanupTolvaConnectModule();

// The process-wide session service; null outside the module's life.
TolvaConnectService* GetTolvaConnectService();
void SetTolvaConnectClient(TolvaConnectClient* client);
