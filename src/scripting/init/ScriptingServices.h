#pragma once
// What the scripting layer plugs into the lower layers once the runtime has started: the
// handle holders of engine objects, the managed completion event of asynchronous
// operations, the managed-heap walk of the unused-asset collection and the player's calls
// into managed code.
void InstallScriptingServices();
void RemoveScriptingServices();

// Registers the engine classes of this library with the type registry.
void RegisterScriptingClasses();
