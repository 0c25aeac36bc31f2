#pragma once
// The GL device's state cache: the program and what each texture unit holds, with one
// sampler object per sampler state. The device embeds it and adds the rest of its state.
#include <cstdint>

class GLWrapperGLES;

struct TextureUnitStateGLES
{
    // All ones: unknown.
    uint32_t name = 0xFFFFFFFFu;
    uint32_t samplerState = 0xFFFFFFFFu;
    uint32_t target = 0;
};

struct DeviceStateGLES
{
    static constexpr int kTextureUnitCount = 64;
    // Sampler states at or above this stand for no sampler object.
    static constexpr uint32_t kSamplerStateCount = 512;
    // The capability bits that say sampler objects (with compute) and tessellation are there.
    static constexpr uint32_t kSamplerObjectsFeatureFlag = 0x4000;
    static constexpr uint32_t kTessellationFeatureFlag = 0x20000;

    bool programChanged = false;
    TextureUnitStateGLES textureUnits[kTextureUnitCount];
    // One past the highest unit bound since the last reset.
    uint32_t usedUnitCount = 0;
    // All ones: unknown.
    uint32_t activeUnit = 0xFFFFFFFFu;
    // Sampler objects by sampler state; 0 = not made yet.
    uint32_t samplers[kSamplerStateCount] = {};
};

void SetProgram(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t program, bool hasTessellation, int32_t patchVertices,
                uint32_t clipDistanceMask);
void ResetTextureUnit(TextureUnitStateGLES& unit);
// Sampler state: bits 0-1 filter, 2-3 wrap U, 4-5 wrap V, 6-7 wrap W.
void SetTexture(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t name, uint32_t target, uint32_t unit, uint32_t samplerState);
