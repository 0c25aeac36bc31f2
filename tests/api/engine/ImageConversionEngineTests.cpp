// The image conversion bindings over real textures: a script's texture encoded as PNG and
// loaded back, the placeholder for bytes that are no image, and the exceptions for a texture
// that is not readable or no longer exists.
#include "EngineTestWorld.h"

#include <cstring>

#include "api/rendering/ImageConversion.h"
#include "api/rendering/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::ImageConversion;

::Texture2D* NativeOf(Ref<TolvaEngine::Texture2D> texture)
{
    // The cast is unchecked, so the caller must pass a managed texture whose native object still
    // exists. The tests below fetch the pointer first and destroy the texture afterwards.
    return static_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(texture.Get())));
}

TEST_F(EngineTest, AScriptTextureEncodesAsPngAndLoadsBack)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(3), int32_t(2));
    m_Made.push_back(NativeOf(texture)->GetInstanceID());
    // Pixels are read back row by row, so (2, 1) in a texture three wide is index 1 * 3 + 2 = 5,
    // the last of six, and (0, 0) is index 0. Marking opposite corners would expose a flipped or
    // transposed image.
    texture->SetPixel(2, 1, Color(1.0f, 0.0f, 0.0f, 1.0f));
    texture->SetPixel(0, 0, Color(0.0f, 0.0f, 1.0f, 0.5f));
    Ref<cilnat::Array<uint8_t>> png = ImageConversion::EncodeToPNG(texture);
    ASSERT_NE(png.Get(), nullptr);
    ASSERT_GT(png->Length(), 8);
    // A PNG opens with an eight-byte signature that starts 0x89, 'P', so the length check above
    // also demands something after it.
    EXPECT_EQ((*png)[0], 0x89);
    EXPECT_EQ((*png)[1], 'P');

    // Made at 1x1 so that the 3x2 size checked below can only come from the loaded image.
    Ref<TolvaEngine::Texture2D> loaded = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(1), int32_t(1));
    ::Texture2D* native = NativeOf(loaded);
    m_Made.push_back(native->GetInstanceID());
    EXPECT_TRUE(ImageConversion::LoadImage(loaded, png));
    EXPECT_EQ(loaded->get_width(), 3);
    EXPECT_EQ(loaded->get_height(), 2);
    EXPECT_EQ(native->GetTextureData()->GetFormat(), 5);
    Ref<cilnat::Array<Color>> pixels = loaded->GetPixels();
    ASSERT_EQ(pixels->Length(), 6);
    EXPECT_FLOAT_EQ((*pixels)[5].r, 1.0f);
    EXPECT_FLOAT_EQ((*pixels)[5].b, 0.0f);
    EXPECT_FLOAT_EQ((*pixels)[0].b, 1.0f);
    // Eight bits cannot hold 0.5 exactly: 127/255 is about 0.498 and 128/255 about 0.502, so one
    // step of tolerance accepts either rounding.
    EXPECT_NEAR((*pixels)[0].a, 0.5f, 1.0f / 255.0f);
    EXPECT_TRUE(native->IsReadable());

    // Bytes that are no image: the placeholder, and false; marked non-readable all the same.
    Ref<cilnat::Array<uint8_t>> junk = cilnat::Array<uint8_t>::New(3);
    EXPECT_FALSE(ImageConversion::LoadImage(loaded, junk, true));
    // The width goes from 3 to 8: a failed load still replaces what the texture held.
    EXPECT_EQ(loaded->get_width(), 8);
    EXPECT_FALSE(native->IsReadable());
    EXPECT_FALSE(ImageConversion::LoadImage(loaded, nullptr));
}

TEST_F(EngineTest, EncodingATextureThatIsNotReadableRaisesAndOneThatIsGoneGivesNull)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(2), int32_t(2));
    ::Texture2D* native = NativeOf(texture);
    native->SetName("sky");
    // The second argument gives up script access to the pixels, which is what makes the encode
    // below raise.
    texture->Apply(false, true);
    Raised raised = Catch([&] { ImageConversion::EncodeToPNG(texture); });
    EXPECT_EQ(raised.className, "TolvaEngine.TolvaException");
    EXPECT_EQ(raised.message, "Texture 'sky' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.");

    // From here on native dangles and must not be used; the managed texture lives on without a
    // native object.
    DestroyObjectChecked(native);
    // Starts out non-null so that the null seen afterwards must have been assigned by the call. An
    // empty class name means nothing was raised.
    Ref<cilnat::Array<uint8_t>> encoded = cilnat::Array<uint8_t>::New(1);
    EXPECT_EQ(Catch([&] { encoded = ImageConversion::EncodeToPNG(texture); }).className, "");
    EXPECT_EQ(encoded.Get(), nullptr) << "a destroyed texture encodes to null";
    encoded = cilnat::Array<uint8_t>::New(1);
    EXPECT_EQ(Catch([&] { encoded = ImageConversion::EncodeToPNG(nullptr); }).className, "");
    EXPECT_EQ(encoded.Get(), nullptr) << "a null texture encodes to null";
    // Loading is stricter than encoding: a destroyed target raises instead of being passed over.
    EXPECT_EQ(Catch([&] { ImageConversion::LoadImage(texture, cilnat::Array<uint8_t>::New(1)); }).className,
              "System.NullReferenceException");
}
} // namespace
} // namespace EngineTests
