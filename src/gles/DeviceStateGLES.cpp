/*
 * Binds programs, samplers and textures through the GL wrapper and notes the result in a
 * DeviceStateGLES, so that a repeated request can skip GL calls. SetTexture relies on the unit
 * records matching what GL holds; ResetTextureUnit puts a record back to unknown, which makes the
 * next SetTexture on that unit bind again.
 */
#include "gles/DeviceStateGLES.h"

#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLWrapperGLES.h"

DeviceStateGLES* gDeviceStateGLES = nullptr;

void SetProgram(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t program, bool hasTessellation, int32_t patchVertices,
                uint32_t clipDistanceMask)
{
    if (wrapper.GetCurrentProgram() != program)
        wrapper.UseProgram(program, hasTessellation);
    if (hasTessellation && (GetGraphicsCaps().featureFlags & kGfxFeatureTessellationStages) != 0)
        wrapper.SetPatchVertices(patchVertices);
    wrapper.SetClipDistances(clipDistanceMask);
    state.programChanged = true;
}

void ResetTextureUnit(TextureUnitStateGLES& unit)
{
    unit = TextureUnitStateGLES();
}

void SetTexture(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t name, uint32_t target, uint32_t unit, uint32_t samplerState)
{
    // The wrapper caches as many units as GL can have: a unit beyond them cannot be bound.
    if (unit >= uint32_t(GLWrapperGLES::kMaxTextureUnits))
        return;
    TextureUnitStateGLES& record = state.textureUnits[unit];
    // The texture bind below acts on the active unit, so the switch has to come first.
    if (state.activeUnit != unit)
    {
        wrapper.ActivateTextureUnit(int32_t(unit));
        state.activeUnit = unit;
    }
    if (record.samplerState != samplerState && (GetGraphicsCaps().featureFlags & kGfxFeatureCompute) != 0)
    {
        uint32_t sampler = 0;
        if (samplerState < DeviceStateGLES::kSamplerStateCount)
        {
            // One sampler object per state, made on first use and shared by every texture.
            uint32_t& made = state.samplers[samplerState];
            // State 27 unpacks to filter 3, wrap U 2, wrap V 1 and wrap W 0.
            if (made == 0)
                made = wrapper.CreateSampler(int32_t(samplerState & 3), int32_t((samplerState >> 2) & 3), int32_t((samplerState >> 4) & 3),
                                             int32_t((samplerState >> 6) & 3), 0);
            sampler = made;
        }
        wrapper.BindSampler(int32_t(unit), sampler);
        record.samplerState = samplerState;
    }
    // A unit past the used range is bound whatever its record says. Using unit 5 first raises the
    // count from 0 to 6; units 0 to 4 still bind on first use, since their names are unknown.
    if (unit >= state.usedUnitCount)
        state.usedUnitCount = unit + 1;
    else if (record.name == name)
        return;
    wrapper.BindTexture(name, target);
    record.name = name;
    record.target = target;
}
