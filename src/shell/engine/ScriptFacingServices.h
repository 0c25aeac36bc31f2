#pragma once
// The shell's preferences store, device information and notification records as the script
// bindings reach them. Installed with the shell's platform services.
void InstallScriptFacingServices();
// Puts the Null services back when these are still installed.
void RemoveScriptFacingServices();
