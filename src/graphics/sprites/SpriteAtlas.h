#pragma once
// SpriteAtlas: a tag and, per sprite render-data key, the placement of that sprite's pixels
// in the atlas's packed texture. Sprites that name the tag are bound to a registered atlas
// by the atlas manager and copy their placement from it. Atlases are made by code (the
// data builder's packing, tests); they have no serialized form beyond their name.
#include <cstdint>
#include <unordered_map>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/strings/String.h"
#include "graphics/sprites/Sprite.h"
#include "objects/base/NamedObject.h"

// A class ID of this engine's own (no stored data names it).
inline constexpr int32_t kSpriteAtlasClassID = 1100;

// The eight values a sprite takes over from its atlas.
struct SpriteAtlasRenderData
{
    int32_t texture = 0;
    int32_t alphaTexture = 0;
    Rectf textureRect;
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{0, 0};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
};

// SpookyHash V2 (128 bits, both seeds 0) of the 24 key bytes, folded to 32 bits by XOR.
struct SpriteRenderDataKeyHash
{
    size_t operator()(const SpriteRenderDataKey& key) const;
};

class SpriteAtlas : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
public:
    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag.assign(tag != nullptr ? tag : ""); }

    void SetSpriteRenderData(const SpriteRenderDataKey& key, const SpriteAtlasRenderData& data) { m_RenderData[key] = data; }
    // Null when the atlas does not hold the key.
    const SpriteAtlasRenderData* FindSpriteRenderData(const SpriteRenderDataKey& key) const;

    static SpriteAtlas* CreateAtlas(const char* tag);

private:
    core::string m_Tag;
    std::unordered_map<SpriteRenderDataKey, SpriteAtlasRenderData, SpriteRenderDataKeyHash> m_RenderData;
};
