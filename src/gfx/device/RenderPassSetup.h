#pragma once
// Render passes as callers describe them, and the validating entry points through which
// render targets are bound and passes run. The entry points check the request, record it in
// the device and then call the device's operation; a bad request is logged as an error and
// changes nothing.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "gfx/device/RenderSurface.h"

class GfxDevice;

struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    // 1 clears, 0 loads; other values are the back ends'.
    int32_t loadAction = 0;
    // 0 stores.
    int32_t storeAction = 0;
    ColorRGBAf clearColor;
    float clearDepth = 0.0f;
    int32_t clearStencil = 0;
    // Mip level in bits 28-31, cube face in bits 20-27 (as a signed byte), depth slice in 0-19.
    uint32_t mipFaceSlice = 0;

    static uint32_t PackMipFaceSlice(int32_t mip, int32_t face, int32_t slice)
    {
        return (uint32_t(mip) << 28) | ((uint32_t(face) & 0xFFu) << 20) | (uint32_t(slice) & 0xFFFFFu);
    }
    int32_t GetMipLevel() const { return int32_t(mipFaceSlice >> 28); }
    int32_t GetCubeFace() const { return int32_t(int8_t(uint8_t(mipFaceSlice >> 20))); }
    int32_t GetDepthSlice() const { return int32_t(mipFaceSlice & 0xFFFFFu); }
};

struct RenderPassSubPass
{
    // Indices into the pass's attachments.
    dynamic_array<int32_t> inputAttachments{kMemGfxDevice};
    dynamic_array<int32_t> colorAttachments{kMemGfxDevice};
    bool depthReadOnly = false;
};

struct RenderPassSetup
{
    dynamic_array<RenderPassAttachment> attachments{kMemGfxDevice};
    dynamic_array<RenderPassSubPass> subPasses{kMemGfxDevice};
    int32_t depthAttachmentIndex = -1;
};

// The load and store actions the base BeginRenderPass works out for one subpass.
struct RenderSubPassActions
{
    uint8_t colorLoad[RenderTargetSetup::kMaxColorTargets] = {};
    uint8_t colorStore[RenderTargetSetup::kMaxColorTargets] = {};
    uint8_t depthLoad = 0;
    uint8_t depthStore = 0;
};

// Subpass input attachments are bound as the global textures "_TolvaFBInput0" to "_TolvaFBInput7".
inline constexpr int32_t kMaxFramebufferInputs = 8;
const char* GetFramebufferInputName(int32_t index);

// The render-target setup flag that marks the depth surface read-only for a subpass.
inline constexpr uint32_t kRenderTargetDepthReadOnly = 0x40;

// Returns whether the targets were set.
bool ValidateSetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup);
void ValidateBeginRenderPass(GfxDevice& device, const RenderPassSetup& pass);
void ValidateNextSubPass(GfxDevice& device);
void ValidateEndRenderPass(GfxDevice& device);
