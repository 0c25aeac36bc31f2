// Sprites a script creates from a texture rectangle: the refused arguments, a tight mesh
// traced from the pixels of a large enough rectangle and the quad of a small one.
#include "EngineTestWorld.h"

#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Texture2D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/SpriteServices2D.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Rect;
using TolvaEngine::Vector2;

// Gets the native object from the pointer cached in a script object. The cast is static, so T has
// to be the native class behind the wrapper: a wrong T compiles and goes unnoticed at run time.
template<class T>
T* NativeOf(System::Object* managed)
{
    return static_cast<T*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed)));
}

TEST_F(EngineTest, AScriptSpriteFromATextureRectangle)
{
    // 64 × 64 pixels, transparent but for an opaque block in the middle.
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(64), int32_t(64));
    ::Texture2D* nativeTexture = NativeOf<::Texture2D>(texture.Get());
    ASSERT_NE(nativeTexture, nullptr);
    // The ID is recorded straight after the null check, so that a failed assertion further down
    // cannot leave the texture out of the list.
    m_Made.push_back(nativeTexture->GetInstanceID());
    Ref<cilnat::Array<Color>> pixels = texture->GetPixels();
    for (int32_t i = 0; i < pixels->Length(); ++i)
    {
        // The array runs row by row, 64 pixels to a row: index 1044 is x = 1044 % 64 = 20 and y =
        // 1044 / 64 = 16, the first opaque pixel.
        const int32_t x = i % 64, y = i / 64;
        // The upper bounds are exclusive: columns 20 to 43 and rows 16 to 47 are opaque, a block
        // of 24 × 32 pixels. The checks on the traced sprite below depend on these numbers.
        const bool inside = x >= 20 && x < 44 && y >= 16 && y < 48;
        (*pixels)[i] = Color(1.0f, 1.0f, 1.0f, inside ? 1.0f : 0.0f);
    }
    texture->SetPixels(pixels);
    texture->Apply();

    struct Refused
    {
        Rect rect;
        float pixelsPerUnit;
        const char* message;
    };
    // Each row breaks one rule. The first is half a pixel too wide; the second has a size that
    // would fit, but starts at x = 1 and so ends at 65; the third has a good rectangle and fails
    // on its scale of zero alone.
    const Refused refused[] = {
        {Rect(0, 0, 64.5f, 64), 100.0f, "Could not create sprite (0.000000, 0.000000, 64.500000, 64.000000) from a 64x64 texture."},
        {Rect(1, 1, 64, 8), 100.0f, "Could not create sprite (1.000000, 1.000000, 64.000000, 8.000000) from a 64x64 texture."},
        {Rect(0, 0, 64, 64), 0.0f, "PixelToUnits must be set to a positive non-zero value."},
    };
    for (const Refused& r : refused)
    {
        // Catch turns an exception into a class name and a message to compare. A call that raised
        // nothing gives an empty class name, so a rectangle wrongly accepted fails the next line.
        const Raised raised = Catch([&] { TolvaEngine::Sprite::Create(texture, r.rect, Vector2(0.5f, 0.5f), r.pixelsPerUnit); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << r.message;
        EXPECT_EQ(raised.message, r.message);
    }
    // A null texture is answered with a null sprite and not with an exception. The call stands
    // outside Catch, so raising here would fail the test too.
    EXPECT_EQ(TolvaEngine::Sprite::Create(Ref<TolvaEngine::Texture2D>(), Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f), 100.0f).Get(), nullptr);

    // The whole texture: traced tight around the block.
    Ref<TolvaEngine::Sprite> tight = TolvaEngine::Sprite::Create(texture, Rect(0, 0, 64, 64), Vector2(0.5f, 0.5f), 100.0f);
    ASSERT_NE(tight.Get(), nullptr);
    ::Sprite* nativeTight = NativeOf<::Sprite>(tight.Get());
    ASSERT_NE(nativeTight, nullptr);
    m_Made.push_back(nativeTight->GetInstanceID());
    // Compares object identity: the getter has to hand back the very script object the sprite was
    // made from.
    EXPECT_EQ(tight->get_texture().Get(), texture.Get());
    const Rect textureRect = tight->get_textureRect();
    // The block starts at x = 20 and is 24 wide. The limits leave the tracer a margin of some
    // pixels around it, while an untraced rectangle, with x = 0 and width 64, fails both checks.
    EXPECT_GT(textureRect.get_x(), 14.0f);
    EXPECT_LT(textureRect.get_width(), 34.0f);
    // The number of vertices depends on how the outline is traced, so the test asks just for a
    // mesh that is not empty.
    EXPECT_NE(nativeTight->GetRenderData().GetSharedMeshData()->GetVertexData().GetVertexCount(), 0u);
    EXPECT_FALSE(nativeTight->GetPhysicsShape().empty());

    // 31 pixels wide: the quad over the rectangle.
    Ref<TolvaEngine::Sprite> quad = TolvaEngine::Sprite::Create(texture, Rect(0, 0, 31, 64), Vector2(0, 0), 100.0f);
    ASSERT_NE(quad.Get(), nullptr);
    ::Sprite* nativeQuad = NativeOf<::Sprite>(quad.Get());
    m_Made.push_back(nativeQuad->GetInstanceID());
    // Columns 20 to 30 of this rectangle hold opaque pixels, so a traced mesh would hug them. Four
    // vertices and the full width of 31 show that the alpha was not looked at.
    EXPECT_EQ(nativeQuad->GetRenderData().GetSharedMeshData()->GetVertexData().GetVertexCount(), 4u);
    EXPECT_FLOAT_EQ(quad->get_textureRect().get_width(), 31.0f);
    EXPECT_FLOAT_EQ(quad->get_rect().get_height(), 64.0f);

    // The texture rectangle is only meaningful while the sprite is unpacked or packed as a
    // rectangle: a tightly packed one (packed, without the rectangle mode) refuses it.
    struct Packing
    {
        uint32_t settings;
        // Null marks a row whose read has to succeed.
        const char* refusal;
    };
    const Packing packings[] = {
        {0, nullptr},
        {kSpritePacked | kSpritePackingModeRectangle, nullptr},
        {kSpritePacked, "Sprite is not rectangle-packed. TextureRect is invalid."},
    };
    const uint32_t unpacked = nativeQuad->GetRenderData().settingsRaw;
    // The rows are OR-ed onto this value, which can set bits but not clear them. If either bit
    // were already set, the row with 0 would no longer stand for an unpacked sprite.
    ASSERT_EQ(unpacked & (kSpritePacked | kSpritePackingModeRectangle), 0u);
    for (const Packing& p : packings)
    {
        nativeQuad->GetRenderData().settingsRaw = unpacked | p.settings;
        // The width is checked inside the lambda because there is no width when the getter raises:
        // the exception then skips the check and arrives in raised.
        const Raised raised = Catch([&] { EXPECT_FLOAT_EQ(quad->get_textureRect().get_width(), 31.0f); });
        EXPECT_EQ(raised.className, p.refusal != nullptr ? "TolvaEngine.TolvaException" : "") << p.settings;
        EXPECT_EQ(raised.message, p.refusal != nullptr ? p.refusal : "") << p.settings;
    }
    // Puts the saved flags back, as the last row leaves the sprite marked as tightly packed.
    nativeQuad->GetRenderData().settingsRaw = unpacked;
}
TEST_F(EngineTest, CollidersReadTheSpriteRenderersShapeAndTiling)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(64), int32_t(64));
    ::Texture2D* nativeTexture = NativeOf<::Texture2D>(texture.Get());
    ASSERT_NE(nativeTexture, nullptr);
    m_Made.push_back(nativeTexture->GetInstanceID());
    Ref<cilnat::Array<Color>> pixels = texture->GetPixels();
    // With no transparent pixel the traced outline follows the border of the texture: 64 pixels at
    // 32 pixels per unit are 2 units.
    for (int32_t i = 0; i < pixels->Length(); ++i)
        (*pixels)[i] = Color(1.0f, 1.0f, 1.0f, 1.0f);
    texture->SetPixels(pixels);
    texture->Apply();
    Ref<TolvaEngine::Sprite> managed = TolvaEngine::Sprite::Create(texture, Rect(0, 0, 64, 64), Vector2(0.5f, 0.5f), 32.0f);
    ::Sprite* sprite = NativeOf<::Sprite>(managed.Get());
    ASSERT_NE(sprite, nullptr);
    m_Made.push_back(sprite->GetInstanceID());

    ::GameObject* go = CreateGameObjectWithComponents("tiles", true, {"Transform", "SpriteRenderer"});
    m_Made.push_back(go->GetInstanceID());
    ::SpriteRenderer* renderer = go->QueryComponent<::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetSprite(sprite->GetInstanceID());

    // A polygon collider's outline is the sprite's physics shape: the traced square, 2 units wide.
    const SpriteServices2D* services = GetSpriteServices2D();
    ASSERT_NE(services, nullptr);
    Polygon2D outline;
    ASSERT_TRUE(services->getSpriteOutline(*go, outline));
    ASSERT_EQ(outline.GetPathCount(), 1u);
    // Starts below any real coordinate, so the first point replaces it.
    float maxX = -1e30f;
    for (const Vector2f& p : outline.paths[0])
        maxX = std::max(maxX, p.x);
    // The centred pivot puts the right edge at 64 × 0.5 / 32 = 1. The tolerance is one and a half
    // pixels in units, about 0.047, for the tracer's rounding.
    EXPECT_NEAR(maxX, 1.0f, 1.5f / 32.0f);

    // Drawn sliced at twice the size: the record and the box follow the draw size.
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetSize(Vector2f(4.0f, 4.0f));
    SpriteTilingProperty tiling;
    ASSERT_TRUE(services->getTilingProperty(*go, tiling));
    EXPECT_EQ(tiling.drawMode, kSpriteDrawModeSliced);
    // The old size is the sprite's own, 64 / 32 = 2, and not the draw size of 4. The outline is
    // scaled by the ratio of the two.
    EXPECT_FLOAT_EQ(tiling.oldSize.x, 2.0f);
    Polygon2D box;
    // The corners passed in are those of the undrawn sprite, from -1 to 1. A draw size of 4 over
    // an old size of 2 doubles them, so the outline reaches from -2 to 2.
    services->generateTiledColliderOutline(tiling, Vector2f(-1, -1), Vector2f(1, 1), box, 0.0f);
    ASSERT_EQ(box.GetPathCount(), 1u);
    ASSERT_EQ(box.paths[0].size(), 4u);
    EXPECT_FLOAT_EQ(box.paths[0][0].x, -2.0f);
    EXPECT_FLOAT_EQ(box.paths[0][2].y, 2.0f);
}
// Colliders added at run time fit what is drawn: the box takes the sprite's bounds with the
// renderer's flips, the circle the renderer's bounds.
TEST_F(EngineTest, CollidersAddedAtRunTimeFitTheSpriteAndTheRenderer)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(64), int32_t(32));
    ::Texture2D* nativeTexture = NativeOf<::Texture2D>(texture.Get());
    ASSERT_NE(nativeTexture, nullptr);
    m_Made.push_back(nativeTexture->GetInstanceID());
    // 2 x 1 units with the pivot a quarter in from the left: x from -0.5 to 1.5.
    Ref<TolvaEngine::Sprite> managed = TolvaEngine::Sprite::Create(texture, Rect(0, 0, 64, 32), Vector2(0.25f, 0.5f), 32.0f);
    ::Sprite* sprite = NativeOf<::Sprite>(managed.Get());
    ASSERT_NE(sprite, nullptr);
    m_Made.push_back(sprite->GetInstanceID());
    struct Case
    {
        bool flipX;
        bool withSprite;
        Vector2f size;
        Vector2f offset;
        float radius;
    };
    // The offset is the centre of the bounds: (-0.5 + 1.5) / 2 = 0.5. Flipped in x they run from
    // -1.5 to 0.5, which gives -0.5. The radius is half the longer side, 2 / 2 = 1. Without a
    // sprite a unit box and a radius of 0.5 at the origin are expected.
    const Case cases[] = {
        {false, true, Vector2f(2.0f, 1.0f), Vector2f(0.5f, 0.0f), 1.0f},
        {true, true, Vector2f(2.0f, 1.0f), Vector2f(-0.5f, 0.0f), 1.0f},
        {false, false, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), 0.5f},
    };
    for (const Case& c : cases)
    {
        // The flip is tested first because the flipped row has a sprite as well and would
        // otherwise be reported as plain.
        SCOPED_TRACE(c.flipX ? "flipped" : c.withSprite ? "plain" : "no sprite");
        ::GameObject* go = CreateGameObjectWithComponents("drawn", true, {"Transform", "SpriteRenderer"});
        m_Made.push_back(go->GetInstanceID());
        ::SpriteRenderer* renderer = go->QueryComponent<::SpriteRenderer>();
        ASSERT_NE(renderer, nullptr);
        if (c.withSprite)
            renderer->SetSprite(sprite->GetInstanceID());
        // Sprite and flip have to be in place before the colliders are added, since the expected
        // sizes come from what the renderer shows at that moment.
        renderer->SetFlipX(c.flipX);
        auto* box = static_cast<::BoxCollider2D*>(AddComponentUnchecked(*go, TypeOf<::BoxCollider2D>()));
        auto* circle = static_cast<::CircleCollider2D*>(AddComponentUnchecked(*go, TypeOf<::CircleCollider2D>()));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(circle, nullptr);
        EXPECT_NEAR(box->GetSize().x, c.size.x, 1e-4f);
        EXPECT_NEAR(box->GetSize().y, c.size.y, 1e-4f);
        EXPECT_NEAR(box->GetOffset().x, c.offset.x, 1e-4f);
        EXPECT_NEAR(box->GetOffset().y, c.offset.y, 1e-4f);
        EXPECT_NEAR(circle->GetRadius(), c.radius, 1e-4f);
        EXPECT_NEAR(circle->GetOffset().x, c.offset.x, 1e-4f);
    }
}
} // namespace
} // namespace EngineTests
