#pragma once
// The render loops' view of the active scene's light probes: the probes' tetrahedra and
// occlusion in the form the cameras read, the baked and real-time coefficients in place, and
// the walk as the lookup. Rebuilt when the light probes change or another object becomes the
// scene's.
struct LightProbeData;
class LightProbes;

// Null when the scene has no light probes.
const LightProbeData* GetSceneLightProbeView();
// The view of the given probes (tests; the scene's light probes go through the call above).
const LightProbeData* GetLightProbeView(const LightProbes* probes);
// Registers the change callback (once) and drops the view.
void InitializeSceneLightProbeView();
void CleanupSceneLightProbeView();
