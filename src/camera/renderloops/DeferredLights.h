#pragma once
// The light pass of deferred shading: every light of the list is drawn once, additively, into
// the light buffer with pass 0 of the deferred shading material, reading the G-buffer. A light
// is a screen quad over its rectangle (directional lights, and lights whose volume holds the
// camera and reaches past the far plane) or its volume mesh: a pyramid for spot lights, a
// sphere for point lights. The G-buffer's stencil keeps each light to the pixels it may touch;
// a stencil pre-pass marks (bit 4) the pixels inside a volume wholly in front of the camera.
#include <cstdint>

#include "core/math/Rectf.h"

class Camera;
class GfxDevice;
class Material;
class Mesh;
class RenderSurfaceBase;
class RenderTexture;
class Texture;
struct ActiveLight;
struct BitChannelMap;
struct DeferredGBuffer;
struct DeferredLightEntry;
struct DeferredLightList;
struct DeferredRenderLoop;
struct ShaderPassContext;
struct Vector4f;

// The built-in light volume meshes.
enum DeferredLightVolumeMesh : int32_t
{
    kLightVolumeIcosphere = 0,
    kLightVolumeIcosahedron = 1,
    kLightVolumePyramid = 2,
    kLightVolumeMeshCount = 3,
};
const char* GetDeferredLightVolumeMeshName(DeferredLightVolumeMesh mesh);

// Makes sure the three meshes are loaded from the built-in resources (a missing one is
// reported by the resource manager and stays unloaded).
void LoadDeferredLightVolumeMeshes();
// The loaded mesh; null when it is not in the built-in resources.
Mesh* GetDeferredLightVolumeMesh(DeferredLightVolumeMesh mesh);

// The light's own cookie; null without one or when its texture is gone.
Texture* GetLightCookie(const ActiveLight& light);
// Sets "_LightTexture0" on the material: the light's cookie, else the scene's default spot
// cookie. Returns the texture set.
Texture* SetLightCookieTexture(const ActiveLight& light, Material& material);

// The stencil bits of the light layers the light's culling mask leaves out; 0 for a light
// that lights every layer.
uint32_t GetLightStencilExclusionBits(uint32_t cullingMask, const BitChannelMap& layers);

// The stencil pre-pass state: no colour, no culling, depth tested without writes; the depth
// test's failures invert bit 4 where the exclusion bits allow. Applies the stencil-write
// material's pass 0 first.
void SetStencilWriteForLights(GfxDevice& device, ShaderPassContext& context, uint32_t exclusionBits, uint32_t referenceBase);
void RestoreColorWriteAfterStencil(GfxDevice& device);

// One quad through the device's immediate mode: the rectangle (normalized viewport units) at
// the depth, each corner's normal the camera-space ray through it. eye 2 is the mono eye.
void DrawScreenQuadWithFrustumRays(GfxDevice& device, Camera& camera, const Rectf& rect, int32_t eye, float depth);

// The mesh a light's volume is drawn with: the finer sphere for a point light over a quarter
// of the screen height, else the coarse one; the pyramid for a spot light; -1 for a quad.
int32_t ChooseDeferredLightVolumeMesh(const ActiveLight& light, bool forceQuad);

// Draws the volume (or the quad over the light's rectangle); false without the volume mesh.
bool DrawDeferredLightVolume(GfxDevice& device, Camera& camera, const ActiveLight& light, bool forceQuad);

// How the light pass runs: deferred shading's (pass 0 blended by "_SrcBlend" and "_DstBlend"
// into the G-buffer's light buffer) or the light pre-pass's (pass 1 for HDR cameras, else 0,
// into a light buffer made for the first light drawn; when none drew, a stand-in is made).
struct DeferredLightPassSettings
{
    bool legacy = false;
    RenderTexture* (*makeLightBuffer)(DeferredRenderLoop& loop, DeferredGBuffer& target, bool fake) = nullptr;
};

// Every light of the list, the main light last, between the lighting events.
void RenderDeferredLights(DeferredRenderLoop& loop, DeferredLightList& list, Material& material, DeferredGBuffer& gbuffer,
                          const Vector4f& lightShadowData, const DeferredLightPassSettings& settings = DeferredLightPassSettings());
