#pragma once
// What the data tools start of the engine: every engine class this build registers (so
// any of them can be described and inspected), the table of shader property names, the file
// system, the read manager and the persistent manager. Engine messages go to standard error,
// so the tools' own output stays clean.
void StartDataToolsEngine();
// Stops what StartDataToolsEngine started that runs on its own thread (the read manager's
// worker), so a process can end without the thread starting or running while the engine's
// memory is torn down. Starting again afterwards is allowed.
void StopDataToolsEngine();
