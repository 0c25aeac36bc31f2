#pragma once
// The lighting library's answers to what cameras ask of lighting (LightingServices), installed
// in place of the Null services while the render settings class is initialised. Slices that
// belong to parts of lighting not built yet (lights, shadows, probes, the skybox draw) keep the
// Null answers.
class LightingServices;
struct CullResults;
struct RenderNode;

void InstallLightingLibraryServices();
// Restores the Null services when these are installed.
void RemoveLightingLibraryServices();
LightingServices& GetLightingLibraryServices();

// How far the node's baked shadow mask gives way to real-time shadows in distance-shadowmask
// mode (the lightmaps use shadow masks and the quality level's shadowmaskMode is 1): with the
// camera's shadow fade terms (a, b), f = distance(node centre, camera) x a + b gives 1 where
// f < 0 (inside the real-time shadows) and 1 - min(f, 1) beyond; a node lit through a light
// probe proxy volume takes 1. 0 in any other mode. It is added to each light's baked
// occlusion of the node's forward light block.
float DistanceShadowmaskFade(const RenderNode& node, const CullResults* results);
