// The sprite asset: bounds, atlas binding on awake, users told in order on destruction, the
// sprite ID's reuse, copies of the serialized state, the texture-coordinate queries and the
// serialized form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprites/SpriteIDGenerator.h"
#include "serialize/transfer/TransferConformance.h"
#include "graphics/sprites/SpriteTestSupport.h"

namespace
{
using SpriteTest = SpriteFixture;

// A user that notes what it is told, and optionally lets go of the sprite when told.
class RecordingUser : public SpriteUser
{
public:
    // Keeps a reference and a bare pointer, so the journal and the name must outlive the user.
    RecordingUser(std::vector<std::string>& journal, const char* name) : m_Journal(journal), m_Name(name) {}
    // Makes this a user of the sprite; null takes it off the list again.
    void Draw(Sprite* sprite) { SetCachedSprite(sprite); }
    void OnSpriteDestroyed() override
    {
        m_Journal.push_back(std::string(m_Name) + " destroyed");
        // Leaves the user list while the sprite is still telling its users, so the sprite's walk
        // has to cope with the current node being unlinked.
        SetCachedSprite(nullptr);
    }
    void OnSpriteChanged() override { m_Journal.push_back(std::string(m_Name) + " changed"); }

private:
    std::vector<std::string>& m_Journal;
    const char* m_Name;
};

// A sprite as a serialized value; the harness's fresh values own a sprite of their own.
struct SpriteView
{
    SpriteView() : sprite(Sprite::CreateSprite()), owned(true) {}
    // Wraps a sprite that belongs to the fixture; owned stays false, so the view does not destroy
    // it.
    explicit SpriteView(Sprite* s) : sprite(s) {}
    ~SpriteView()
    {
        if (owned)
            DestroySingleObject(sprite);
    }
    // A copy of an owning view would destroy the same sprite twice.
    SpriteView(const SpriteView&) = delete;
    SpriteView& operator=(const SpriteView&) = delete;
    // Becomes the type name of the tree's root node, which SerializedFieldsInTheirOrder checks.
    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { sprite->Transfer(transfer); }
    Sprite* sprite;
    bool owned = false;
};
struct AtlasView
{
    // Unlike SpriteView, this one always owns its atlas, which is not in the fixture's list and is
    // destroyed with the view.
    AtlasView() : atlas(SpriteAtlas::CreateAtlas("tag")) {}
    ~AtlasView() { DestroySingleObject(atlas); }
    AtlasView(const AtlasView&) = delete;
    AtlasView& operator=(const AtlasView&) = delete;
    static const char* GetTypeString() { return "SpriteAtlas"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { atlas->Transfer(transfer); }
    SpriteAtlas* atlas;
};
} // namespace

// The pivot is the origin, and a flip mirrors the box around it. With pivot x 0 the 4 units run
// from 0 to 4, and flipX turns that into -4 to 0. With pivot (1, 1) the height runs from -2 to 0,
// and flipY turns it into 0 to 2 while x keeps -4 to 0.
TEST_F(SpriteTest, BoundsFollowThePivotAndTheFlips)
{
    struct Case
    {
        Vector2f pivot;
        bool flipX, flipY;
        float minX, maxX, minY, maxY;
    };
    // 200 × 100 pixels at 50 pixels per unit: 4 × 2 units.
    const Case cases[] = {
        {{0.5f, 0.5f}, false, false, -2, 2, -1, 1},
        {{0.0f, 0.5f}, false, false, 0, 4, -1, 1},
        {{0.0f, 0.5f}, true, false, -4, 0, -1, 1},
        {{0.0f, 0.0f}, true, true, -4, 0, -2, 0},
        {{1.0f, 1.0f}, false, true, -4, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = MakeSprite(nullptr, Rectf(0, 0, 200, 100), c.pivot, 50.0f);
        // Only a centred pivot gives a zero offset; 0.5 is exact in a float, so the comparison
        // holds.
        if (c.pivot.x == 0.5f && c.pivot.y == 0.5f)
        {
            EXPECT_FLOAT_EQ(sprite->GetOffset().x, 0.0f);
            EXPECT_FLOAT_EQ(sprite->GetOffset().y, 0.0f);
        }
        const AABB bounds = sprite->GetBounds(Vector2f(0, 0), c.flipX, c.flipY);
        const Vector3f center = bounds.center, extent = bounds.extent;
        EXPECT_FLOAT_EQ(center.x - extent.x, c.minX) << c.pivot.x << " " << c.flipX;
        EXPECT_FLOAT_EQ(center.x + extent.x, c.maxX);
        EXPECT_FLOAT_EQ(center.y - extent.y, c.minY);
        EXPECT_FLOAT_EQ(center.y + extent.y, c.maxY);
        // The quad is flat, yet its bounds keep a depth of 0.1 to each side of z 0.
        EXPECT_FLOAT_EQ(extent.z, 0.1f);
        EXPECT_FLOAT_EQ(center.z, 0.0f);
    }
}

// One registered atlas serves five sprites, which differ in their tags, their awake mode, their
// atlas reference or their key.
TEST_F(SpriteTest, AwakeBindsAtlasesByTagOnlyWhenSearchIsAllowed)
{
    Texture2D* packedTexture = MakeTexture(256, 256);
    SpriteAtlas* atlas = Make<SpriteAtlas>();
    atlas->SetTag("level");
    const SpriteRenderDataKey key{GUID(1, 2, 3, 4), 77};
    SpriteAtlasRenderData packed;
    packed.texture = packedTexture->GetInstanceID();
    // Differs from the sprites' own 8 × 8 rectangle at the origin, so a bound sprite can be told
    // from an unbound one.
    packed.textureRect = Rectf(10, 20, 30, 40);
    packed.settingsRaw = kSpritePacked | kSpritePackingModeRectangle;
    packed.downscaleMultiplier = 0.5f;
    atlas->SetSpriteRenderData(key, packed);
    GetSpriteAtlasManager()->Register(atlas->GetInstanceID());

    // No tags: the manager is never asked (nothing queued).
    Sprite* untagged = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    // The atlas does hold this key, so the missing tag alone keeps the sprite unbound.
    untagged->SetRenderDataKey(key);
    untagged->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(untagged->GetSpriteAtlas(), 0);
    EXPECT_TRUE(GetSpriteAtlasManager()->GetRequestedTags().empty());

    // Mode 4 never searches by tag.
    Sprite* fromCode = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    fromCode->SetRenderDataKey(key);
    fromCode->GetAtlasTags().push_back(core::string("level"));
    fromCode->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(fromCode->GetSpriteAtlas(), 0);
    EXPECT_EQ(fromCode->GetRenderData().texture.m_InstanceID, 0);

    // A loaded sprite with the tag is bound and takes the packed placement; its mesh stays.
    Sprite* loaded = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    loaded->SetRenderDataKey(key);
    loaded->GetAtlasTags().push_back(core::string("level"));
    // Kept to compare by address after the awake: binding changes the placement and must not
    // replace the mesh.
    const SharedMeshData* mesh = loaded->GetRenderData().GetSharedMeshData();
    // Cleared so that the flags seen after the awake can only have been set by it.
    loaded->GetRenderData().uvsDirty = loaded->GetRenderData().buffersDirty = false;
    loaded->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetSpriteAtlas(), atlas->GetInstanceID());
    const SpriteRenderData& rd = loaded->GetRenderData();
    EXPECT_EQ(rd.texture.m_InstanceID, packedTexture->GetInstanceID());
    EXPECT_FLOAT_EQ(rd.textureRect.y, 20.0f);
    EXPECT_FLOAT_EQ(rd.downscaleMultiplier, 0.5f);
    EXPECT_TRUE(rd.IsPacked());
    EXPECT_TRUE(rd.uvsDirty && rd.buffersDirty);
    EXPECT_EQ(rd.GetSharedMeshData(), mesh);
    // Awaking also gives the sprite its ID; 0 stands for none.
    EXPECT_NE(loaded->GetSpriteID(), 0u);

    // Mode 4 still applies an atlas the sprite already references.
    Sprite* referencing = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    referencing->SetRenderDataKey(key);
    referencing->SetSpriteAtlas(atlas->GetInstanceID());
    // Takes away a texture that SetSpriteAtlas may already have filled in, so only the awake can
    // bring it back.
    referencing->GetRenderData().texture.m_InstanceID = 0;
    referencing->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(referencing->GetRenderData().texture.m_InstanceID, packedTexture->GetInstanceID());

    // A key the atlas does not hold leaves the render data as it was.
    Sprite* stranger = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    stranger->SetRenderDataKey(SpriteRenderDataKey{GUID(9, 9, 9, 9), 1});
    stranger->SetSpriteAtlas(atlas->GetInstanceID());
    // There is no awake here: setting the atlas is itself the lookup that finds nothing for the
    // key.
    EXPECT_EQ(stranger->GetRenderData().texture.m_InstanceID, 0);
}

// Follows the user list through registration, a change, and destruction, and then checks that the
// sprite's ID can be used again.
TEST_F(SpriteTest, DestroyingASpriteTellsItsUsersInOrderAndFreesItsID)
{
    std::vector<std::string> journal;
    RecordingUser first(journal, "first"), second(journal, "second"), third(journal, "third");
    Sprite* sprite = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    sprite->AwakeAfterLoad(kDidLoadFromDisk);
    const uint32_t id = sprite->GetSpriteID();
    ASSERT_NE(id, 0u);
    // Registered in another order than declared, so the journal shows that users are told in the
    // order they registered.
    second.Draw(sprite);
    first.Draw(sprite);
    third.Draw(sprite);
    // Leaves again, so the count drops to 2 and "third" appears in neither journal.
    third.Draw(nullptr);
    EXPECT_EQ(sprite->GetUserCount(), 2u);

    // The sprite had no atlas before, and setting none still counts as a change its users hear of.
    sprite->SetSpriteAtlas(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"second changed", "first changed"}));
    journal.clear();

    // The pointer is dead from here on; TearDown looks the sprite up by its ID, finds nothing and
    // skips it.
    DestroySingleObject(sprite);
    EXPECT_EQ(journal, (std::vector<std::string>{"second destroyed", "first destroyed"}));
    // Both hold because the user let go in OnSpriteDestroyed.
    EXPECT_EQ(first.GetCachedSprite(), nullptr);
    EXPECT_FALSE(first.GetUserNode().IsInList());
    // The freed slot is the next one handed out.
    EXPECT_EQ(GetSpriteIDGenerator().Allocate(), id);
    // Gives back the ID taken for the check, since the sprite that had it is gone.
    GetSpriteIDGenerator().Release(id);
}

// Writes one sprite to bytes and reads them into another, first with the option word that marks
// the render data dirty and then without it.
TEST_F(SpriteTest, ACopiedSerializedStateRebuilds)
{
    Texture2D* texture = MakeTexture(64, 32);
    Sprite* source = MakeSprite(texture, Rectf(4, 2, 16, 8), Vector2f(0.25f, 0.75f), 16.0f);
    source->GetAtlasTags().push_back(core::string("ui"));
    source->SetBorder(Vector4f(1, 2, 3, 4));
    // One outline with a single point is enough to show that the nested vectors survive.
    source->GetPhysicsShape().emplace_back(kMemDynamicArray);
    source->GetPhysicsShape()[0].push_back(Vector2f(0.5f, -0.5f));
    SpriteView sourceView(source);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sourceView, bytes, kTransferSkipOwnerLinks));

    Sprite* copy = Make<Sprite>();
    SpriteRenderData& rd = copy->GetRenderData();
    // Cleared so that the read itself must set them. The reference rd stays in use across both
    // reads, because they fill the same sprite in place.
    rd.uvsDirty = rd.buffersDirty = false;
    SpriteView copyView(copy);
    ASSERT_TRUE(ReadFromBytes(copyView, bytes, kTransferSkipOwnerLinks));
    EXPECT_TRUE(rd.uvsDirty && rd.buffersDirty);
    EXPECT_FLOAT_EQ(copy->GetRect().width, 16.0f);
    EXPECT_FLOAT_EQ(copy->GetBorder().w, 4.0f);
    ASSERT_EQ(copy->GetAtlasTags().size(), 1u);
    EXPECT_EQ(std::string(copy->GetAtlasTags()[0].c_str()), "ui");
    // The quad's four vertices travel inside the render data; the copy never generated a mesh of
    // its own.
    EXPECT_EQ(Positions(*rd.GetSharedMeshData()).size(), 4u);
    ASSERT_EQ(copy->GetPhysicsShape().size(), 1u);
    ASSERT_EQ(copy->GetPhysicsShape()[0].size(), 1u);
    EXPECT_FLOAT_EQ(copy->GetPhysicsShape()[0][0].y, -0.5f);

    // Any other option word leaves the flags as read.
    rd.uvsDirty = rd.buffersDirty = false;
    // The same bytes are read again, so the option word is the only difference between the two
    // reads.
    ASSERT_TRUE(ReadFromBytes(copyView, bytes, 0));
    EXPECT_FALSE(rd.uvsDirty || rd.buffersDirty);
    // Needs the texture reference to have come through the bytes: a sprite without a texture
    // answers false, as the next test shows.
    EXPECT_TRUE(copy->PrepareRenderData(true));
    EXPECT_TRUE(copy->IsRenderDataReady());

    ExpectTransferConformance(sourceView);
}

// Works through the rectangle queries with numbers small enough to check by hand. Vectors of four
// run left, bottom, right, top.
TEST_F(SpriteTest, TextureCoordinateQueries)
{
    Sprite* bare = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    // Without a texture there is no size to divide by, so both queries answer the full 0 to 1
    // range.
    const Vector4f outer = SpriteDataUtility::GetOuterUV(*bare);
    EXPECT_EQ(std::vector<float>({outer.x, outer.y, outer.z, outer.w}), std::vector<float>({0, 0, 1, 1}));
    const Vector4f inner = SpriteDataUtility::GetInnerUV(*bare);
    EXPECT_EQ(std::vector<float>({inner.x, inner.y, inner.z, inner.w}), std::vector<float>({0, 0, 1, 1}));
    EXPECT_FALSE(bare->PrepareRenderData(true));

    // A 100 × 50 sprite packed at (20, 10) with a transparent margin of 5 on the left and 3
    // at the bottom; the packed rectangle is 90 × 40.
    Texture2D* texture = MakeTexture(200, 100);
    Sprite* sprite = MakeSprite(texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f));
    sprite->SetBorder(Vector4f(10, 8, 12, 6));
    SpriteRenderData& rd = sprite->GetRenderData();
    // Replaces the placement MakeSprite set, which covered the sprite's whole rectangle.
    rd.textureRect = Rectf(20, 10, 90, 40);
    rd.textureRectOffset = Vector2f(5, 3);
    // Left and bottom are the offset itself; the rest is what remains of the sprite: 100 - 5 - 90
    // = 5 on the right and 50 - 3 - 40 = 7 at the top.
    const Vector4f padding = SpriteDataUtility::GetPadding(*sprite);
    EXPECT_EQ(std::vector<float>({padding.x, padding.y, padding.z, padding.w}), std::vector<float>({5, 3, 5, 7}));
    // The packed rectangle over the texture size: 20 / 200, 10 / 100, (20 + 90) / 200 and (10 +
    // 40) / 100.
    const Vector4f o = SpriteDataUtility::GetOuterUV(*sprite);
    EXPECT_FLOAT_EQ(o.x, 0.1f);
    EXPECT_FLOAT_EQ(o.y, 0.1f);
    EXPECT_FLOAT_EQ(o.z, 0.55f);
    EXPECT_FLOAT_EQ(o.w, 0.5f);
    const Vector4f i = SpriteDataUtility::GetInnerUV(*sprite);
    // Borders count from the sprite's full edge, while the packed rectangle has lost the margin,
    // so the padding comes off each border first: 10 - 5 leaves 5 pixels, and 25 / 200 is 0.125.
    EXPECT_FLOAT_EQ(i.x, (20 + 10 - 5) / 200.0f);
    EXPECT_FLOAT_EQ(i.y, (10 + 8 - 3) / 100.0f);
    EXPECT_FLOAT_EQ(i.z, (20 + 90 - (12 - 5)) / 200.0f);
    // The top border of 6 is smaller than the padding of 7. The difference of -1 is not clamped,
    // so the inner edge lies one pixel above the packed rectangle, at 51 / 100.
    EXPECT_FLOAT_EQ(i.w, (10 + 40 - (6 - 7)) / 100.0f);
    // A downscaled packed texture scales both rectangles by its multiplier.
    rd.downscaleMultiplier = 0.5f;
    const Vector4f halfOuter = SpriteDataUtility::GetOuterUV(*sprite);
    // Half of the 0.1 found at full size; the texture size in the divisor stays the same.
    EXPECT_FLOAT_EQ(halfOuter.x, 0.05f);
    EXPECT_FLOAT_EQ(halfOuter.w, 0.25f);
    const Vector4f halfInner = SpriteDataUtility::GetInnerUV(*sprite);
    EXPECT_FLOAT_EQ(halfInner.z, 0.5f * (20 + 90 - (12 - 5)) / 200.0f);
    EXPECT_FLOAT_EQ(halfInner.y, 0.5f * (10 + 8 - 3) / 100.0f);
    rd.downscaleMultiplier = 1.0f;
    // The sum of opposite borders in pixels: 10 + 12 across and 8 + 6 up. Neither the padding nor
    // the pixels per unit enter into it.
    const Vector2f minSize = SpriteDataUtility::GetMinSize(*sprite);
    EXPECT_FLOAT_EQ(minSize.x, 22.0f);
    EXPECT_FLOAT_EQ(minSize.y, 14.0f);
}

// Pins down the names, order, types and flags of the serialized form, so a change to what Sprite
// transfers shows up here.
TEST_F(SpriteTest, SerializedFieldsInTheirOrder)
{
    Sprite* sprite = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    SpriteView view(sprite);
    TypeTree tree;
    GenerateTypeTree(view, tree);
    std::vector<std::string> names;
    // Walks only the root's direct children; nested fields are looked up by path further down.
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        names.push_back(c.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot",
                                               "m_Extrude", "m_IsPolygon", "m_RenderDataKey", "m_AtlasTags", "m_SpriteAtlas",
                                               "m_RD", "m_PhysicsShape"}));

    // Type names, and the meta bits each node must carry (0x4000: aligned after it).
    const struct
    {
        const char* path;
        const char* type;
        // Bits that must be set. Others may be set as well, and 0 leaves the flags of that node
        // unchecked.
        uint32_t metaBits;
    } nodes[] = {
        {"m_Rect", "Rectf", 0},
        {"m_Offset", "Vector2f", 0},
        {"m_Offset.x", "float", 0},
        {"m_Border", "Vector4f", 0},
        {"m_PixelsToUnits", "float", 0},
        {"m_Pivot.y", "float", 0},
        {"m_Extrude", "unsigned int", 0},
        {"m_IsPolygon", "bool", 0x4000},
        {"m_RenderDataKey", "pair", 0},
        {"m_RenderDataKey.first", "GUID", 0},
        {"m_RenderDataKey.second", "SInt64", 0},
        {"m_AtlasTags", "vector", 0},
        {"m_AtlasTags.Array", "Array", 0x4000},
        {"m_AtlasTags.Array.data", "string", 0},
        {"m_SpriteAtlas", "PPtr<SpriteAtlas>", 0x800001 | 0x4000},
        {"m_SpriteAtlas.m_FileID", "int", 0},
        {"m_SpriteAtlas.m_PathID", "SInt64", 0},
        {"m_RD", "SpriteRenderData", 0x4000},
        {"m_PhysicsShape", "vector", 0},
        {"m_PhysicsShape.Array", "Array", 0x4000},
        {"m_PhysicsShape.Array.data", "vector", 0},
        {"m_PhysicsShape.Array.data.Array", "Array", 0x4000},
        {"m_PhysicsShape.Array.data.Array.data", "Vector2f", 0x200000},
        {"m_PhysicsShape.Array.data.Array.data.x", "float", 0},
    };
    for (const auto& n : nodes)
    {
        const TypeTreeIterator node = RootOf(tree).FindChildByPath(n.path);
        // Stops the test at a missing path, because the checks below read the node.
        ASSERT_FALSE(node.IsNull()) << n.path;
        EXPECT_STREQ(node.GetType(), n.type) << n.path;
        EXPECT_EQ(node.GetNode().m_MetaFlag & n.metaBits, n.metaBits) << n.path << " flags 0x" << std::hex << node.GetNode().m_MetaFlag;
    }
    EXPECT_STREQ(RootOf(tree).GetType(), "Sprite");

    // The atlas keeps only its name in serialized form; its tag and table are made by code.
    AtlasView atlasView;
    // Gives the one serialized field a value of its own, so the round trip has something to carry.
    atlasView.atlas->SetName("packed");
    ExpectTransferConformance(atlasView);
}

TEST_F(SpriteTest, TextureReloadsAndMasterLimitChangesMarkEveryLoadedSpriteDirty)
{
    // Neither sprite is ever awakened: the marking has to reach them merely because they exist.
    Sprite* a = MakeSprite(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    Sprite* b = MakeSprite(nullptr, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f));
    auto clean = [&] {
        for (Sprite* sprite : {a, b})
            sprite->GetRenderData().uvsDirty = sprite->GetRenderData().buffersDirty = false;
    };
    // True only when both flags are set on the sprite.
    auto dirty = [](Sprite* sprite) { return sprite->GetRenderData().uvsDirty && sprite->GetRenderData().buffersDirty; };

    // The limit is static and TearDown does not restore it, so it is kept here and put back at the
    // end for the tests that follow.
    const int32_t limit = Texture::GetMasterTextureLimit();
    clean();
    // The same limit changes nothing.
    Texture::SetMasterTextureLimit(limit, false);
    EXPECT_FALSE(dirty(a) || dirty(b));
    Texture::SetMasterTextureLimit(limit + 1, false);
    EXPECT_TRUE(dirty(a) && dirty(b));
    // Without this the flags left by the limit change would hide whether the reload marks
    // anything.
    clean();
    Texture::ReloadAll(false, false, false);
    EXPECT_TRUE(dirty(a) && dirty(b));
    Texture::SetMasterTextureLimit(limit, false);
}
