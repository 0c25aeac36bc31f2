// Sprites made from texture pixels: tight meshes, physics outlines, quads when the mesh
// cannot be traced, and reading a texture's pixels as RGBA32.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/Color.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/geometry/Polygon2D.h"
#include "graphics/sprites/SpriteGeneration.h"
#include "graphics/sprites/SpriteTestSupport.h"

namespace
{
class SpriteGenerationTest : public SpriteFixture
{
protected:
    // A texture of transparent pixels with the given rectangles filled at their alphas.
    struct Fill
    {
        int32_t x, y, w, h;
        uint8_t alpha;
    };
    Texture2D* PaintedTexture(int32_t width, int32_t height, const std::vector<Fill>& fills)
    {
        Texture2D* texture = MakeTexture(width, height);
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height), ColorRGBA32(0, 0, 0, 0));
        for (const Fill& f : fills)
            for (int32_t i = f.y; i < f.y + f.h; ++i)
                for (int32_t j = f.x; j < f.x + f.w; ++j)
                    pixels[size_t(i) * size_t(width) + size_t(j)] = ColorRGBA32(255, 255, 255, f.alpha);
        EXPECT_TRUE(texture->SetPixels32(0, pixels.data(), int32_t(pixels.size())));
        return texture;
    }
    Sprite* ScriptSprite(Texture2D* texture, const Rectf& rect, int32_t meshType, uint32_t extrude = 0)
    {
        Sprite* sprite = Make<Sprite>();
        SpriteScripting::Create(*sprite, *texture, rect, Vector2f(0.5f, 0.5f), extrude, meshType, Vector4f(0, 0, 0, 0), 100.0f);
        return sprite;
    }
};

Rectf PathBounds(const dynamic_array<Vector2f>& path)
{
    float l = 1e30f, b = 1e30f, r = -1e30f, t = -1e30f;
    for (const Vector2f& p : path)
    {
        l = std::min(l, p.x);
        b = std::min(b, p.y);
        r = std::max(r, p.x);
        t = std::max(t, p.y);
    }
    return Rectf(l, b, r - l, t - b);
}
} // namespace

TEST_F(SpriteGenerationTest, TightRequestTracesTheMeshAndAPhysicsShapeAtThreshold200)
{
    // Faint pixels (alpha 100) on the left half of a block, solid ones on the right: the mesh
    // (threshold 0) covers both, the physics shape (threshold 200) only the solid part.
    Texture2D* texture = PaintedTexture(64, 64, {{16, 16, 16, 32, 100}, {32, 16, 16, 32, 255}});
    Sprite* sprite = ScriptSprite(texture, Rectf(0, 0, 64, 64), 1);
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_NE(rd.settingsRaw & kSpriteMeshTypeTight, 0u);
    const SharedMeshData& mesh = *rd.GetSharedMeshData();
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    EXPECT_GE(mesh.GetIndexCount(), 6u);
    for (const Vector3f& p : Positions(mesh))
    {
        // Sprite units: pixels from the centre pivot / 100, whole pixels after rounding.
        EXPECT_FLOAT_EQ(std::round(p.x * 100.0f), p.x * 100.0f);
        EXPECT_GE(p.x, -0.18f);
        EXPECT_LE(p.x, 0.18f);
    }
    // The tight rectangle hugs the block, grown by the dilation and the outline offset.
    EXPECT_GT(rd.textureRect.x, 10.0f);
    EXPECT_LT(rd.textureRect.width, 40.0f);
    EXPECT_EQ(rd.textureRectOffset.x, rd.textureRect.x);

    const auto& shape = sprite->GetPhysicsShape();
    ASSERT_EQ(shape.size(), 1u);
    const Rectf bounds = PathBounds(shape[0]);
    // The left edge sits by the centre line (grown one step and pushed out by one pixel): the
    // faint half, reaching to -0.16, is left out.
    EXPECT_GE(bounds.x, -0.03f);
    EXPECT_LE(bounds.x, 0.0f);
    EXPECT_GE(bounds.x + bounds.width, 0.15f);
}

TEST_F(SpriteGenerationTest, SmallOrUnreadableRectanglesGetTheQuad)
{
    Texture2D* texture = PaintedTexture(64, 64, {{8, 8, 16, 16, 255}});
    struct Case
    {
        Rectf rect;
        int32_t meshType;
        bool readable;
    };
    const Case cases[] = {{Rectf(0, 0, 31, 64), 1, true}, {Rectf(0, 0, 64, 64), 0, true}, {Rectf(0, 0, 64, 64), 1, false}};
    for (const Case& c : cases)
    {
        texture->SetIsReadable(c.readable);
        Sprite* sprite = ScriptSprite(texture, c.rect, c.meshType);
        const SpriteRenderData& rd = sprite->GetRenderData();
        EXPECT_EQ(rd.GetSharedMeshData()->GetVertexData().GetVertexCount(), 4u);
        EXPECT_EQ(rd.GetSharedMeshData()->GetIndexCount(), 6u);
        // The quad path still records what was asked for.
        EXPECT_EQ((rd.settingsRaw & kSpriteMeshTypeTight) != 0, c.meshType == 1);
        EXPECT_EQ(rd.textureRect.width, c.rect.width);
        const auto& shape = sprite->GetPhysicsShape();
        ASSERT_EQ(shape.size(), 1u);
        ASSERT_EQ(shape[0].size(), 4u);
        const float hw = c.rect.width / 200.0f, hh = c.rect.height / 200.0f;
        EXPECT_NEAR(shape[0][0].x, -hw, 1e-6f);
        EXPECT_NEAR(shape[0][0].y, -hh, 1e-6f);
        EXPECT_NEAR(shape[0][2].x, hw, 1e-6f);
        EXPECT_NEAR(shape[0][3].y, hh, 1e-6f);
    }
}

TEST_F(SpriteGenerationTest, PixelsThatCannotBeReadLeaveTheFullRectangle)
{
    // The texture claims to keep its pixels but has none: the tight mesh falls back to a quad
    // with one submesh, and the texture rectangle is the whole rectangle (not a zero one).
    Texture2D* texture = PaintedTexture(64, 64, {{8, 8, 16, 16, 255}});
    texture->ReleaseData();
    LogCapture log;
    Sprite* sprite = ScriptSprite(texture, Rectf(0, 0, 48, 40), 1);
    EXPECT_TRUE(log.Contains(kSpriteOutlineUnreadableMessage));
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_EQ(rd.GetSharedMeshData()->GetIndexCount(), 6u);
    EXPECT_EQ(rd.GetSharedMeshData()->m_SubMeshes.size(), 1u);
    EXPECT_EQ(rd.textureRect.width, 48.0f);
    EXPECT_EQ(rd.textureRect.height, 40.0f);
    EXPECT_EQ(rd.textureRectOffset.x, 0.0f);
    const Vector4f padding = SpriteDataUtility::GetPadding(*sprite);
    EXPECT_EQ(padding.z, 0.0f);
    EXPECT_EQ(padding.w, 0.0f);
    EXPECT_TRUE(sprite->GetPhysicsShape().empty());
}

TEST_F(SpriteGenerationTest, GeneratorClampsAndDilates)
{
    Texture2D* full = PaintedTexture(64, 64, {{0, 0, 64, 64, 255}});
    // 64.5 wide on 64 pixels: accepted and clamped to 64.
    Rectf tight;
    ASSERT_TRUE(GenerateSpriteOutline(full->GetInstanceID(), Rectf(0, 0, 64.5f, 64), Vector2f(0, 0), 0, true, 0, false, 100.0f, -1.0f,
                                      nullptr, nullptr, &tight, nullptr));
    EXPECT_EQ(tight.x, 0.0f);
    EXPECT_EQ(tight.width, 64.0f);
    // Beyond the one-pixel tolerance nothing is produced.
    tight = Rectf(9, 9, 9, 9);
    EXPECT_FALSE(GenerateSpriteOutline(full->GetInstanceID(), Rectf(0, 0, 65.5f, 64), Vector2f(0, 0), 0, true, 0, false, 100.0f, -1.0f,
                                       nullptr, nullptr, &tight, nullptr));
    EXPECT_EQ(tight.x, 9.0f);

    // One pixel in the middle: extrude 0 still grows it by one step, 100 by 32.
    Texture2D* dot = PaintedTexture(80, 80, {{40, 40, 1, 1, 255}});
    struct Case
    {
        uint32_t extrude;
        float minWidth, maxWidth;
    };
    for (const Case& c : {Case{0, 3.0f, 6.0f}, Case{100, 65.0f, 68.0f}})
    {
        ASSERT_TRUE(GenerateSpriteOutline(dot->GetInstanceID(), Rectf(0, 0, 80, 80), Vector2f(0, 0), 0, true, c.extrude, false, 100.0f,
                                          0.0f, nullptr, nullptr, &tight, nullptr));
        EXPECT_GE(tight.width, c.minWidth) << c.extrude;
        EXPECT_LE(tight.width, c.maxWidth) << c.extrude;
    }
}

TEST_F(SpriteGenerationTest, PolygonSpriteShapeFollowsTheMeshBoundary)
{
    Texture2D* texture = MakeTexture(16, 16);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f));
    sprite->SetIsPolygon(true);
    // Two separate quads, two triangles each.
    SharedMeshData* data = sprite->GetRenderData().AcquireUniqueData();
    ASSERT_NE(data, nullptr);
    SharedMeshData::ResizeVertices(*data, 8);
    SharedMeshData::ResizeIndices(*data, 12);
    const Vector3f corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}};
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(data->GetVertexData(), kShaderChannelVertex, 0);
    for (const Vector3f& c : corners)
    {
        *position = c;
        ++position;
    }
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(data->m_IndexBuffer.data(), indices, sizeof(indices));
    data->Release();

    std::vector<dynamic_array<Vector2f>> shape;
    sprite->GeneratePhysicsShape(200, true, shape, 0, 0.25f);
    ASSERT_EQ(shape.size(), 1u);
    ASSERT_EQ(shape[0].size(), 8u);
    // Every corner once, each quad's edges chained end to start.
    EXPECT_EQ(shape[0][0], Vector2f(0, 0));
    EXPECT_EQ(shape[0][1], Vector2f(1, 0));
    EXPECT_EQ(shape[0][2], Vector2f(1, 1));
    EXPECT_EQ(shape[0][3], Vector2f(0, 1));
    EXPECT_EQ(shape[0][4], Vector2f(3, 0));

    // A polygon built from the sprite takes the generated outline, moved by the offset; once
    // the sprite stores a shape, that shape is taken instead.
    for (const Vector2f offset : {Vector2f(0, 0), Vector2f(0.5f, 0)})
    {
        Polygon2D polygon;
        polygon.SetPathCount(3);
        polygon.GenerateFromSprite(*sprite, offset, 200, 1, 0.25f);
        ASSERT_EQ(polygon.GetPathCount(), 1u);
        ASSERT_EQ(polygon.paths[0].size(), shape[0].size());
        for (size_t i = 0; i < shape[0].size(); ++i)
            EXPECT_EQ(polygon.paths[0][i], shape[0][i] + offset) << i;
    }
    sprite->GetPhysicsShape().assign(2, dynamic_array<Vector2f>(kMemDynamicArray));
    sprite->GetPhysicsShape()[1].push_back(Vector2f(2, 3));
    Polygon2D stored;
    stored.GenerateFromSprite(*sprite, Vector2f(0, -1), 200, 1, 0.25f);
    ASSERT_EQ(stored.GetPathCount(), 2u);
    EXPECT_TRUE(stored.paths[0].empty());
    EXPECT_EQ(stored.paths[1], (Polygon2D::Path{Vector2f(2, 2)}));
}

TEST_F(SpriteGenerationTest, GetPixels32ChecksTheBuffer)
{
    Texture2D* texture = PaintedTexture(8, 4, {{1, 1, 2, 2, 200}});
    std::vector<ColorRGBA32> pixels(32);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 32));
    EXPECT_EQ(pixels[1 * 8 + 1].a, 200);
    EXPECT_EQ(pixels[0].a, 0);
    {
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(0, pixels.data(), 31));
        EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (31), must be at least 8 x 4"));
    }
    texture->ReleaseData();
    EXPECT_FALSE(texture->GetPixels32(0, pixels.data(), 32));
}
