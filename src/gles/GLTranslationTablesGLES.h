#pragma once
// How the engine's formats, states and resources become GL enums: fixed tables, and the
// tables that depend on the context level and the capabilities, built once per device.
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/device/GfxStates.h"

struct GraphicsCaps;

struct GLFormatDescGLES
{
    uint32_t internalFormat = 0;
    uint32_t externalFormat = 0;
    uint32_t type = 0;
    // Bit 0: allocate with glTexStorage*.
    uint32_t flags = 0;
};
enum : uint32_t
{
    kGLFormatUseTexStorage = 1,
};

struct GLVertexFormatGLES
{
    uint32_t type = 0;
    // kGLVertexInteger or kGLVertexNormalized.
    uint32_t flags = 0;
};
enum : uint32_t
{
    kGLVertexInteger = 1,
    kGLVertexNormalized = 2,
};

enum GLObjectLabelKindGLES : int32_t
{
    kGLLabelBuffer = 0,
    kGLLabelShader,
    kGLLabelProgram,
    kGLLabelVertexArray,
    kGLLabelQuery,
    kGLLabelTransformFeedback,
    kGLLabelSampler,
    kGLLabelTexture,
    kGLLabelRenderbuffer,
    kGLLabelFramebuffer,
    kGLLabelKindCount
};

class GLTranslationTablesGLES
{
public:
    static constexpr int kGraphicsFormatCount = 146;
    static constexpr int kVertexFormatCount = 13;

    // Fills every level- and caps-dependent table.
    void Build(const GraphicsCaps& caps, int32_t level);

    const GLFormatDescGLES& GetFormat(uint32_t graphicsFormat) const { return m_Formats[graphicsFormat]; }
    const GLVertexFormatGLES& GetVertexFormat(int32_t format) const { return m_VertexFormats[format]; }
    uint32_t GetLabelIdentifier(int32_t kind) const { return m_LabelIdentifiers[kind]; }
    // kind 0 draw, 1 read.
    uint32_t GetFramebufferTarget(int32_t kind) const { return m_FramebufferTarget[kind]; }
    // -1 for a sampler type no dimension has.
    int32_t GetSamplerDimension(uint32_t samplerType) const;
    // -1 for a target no dimension has.
    int32_t GetTextureDimension(uint32_t target) const;
    int32_t GetTextureTargetCount(int32_t dimension) const;
    uint32_t GetTextureTarget(int32_t dimension, int32_t index) const;

private:
    static int32_t FindSorted(const std::vector<std::pair<uint32_t, int32_t>>& map, uint32_t key);

    uint32_t m_FramebufferTarget[2] = {};
    std::vector<std::pair<uint32_t, int32_t>> m_TargetDimensions;
    std::vector<uint32_t> m_ExtraTargets[6];
    std::vector<std::pair<uint32_t, int32_t>> m_SamplerDimensions;
    GLFormatDescGLES m_Formats[kGraphicsFormatCount];
    GLVertexFormatGLES m_VertexFormats[kVertexFormatCount];
    uint32_t m_LabelIdentifiers[kGLLabelKindCount] = {};
};

bool IsMultisampleSamplerType(uint32_t samplerType);
// The graphics format a GL internal format stands for; 8 when it is not listed.
uint32_t GetGraphicsFormatFromGLInternalFormat(uint32_t internalFormat);

// Fixed translations of the engine's codes.
uint32_t GetGLCompareFunction(int32_t func);
uint32_t GetGLStencilOp(int32_t op);
uint32_t GetGLBlendFactor(int32_t factor);
uint32_t GetGLBlendOp(int32_t op);
uint32_t GetGLTopology(int32_t topology);
uint32_t GetGLShaderStage(int32_t stage);
uint32_t GetGLBlitMask(int32_t mask);
uint32_t GetGLReadBuffer(int32_t buffer);
uint32_t GetGLWrapMode(int32_t mode);
uint32_t GetGLMagFilter(int32_t filter);
uint32_t GetGLMinFilter(int32_t filter, bool mipmaps);
// Dimensions 2 to 7; 0 and 1 give 1.
uint32_t GetGLTextureDimensionTarget(int32_t dimension);
uint32_t GetGLSRGBDecode(int32_t decode);
uint32_t GetGLSwizzleChannel(int32_t channel);
// Render-texture format code (0 to 27) to its graphics format, and its sRGB one (0: none).
uint32_t GetRenderTextureGraphicsFormat(int32_t renderTextureFormat, bool sRGB);

// A stencil state with its GL values: front compare, pass, fail, depth-fail, then back.
struct GLStencilStateGLES
{
    GfxStencilState source;
    uint16_t gl[8] = {};
};
// A blend state with, per target, four factors, two operations and flags (1 min/max,
// 2 advanced equation); blending is on when any target differs from plain replace.
struct GLBlendStateGLES
{
    GfxBlendState source;
    uint16_t gl[GfxBlendState::kMaxRenderTargets][7] = {};
    bool blendingEnabled = false;
};
enum : uint16_t
{
    kGLBlendFlagMinMax = 1,
    kGLBlendFlagAdvanced = 2,
};
GLStencilStateGLES TranslateStencilStateGLES(const GfxStencilState& state);
GLBlendStateGLES TranslateBlendStateGLES(const GfxBlendState& state);
