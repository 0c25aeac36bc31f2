// "TolvaEngine.Texture2D::get_whiteTexture": the built-in white texture, none before the
// built-in textures exist.
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "objects/type/TypeManager.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/runtime/ScriptingWrappers.h"

using namespace BindingTests;

TEST(TextureBindings, TheWhiteTextureIsTheBuiltinOne)
{
    auto white = Binding<ScriptingObjectPtr()>("TolvaEngine.Texture2D::get_whiteTexture()");
    ASSERT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(white(), nullptr);
    ASSERT_NE(FindTypeByName("Texture2D"), nullptr) << "the test world registers the texture classes";
    InitializeBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(white(), GetScriptingWrapper(GetWhiteTexture()));
    for (const char* name : {"TolvaNormalMap", "TolvaWhite", "TolvaBlack", "TolvaRandomRotation", "TolvaRed", "TolvaGrey",
                             "TolvaGrayscaleRamp", "TolvaHalo", "TolvaAttenuation", "TolvaBlackCube", "TolvaDefault2D", "TolvaDefaultCube",
                             "TolvaDitherMask2D", "TolvaNHxRoughness"})
        if (Texture* texture = FindBuiltinTexture(name))
            DestroySingleObject(texture);
    CleanupBuiltinTextures();
}
