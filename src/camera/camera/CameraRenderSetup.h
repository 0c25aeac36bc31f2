#pragma once
// The free parts of a camera's render set-up: the pass flags the set-up keeps in the pass
// context, the clear of a camera rectangle and the single-pass stereo keywords.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Rectf.h"

class GfxDevice;
struct ShaderPassContext;

// Pass flags, kept in the pass context's render-loop word.
enum CameraPassFlags : uint64_t
{
    kPassFlagSinglePassStereo = 0x10000000u,
    kPassFlagStereoInstancing = 0x40000000u,
    kPassFlagStereoMultiview = 0x80000000u,
    kPassFlagTargetIsHDR = 0x800000u,
};
// Sets or clears a pass flag in the pass context's render-loop word.
void SetPassFlag(ShaderPassContext& context, uint64_t flag, bool on);

// Render flags a single-pass eye render adds, by single-pass target kind 1, 2 and 3.
enum CameraStereoRenderFlags : uint32_t
{
    kRenderFlagSinglePassSideBySide = 2,
    kRenderFlagSinglePassInstancing = 0x100,
    kRenderFlagSinglePassMultiview = 0x200,
};
// Any single-pass kind: both eyes are drawn in one render.
inline constexpr uint32_t kRenderFlagsSinglePassStereo =
    kRenderFlagSinglePassSideBySide | kRenderFlagSinglePassInstancing | kRenderFlagSinglePassMultiview;

// Render flag 4 asks the set-up to activate the camera's target and viewport.
inline constexpr uint32_t kRenderFlagSetTargetAndViewport = 4;

// The render flag of a single-pass target kind (0 for kind 0).
uint32_t GetSinglePassStereoRenderFlag(int32_t kind);

// Clear kinds are the camera's clear flags (1 skybox, 2 colour, 3 depth, 4 nothing). Clears
// colour, depth and stencil as the kind asks inside the rounded rectangle (or each eye's half
// or whole target in single-pass stereo), then turns the scissor off. Kind 4 does nothing.
void ClearWithSkyboxOrColor(int32_t kind, const ColorRGBAf& color, bool hasSkybox, bool skipDepth, const Rectf& rect,
                            ShaderPassContext& context);

// The clear bits (1 colour, 2 depth, 4 stencil) of a clear kind; 0 for kind 4.
uint32_t GetCameraClearBits(int32_t kind, bool hasSkybox, bool skipDepth);

// The device's single-pass state and pass flag for the render flags; false (nothing changed)
// without a single-pass render flag.
bool SetStereoTargetKeywords(GfxDevice& device, ShaderPassContext& context, uint32_t renderFlags);
// Undoes SetStereoTargetKeywords while the device is in a single-pass mode.
void ClearStereoTargetKeywords(GfxDevice& device, ShaderPassContext& context, uint32_t renderFlags);
