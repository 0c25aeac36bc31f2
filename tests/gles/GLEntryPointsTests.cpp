/*
 * Checks how GL entry points are chosen and how extension queries are answered, against a fake
 * driver whose exports and extensions the tests fill in. The loading tests compare the resulting
 * pointers with the address the fake gives for an export name, which shows which of several
 * candidate names won. The caps, the fake driver and the command line are shared state: the
 * fixture resets them between tests, but within a test a change holds until it is overwritten. The
 * context level lookups at the end need no fixture.
 */
#include "gles/GLESTestSupport.h"
#include "gles/GLWrapperGLES.h"

namespace
{
class GLEntryPointsTest : public FakeGLTest
{
protected:
    // The level goes into the caps as well as the loader because QueryExtension takes no level,
    // yet its answers depend on the one in the caps.
    void Load(GLWrapperGLES& wrapper, int level)
    {
        GetGraphicsCaps().gles.level = level;
        LoadGLEntryPoints(wrapper, level, ResolveFakeGLEntryPoint);
    }
};

TEST_F(GLEntryPointsTest, NoExtensionsLoadsCoreEntriesButNoFallbackAndAnswersFalse)
{
    driver->extensions = {"GL_OES_texture_3D", "GL_EXT_texture_storage", "GL_KHR_blend_equation_advanced"};
    driver->exports = {"glClear", "glTexImage3DOES", "glTexStorage2DEXT", "glBlendBarrierKHR"};
    static const char* const kArgs[] = {"gles_tests", "-no-extensions"};
    SetSwitch(kArgs, 2);

    GLWrapperGLES wrapper;
    Load(wrapper, 1);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glClear), FakeExportAddress("glClear"));
    // glEnable is not in the export list above, so this asks only for a non-null entry, not for a
    // particular address.
    EXPECT_NE(wrapper.gl.glEnable, nullptr);
    // Only the suffixed names of the next three are exported, so a null entry proves that no
    // fallback was taken.
    EXPECT_EQ(wrapper.gl.glTexImage3D, nullptr);
    EXPECT_EQ(wrapper.gl.glTexStorage2D, nullptr);
    EXPECT_EQ(wrapper.gl.glBlendBarrier, nullptr);
    for (const std::string& name : driver->extensions)
        EXPECT_FALSE(wrapper.QueryExtension(name.c_str())) << name;

    // The same driver without the switch gets its fallbacks.
    static const char* const kNone[] = {"gles_tests"};
    SetSwitch(kNone, 1);
    GLWrapperGLES withExtensions;
    Load(withExtensions, 1);
    EXPECT_EQ(reinterpret_cast<void*>(withExtensions.gl.glTexImage3D), FakeExportAddress("glTexImage3DOES"));
    EXPECT_EQ(reinterpret_cast<void*>(withExtensions.gl.glTexStorage2D), FakeExportAddress("glTexStorage2DEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(withExtensions.gl.glBlendBarrier), FakeExportAddress("glBlendBarrierKHR"));
}

TEST_F(GLEntryPointsTest, ExtMultisampleStorageReplacesTheCoreEntry)
{
    driver->exports = {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT", "glRenderbufferStorageMultisampleIMG"};
    GLWrapperGLES wrapper;
    Load(wrapper, 2);
    EXPECT_EQ(reinterpret_cast<void*>(wrapper.gl.glRenderbufferStorageMultisample), FakeExportAddress("glRenderbufferStorageMultisampleEXT"));

    // Without the EXT form the core entry stays; the later fallbacks only fill empty entries.
    driver->exports = {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleIMG"};
    // A fresh wrapper keeps the EXT pointer from the first load out of this check.
    GLWrapperGLES coreOnly;
    Load(coreOnly, 2);
    EXPECT_EQ(reinterpret_cast<void*>(coreOnly.gl.glRenderbufferStorageMultisample), FakeExportAddress("glRenderbufferStorageMultisample"));
}

TEST_F(GLEntryPointsTest, TextureBufferAndViewEntriesFollowLevelAndExtensions)
{
    driver->exports = {"glTexBuffer", "glTexBufferEXT", "glTextureView", "glTextureViewOES", "glCompressedTexImage3D"};
    GLWrapperGLES es30;
    Load(es30, 2);
    // Both names are exported, so at level 2 it is the level, not a missing export, that leaves
    // these entries null.
    EXPECT_EQ(es30.gl.glTexBuffer, nullptr);
    EXPECT_EQ(es30.gl.glTextureView, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(es30.gl.glCompressedTexImage3D), FakeExportAddress("glCompressedTexImage3D"));

    GLWrapperGLES es31;
    Load(es31, 3);
    EXPECT_EQ(reinterpret_cast<void*>(es31.gl.glTexBuffer), FakeExportAddress("glTexBufferEXT"));
    // A library exporting only the core name still gives ES 3.1 texture buffers.
    driver->exports = {"glTexBuffer"};
    GLWrapperGLES coreTexBuffer;
    Load(coreTexBuffer, 4);
    EXPECT_EQ(reinterpret_cast<void*>(coreTexBuffer.gl.glTexBuffer), FakeExportAddress("glTexBuffer"));
    // The view checks below need both spellings exported again.
    driver->exports = {"glTexBuffer", "glTexBufferEXT", "glTextureView", "glTextureViewOES", "glCompressedTexImage3D"};

    driver->extensions = {"GL_OES_texture_view"};
    GLWrapperGLES withView;
    Load(withView, 2);
    // Level 2 gave null above; listing the extension fills the entry, and with the OES form
    // although the core name is exported too.
    EXPECT_EQ(reinterpret_cast<void*>(withView.gl.glTextureView), FakeExportAddress("glTextureViewOES"));

    GLWrapperGLES desktop;
    Load(desktop, 10);
    EXPECT_EQ(reinterpret_cast<void*>(desktop.gl.glTexBuffer), FakeExportAddress("glTexBuffer"));
    EXPECT_EQ(reinterpret_cast<void*>(desktop.gl.glTextureView), FakeExportAddress("glTextureView"));
}

TEST_F(GLEntryPointsTest, ExtensionQueriesOnLevelOneCountOnlyTheFirstOccurrence)
{
    GLWrapperGLES wrapper;
    InstallFakeGL(wrapper.gl);
    GetGraphicsCaps().gles.level = 1;
    driver->extensionString = "GL_OES_texture_3D_extra GL_OES_texture_3D GL_EXT_sRGB";
    // The first match, at offset 0, is followed by "_extra" instead of a space, so the answer is
    // false even though the exact name comes next.
    EXPECT_FALSE(wrapper.QueryExtension("GL_OES_texture_3D"));
    EXPECT_TRUE(wrapper.QueryExtension("GL_EXT_sRGB"));
    EXPECT_TRUE(wrapper.QueryExtension("GL_OES_texture_3D_extra"));
    driver->extensionString = "GL_OES_texture_3D GL_OES_texture_3D_extra";
    EXPECT_TRUE(wrapper.QueryExtension("GL_OES_texture_3D"));

    // Other levels compare whole entries.
    GetGraphicsCaps().gles.level = 2;
    driver->extensions = {"GL_OES_texture_3D_extra", "GL_EXT_sRGB"};
    EXPECT_FALSE(wrapper.QueryExtension("GL_OES_texture_3D"));
    EXPECT_TRUE(wrapper.QueryExtension("GL_EXT_sRGB"));
    // Every entry is preceded by a space, so the joined string starts with one.
    EXPECT_EQ(wrapper.GetExtensionString(), " GL_OES_texture_3D_extra GL_EXT_sRGB");
}

TEST(GLContextLevels, VersionsAndFeatureMasks)
{
    // A fatal check, since the lines below dereference the result.
    ASSERT_NE(GetContextLevelVersion(2), nullptr);
    EXPECT_EQ(GetContextLevelVersion(2)->major, 3);
    EXPECT_EQ(GetContextLevelVersion(2)->minor, 0);
    // 0xFF7 has bits 0 to 11 set except bit 3.
    EXPECT_EQ(GetContextLevelVersion(2)->featureMask, 0xFF7u);
    EXPECT_EQ(GetContextLevelVersion(12)->featureMask, 0x23FFFFu);
    EXPECT_EQ(GetContextLevelVersion(0), nullptr);
    EXPECT_EQ(GetContextLevelVersion(13), nullptr);
    EXPECT_STREQ(GetContextLevelName(4), " <OpenGL ES 3.1 AEP>");
}
} // namespace
