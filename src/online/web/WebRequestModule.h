#pragma once
// The web-request module's place in the engine's module list: its initialisation starts the
// request manager, its clean-up aborts the requests still sending.
struct ModuleCallbacks;

void RegisterWebRequestModule(ModuleCallbacks& callbacks);
