#pragma once
// The animation module's entry in the engine's module lists. Its start-up registers what
// reading animation data needs before any asset loads.
struct ModuleCallbacks;

void RegisterAnimationModule(ModuleCallbacks& callbacks);
