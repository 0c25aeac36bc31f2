/*
 * Keeps a sprite's rectangle, pivot and border together with its render data, and tells the
 * objects that use it when it changes or goes away. Atlas data, when found, is copied over the
 * sprite's own render data, which is then only flagged dirty; PrepareRenderData does the refresh
 * when the data is next needed. Users hang on an intrusive list through a node of their own, so
 * SpriteUser and Sprite both take part in linking and unlinking. A hook set at class
 * initialization flags all loaded sprites when textures are reloaded. The functions in
 * SpriteDataUtility derive padding and texture coordinates from the finished state.
 */
#include "graphics/sprites/Sprite.h"

#include <algorithm>
#include <vector>

#include "graphics/sprites/SpriteAtlas.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "graphics/sprites/SpriteIDGenerator.h"
#include "graphics/sprites/SpriteRenderDataTransfer.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/transfer/ObjectTransfer.h"

namespace
{
// One path of the physics shape as stored: unlike a plain point array, its "Array" aligns
// after it, as every inner array of the stored shape does.
struct StoredPhysicsPath
{
    dynamic_array<Vector2f> points{kMemDynamicArray};
};
} // namespace

// Reports the type string of the plain point array, so the wrapper type doesn't show in the type
// information; only the way the array is transferred is its own.
template<>
struct SerializeTraits<StoredPhysicsPath> : SerializeTraitsContainer<dynamic_array<Vector2f>, Vector2f>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return SerializeTraits<dynamic_array<Vector2f>>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(StoredPhysicsPath& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.points, true, 0);
    }
};

// InitializeClass and CleanupClass are handed over as callbacks, which ties the texture reload
// hook to the class's lifetime.
void Sprite::RegisterClass()
{
    ObjectClassDescription description{"Sprite", "", kSpriteClassID, false, false, &Sprite::InitializeClass, nullptr,
                                       &Sprite::CleanupClass};
    description.module = "Core";
    RegisterObjectClass<Sprite>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Sprite)

namespace
{
// Only sets flags, so the cost of a refresh falls on the sprites that are prepared again.
void MarkEveryLoadedSpriteDirty()
{
    std::vector<Object*> sprites;
    Object::FindObjectsOfType(TypeOf<Sprite>(), sprites, true);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->MarkRenderDataDirty();
}
} // namespace

// Reads the current hooks, changes one and writes them all back, so hooks set by others survive.
void Sprite::InitializeClass()
{
    TextureReloadHooks hooks = GetTextureReloadHooks();
    hooks.invalidateSpriteRenderData = &MarkEveryLoadedSpriteDirty;
    SetTextureReloadHooks(hooks);
}

void Sprite::CleanupClass()
{
    TextureReloadHooks hooks = GetTextureReloadHooks();
    // Clears the hook only while it is still this one, so a replacement installed later is left in
    // place.
    if (hooks.invalidateSpriteRenderData == &MarkEveryLoadedSpriteDirty)
    {
        hooks.invalidateSpriteRenderData = nullptr;
        SetTextureReloadHooks(hooks);
    }
}

void RegisterSpriteClasses()
{
    Sprite::RegisterClass();
    SpriteAtlas::RegisterClass();
}

void SpriteUser::SetCachedSprite(Sprite* sprite)
{
    // An equal pointer alone isn't enough: a sprite that was cleaned up, or RemoveUser, unlinks
    // the node without clearing m_CachedSprite. In that case the node has to be linked again.
    if (m_CachedSprite == sprite && (sprite == nullptr || m_Node.IsInList()))
        return;
    // The node can be in one list at a time, so it leaves the old sprite's list before joining the
    // new one. Passing null stops here, with the user unlinked.
    m_Node.RemoveFromList();
    m_CachedSprite = sprite;
    if (sprite != nullptr)
        sprite->AddUser(*this);
}

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_AtlasTags(label) {}

// Unlinks the remaining users without telling them; OnSpriteDestroyed is sent from
// MainThreadCleanup. Unlinking matters because the nodes belong to the users and would otherwise
// point into a freed list head.
Sprite::~Sprite()
{
    m_PhysicsShape.clear();
    m_AtlasTags.clear();
    while (!m_Users.empty())
        m_Users.begin()->RemoveFromList();
    ReturnSpriteID();
}

// Called by both MainThreadCleanup and the destructor. Zeroing the field keeps the second call
// from releasing the same number again after another sprite may have received it.
void Sprite::ReturnSpriteID()
{
    GetSpriteIDGenerator().Release(m_SpriteID);
    m_SpriteID = 0;
}

void Sprite::MainThreadCleanup()
{
    // Users may drop themselves from the list while told; each is told once, oldest first.
    std::vector<SpriteUser*> users;
    for (IntrusiveListNode<SpriteUser>* node = m_Users.begin(); node != m_Users.end(); node = node->next)
        users.push_back(node->owner);
    // Users are told before the render data is released, so it is still there during their
    // callbacks.
    for (SpriteUser* user : users)
        user->OnSpriteDestroyed();
    // Takes out the users that did not unlink themselves while being told.
    while (!m_Users.empty())
        m_Users.begin()->RemoveFromList();
    m_RD.Release();
    ReturnSpriteID();
    Super::MainThreadCleanup();
}

void Sprite::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The search by tag is allowed only when neither instantiation nor creation from code is among
    // the mode's flags. An atlas that is already referenced is applied in all cases.
    ApplyAtlasRenderData((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0);
    // Zero means no number yet, so waking the sprite again keeps the one it has.
    if (m_SpriteID == 0)
        m_SpriteID = GetSpriteIDGenerator().Allocate();
}

// m_Offset is the pivot's distance from the rectangle's centre in pixels: a width of 100 with a
// pivot of 0.25 gives -25. It depends on both values, so it is worked out again whenever either is
// set.
void Sprite::SetRect(const Rectf& rect)
{
    m_Rect = rect;
    m_Offset = Vector2f((m_Pivot.x - 0.5f) * rect.width, (m_Pivot.y - 0.5f) * rect.height);
}

// Goes through SetRect with the unchanged rectangle to refresh m_Offset.
void Sprite::SetPivot(const Vector2f& pivot)
{
    m_Pivot = pivot;
    SetRect(m_Rect);
}

// Gives the box in world units with the pivot at centre. For a width of 100 at 100 pixels per unit
// and a pivot of 0, the offset is -50, so x runs from -0.5 + 0.5 = 0 to 0.5 + 0.5 = 1 when centre
// is 0.
AABB Sprite::GetBounds(const Vector2f& centre, bool flipX, bool flipY) const
{
    const float k = m_PixelsToUnits;
    float minX = -0.5f * m_Rect.width / k - m_Offset.x / k + centre.x;
    float maxX = 0.5f * m_Rect.width / k - m_Offset.x / k + centre.x;
    float minY = -0.5f * m_Rect.height / k - m_Offset.y / k + centre.y;
    float maxY = 0.5f * m_Rect.height / k - m_Offset.y / k + centre.y;
    // Mirrors the range about zero, with centre already included: 0 to 1 becomes -1 to 0. The ends
    // trade places as well as signs so that the minimum stays the smaller one.
    if (flipX)
    {
        const float lo = -maxX;
        maxX = -minX;
        minX = lo;
    }
    if (flipY)
    {
        const float lo = -maxY;
        maxY = -minY;
        minY = lo;
    }
    // Built from the middle and the half sizes; the fixed 0.1 gives the flat sprite some depth.
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.1f));
}

// Looks for the atlas by reference first and, if permitted and the sprite has tags, through the
// manager. If there is no atlas, or it has no entry for m_RenderDataKey, the render data stays as
// it was.
void Sprite::ApplyAtlasRenderData(bool allowTagSearch)
{
    SpriteAtlas* atlas = dynamic_instanceID_cast<SpriteAtlas>(m_SpriteAtlas.m_InstanceID);
    if (allowTagSearch && atlas == nullptr && !m_AtlasTags.empty())
    {
        if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
        {
            atlas = manager->FindAtlasForSprite(GetInstanceID());
            // Remembers the atlas found, so later calls resolve it directly without searching.
            if (atlas != nullptr)
                m_SpriteAtlas.m_InstanceID = atlas->GetInstanceID();
        }
    }
    if (atlas == nullptr)
        return;
    const SpriteAtlasRenderData* packed = atlas->FindSpriteRenderData(m_RenderDataKey);
    if (packed == nullptr)
        return;
    m_RD.texture.m_InstanceID = packed->texture;
    m_RD.alphaTexture.m_InstanceID = packed->alphaTexture;
    m_RD.textureRect = packed->textureRect;
    m_RD.textureRectOffset = packed->textureRectOffset;
    m_RD.atlasRectOffset = packed->atlasRectOffset;
    m_RD.settingsRaw = packed->settingsRaw;
    m_RD.uvTransform = packed->uvTransform;
    m_RD.downscaleMultiplier = packed->downscaleMultiplier;
    // The copied values make the existing coordinates and buffers stale; PrepareRenderData brings
    // them up to date.
    m_RD.uvsDirty = true;
    m_RD.buffersDirty = true;
}

// An ID that resolves to no atlas can still end in one found by tag, in which case m_SpriteAtlas
// holds that atlas instead. Users are told whatever the outcome.
void Sprite::SetSpriteAtlas(int32_t atlasInstanceID)
{
    m_SpriteAtlas.m_InstanceID = atlasInstanceID;
    ApplyAtlasRenderData(true);
    NotifyUsersChanged();
}

void Sprite::NotifyUsersChanged()
{
    // The list is copied first because a user may unlink itself during its callback, which would
    // break a walk along the live nodes.
    std::vector<SpriteUser*> users;
    for (IntrusiveListNode<SpriteUser>* node = m_Users.begin(); node != m_Users.end(); node = node->next)
        users.push_back(node->owner);
    // Read up front, since the member can't be fetched once a user has destroyed the sprite.
    const int32_t id = GetInstanceID();
    for (SpriteUser* user : users)
    {
        // A user may destroy this sprite while told.
        if (!IsObjectAlive(id, this))
            return;
        user->OnSpriteChanged();
    }
}

// A mesh must exist and neither flag may be set; this only asks and starts no refresh.
bool Sprite::IsRenderDataReady() const
{
    return m_RD.GetSharedMeshData() != nullptr && !m_RD.uvsDirty && !m_RD.buffersDirty;
}

void Sprite::MarkRenderDataDirty()
{
    m_RD.uvsDirty = true;
    m_RD.buffersDirty = true;
}

// False means there is no live texture and nothing was updated. The coordinates are brought up to
// date before the buffers are, and the latter only when an upload is asked for.
bool Sprite::PrepareRenderData(bool uploadToGPU)
{
    if (m_RD.GetTexture() == nullptr)
        return false;
    m_RD.UpdateUVs(false, m_Pivot, m_Rect);
    if (uploadToGPU)
        m_RD.UpdateBuffers();
    return true;
}

void Sprite::AddUser(SpriteUser& user) { m_Users.PushBack(user.GetUserNode()); }

// Puts the user ahead of those already linked, so it is told first; AddUser puts it last.
void Sprite::AddUserFirst(SpriteUser& user) { m_Users.PushFront(user.GetUserNode()); }

// Unlinks the node but leaves the user's m_CachedSprite as it is, which is why SetCachedSprite
// also checks the node.
void Sprite::RemoveUser(SpriteUser& user) { user.GetUserNode().RemoveFromList(); }

Sprite* Sprite::CreateSprite()
{
    return static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// One function serves reading, writing and remapping. The order of the calls and the Align steps
// fix the stored layout, so moving a field or dropping an Align changes the format of existing
// data.
template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    TransferAlignedArray(transfer, m_AtlasTags, "m_AtlasTags");
    transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas", kReferenceFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    // The paths hold no references, so the remapper has nothing to visit.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        // The shape goes through a temporary copy of wrapped paths. When reading, what was
        // transferred is then moved back and replaces the old shape; when writing, the member
        // isn't changed.
        std::vector<StoredPhysicsPath> stored(m_PhysicsShape.size());
        for (size_t i = 0; i < m_PhysicsShape.size(); ++i)
            stored[i].points = m_PhysicsShape[i];
        TransferAlignedArray(transfer, stored, "m_PhysicsShape");
        if constexpr (TransferFunction::kIsReading)
        {
            m_PhysicsShape.clear();
            m_PhysicsShape.reserve(stored.size());
            for (StoredPhysicsPath& path : stored)
                m_PhysicsShape.push_back(std::move(path.points));
        }
    }
    if constexpr (TransferFunction::kIsReading)
    {
        // An equality test, not a bit test: it holds only when this flag is the sole one set.
        if (transfer.GetFlags() == kTransferSkipOwnerLinks)
            MarkRenderDataDirty();
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Sprite)

namespace SpriteDataUtility
{
namespace
{
// The texel size times the downscale multiplier; false without a live texture.
bool TexelScale(const Sprite& sprite, float& sx, float& sy)
{
    const Texture2D* texture = sprite.GetRenderData().GetTexture();
    if (texture == nullptr)
        return false;
    texture->GetTexelSize(sx, sy);
    sx *= sprite.GetRenderData().downscaleMultiplier;
    sy *= sprite.GetRenderData().downscaleMultiplier;
    return true;
}
} // namespace

// The empty margins trimmed off around the packed image, as left, bottom, right and top in pixels.
// A 64 wide sprite whose image starts at 4 and is 50 wide has 64 - (4 + 50) = 10 on the right.
Vector4f GetPadding(const Sprite& sprite)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    const Rectf& rect = sprite.GetRect();
    return Vector4f(rd.textureRectOffset.x, rd.textureRectOffset.y,
                    rect.width - (rd.textureRectOffset.x + rd.textureRect.width),
                    rect.height - (rd.textureRectOffset.y + rd.textureRect.height));
}

// The corners of the trimmed image in the texture. With a texel size of 1/256, a multiplier of 1,
// x = 64 and a width of 128, u runs from 0.25 to 0.75. Without a texture it is the full 0 to 1
// range.
Vector4f GetOuterUV(const Sprite& sprite)
{
    float sx = 0, sy = 0;
    if (!TexelScale(sprite, sx, sy))
        return Vector4f(0, 0, 1, 1);
    const Rectf& r = sprite.GetRenderData().textureRect;
    return Vector4f(sx * r.x, sy * r.y, sx * (r.x + r.width), sy * (r.y + r.height));
}

Vector4f GetInnerUV(const Sprite& sprite)
{
    float sx = 0, sy = 0;
    if (!TexelScale(sprite, sx, sy))
        return Vector4f(0, 0, 1, 1);
    const SpriteRenderData& rd = sprite.GetRenderData();
    const Rectf& r = rd.textureRect;
    const Vector4f& border = sprite.GetBorder();
    const Vector4f margin = GetPadding(sprite);
    // Borders are measured from the untrimmed rectangle, so the trimmed margin is taken off each
    // first. With the image at x = 64, 50 wide, margins of 4 and 10 and borders of 10 and 12, the
    // inner edges are 64 + 10 - 4 = 70 and 64 + 50 - (12 - 10) = 112 before scaling.
    return Vector4f(sx * (r.x + border.x - rd.textureRectOffset.x), sy * (r.y + border.y - rd.textureRectOffset.y),
                    sx * (r.x + r.width - (border.z - margin.z)), sy * (r.y + r.height - (border.w - margin.w)));
}

// The sum of opposite borders, still in pixels: below this size there is no room left for a middle
// part.
Vector2f GetMinSize(const Sprite& sprite)
{
    const Vector4f& border = sprite.GetBorder();
    return Vector2f(border.x + border.z, border.y + border.w);
}
} // namespace SpriteDataUtility
