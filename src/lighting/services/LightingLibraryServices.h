#pragma once
// The lighting library's answers to what cameras ask of lighting (LightingServices), installed
// in place of the Null services while the render settings class is initialised. Slices that
// belong to parts of lighting not built yet (lights, shadows, probes, the skybox draw) keep the
// Null answers.
class LightingServices;

void InstallLightingLibraryServices();
// Restores the Null services when these are installed.
void RemoveLightingLibraryServices();
LightingServices& GetLightingLibraryServices();
