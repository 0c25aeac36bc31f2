// The texture base: the sampler record the device receives, the process-wide anisotropy and
// master-limit policies, the texture-ID map and the old one-wrap-mode settings form.
#include <gtest/gtest.h>

#include "gfx/device/GfxDeviceServices.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/TextureSettings.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "TextureTestDevice.h"

namespace
{
// Follows texture settings from the values stored on a texture to the record the device receives,
// and checks when that record is sent again. Capabilities, the process-wide anisotropy mode and
// the texture's own shape alter the record but not the stored settings. Other tests cover the
// policies that reach loaded textures, the ID map and its cleanup, and reading settings saved with
// a single wrap mode. Writing to the settings directly sends nothing; ApplySettings or a setter
// that sees a change does. Modes, limits and hooks are shared by the whole process, so the tests
// set the ones they depend on.
struct SamplerCase
{
    const char* what;
    // In the rows below 1 is restricted support for sizes that are not powers of two, and 2 is
    // full support.
    int32_t npotSupport;
    int32_t width, height;
    bool mips;
    // Filter 0 is point, 1 bilinear and 2 trilinear; wrap 0 repeats and 1 clamps.
    int32_t filter, aniso, wrap;
    // 0 disables anisotropy, 1 uses the level of each texture and 2 forces it on.
    int32_t anisoMode;
    // Expected record.
    int32_t filterOut, wrapOut, anisoOut;
};

// The old settings form: one wrap mode for all axes.
struct OldTextureSettings
{
    int32_t filter = 2, aniso = 3;
    float bias = 0.5f;
    int32_t wrap = 1;
    // The same type name as the current settings, so that the written data passes for an older
    // form of that type.
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(filter, "m_FilterMode");
        transfer.Transfer(aniso, "m_Aniso");
        transfer.Transfer(bias, "m_MipBias");
        // The one field that the current form has to spread over its three wrap axes.
        transfer.Transfer(wrap, "m_WrapMode");
    }
};
} // namespace

TEST_F(TextureFixture, TheSamplerRecordFollowsMipsNPOTSupportAndAnisotropy)
{
    // Under the forced mode a level ends up between 9 and 16: 1 becomes 9, 12 stays and 40 becomes
    // 16. Point filtering, a stored level of 0 and the disabled mode each give 1. A wrap of 7 is
    // cut to 3, the highest mode.
    const SamplerCase cases[] = {
        {"trilinear with one level is bilinear", 2, 64, 64, false, 2, 1, 0, 1, 1, 0, 1},
        {"trilinear with mips stays", 2, 64, 64, true, 2, 1, 0, 1, 2, 0, 1},
        {"NPOT repeat clamps under restricted support", 1, 100, 64, false, 1, 1, 0, 1, 1, 1, 1},
        {"NPOT repeat stays under full support", 2, 100, 64, false, 1, 1, 0, 1, 1, 0, 1},
        {"level 0 gives 1", 2, 64, 64, false, 1, 0, 0, 1, 1, 0, 1},
        {"point filtering gives 1", 2, 64, 64, false, 0, 8, 0, 1, 0, 0, 1},
        {"per texture keeps the level", 2, 64, 64, false, 1, 5, 0, 1, 1, 0, 5},
        {"forced raises 1 to 9", 2, 64, 64, false, 1, 1, 0, 2, 1, 0, 9},
        {"forced keeps 12", 2, 64, 64, false, 1, 12, 0, 2, 1, 0, 12},
        {"forced lowers 40 to 16", 2, 64, 64, false, 1, 40, 0, 2, 1, 0, 16},
        {"disabled gives 1", 2, 64, 64, false, 1, 12, 0, 0, 1, 0, 1},
        {"wrap above the range is clamped", 2, 64, 64, false, 1, 1, 7, 1, 1, 3, 1},
    };
    for (const SamplerCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().npotSupport = c.npotSupport;
        // The mode is process-wide and would otherwise carry over from the row before.
        Texture::SetAnisotropicFilteringMode(c.anisoMode, true);
        Texture2D* texture = MakeTexture(c.width, c.height, kTexFormatRGBA32, c.mips);
        // Writing through this reference sends nothing, so several fields can be changed before a
        // single ApplySettings.
        GLTextureSettings& settings = texture->GetSettingsForWriting();
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = c.wrap;
        // Creating the texture may already have sent a record; only the one sent by the next call
        // should be found.
        device.Forget();
        texture->ApplySettings();
        const TextureTestDevice::Params* applied = device.LastParamsFor(texture->GetTextureID());
        // Fatal, because the pointer is dereferenced right below.
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->params.dimension, 2);
        EXPECT_EQ(applied->params.filterMode, c.filterOut);
        EXPECT_EQ(applied->params.wrapU, c.wrapOut);
        EXPECT_EQ(applied->params.wrapV, c.wrapOut);
        EXPECT_EQ(applied->params.wrapW, c.wrapOut);
        EXPECT_EQ(applied->params.anisoLevel, c.anisoOut);
        EXPECT_EQ(applied->params.hasMipMap, c.mips);
        // The stored settings are not changed by what the device gets.
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filter);
    }
}

TEST_F(TextureFixture, MirrorOnceDegradesWithAWarningAtEveryApplication)
{
    GetGraphicsCaps().hasMirrorOnce = false;
    Texture2D* texture = MakeTexture(16, 16, kTexFormatRGBA32, false);
    GLTextureSettings& settings = texture->GetSettingsForWriting();
    // Mode 3 is mirror once. Only this axis uses it, so V shows that the others are left alone.
    settings.m_WrapU = 3;
    settings.m_WrapV = 0;
    LogCapture log;
    texture->ApplySettings();
    texture->ApplySettings();
    // Two applications give two warnings: the message is not limited to the first time, and the
    // stored mode is not replaced by the fallback.
    EXPECT_EQ(log.Count("Using mirror once texture wrap mode which is not supported by the platform."), 2u);
    const TextureTestDevice::Params* applied = device.LastParamsFor(texture->GetTextureID());
    ASSERT_NE(applied, nullptr);
    // Mirror once falls back to mode 2 in the record.
    EXPECT_EQ(applied->params.wrapU, 2);
    EXPECT_EQ(applied->params.wrapV, 0);
}

TEST_F(TextureFixture, SettersApplyOnlyChangedValues)
{
    Texture2D* texture = MakeTexture(16, 16, kTexFormatRGBA32, false);
    device.Forget();
    // A new texture already has wrap 0, filter 1, level 1 and bias 0, so none of these four calls
    // may reach the device.
    texture->SetWrapMode(0);
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    EXPECT_TRUE(device.params.empty());
    // Wrap W alone differs: all three are set.
    texture->GetSettingsForWriting().m_WrapW = 2;
    // U and V are 0 already, so a comparison of U alone would miss the difference. The three axes
    // still go out in one application.
    texture->SetWrapMode(0);
    ASSERT_EQ(device.params.size(), 1u);
    EXPECT_EQ(texture->GetSettings().m_WrapW, 0);
    texture->SetFilterMode(0);
    texture->SetMipMapBias(-0.5f);
    // One record for the wrap change and one for each of the two setters above.
    ASSERT_EQ(device.params.size(), 3u);
    EXPECT_EQ(device.params.back().params.mipBias, -0.5f);
    // The last record was sent for the bias but also carries the filter set before it: each
    // application sends the full set of values.
    EXPECT_EQ(device.params.back().params.filterMode, 0);

    // The same master limit again: no unload, no upload, no hook.
    Texture::SetMasterTextureLimit(0, true);
    // Counted since the Forget at the top of the test, so none of the setters above caused an
    // upload either.
    EXPECT_EQ(device.CountCalls("DeleteTexture") + device.CountCalls("UploadTexture2D"), 0u);
}

TEST_F(TextureFixture, AnisotropyLimitsReportValuesOutsideTheRangeAndKeepThem)
{
    LogCapture log;
    // Both ends are outside the range 1 to 16. Each is reported on its own, and the getter returns
    // 0 and 20 without clamping.
    Texture::SetAnisoLimits(0, 20);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int32_t minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
}

TEST_F(TextureFixture, ChangingTheAnisotropyModeReappliesEveryLoadedTexture)
{
    Texture2D* first = MakeTexture(16, 16, kTexFormatRGBA32, false);
    Texture2D* second = MakeTexture(8, 8, kTexFormatRGBA32, false);
    // Under the forced mode a stored level of 2 is raised to 9, which tells the new record from
    // one sent under the old mode.
    first->GetSettingsForWriting().m_Aniso = 2;
    device.Forget();
    // Must be a real change of mode, since repeating the current one does nothing, as the end of
    // the test shows.
    Texture::SetAnisotropicFilteringMode(2);
    ASSERT_NE(device.LastParamsFor(first->GetTextureID()), nullptr);
    ASSERT_NE(device.LastParamsFor(second->GetTextureID()), nullptr);
    EXPECT_EQ(device.LastParamsFor(first->GetTextureID())->params.anisoLevel, 9);
    device.Forget();
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_TRUE(device.params.empty());
}

TEST_F(TextureFixture, RenamingSendsTheNameOnlyWhenItChanges)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    device.Forget();
    texture->SetName("stone");
    texture->SetName("stone");
    EXPECT_EQ(device.CountCalls("SetTextureName"), 1u);
    // The object-model query after the rename: textures answer true, plain objects false.
    EXPECT_TRUE(texture->SkipReferenceScan());
    // The qualified name bypasses the virtual call and asks the base class directly, on the same
    // object.
    EXPECT_FALSE(texture->Object::SkipReferenceScan());
}

TEST_F(TextureFixture, TheIDMapKeepsTheFirstTextureAndCleanupFreesTheIDs)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    Texture2D* other = MakeTexture(4, 4, kTexFormatRGBA32, false);
    const TextureID id = texture->GetTextureID();
    // The first entry for an ID wins: a second insert returns false and leaves the map as it was.
    EXPECT_TRUE(Texture::TextureIDMapInsert(id, texture));
    EXPECT_FALSE(Texture::TextureIDMapInsert(id, other));
    EXPECT_EQ(Texture::FindTextureByID(id), texture);
    // Gives the device a texture under this ID, so that destruction has something to delete.
    texture->UploadToDevice();
    // A global texture property bound to the ID is cleared with it.
    constexpr int32_t kGlobalName = 70001;
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    globals.SetTextureFromID(kGlobalName, id, 2, 0);
    ASSERT_NE(globals.FindTextureSlot(kGlobalName), nullptr);
    // The binding has to be in place first, or the 0 checked after destruction would prove
    // nothing.
    ASSERT_EQ(globals.FindTextureSlot(kGlobalName)->textureID, id.m_ID);
    device.Forget();
    Forget(texture);
    DestroySingleObject(texture);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    // The property keeps its slot and only the ID in it is reset, so a lookup by name still
    // returns a pointer.
    EXPECT_EQ(globals.FindTextureSlot(kGlobalName)->textureID, 0);
    const std::vector<std::string> calls = device.GetCallTexts();
    // Deleting the device's texture and giving back its ID are two separate calls. Both must be
    // present; their order is not checked.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DeleteTexture(tex:" + std::to_string(id.m_ID) + ")"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FreeTextureID(tex:" + std::to_string(id.m_ID) + ")"), calls.end());
}

TEST_F(TextureFixture, OldSettingsFillEveryWrapAxisAndTheCurrentFormConforms)
{
    OldTextureSettings old;
    TypeTree tree;
    // The type tree describes the layout of the old bytes. The converting read matches it with the
    // current fields, which is how the single wrap value reaches U, V and W.
    GenerateTypeTree(old, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    GLTextureSettings settings;
    ASSERT_TRUE(ReadFromBytesConverting(settings, tree, bytes));
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_Aniso, 3);
    EXPECT_EQ(settings.m_MipBias, 0.5f);
    EXPECT_EQ(settings.m_WrapU, 1);
    EXPECT_EQ(settings.m_WrapV, 1);
    EXPECT_EQ(settings.m_WrapW, 1);

    GLTextureSettings sample;
    // Differs from the V axis of the other sample values, so that the axes are not all written
    // alike.
    sample.m_WrapV = 2;
    sample.m_MipBias = -1.0f;
    ExpectTransferConformance(sample);
}

TEST_F(TextureFixture, TheDevicesReloadAndANewMasterLimitUploadEveryTextureAgain)
{
    // Static, so that the lambdas below can count without capturing anything.
    static int proceduralReloads = 0, spriteInvalidations = 0;
    // The hooks are process-wide; the installed set is kept here and put back at the end of the
    // test.
    const TextureReloadHooks installed = GetTextureReloadHooks();
    TextureReloadHooks hooks;
    hooks.reloadProceduralMaterials = [](bool, bool) { ++proceduralReloads; };
    hooks.invalidateSpriteRenderData = [] { ++spriteInvalidations; };
    SetTextureReloadHooks(hooks);
    Texture2D* texture = MakeTexture(64, 64, kTexFormatRGBA32, true);
    texture->UploadToDevice();
    Texture2D* fixed = MakeTexture(8, 8, kTexFormatRGBA32, false);
    // The second argument is what makes this texture the one that cannot be reloaded.
    fixed->Apply(false, true);
    device.Forget();

    // The device's reload request reaches every texture; the unreloadable one stays as it is.
    GetGfxDeviceServices().ReloadAllTextures();
    // One upload and one deletion: the reloadable texture is deleted and sent again, while the
    // other one is left out of both.
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(device.CountCalls("DeleteTexture"), 1u);
    // Each hook runs once for the whole reload, not once for each texture.
    EXPECT_EQ(proceduralReloads, 1);
    EXPECT_EQ(spriteInvalidations, 1);

    device.Forget();
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(device.uploads.size(), 1u);
    // A limit of 1 skips the largest level, so the 64 pixel texture starts at 64 >> 1 = 32. The
    // unreloadable texture is again left out, as the single upload shows.
    EXPECT_EQ(device.uploads[0].desc.width, 32);
    EXPECT_EQ(proceduralReloads, 2);
    SetTextureReloadHooks(installed);
}

TEST_F(TextureFixture, FormatsTheDeviceCannotFilterGetPointFiltering)
{
    struct Case
    {
        const char* what;
        // Selects which of the two adjusting functions runs, and with it whether format is a
        // render texture format or a texture format.
        bool renderTexture;
        int32_t format;
        bool halfFiltering, floatFiltering, depthFiltering;
        int32_t filterOut;
    };
    // Where a capability is missing, most rows switch the other two on, so reading the wrong flag
    // would leave the filter at 2. Shadow maps keep their filter even with all three off, unlike
    // plain depth targets.
    const Case cases[] = {
        {"RGBA32", false, kTexFormatRGBA32, false, false, false, 2},
        {"RGBAHalf without half filtering", false, kTexFormatRGBAHalf, false, true, true, 0},
        {"RHalf with half filtering", false, kTexFormatRHalf, true, false, false, 2},
        {"RGBAFloat without float filtering", false, kTexFormatRGBAFloat, true, false, true, 0},
        {"RGFloat with float filtering", false, kTexFormatRGFloat, false, true, false, 2},
        {"ARGB32 target", true, kRTFormatARGB32, false, false, false, 2},
        {"ARGBHalf target without half filtering", true, kRTFormatARGBHalf, false, true, true, 0},
        {"RHalf target with half filtering", true, kRTFormatRHalf, true, false, false, 2},
        {"RFloat target without float filtering", true, kRTFormatRFloat, true, false, true, 0},
        {"ARGBFloat target with float filtering", true, kRTFormatARGBFloat, false, true, false, 2},
        {"depth target without depth filtering", true, kRTFormatDepth, true, true, false, 0},
        {"depth target with depth filtering", true, kRTFormatDepth, false, false, true, 2},
        {"shadow map target without depth filtering", true, kRTFormatShadowMap, false, false, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasHalfFloatFiltering = c.halfFiltering;
        caps.hasFloatFiltering = c.floatFiltering;
        caps.hasDepthTextureFiltering = c.depthFiltering;
        GLTextureSettings settings;
        // Starts from trilinear, so a result of 2 means untouched and 0 means forced to point.
        settings.m_FilterMode = 2;
        if (c.renderTexture)
            AdjustSettingsForRenderTextureFormat(settings, c.format);
        else
            AdjustSettingsForTextureFormat(settings, c.format);
        EXPECT_EQ(settings.m_FilterMode, c.filterOut);
    }
}

TEST_F(TextureFixture, HDRDecodeValuesAreLinearOnlyForAnSRGBTextureInALinearProject)
{
    struct Row
    {
        int32_t usage;
        bool linearProject;
        int32_t colorSpace;
        Vector4f expected;
    };
    // The linear values are the gamma ones raised to 2.2: 5 becomes 34.493 and 2 becomes 4.595.
    // Both conditions are needed, a linear project and colour space 1; if either is missing, usage
    // 2 stays at 5 with exponent 1. Only usage 2 passes on the exponent 2.2 and a last component
    // of 1; usage 0 gives a neutral scale of 1.
    const Row rows[] = {
        {2, true, 1, Vector4f(34.493244f, 2.2f, 0, 1)},
        {2, true, 0, Vector4f(5, 1, 0, 1)},
        {2, false, 1, Vector4f(5, 1, 0, 1)},
        {1, true, 1, Vector4f(4.5947936f, 1, 0, 0)},
        {1, true, 0, Vector4f(2, 1, 0, 0)},
        {0, true, 1, Vector4f(1, 1, 0, 0)},
    };
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    for (const Row& row : rows)
    {
        texture->SetUsageMode(row.usage);
        // Only the stored value matters for this query, so the colour space is set without
        // applying it.
        texture->SetStoredColorSpaceNoApply(row.colorSpace);
        EXPECT_EQ(texture->GetShaderHDRDecodeValues(row.linearProject), row.expected)
            << "usage " << row.usage << " linear " << row.linearProject << " colour space " << row.colorSpace;
    }
}
