// The meta pass's device-independent parts: the null-device refusal, dilation with and
// without a chart map (of the render size or another), halving, the global controls, and the
// GI system textures of each kind.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/FloatToHalf.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/GIDataFiles.h"
#include "lighting/gi/GIMetaPass.h"
#include "lighting/gi/GISystemTextures.h"
#include "objects/base/ObjectModel.h"
#include "shaders/material/Material.h"

namespace
{
using lightingtest::LightingWorld;

// Runs the meta pass's functions on small hand-made buffers and on the test world's device, and
// compares bytes, shader globals and log lines with results worked out in the tests. Dilation and
// halving change their buffer in place, so each further case starts from fresh texels. The test
// that draws and the tests that build system textures have fixtures of their own, which dispose of
// cached materials and built textures before the base world's tear-down runs.
class GIMetaPass : public LightingWorld
{
};

// Cuts the trailing file note off a captured line. A line without the note comes back whole, since
// find then gives npos. The index is not checked, so callers first assert the number of lines.
std::string Message(const LogCapture& log, size_t index)
{
    const std::string line = log.Lines()[index];
    return line.substr(0, line.find("\n \n(Filename:"));
}

TEST_F(GIMetaPass, AlbedoNeedsARealDevice)
{
    LogCapture log;
    std::vector<uint8_t> destination(16);
    EXPECT_FALSE(RenderAlbedo(4, 4, nullptr, 0, destination.data(), 1, 1, kMetaPassAlbedo, true, nullptr));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(Message(log, 0), "Error: Global Illumination requires a graphics device to render albedo.");
    // Emission does not ask; without a temporary target it fails quietly.
    log.Clear();
    std::vector<uint16_t> emission(64);
    EXPECT_FALSE(RenderEmission(4, 4, nullptr, 0, emission.data(), 1, 1, kMetaPassEmissionRealtime, true, nullptr));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

// A fixture apart from GIMetaPass, so that the material cache is emptied just for the test that
// draws.
class GIMetaPassControls : public LightingWorld
{
protected:
    void TearDown() override
    {
        // The meta pass's fallback "Standard" material is kept for the run; the test ends it.
        Material::DestroyCachedMaterials();
        // Comes last, so the cached materials are destroyed while the base world is still up.
        LightingWorld::TearDown();
    }
};

TEST_F(GIMetaPassControls, ControlsAreZeroAfterTheDraws)
{
    ASSERT_GE(GetPropertyID("tolva_MetaVertexControl"), 0);
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    const int32_t vertex = GetPropertyID("tolva_MetaVertexControl");
    const int32_t fragment = GetPropertyID("tolva_MetaFragmentControl");
    // The sheet is the default pass context's, so what the call leaves there is still readable
    // afterwards. The two control vectors must be back at zero, while the output limit and boost
    // keep their values.
    SetupMetaPassAndDraw(kMetaPassAlbedo | kMetaPassStaticLightmapUVs, nullptr, 0, kMetaPassKindAlbedo);
    const int32_t v = globals.FindProperty(vertex, kShaderPropVector);
    const int32_t f = globals.FindProperty(fragment, kShaderPropVector);
    // The results are indices into the sheet, and a negative one means not found. They are
    // asserted before GetVector uses them.
    ASSERT_GE(v, 0);
    ASSERT_GE(f, 0);
    EXPECT_EQ(globals.GetVector(v), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(globals.GetVector(f), Vector4f(0, 0, 0, 0));
    const int32_t max = globals.FindProperty(GetPropertyID("tolva_MaxOutputValue"), kShaderPropFloat);
    ASSERT_GE(max, 0);
    EXPECT_FLOAT_EQ(globals.GetFloat(max), 0.97f);
    const int32_t boost = globals.FindProperty(GetPropertyID("tolva_OneOverOutputBoost"), kShaderPropFloat);
    ASSERT_GE(boost, 0);
    EXPECT_FLOAT_EQ(globals.GetFloat(boost), 1.0f);
}

// RGBA8 texels of a 3 × 3 image: a covered left column, the rest uncovered.
std::vector<uint8_t> LeftColumnCovered()
{
    // Zero-filled, so columns 1 and 2 have alpha 0, which is what dilation takes as uncovered.
    std::vector<uint8_t> texels(3 * 3 * 4, 0);
    const uint8_t colours[3][4] = {{200, 0, 0, 255}, {100, 0, 0, 255}, {0, 60, 0, 51}};
    // A row is 3 texels of 4 bytes, hence the step of 12. The last row's alpha of 51 is 0.2, which
    // lets the tests tell an alpha-weighted mean from a plain one.
    for (int y = 0; y < 3; ++y)
        std::copy(colours[y], colours[y] + 4, texels.begin() + y * 12);
    return texels;
}

TEST_F(GIMetaPass, DilationFillsUncoveredTexelsFromTheirChart)
{
    std::vector<uint8_t> texels = LeftColumnCovered();
    DilateTexels(texels.data(), 3, 3, false, nullptr);
    // Texel (1, 0): neighbours (0, 0) and (0, 1), both of alpha 1.
    EXPECT_EQ(texels[4 + 0], uint8_t((200.0f / 255.0f + 100.0f / 255.0f) / 2.0f * 255.0f));
    EXPECT_EQ(texels[4 + 3], 255);
    // Texel (1, 2): neighbours (0, 1) with alpha 1 and (0, 2) with alpha 0.2.
    const float a = 51.0f / 255.0f;
    // Colour is weighted by alpha: red is 100 × 1 / 1.2 = 83.3, stored as 83. The second neighbour
    // adds no red but still adds its 0.2 to the divisor.
    EXPECT_EQ(texels[2 * 12 + 4 + 0], uint8_t((100.0f / 255.0f * 1.0f) / (1.0f + a) * 255.0f));
    // Alpha is the plain mean over the covered neighbours, (1 + 0.2) / 2 = 0.6, not a weighted
    // one.
    EXPECT_EQ(texels[2 * 12 + 4 + 3], uint8_t((1.0f + a) / 2.0f * 255.0f));
    // Column 2 had no covered neighbour.
    EXPECT_EQ(texels[8 + 3], 0);

    // With a chart map: texel (1, 0) belongs to chart 1, its covered neighbours to chart 0.
    texels = LeftColumnCovered();
    std::vector<int32_t> cells = {0, 1, 1, 0, 0, 1, 0, 0, 1};
    GIChartMap map{cells.data(), 3, 3};
    DilateTexels(texels.data(), 3, 3, false, &map);
    // Both covered neighbours are in another chart, so the texel stays entirely zero, colour
    // included.
    EXPECT_EQ(std::vector<uint8_t>(texels.begin() + 4, texels.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Diagonal neighbours count too: (0, 0), (0, 1) and (0, 2) give (1 + 1 + 0.2) / 3 of full
    // alpha.
    EXPECT_EQ(texels[12 + 4 + 3], uint8_t((1.0f + 1.0f + 51.0f / 255.0f) / 3.0f * 255.0f)); // (1, 1) is chart 0

    // A map of 1 × 3: only column 0 lies inside it, so nothing outside it is filled.
    texels = LeftColumnCovered();
    std::vector<int32_t> narrow = {0, 0, 0};
    GIChartMap small{narrow.data(), 1, 3};
    DilateTexels(texels.data(), 3, 3, false, &small);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(texels[size_t(y) * 12 + 4 + 3], 0) << y;

    // Half floats.
    std::vector<uint16_t> halves(2 * 2 * 4, 0);
    halves[0] = FloatToHalf(2.0f);
    halves[3] = FloatToHalf(0.5f);
    // The flag selects four half floats a texel, so the buffer is passed as bytes but stepped by
    // 8. The one covered neighbour gives red 2 × 0.5 / 0.5 = 2, which also shows that values above
    // 1 are not clamped.
    DilateTexels(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, true, nullptr);
    EXPECT_EQ(HalfToFloat(halves[4]), 2.0f);
    EXPECT_EQ(HalfToFloat(halves[7]), 0.5f);
}

TEST_F(GIMetaPass, HalvingTakesTheTruncatedMean)
{
    // Four RGBA texels. Red is 47 / 4 = 11.75, giving 11; green 2 / 4 gives 0; blue 1018 / 4 =
    // 254.5 gives 254; alpha 6 / 4 gives 1. The blue sum does not fit in a byte, so the sum needs
    // a wider type.
    std::vector<uint8_t> texels = {10, 0, 255, 1, 11, 0, 255, 1, 12, 1, 254, 2, 14, 1, 254, 2};
    int32_t width = 2, height = 2;
    HalveTexels(texels.data(), width, height, false);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4), (std::vector<uint8_t>{11, 0, 254, 1}));

    std::vector<uint16_t> halves(2 * 2 * 4);
    // Channel c of texel k holds c + k, so the mean of k, 1.5, is added to each channel: 1.5 for
    // red and 4.5 for alpha. Half floats keep the fraction.
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = FloatToHalf(float(i % 4) + float(i / 4));
    // The first call halved both sizes through its reference parameters, so they are set again.
    width = height = 2;
    HalveTexels(reinterpret_cast<uint8_t*>(halves.data()), width, height, true);
    EXPECT_EQ(HalfToFloat(halves[0]), 1.5f);
    EXPECT_EQ(HalfToFloat(halves[3]), 4.5f);
}

class GISystemTexture : public LightingWorld
{
protected:
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = m_RGB9e5;
        LightingWorld::TearDown();
    }
    // Remembers the texture for the tear-down. A refused size gives null, which is not kept, so
    // the tear-down has no nulls to destroy.
    Texture2D* Build(int32_t width, int32_t height, int32_t kind)
    {
        Texture2D* texture = BuildSystemTexture(width, height, kind);
        if (texture != nullptr)
            m_Textures.push_back(texture);
        return texture;
    }
    std::vector<Texture2D*> m_Textures;
    // Read when the fixture is constructed, before a test body changes the flag, so the tear-down
    // can put the device's own value back.
    bool m_RGB9e5 = GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float];
};

TEST_F(GISystemTexture, EachKindHasItsFormatNameAndFilter)
{
    GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = true;
    GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAHalf] = true;
    Texture2D* irradiance = Build(64, 64, kGITextureIrradiance);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_STREQ(irradiance->GetName(), "Tolva GI (64x64) Irradiance RGB9e5");
    EXPECT_EQ(irradiance->GetTextureFormat(), 22);
    EXPECT_EQ(irradiance->GetSettings().m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(irradiance->GetHideFlags(), 61u);
    EXPECT_EQ(irradiance->GetUsageMode(), 0);
    EXPECT_EQ(irradiance->GetSettings().m_WrapU, 1);

    // Without the shared-exponent format the same kind falls back to RGBA32 bytes holding RGBM,
    // and the name and usage mode change with it.
    GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = false;
    Texture2D* rgbm = Build(8, 4, kGITextureIrradiance);
    ASSERT_NE(rgbm, nullptr);
    EXPECT_STREQ(rgbm->GetName(), "Tolva GI (8x4) Irradiance RGBM");
    EXPECT_EQ(rgbm->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(rgbm->GetUsageMode(), 9);

    const struct
    {
        int32_t kind;
        const char* name;
        int32_t format;
        bool point;
        int32_t colorSpace;
    } kKinds[] = {
        {kGITextureCharting, "Tolva GI (4x2) Charting", kTexFormatRGBA32, true, 1},
        {kGITextureEmissive, "Tolva GI (4x2) Emissive fp16", kTexFormatRGBAHalf, true, 0},
        {kGITextureDirectionality, "Tolva GI (4x2) Realtime Directionality", kTexFormatRGBA32, false, 0},
        {kGITextureBakedAlbedo, "Tolva GI (4x2) Baked Albedo", kTexFormatARGB32, true, 1},
        {kGITextureBakedTexelValidity, "Tolva GI (4x2) Baked Texel Validity", kTexFormatRGBA32, true, 1},
    };
    for (const auto& k : kKinds)
    {
        Texture2D* texture = Build(4, 2, k.kind);
        ASSERT_NE(texture, nullptr) << k.name;
        EXPECT_STREQ(texture->GetName(), k.name);
        EXPECT_EQ(texture->GetTextureFormat(), k.format) << k.name;
        // Filter mode 0 is compared as a yes or no, so a kind marked false may have any other
        // filter.
        EXPECT_EQ(texture->GetSettings().m_FilterMode == 0, k.point) << k.name;
        EXPECT_EQ(texture->GetStoredColorSpace(), k.colorSpace) << k.name;
    }
}

TEST_F(GISystemTexture, AnUnknownKindIsLoggedAndStillBuilt)
{
    LogCapture log;
    // A kind outside the handled ones gets the plain name without a suffix and the RGBA32 format,
    // with a single log line.
    Texture2D* texture = Build(16, 16, 8);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Tolva GI (16x16)");
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(Message(log, 0), "Explicitly handle all the GI texture types in BuildSystemTexture.");
    log.Clear();
    // Sizes are refused at both ends, too large and zero, with null as the result even for a known
    // kind.
    EXPECT_EQ(Build(20000, 4, kGITextureAlbedo), nullptr);
    EXPECT_EQ(Build(0, 4, kGITextureAlbedo), nullptr);
}
} // namespace
