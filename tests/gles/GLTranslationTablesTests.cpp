/*
 * Checks the lookup tables and the free functions that turn the renderer's values, such as format
 * rows, filter modes, stencil and blend states, into OpenGL ES enums and back. The tables answer
 * from what Build stored for one set of caps and one context level, so a test that reads them runs
 * Build first. The inverse format lookup and the state translators need no tables object and are
 * called directly.
 */
#include <gtest/gtest.h>

#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLTranslationTablesGLES.h"

namespace
{
// Builds new tables on each call and returns the row by value, so the result outlives the local
// tables and no caps carry over between calls. The level goes to Build as its own argument;
// caps.gles.level keeps its default here.
GLFormatDescGLES Row(int row, int level, bool textureStorage, bool sRGB)
{
    GraphicsCaps caps;
    caps.gles.hasTextureStorage = textureStorage;
    caps.hasSRGB = sRGB;
    GLTranslationTablesGLES tables;
    tables.Build(caps, level);
    return tables.GetFormat(row);
}

// At level 1 hasSRGB moves just the external format of this row: the internal format is kSRGBAlpha
// with and without it, while the external one drops to GL_RGBA.
TEST(GLTranslationTables, SRGBAlphaRowOnLevelOneWithoutStorage)
{
    const GLFormatDescGLES withSRGB = Row(4, 1, false, true);
    EXPECT_EQ(withSRGB.internalFormat, glenum::kSRGBAlpha);
    EXPECT_EQ(withSRGB.externalFormat, glenum::kSRGBAlpha);
    EXPECT_EQ(withSRGB.type, uint32_t(GL_UNSIGNED_BYTE));
    const GLFormatDescGLES without = Row(4, 1, false, false);
    EXPECT_EQ(without.internalFormat, glenum::kSRGBAlpha);
    EXPECT_EQ(without.externalFormat, uint32_t(GL_RGBA));
    EXPECT_EQ(without.flags, 0u);
    // Sized levels use the sized format with a plain external format.
    const GLFormatDescGLES sized = Row(4, 2, true, true);
    EXPECT_EQ(sized.internalFormat, uint32_t(GL_SRGB8_ALPHA8));
    EXPECT_EQ(sized.externalFormat, uint32_t(GL_RGBA));
    EXPECT_EQ(sized.flags, uint32_t(kGLFormatUseTexStorage));
}

TEST(GLTranslationTables, ETCRowMapsBackToItsLinearFormat)
{
    const GLFormatDescGLES es2 = Row(117, 1, false, false);
    const GLFormatDescGLES es3 = Row(117, 2, true, false);
    EXPECT_EQ(es2.internalFormat, glenum::kETC1RGB8);
    EXPECT_EQ(es3.internalFormat, uint32_t(GL_COMPRESSED_RGB8_ETC2));
    // Row 117 went in but 119 comes out, at both levels, so going through the table and back is
    // not a round trip for this row.
    EXPECT_EQ(GetGraphicsFormatFromGLInternalFormat(es2.internalFormat), 119u);
    EXPECT_EQ(GetGraphicsFormatFromGLInternalFormat(es3.internalFormat), 119u);
}

TEST(GLTranslationTables, InverseMapping)
{
    const struct
    {
        uint32_t internal;
        uint32_t format;
    } cases[] = {
        {GL_R8, 5},  {GL_SRGB8_ALPHA8, 4}, {GL_RGB565, 53}, {GL_DEPTH24_STENCIL8, 89}, {GL_COMPRESSED_RGBA8_ETC2_EAC, 122},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 123}, {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 139}, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 128},
        // Not listed: back to 8.
        {GL_RGBA8, 8}, {GL_COMPRESSED_SRGB8_ETC2, 8}, {0x12345, 8},
    };
    // Three entries expect 8, so the expected value alone does not tell which one failed; the enum
    // is streamed in hex for that.
    for (const auto& c : cases)
        EXPECT_EQ(GetGraphicsFormatFromGLInternalFormat(c.internal), c.format) << std::hex << c.internal;
}

TEST(GLTranslationTables, TextureAndSamplerDimensions)
{
    GLTranslationTablesGLES tables;
    tables.Build(GraphicsCaps(), 2);
    EXPECT_EQ(tables.GetTextureDimension(GL_TEXTURE_2D_ARRAY), 5);
    EXPECT_EQ(tables.GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE), 2);
    // -1 means that the enum has no dimension. A type that is no sampler, such as GL_FLOAT_VEC4
    // below, gets the same answer, so a caller must test for it before using the result as an
    // index.
    EXPECT_EQ(tables.GetTextureDimension(GL_TEXTURE_EXTERNAL_OES), -1);
    EXPECT_EQ(tables.GetSamplerDimension(GL_SAMPLER_CUBE_SHADOW), 4);
    EXPECT_EQ(tables.GetSamplerDimension(GL_UNSIGNED_INT_SAMPLER_BUFFER), 7);
    EXPECT_EQ(tables.GetSamplerDimension(GL_FLOAT_VEC4), -1);
    EXPECT_EQ(tables.GetTextureTargetCount(4), 1);
    EXPECT_EQ(tables.GetTextureTarget(4, 0), uint32_t(GL_TEXTURE_CUBE_MAP));
    EXPECT_TRUE(IsMultisampleSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
}

TEST(GLTranslationTables, UploadsPairFormatsOfTheSameWidth)
{
    const struct
    {
        int row;
        uint32_t external;
        uint32_t type;
    } cases[] = {
        {67, GL_RGB, GL_SHORT}, {68, GL_RGBA, GL_SHORT}, {69, GL_RGB_INTEGER, GL_UNSIGNED_INT}, {70, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {71, GL_RGB_INTEGER, GL_INT}, {72, GL_RGBA_INTEGER, GL_INT}, {84, GL_RGB, GL_UNSIGNED_BYTE},
    };
    for (const auto& c : cases)
    {
        const GLFormatDescGLES desc = Row(c.row, 2, true, true);
        EXPECT_EQ(desc.externalFormat, c.external) << c.row;
        EXPECT_EQ(desc.type, c.type) << c.row;
    }
    // Trilinear filtering without mipmaps is linear filtering, never the invalid value 0.
    EXPECT_EQ(GetGLMinFilter(2, false), uint32_t(GL_LINEAR));
    EXPECT_EQ(GetGLMinFilter(2, true), uint32_t(GL_LINEAR_MIPMAP_LINEAR));
}

TEST(GLTranslationTables, LevelAndCapsDependentTables)
{
    GraphicsCaps caps;
    GLTranslationTablesGLES tables;
    tables.Build(caps, 1);
    EXPECT_EQ(tables.GetVertexFormat(1).type, glenum::kHalfFloatOES);
    EXPECT_EQ(tables.GetFramebufferTarget(0), uint32_t(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.GetLabelIdentifier(kGLLabelBuffer), glenum::kBufferObject);
    caps.gles.hasSeparateReadDrawFramebuffers = true;
    caps.gles.hasKHRDebug = true;
    // A second Build on the same object replaces what the first one stored. The caps changed above
    // reach the tables through this call alone.
    tables.Build(caps, 2);
    EXPECT_EQ(tables.GetVertexFormat(1).type, uint32_t(GL_HALF_FLOAT));
    EXPECT_EQ(tables.GetVertexFormat(11).flags, uint32_t(kGLVertexInteger));
    EXPECT_EQ(tables.GetFramebufferTarget(1), uint32_t(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(tables.GetLabelIdentifier(kGLLabelBuffer), uint32_t(GL_BUFFER));
    EXPECT_EQ(GetRenderTextureGraphicsFormat(0, true), 4u);
    EXPECT_EQ(GetRenderTextureGraphicsFormat(27, false), 81u);
}

TEST(GLTranslationTables, StateTranslation)
{
    GfxStencilState stencil;
    stencil.front = {3, 2, 1, 6}; // equal; replace, zero, increment-wrap
    // The four numbers are compare, pass, stencil fail and depth fail, and the record keeps that
    // order in gl[0] to gl[3]. The back face starts at gl[4], here at its default of always.
    const GLStencilStateGLES gl = TranslateStencilStateGLES(stencil);
    EXPECT_EQ(gl.gl[0], GL_EQUAL);
    EXPECT_EQ(gl.gl[1], GL_REPLACE);
    EXPECT_EQ(gl.gl[2], GL_ZERO);
    EXPECT_EQ(gl.gl[3], GL_INCR_WRAP);
    EXPECT_EQ(gl.gl[4], GL_ALWAYS);

    GfxBlendState blend;
    EXPECT_FALSE(TranslateBlendStateGLES(blend).blendingEnabled);
    blend.renderTargets[2].blendOp = 4;     // max
    blend.renderTargets[3].blendOpAlpha = 22; // screen
    // Targets 0 and 1 keep their defaults; the changes on 2 and 3 alone turn blending on for the
    // whole record. In a target's row, index 4 holds the equation and index 6 a flag that marks
    // min/max and advanced equations.
    const GLBlendStateGLES translated = TranslateBlendStateGLES(blend);
    EXPECT_TRUE(translated.blendingEnabled);
    EXPECT_EQ(translated.gl[2][4], GL_MAX);
    EXPECT_EQ(translated.gl[2][6], kGLBlendFlagMinMax);
    EXPECT_EQ(translated.gl[3][6], kGLBlendFlagAdvanced);
}
} // namespace
