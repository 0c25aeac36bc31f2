#pragma once
// Screen-space shadows: after a directional light's cascades are drawn, one full-screen pass
// of the built-in screen-space-shadows shader resolves them per camera into
// "Screenspace ShadowMap", which the render loops then sample with "SHADOWS_SCREEN". Also the
// engine-wide shadow predicates the camera and the loops ask before any shadow work.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "lighting/shadows/ShadowMapRendering.h"

class RenderTexture;
class Shader;
struct ShaderPassContext;

inline constexpr const char* kScreenSpaceShadowsDisabledMessage =
    "Screenspace cascaded shadow map support is disabled in graphics settings";

// What the pass reads of the camera; MakeScreenSpaceShadowCamera fills it from a camera.
struct ScreenSpaceShadowCamera
{
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    // False when the projection was set explicitly rather than derived from the field of view.
    bool implicitProjection = true;
    Matrix4x4f projection;
    // Stereo: the eyes' projections; stereoMode 1 single pass, 2 instancing, 3 multiview.
    bool stereo = false;
    int32_t stereoMode = 0;
    Matrix4x4f eyeProjection[2];
    // The target: the screen's pixel size (mono), or the eye texture scaled by the viewport.
    int32_t width = 0;
    int32_t height = 0;
    bool eyeTextureIsArray = false;
};

// What decides the pass besides the camera: the build, quality level and device.
struct ScreenSpaceShadowState
{
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    int32_t qualityShadows = 2;
    float qualityShadowDistance = 15.0f;
    bool noSoftShadows = false;
    bool screenSpaceSoftShadows = true;
};

ScreenSpaceShadowState GetCurrentScreenSpaceShadowState();

// Events of the light's command buffers around the pass (mask all bits).
inline constexpr ShadowMapEvent kShadowEventBeforeScreenspaceMask = ShadowMapEvent(4);
inline constexpr ShadowMapEvent kShadowEventAfterScreenspaceMask = ShadowMapEvent(5);

// The sub-shader the pass uses: by the "ShadowmapFilter" tag, soft PCF and/or the inverse
// projection variant, else sub-shader 0.
int32_t ChooseScreenSpaceShadowSubShader(const Shader& shader, bool softPCF, bool inverseProjection);
bool UsesSoftScreenSpaceShadows(int32_t shadowType, const ScreenSpaceShadowState& state);
bool NeedsInverseProjection(const ScreenSpaceShadowCamera& camera);
// The eye's view-space rays to the far plane at the screen corners (0, 0), (1, 0), (1, 1),
// (0, 1), with z = far: a stereo eye's from its field of view or its inverse projection, a mono
// camera's at the viewport corners.
void GetScreenSpaceShadowRays(const ScreenSpaceShadowCamera& camera, int32_t eye, Vector3f out[4]);

// The screen-space shadow texture, or null (the pass is disabled, its shader is missing or
// has no pass: the light draws without screen-space shadows). The light's map goes back to the
// temporary render textures unless the camera renders stereo.
RenderTexture* RenderScreenSpaceShadowMap(const ScreenSpaceShadowCamera& camera, RenderTexture* shadowMap, int32_t shadowType,
                                          int32_t shadowProjection, ShaderPassContext& context, uint32_t textureFlags,
                                          const ScreenSpaceShadowState& state, ShadowMapCommandBuffers* commandBuffers = nullptr);
// Destroys the cached material and forgets the one-time message (the runtime's clean-up).
void CleanupScreenSpaceShadows();

// The build has shadows, the device supports them, the quality level's "shadows" is not 0
// and, when asked, its shadow distance is above 0.
bool AreShadowsEnabled(bool requireDistance);
bool AreShadowsSupported();
bool AreSoftShadowsEnabled(bool buildHasShadows, bool buildHasSoftShadows, int32_t qualityShadows, float shadowDistance);
