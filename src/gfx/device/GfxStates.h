#pragma once
// Fixed-function state descriptions and the cached state objects a device makes from them.
// Factors, operations, compare functions and stencil operations are the engine's codes;
// each back end translates them. Equal descriptions give the same state object.
#include <cstdint>

struct GfxRenderTargetBlendState
{
    uint8_t writeMask = 15;
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t spare = 0;
};

struct GfxBlendState
{
    static constexpr int kMaxRenderTargets = 8;
    GfxRenderTargetBlendState renderTargets[kMaxRenderTargets];
    bool separateMRTBlend = false;
    bool alphaToMask = false;
};

struct GfxDepthState
{
    bool depthWrite = true;
    uint8_t depthFunc = 4;
};

struct GfxStencilFace
{
    uint8_t func = 8;
    uint8_t pass = 0;
    uint8_t fail = 0;
    uint8_t zFail = 0;
};

struct GfxStencilState
{
    bool stencilEnable = false;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t spare = 0;
    GfxStencilFace front;
    GfxStencilFace back;
};

struct GfxRasterState
{
    // 0 off, 1 front, 2 back.
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true;
};

bool operator==(const GfxRenderTargetBlendState& a, const GfxRenderTargetBlendState& b);
bool operator==(const GfxBlendState& a, const GfxBlendState& b);
bool operator==(const GfxDepthState& a, const GfxDepthState& b);
bool operator==(const GfxStencilFace& a, const GfxStencilFace& b);
bool operator==(const GfxStencilState& a, const GfxStencilState& b);
bool operator==(const GfxRasterState& a, const GfxRasterState& b);

// The device's state objects hold the description they were made from.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};
