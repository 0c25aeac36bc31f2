/*
 * Turns render state descriptions into cached objects and brings GL to them. The Create functions
 * answer one shared object per distinct description, so the Apply and Set functions can tell by
 * pointer that nothing changed. Blend, depth and raster then compare fields with the previous
 * object, while stencil is handed whole to the wrapper. The With functions derive a variant of an
 * object through the same cache, and the clear applies such variants to open the write masks
 * first. All of this relies on the current pointers in DeviceStateGLES matching what GL really
 * holds, so GL state set elsewhere must be reflected there.
 */
#include "gles/RenderStateGLES.h"

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// Added to the clear mask when the caps report coverage samples, so those are cleared along with
// the colour.
constexpr uint32_t kCoverageBufferBit = 0x8000;

// Write mask bits: 3 red, 2 green, 1 blue, 0 alpha.
void ColorMask(GLWrapperGLES& wrapper, int32_t target, bool indexed, uint8_t mask)
{
    // Mask 15 opens all four channels, 8 red alone and 1 alpha alone.
    const GLboolean r = (mask >> 3) & 1, g = (mask >> 2) & 1, b = (mask >> 1) & 1, a = mask & 1;
    if (indexed)
        wrapper.gl.glColorMaski(GLuint(target), r, g, b, a);
    else
        wrapper.gl.glColorMask(r, g, b, a);
}

// Sends one target's write mask, factors and equations. A row of gl holds the colour source and
// destination factors in 0 and 1, the alpha ones in 2 and 3, the colour and alpha equations in 4
// and 5, and the translation flags in 6. With indexed false the calls without a target index are
// used, which set all targets at once. full resends factors and equations even when they match the
// previous object.
void ApplyBlendTarget(GLWrapperGLES& wrapper, const GLBlendStateGLES& now, const GLBlendStateGLES* before, int32_t target, bool indexed,
                      bool full, bool separateChanged)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint16_t* gl = now.gl[target];
    const uint16_t* old = before != nullptr ? before->gl[target] : nullptr;
    const uint8_t mask = now.source.renderTargets[target].writeMask;
    // full plays no part here: the write mask also acts while blending is off, and ApplyBlendState
    // sends it on that path too. A change between shared and per-target blending does force it,
    // because the two use different GL calls.
    if (before == nullptr || separateChanged || before->source.renderTargets[target].writeMask != mask)
        ColorMask(wrapper, target, indexed, mask);
    // Without a previous object there is nothing to compare with, so old being null counts as
    // different.
    const bool sameFactors = old != nullptr && gl[0] == old[0] && gl[1] == old[1] && gl[2] == old[2] && gl[3] == old[3];
    if (full || !sameFactors)
    {
        if (indexed)
            wrapper.gl.glBlendFuncSeparatei(GLuint(target), gl[0], gl[1], gl[2], gl[3]);
        else
            wrapper.gl.glBlendFuncSeparate(gl[0], gl[1], gl[2], gl[3]);
    }
    const bool sameOps = old != nullptr && gl[4] == old[4] && gl[5] == old[5];
    if (!full && sameOps)
        return;
    const uint16_t flags = gl[6];
    if ((flags & kGLBlendFlagAdvanced) != 0)
    {
        // Advanced equations need the extension; without it the equation stays.
        if (!caps.hasAdvancedBlend)
            return;
        // Advanced equations take one value for colour and alpha together, so gl[5] is not used.
        if (indexed)
            wrapper.gl.glBlendEquationi(GLuint(target), gl[4]);
        else
            wrapper.gl.glBlendEquation(gl[4]);
        return;
    }
    // Without min/max support the previous equation stays in force; the mask and factors above
    // have been sent by then.
    if ((flags & kGLBlendFlagMinMax) != 0 && !caps.hasBlendMinMax)
        return;
    if (indexed)
        wrapper.gl.glBlendEquationSeparatei(GLuint(target), gl[4], gl[5]);
    else
        wrapper.gl.glBlendEquationSeparate(gl[4], gl[5]);
}
} // namespace

const BlendStateGLES* CreateBlendStateGLES(DeviceStateGLES& state, const GfxBlendState& desc)
{
    bool created = false;
    // created is set when the description was not in the cache yet, so the translation to GL
    // values runs once per distinct description. Equal descriptions get the same pointer, which
    // the early return in ApplyBlendState depends on.
    BlendStateGLES* object = state.stateObjects.FindOrCreate(desc, &created);
    if (created)
        object->gl = TranslateBlendStateGLES(desc);
    return object;
}

const DepthStateGLES* CreateDepthStateGLES(DeviceStateGLES& state, const GfxDepthState& desc)
{
    bool created = false;
    DepthStateGLES* object = state.stateObjects.FindOrCreate(desc, &created);
    if (created)
        object->glCompare = GetGLCompareFunction(desc.depthFunc);
    return object;
}

const StencilStateGLES* CreateStencilStateGLES(DeviceStateGLES& state, const GfxStencilState& desc)
{
    bool created = false;
    StencilStateGLES* object = state.stateObjects.FindOrCreate(desc, &created);
    if (created)
        object->gl = TranslateStencilStateGLES(desc);
    return object;
}

const RasterStateGLES* CreateRasterStateGLES(DeviceStateGLES& state, const GfxRasterState& desc)
{
    // No translation step: the raster object is applied straight from its source description.
    return state.stateObjects.FindOrCreate(desc);
}

void ApplyBlendState(GLWrapperGLES& wrapper, DeviceStateGLES& state, const BlendStateGLES* blend, int32_t targetCount)
{
    if (blend == nullptr || blend == state.currentBlendState)
        return;
    const BlendStateGLES* before = state.currentBlendState;
    // The new object becomes current before any GL call; before keeps the previous one for the
    // comparisons below.
    state.currentBlendState = blend;
    const GLBlendStateGLES& now = blend->gl;
    const GLBlendStateGLES* old = before != nullptr ? &before->gl : nullptr;
    const bool oldEnabled = old != nullptr && old->blendingEnabled;
    const bool separateChanged = old == nullptr || old->source.separateMRTBlend != now.source.separateMRTBlend;
    if (now.blendingEnabled)
    {
        // Factors and equations are not sent while blending is off, so what GL holds may belong to
        // an older object. Turning blending on therefore resends them all, as does a switch
        // between shared and per-target blending.
        const bool full = !oldEnabled || separateChanged;
        if (old == nullptr || !oldEnabled)
            wrapper.Enable(kGLEnableBlend);
        if (now.source.separateMRTBlend)
        {
            // The description has kMaxRenderTargets entries, so a larger targetCount must not
            // index past them.
            const int32_t count = targetCount < GfxBlendState::kMaxRenderTargets ? targetCount : GfxBlendState::kMaxRenderTargets;
            for (int32_t target = 0; target < count; ++target)
                ApplyBlendTarget(wrapper, now, old, target, true, full, separateChanged);
        }
        else
        {
            ApplyBlendTarget(wrapper, now, old, 0, false, full, separateChanged);
        }
    }
    else
    {
        if (old == nullptr || oldEnabled)
            wrapper.Disable(kGLEnableBlend);
        // With blending off the write mask still applies, and target 0's mask is used for all
        // targets through the call without an index.
        if (old == nullptr || separateChanged || old->source.renderTargets[0].writeMask != now.source.renderTargets[0].writeMask)
            ColorMask(wrapper, 0, false, now.source.renderTargets[0].writeMask);
    }
    // Sent on every change of object without comparing; the wrapper drops the repeats.
    if (now.source.alphaToMask)
        wrapper.Enable(kGLEnableSampleAlphaToCoverage);
    else
        wrapper.Disable(kGLEnableSampleAlphaToCoverage);
}

void ApplyDepthState(GLWrapperGLES& wrapper, DeviceStateGLES& state, const DepthStateGLES* depth)
{
    if (depth == nullptr || depth == state.currentDepthState)
        return;
    const DepthStateGLES* before = state.currentDepthState;
    state.currentDepthState = depth;
    // Each GL call depends on its own field, so two objects that differ in depthWrite alone cost
    // one glDepthMask.
    if (before == nullptr || before->glCompare != depth->glCompare)
        wrapper.gl.glDepthFunc(depth->glCompare);
    if (before == nullptr || before->sourceState.depthWrite != depth->sourceState.depthWrite)
        wrapper.gl.glDepthMask(depth->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void SetStencilStateGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, const StencilStateGLES* stencil, int32_t ref)
{
    // The reference value is not part of the object, so the same object with a new ref must still
    // go through.
    if (stencil == nullptr || (stencil == state.currentStencilState && ref == state.currentStencilRef))
        return;
    state.currentStencilState = stencil;
    state.currentStencilRef = ref;
    wrapper.ApplyStencilState(&stencil->gl, ref);
}

void SetRasterStateGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, const RasterStateGLES* raster, const GfxDeviceRenderState& deviceState)
{
    // The device's bias and forced cull mode can change while the object does not, which is why a
    // null raster goes on with the current one instead of returning.
    const RasterStateGLES* r = raster != nullptr ? raster : state.currentRasterState;
    if (r == nullptr)
        return;
    // The adjusted description goes through the cache like any other, so the same object and bias
    // give the same pointer again. The device's depth bias loses its fraction: an object bias of 2
    // and a device bias of 1.9 give 3. The slope is added as a float.
    if (deviceState.depthBias != 0.0f || deviceState.slopeDepthBias != 0.0f)
    {
        GfxRasterState biased = r->sourceState;
        biased.depthBias += int32_t(deviceState.depthBias);
        biased.slopeScaledDepthBias += deviceState.slopeDepthBias;
        r = CreateRasterStateGLES(state, biased);
    }
    // Starts from r, which may already carry the bias, so both adjustments end up in one object.
    if (deviceState.forceCullMode != -1)
    {
        GfxRasterState forced = r->sourceState;
        forced.cullMode = deviceState.forceCullMode;
        r = CreateRasterStateGLES(state, forced);
    }
    // Compared after the adjustments, since the current pointer records the derived object rather
    // than the one passed in.
    if (r == state.currentRasterState)
        return;
    const RasterStateGLES* before = state.currentRasterState;
    state.currentRasterState = r;
    const GfxRasterState& now = r->sourceState;
    if (before == nullptr || before->sourceState.cullMode != now.cullMode)
        wrapper.SetCullMode(now.cullMode);
    if (GetGraphicsCaps().gles.hasDepthClamp && (before == nullptr || before->sourceState.depthClip != now.depthClip))
    {
        // Without depth clipping, depth is clamped instead.
        if (now.depthClip)
            wrapper.Disable(kGLEnableDepthClamp);
        else
            wrapper.Enable(kGLEnableDepthClamp);
    }
    if (before == nullptr || before->sourceState.depthBias != now.depthBias ||
        before->sourceState.slopeScaledDepthBias != now.slopeScaledDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second. Either one
        // being nonzero needs the enable.
        wrapper.gl.glPolygonOffset(now.slopeScaledDepthBias, float(now.depthBias));
        if (now.depthBias != 0 || now.slopeScaledDepthBias != 0.0f)
            wrapper.Enable(kGLEnablePolygonOffsetFill);
        else
            wrapper.Disable(kGLEnablePolygonOffsetFill);
    }
}

void ApplySRGBWrite(GLWrapperGLES& wrapper, DeviceStateGLES& state)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGB)
        return;
    // On devices with disableSRGBWriteOnBlit, one or more outstanding blocks hold sRGB writes off
    // whatever was requested. The request itself is kept and takes effect on a call made after the
    // count is back to 0.
    bool effective = state.requestedSRGBWrite;
    if (caps.disableSRGBWriteOnBlit)
        effective = effective && state.sRGBWriteBlockCount < 1;
    if (effective == state.appliedSRGBWrite)
        return;
    if (caps.gles.hasFramebufferSRGBControl)
    {
        if (effective)
            wrapper.Enable(kGLEnableFramebufferSRGB);
        else
            wrapper.Disable(kGLEnableFramebufferSRGB);
    }
    // Recorded even when GL has no switch for it, so later calls with the same outcome return
    // early.
    state.appliedSRGBWrite = effective;
}

uint32_t GetFrontFaceGLES(bool userBackfaceMode, bool cullingFlip)
{
    // Equal flags, both true or both false, give GL_CW; a single true one gives GL_CCW.
    return userBackfaceMode == cullingFlip ? GL_CW : GL_CCW;
}

const BlendStateGLES* WithColorWriteMask(DeviceStateGLES& state, const BlendStateGLES* blend, uint8_t mask)
{
    const BlendStateGLES* base = blend != nullptr ? blend : state.currentBlendState;
    GfxBlendState desc = base != nullptr ? base->sourceState : GfxBlendState();
    // Without a base object the default description is used, and an object has to be made for it
    // even if its masks already match.
    bool changed = base == nullptr;
    for (GfxRenderTargetBlendState& target : desc.renderTargets)
    {
        changed = changed || target.writeMask != mask;
        target.writeMask = mask;
    }
    // When every target already has the mask, the base itself is returned and the cache is not
    // searched.
    return changed ? CreateBlendStateGLES(state, desc) : base;
}

const DepthStateGLES* WithDepthWrite(DeviceStateGLES& state, const DepthStateGLES* depth, bool write)
{
    const DepthStateGLES* base = depth != nullptr ? depth : state.currentDepthState;
    // The common case, an object that already matches, costs no description copy and no cache
    // lookup.
    if (base != nullptr && base->sourceState.depthWrite == write)
        return base;
    GfxDepthState desc = base != nullptr ? base->sourceState : GfxDepthState();
    desc.depthWrite = write;
    return CreateDepthStateGLES(state, desc);
}

const StencilStateGLES* WithStencilWriteMask(DeviceStateGLES& state, const StencilStateGLES* stencil, uint8_t mask)
{
    const StencilStateGLES* base = stencil != nullptr ? stencil : state.currentStencilState;
    if (base != nullptr && base->sourceState.writeMask == mask)
        return base;
    GfxStencilState desc = base != nullptr ? base->sourceState : GfxStencilState();
    desc.writeMask = mask;
    return CreateStencilStateGLES(state, desc);
}

// glClear obeys the colour, depth and stencil write masks, so each buffer to be cleared first gets
// a state with its mask open. These states stay current afterwards; the next draw must apply its
// own, and the comparisons then restore what differs.
void ClearCurrentFramebufferGLES(GLWrapperGLES& wrapper, DeviceStateGLES& state, bool color, bool depth, bool stencil,
                                 const float colorValue[4], int32_t stencilValue, float depthValue)
{
    uint32_t mask = 0;
    if (color)
    {
        ApplyBlendState(wrapper, state, WithColorWriteMask(state, nullptr, 15), 1);
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasCoverageSamples)
            mask |= kCoverageBufferBit;
    }
    if (depth)
    {
        ApplyDepthState(wrapper, state, WithDepthWrite(state, nullptr, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        // A clear writes stencilValue and does not use the reference, so the current one is kept
        // to avoid a needless change.
        SetStencilStateGLES(wrapper, state, WithStencilWriteMask(state, nullptr, 255), state.currentStencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    wrapper.Clear(mask, colorValue, false, stencilValue, depthValue);
}
