// "TolvaEngine.Texture2D" natives: the built-in white texture (none before the built-in
// textures exist) and resizing from script.
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "objects/type/TypeManager.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "support/LogCapture.h"

using namespace BindingTests;

// The same binding is called before and after the built-in textures are set up, so it must look
// the texture up on each call and hand out null while there is none.
TEST(TextureBindings, TheWhiteTextureIsTheBuiltinOne)
{
    auto white = Binding<ScriptingObjectPtr()>("TolvaEngine.Texture2D::get_whiteTexture()");
    // The null case can be tested only if nothing has created the built-ins earlier in the
    // process, so the test stops here if they exist.
    ASSERT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(white(), nullptr);
    ASSERT_NE(FindTypeByName("Texture2D"), nullptr) << "the test world registers the texture classes";
    InitializeBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(white(), GetScriptingWrapper(GetWhiteTexture()));
    // Names that resolve to no texture are skipped. The lookups run before CleanupBuiltinTextures,
    // while the built-ins are still set up.
    for (const char* name : {"TolvaNormalMap", "TolvaWhite", "TolvaBlack", "TolvaRandomRotation", "TolvaRed", "TolvaGrey",
                             "TolvaGrayscaleRamp", "TolvaHalo", "TolvaAttenuation", "TolvaBlackCube", "TolvaDefault2D", "TolvaDefaultCube",
                             "TolvaDitherMask2D", "TolvaNHxRoughness"})
        if (Texture* texture = FindBuiltinTexture(name))
            DestroySingleObject(texture);
    CleanupBuiltinTextures();
}

// Resizing is not pixel access: an unreadable texture is refused by the resize itself with
// its error and false, while the pixel calls raise the not-readable exception.
TEST(TextureBindings, ResizeOfAnUnreadableTextureLogsAndReturnsFalse)
{
    using Ptr = ScriptingObjectPtr;
    Texture2D* texture = MakeNative<Texture2D>();
    ASSERT_NE(texture, nullptr);
    texture->SetName("Sheet");
    ASSERT_TRUE(texture->InitStorage(8, 4, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    Ptr self = GetScriptingWrapper(texture);
    ASSERT_NE(self, nullptr);
    auto resize = Binding<bool(Ptr, int32_t, int32_t)>("TolvaEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)");
    auto getPixels = Binding<Ptr(Ptr, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "TolvaEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");

    // A 16 by 2 texture has mip widths 16, 8, 4, 2 and 1, hence the five levels expected below.
    EXPECT_TRUE(resize(self, 16, 2));
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetMipCount(), 5) << "the creation's mip flag is kept";

    texture->MakeNoLongerReadable();
    // The capture starts after the successful resize, so the message it finds belongs to the
    // refused one.
    LogCapture log;
    // Starting from true separates a returned false from a call that raised before the assignment.
    bool resized = true;
    const Raised raised = Catch([&] { resized = resize(self, 4, 4); });
    EXPECT_TRUE(raised.className.empty()) << raised.className;
    EXPECT_FALSE(resized);
    EXPECT_TRUE(log.Contains("Texture is not readable."));
    // The refused resize must leave the earlier size in place, not the requested 4 by 4.
    EXPECT_EQ(texture->GetDataWidth(), 16);
    // The pixel call raises instead of logging, and its message includes the name given by
    // SetName.
    EXPECT_EQ(Catch([&] { getPixels(self, 0, 0, 1, 1, 0); }).message,
              "Texture 'Sheet' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
              "readable in the Texture Import Settings.");
    DestroySingleObject(texture);
}
