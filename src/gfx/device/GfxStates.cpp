/*
 * Compares state descriptions member by member. The blend and stencil comparisons call those of
 * their parts, the render targets and the stencil faces, so a member added to a part must be added
 * to that part's operator too.
 */
#include "gfx/device/GfxStates.h"

bool operator==(const GfxRenderTargetBlendState& a, const GfxRenderTargetBlendState& b)
{
    // The spare byte is left out, so it never tells two descriptions apart.
    return a.writeMask == b.writeMask && a.srcBlend == b.srcBlend && a.dstBlend == b.dstBlend &&
           a.srcBlendAlpha == b.srcBlendAlpha && a.dstBlendAlpha == b.dstBlendAlpha && a.blendOp == b.blendOp &&
           a.blendOpAlpha == b.blendOpAlpha;
}

bool operator==(const GfxBlendState& a, const GfxBlendState& b)
{
    // All eight targets count, even when separateMRTBlend is off in both.
    for (int i = 0; i < GfxBlendState::kMaxRenderTargets; ++i)
    {
        if (!(a.renderTargets[i] == b.renderTargets[i]))
            return false;
    }
    return a.separateMRTBlend == b.separateMRTBlend && a.alphaToMask == b.alphaToMask;
}

bool operator==(const GfxDepthState& a, const GfxDepthState& b)
{
    return a.depthWrite == b.depthWrite && a.depthFunc == b.depthFunc;
}

bool operator==(const GfxStencilFace& a, const GfxStencilFace& b)
{
    return a.func == b.func && a.pass == b.pass && a.fail == b.fail && a.zFail == b.zFail;
}

bool operator==(const GfxStencilState& a, const GfxStencilState& b)
{
    return a.stencilEnable == b.stencilEnable && a.readMask == b.readMask && a.writeMask == b.writeMask &&
           a.front == b.front && a.back == b.back;
}

bool operator==(const GfxRasterState& a, const GfxRasterState& b)
{
    // The slope bias compares as a float: 0.0 equals -0.0, and a NaN makes a description unequal
    // even to itself.
    return a.cullMode == b.cullMode && a.depthBias == b.depthBias &&
           a.slopeScaledDepthBias == b.slopeScaledDepthBias && a.depthClip == b.depthClip;
}
