#pragma once
// Sprite (class ID 213): a rectangle of a texture drawn as a 2D image, with its pivot, 9-slice
// border, pixels-per-unit scale and render data. Sprite space has its origin at the pivot:
// pixel p of the texture lies at (p - pivotPixel) / pixelsPerUnit. A sprite may name atlases
// by tag; the atlas manager binds it late to a registered atlas, whose packed render data
// then replaces the sprite's own texture placement.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/handles/Identifiers.h"
#include "core/math/AABB.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/strings/String.h"
#include "graphics/sprites/SpriteRenderData.h"
#include "graphics/sprites/SpriteUser.h"
#include "objects/base/NamedObject.h"

class SpriteAtlas;
template<> inline const char* ObjectReferenceField<SpriteAtlas>::GetTypeString() { return "PPtr<SpriteAtlas>"; }

inline constexpr int32_t kSpriteClassID = 213;

// The atlas key of a sprite's packed render data.
typedef std::pair<GUID, int64_t> SpriteRenderDataKey;

// Bits of the render data's packed settings word.
enum SpritePackingBits : uint32_t
{
    kSpritePacked = 1u << 0,
    kSpritePackingModeRectangle = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpriteMeshTypeTight = 1u << 6,
};

class Sprite;
template<> inline const char* ObjectReferenceField<Sprite>::GetTypeString() { return "PPtr<Sprite>"; }

class Sprite : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderDataKey GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const SpriteRenderDataKey& key) { m_RenderDataKey = key; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    uint32_t GetSpriteID() const { return m_SpriteID; }
    int32_t GetSpriteAtlas() const { return m_SpriteAtlas.m_InstanceID; }
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    dynamic_array<core::string>& GetAtlasTags() { return m_AtlasTags; }
    std::vector<dynamic_array<Vector2f>>& GetPhysicsShape() { return m_PhysicsShape; }
    const std::vector<dynamic_array<Vector2f>>& GetPhysicsShape() const { return m_PhysicsShape; }

    // The placement fields sprite creation and tests set; the offset follows the pivot.
    void SetRect(const Rectf& rect);
    void SetPivot(const Vector2f& pivot);
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    void SetExtrude(uint32_t extrude) { m_Extrude = extrude; }
    void SetIsPolygon(bool polygon) { m_IsPolygon = polygon; }

    // Physics outline paths in local units: a polygon sprite's mesh boundary, otherwise traced
    // from the texture's pixels (nothing when they cannot be read).
    void GeneratePhysicsShape(uint32_t alphaThreshold, bool holes, std::vector<dynamic_array<Vector2f>>& out, uint32_t extrude,
                              float detail) const;

    // Local bounds around centre; the depth extent is 0.1.
    AABB GetBounds(const Vector2f& centre, bool flipX, bool flipY) const;

    // Called by the atlas manager when an atlas holding this sprite is registered: stores it,
    // applies its render data (searching by tag allowed) and tells every user.
    void SetSpriteAtlas(int32_t atlasInstanceID);
    // Binds an atlas: by tag through the manager (when allowed and none is referenced), then
    // the referenced atlas's render data for this sprite's key.
    void ApplyAtlasRenderData(bool allowTagSearch);

    bool IsRenderDataReady() const;
    void MarkRenderDataDirty();
    // False when the texture does not resolve; else texture coordinates, then (when asked)
    // the GPU buffers.
    bool PrepareRenderData(bool uploadToGPU);

    // ---- Users, in registration order
    void AddUser(SpriteUser& user);
    // Masks link ahead of every other user, so they hear of changes first.
    void AddUserFirst(SpriteUser& user);
    void RemoveUser(SpriteUser& user);
    size_t GetUserCount() const { return m_Users.size_slow(); }
    void NotifyUsersChanged();

    static Sprite* CreateSprite();

    // The class's start and end: texture reloads and master-limit changes mark every loaded
    // sprite's render data dirty, as its texture coordinates follow the texture's upload.
    static void InitializeClass();
    static void CleanupClass();

private:
    void ReturnSpriteID();

    Rectf m_Rect;
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    Vector2f m_Pivot{0, 0};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    IntrusiveList<SpriteUser> m_Users;
    SpriteRenderDataKey m_RenderDataKey{GUID(), 0};
    dynamic_array<core::string> m_AtlasTags;
    ObjectReferenceField<SpriteAtlas> m_SpriteAtlas;
    std::vector<dynamic_array<Vector2f>> m_PhysicsShape;
    uint32_t m_SpriteID = 0;
};

// Registers Sprite, then the atlas class that goes with it.
void RegisterSpriteClasses();

// The texture-coordinate queries scripts use for 9-slice drawing.
namespace SpriteDataUtility
{
// (left, bottom, right, top) transparent margin between the rectangle and the packed one.
Vector4f GetPadding(const Sprite& sprite);
// The packed rectangle in normalised texture coordinates; (0, 0, 1, 1) without a texture.
Vector4f GetOuterUV(const Sprite& sprite);
// The same rectangle shrunk by the border; (0, 0, 1, 1) without a texture.
Vector4f GetInnerUV(const Sprite& sprite);
// (left + right, bottom + top) border.
Vector2f GetMinSize(const Sprite& sprite);
} // namespace SpriteDataUtility
