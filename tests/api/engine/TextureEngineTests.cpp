// The texture bindings over real textures: a script-made texture, its pixels and settings,
// and the exception a script meets once the texture is no longer readable.
#include "EngineTestWorld.h"

#include "api/rendering/Texture.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/Texture2D.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Color;

TEST_F(EngineTest, AScriptTextureReachesItsPixelsUntilItIsNoLongerReadable)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(4), int32_t(2));
    auto* native = static_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(texture.Get())));
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    EXPECT_EQ(native->GetStoredColorSpace(), 1);
    // The levels are 4 × 2, 2 × 1 and 1 × 1.
    EXPECT_EQ(native->GetMipCount(), 3);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 2);

    texture->set_filterMode(TolvaEngine::FilterMode(2));
    EXPECT_EQ(native->GetSettings().m_FilterMode, 2);
    texture->set_wrapMode(TolvaEngine::TextureWrapMode(1));
    EXPECT_EQ(native->GetSettings().m_WrapW, 1);
    EXPECT_EQ(int32_t(texture->get_wrapMode()), 1);
    // The size of one texel is 1 / 4 of the width.
    EXPECT_FLOAT_EQ(texture->get_texelSize().x, 0.25f);

    texture->SetPixel(1, 1, Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Apply has not been called yet: GetPixels has to see the pixel that was just set.
    Ref<cilnat::Array<Color>> pixels = texture->GetPixels();
    ASSERT_EQ(pixels->Length(), 8);
    // Rows of four pixels: x = 1, y = 1 is at index 1 × 4 + 1 = 5.
    EXPECT_FLOAT_EQ((*pixels)[5].r, 1.0f);
    EXPECT_FLOAT_EQ((*pixels)[5].g, 0.0f);
    // 0.25 × 4 = 1 and 0.5 × 2 = 1, so the sample falls exactly on the red pixel and nothing of
    // its neighbours is mixed in.
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0.25f, 0.5f).r, 1.0f);

    // The second argument gives up the pixel data kept in memory. Everything that reads pixels has
    // to be checked before this line.
    texture->Apply(false, true);
    EXPECT_EQ(native->GetTextureData(), nullptr);
    const Raised raised = Catch([&] { texture->GetPixels(); });
    EXPECT_EQ(raised.className, "TolvaEngine.TolvaException");
    EXPECT_EQ(raised.message, "Texture '' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.");
}

TEST_F(EngineTest, ARenderTexturesSizeIsItsStoredSizeUntilItIsDestroyed)
{
    auto* native = static_cast<::RenderTexture*>(
        ::Object::Produce(TypeOf<::RenderTexture>(), TypeOf<::RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    // Just the two sizes are stored, and the script getters have to answer from them.
    native->SetWidth(96);
    native->SetHeight(40);
    Ref<TolvaEngine::RenderTexture> texture =
        Ref<TolvaEngine::RenderTexture>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(texture->get_width(), 96);
    EXPECT_EQ(texture->get_height(), 40);

    // Once the native texture is gone its own self-check refuses the call.
    DestroySingleObject(native);
    // The script object outlives the native texture, so the call has to notice that the cached
    // object is gone and raise.
    const Raised raised = Catch([&] { texture->get_width(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST_F(EngineTest, InvalidTextureParametersRaise)
{
    // The width is one more than 16384 while the height is ordinary, so the width alone must be
    // what is refused.
    const Raised raised = Catch([] { cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(16385), int32_t(4)); });
    EXPECT_EQ(raised.message, "Failed to create texture because of invalid parameters.");
}
} // namespace
} // namespace EngineTests
