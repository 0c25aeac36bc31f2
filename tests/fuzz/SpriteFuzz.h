#pragma once
// The sprite fuzz target's inputs: the first byte picks the record and the reader, the rest
// is its serialized data. Shared by the target and its corpus writer.
#include <cstdint>
#include <vector>

#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderDataTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace sprite_fuzz
{
enum Mode : uint8_t
{
    kSpriteStream = 0,
    kSpriteConverting = 1,
    kRenderDataStream = 2,
    kRenderDataConverting = 3,
    // Render data of the old form: plain vertices (with "uv") and 16-bit indices.
    kRenderDataOldForm = 4,
    kModeCount = 5,
};

// A sprite as a serialized value, with a sprite of its own.
struct SpriteValue
{
    SpriteValue() : sprite(Sprite::CreateSprite()) {}
    ~SpriteValue() { DestroySingleObject(sprite); }
    SpriteValue(const SpriteValue&) = delete;
    SpriteValue& operator=(const SpriteValue&) = delete;
    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { sprite->Transfer(transfer); }
    Sprite* sprite;
};

struct OldVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

struct OldRenderData
{
    ObjectReferenceField<Texture2D> texture;
    std::vector<OldVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Transfer(textureRect, "textureRect");
    }
};
} // namespace sprite_fuzz
