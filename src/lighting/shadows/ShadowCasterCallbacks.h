#pragma once
// What the listeners of the global callbacks hear of a shadowed light's visible casters before
// its shadow map is set up: the culling-finished listeners get the casters as a culling
// output (so a renderer seen only through its shadow counts as visible), and each renderer
// type's listeners get the casters of their type.
#include <cstdint>

struct CameraRenderingParams;
struct SceneCullingParameters;
struct ShadowCasterCullingLight;
struct SharedLightData;

// The casters of the light's five source lists (indices into the parameters' sources) as the
// culling output of the culling-finished listeners.
void InvokeVisibleShadowCasterCallbacks(const ShadowCasterCullingLight& casters, const SceneCullingParameters& parameters);

// Collects the casters of each renderer type whose list has listeners (live renderers only)
// and hands each non-empty list to its listeners with the camera's rendering parameters and
// the light's world-to-light matrix. Returns how many renderers were handed on.
int32_t InvokeShadowCasterCallbacks(const ShadowCasterCullingLight& casters, const SceneCullingParameters& parameters,
                                    const CameraRenderingParams& camera, const SharedLightData& light);
