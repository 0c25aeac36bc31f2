#pragma once
// What cameras use of lights, probes, lightmaps and shadows. The lighting library sits above
// the cameras and installs its implementation at start-up; until then the Null services
// answer: there is nothing to light with, no skybox, and a camera's shadow map cache keeps
// nothing.
#include <cstdint>

#include "core/memory/MemLabel.h"

class Camera;
class Material;
struct CullResults;
struct SceneCullingParameters;

// A camera's cache of the shadow maps its render loops drew, kept between the loops of one
// frame. The lighting library defines what an entry holds; the camera owns the cache and
// clears it after each mono render loop.
class ShadowMapCache
{
public:
    virtual ~ShadowMapCache() = default;
    virtual void Clear() = 0;
};

class LightingServices
{
public:
    virtual ~LightingServices() = default;
    // A new empty cache, allocated with the label; the caller deletes it with the same label.
    virtual ShadowMapCache* CreateShadowMapCache(MemLabelId label) = 0;
    // The skybox a camera clears with: the material of an enabled skybox component on the
    // camera's game object, else the scene's render-settings skybox; null for none.
    virtual Material* GetSkyboxMaterial(const Camera& camera) = 0;
    // Draws the skybox with the material for the camera.
    virtual void DrawSkybox(Material& material, Camera& camera) = 0;
    // Every loaded light recomputes its shared data (after the light colour flags changed).
    virtual void RefreshAllLights() = 0;
    // The number of lights in the light manager's list; culling schedules no light job
    // without one.
    virtual int32_t GetLightCount() { return 0; }
    // Fills the results' active lights and starts the light and shadow-caster culling job
    // (its fence: the results' light culling fence). Only called when there are lights.
    virtual void ScheduleLightCulling(const SceneCullingParameters&, CullResults&) {}
    // After the offscreen cameras: the reflection probes due this frame render and the
    // time-sliced updates advance.
    virtual void UpdateReflectionProbes() {}
};

class NullShadowMapCache : public ShadowMapCache
{
public:
    void Clear() override {}
};

class NullLightingServices : public LightingServices
{
public:
    ShadowMapCache* CreateShadowMapCache(MemLabelId label) override;
    Material* GetSkyboxMaterial(const Camera&) override { return nullptr; }
    void DrawSkybox(Material&, Camera&) override {}
    // No light class is registered, so there is no light to refresh.
    void RefreshAllLights() override {}
};

LightingServices& GetLightingServices();
// Null restores the Null services.
void SetLightingServices(LightingServices* services);
