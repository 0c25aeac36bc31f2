// Renderers, sprites and sorting layers; textures, render textures and image loading: the
// defaults the managed side fills in and the whole-level size of the pixel calls.
#include "NativeRecorder.h"
#include "api/rendering/ImageConversion.h"
#include "api/rendering/Renderer.h"

namespace RenderingTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Material;
using TolvaEngine::Rect;
using TolvaEngine::RenderTexture;
using TolvaEngine::Renderer;
using TolvaEngine::Sprite;
using TolvaEngine::SpriteRenderer;
using TolvaEngine::Texture;
using TolvaEngine::Texture2D;
using TolvaEngine::Vector2;

using SpriteTextureTest = NativeTest;

// The call gives four arguments and the recorded line holds the ones filled in after them: 0 for
// extrusion, 1 for the tight mesh and a border of four zeros.
TEST_F(SpriteTextureTest, SpriteCreationPassesNoExtrusionATightMeshAndNoBorder)
{
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>();
    Ref<Sprite> sprite = Sprite::Create(texture, Rect(1, 2, 30, 40), Vector2(0.5f, 0.25f), 100.0f);
    EXPECT_EQ(sprite.Object(), texture.Object());  // the recording native answers with the texture
    EXPECT_EQ(Calls(), std::vector<std::string>{"Sprite.Create " + Id(texture) + " (1 2 30 40) (0.5 0.25) 100 0 1 (0 0 0 0)"});
    // Struct getters give what the engine wrote, zeroes when it writes nothing.
    Answer().vector4 = TolvaEngine::Vector4(1, 2, 3, 4);
    EXPECT_EQ(sprite->get_border().z, 3.0f);
    Answer().writeResults = false;
    // The prepared vector still has 3 in z, so a zero here can only come from the getter's own
    // cleared result.
    EXPECT_EQ(sprite->get_border().z, 0.0f);
}

TEST_F(SpriteTextureTest, BothMaterialSettersAssignTheFirstSlot)
{
    Ref<SpriteRenderer> renderer = cilnat::NewObject<SpriteRenderer>();
    Ref<Material> material = cilnat::NewObject<Material>();
    renderer->set_material(material);
    renderer->set_assignedMaterial(material);
    // The recording native answers with the object it was called on, so the renderer comes back in
    // place of a material.
    EXPECT_EQ(renderer->get_material().Object(), renderer.Object());
    // Two equal lines show that both setters end in the same binding with the same argument.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Renderer.SetMaterial " + Id(material), "Renderer.SetMaterial " + Id(material),
                                                 "Renderer.GetMaterial"}));
    Answer().color = Color(0.5f, 0.5f, 1, 1);
    EXPECT_EQ(renderer->get_color().b, 1.0f);
    EXPECT_EQ(TolvaEngine::SortingLayer::GetLayerValueFromID(0), 0);
}

// The expected block is each side shifted right by the level, but at least 1. For 16 by 8 at level
// 4 the shifts give 1 and 0, and the 0 becomes 1. Level 33 follows the C# rule that a 32-bit shift
// uses the low five bits of its count: 33 acts as 1, so 64 by 32 gives 32 by 16. In plain C++ such
// a shift is undefined, so the count has to be masked.
TEST_F(SpriteTextureTest, WholeLevelPixelCallsUseTheLevelSizeOfAtLeastOnePixel)
{
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>();
    // The array keeps its four colours whatever the block size; only its address reaches the
    // recorded line.
    Ref<cilnat::Array<Color>> colors = cilnat::Array<Color>::New(4);
    struct Case
    {
        int32_t width, height, level;
        const char* block;
    };
    const Case cases[] = {
        {4, 4, 3, "1 1"}, {16, 16, 3, "2 2"}, {16, 8, 0, "16 8"}, {16, 8, 4, "1 1"}, {64, 32, 33, "32 16"},
    };
    for (const Case& c : cases)
    {
        // The whole list is compared below, so lines of the previous case must go first.
        Calls().clear();
        Answer().width = c.width;
        Answer().height = c.height;
        texture->SetPixels(colors, c.level);
        EXPECT_NE(texture->GetPixels(c.level).Get(), nullptr);
        EXPECT_EQ(Calls(), (std::vector<std::string>{Format("SetPixels 0 0 %s %s %d", c.block, Id(colors).c_str(), c.level),
                                                     Format("GetPixels 0 0 %s %d", c.block, c.level)}));
    }
    Calls().clear();
    Answer().width = 8;
    Answer().height = 4;
    texture->SetPixels(colors);
    // An explicit block is passed on as given, at level 0, and the answer holds 2 * 3 = 6 colours.
    EXPECT_EQ(texture->GetPixels(0, 0, 2, 3)->Length(), 6);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetPixels 0 0 8 4 " + Id(colors) + " 0", "GetPixels 0 0 2 3 0"}));
}

TEST_F(SpriteTextureTest, TextureDefaultsAndEachKindsOwnSize)
{
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>(32, 16);
    texture->Apply();
    TolvaEngine::ImageConversion::LoadImage(texture, cilnat::Array<uint8_t>::New(0));
    EXPECT_EQ(Calls().size(), 3u);
    // Everything after 32 16 is filled in by the two-argument constructor.
    EXPECT_EQ(Calls()[0], "Texture2D.Internal_Create " + Id(texture) + " 32 16 4 1 0 null");
    EXPECT_EQ(Calls()[1], "Apply 1 0");
    // The byte array is a temporary whose address the test does not keep, so only the two ends of
    // the line are compared. The final 0 is the argument the call left out.
    EXPECT_EQ(Calls()[2].substr(0, 10), "LoadImage ");
    EXPECT_EQ(Calls()[2].substr(Calls()[2].size() - 2), " 0");

    // Width and height are virtual: a render texture answers with its own binding.
    Ref<Texture> asTexture = cilnat::NewObject<RenderTexture>();
    // The prepared answer for width is 16 at this point, so 640 cannot have come from the plain
    // texture's binding.
    EXPECT_EQ(asTexture->get_width(), 640);
    EXPECT_EQ(asTexture->get_height(), 480);
    Answer().width = 12;
    EXPECT_EQ(Ref<Texture>(texture)->get_width(), 12);
}
} // namespace
} // namespace RenderingTests
