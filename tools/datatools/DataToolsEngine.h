#pragma once
// What the data tools start of the engine: every engine class this build registers (so
// any of them can be described and inspected), the table of shader property names, the file
// system, the read manager and the persistent manager. Engine messages go to standard error,
// so the tools' own output stays clean.
void StartDataToolsEngine();
