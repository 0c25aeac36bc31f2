/*
 * Keeps each atlas's placement records in a hash map and looks them up by sprite key, registering
 * the class and creating instances through the object system. The tag is set after creation, so an
 * atlas must be made through CreateAtlas or given its tag before it is registered with the
 * manager.
 */
#include "graphics/sprites/SpriteAtlas.h"

#include <cstring>

#include "core/hash/SpookyHash.h"
#include "objects/transfer/ObjectTransfer.h"

void SpriteAtlas::RegisterClass()
{
    ObjectClassDescription description{"SpriteAtlas", "", kSpriteAtlasClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<SpriteAtlas>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SpriteAtlas)

size_t SpriteRenderDataKeyHash::operator()(const SpriteRenderDataKey& key) const
{
    // The two fields are packed by hand, 16 bytes then 8, so the hash sees no padding and equal
    // keys hash alike.
    uint8_t bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &h1, &h2);
    return size_t(uint32_t(h1) ^ uint32_t(h1 >> 32) ^ uint32_t(h2) ^ uint32_t(h2 >> 32));
}

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Tag(kMemSpriteAtlas) {}

template<class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(SpriteAtlas)

const SpriteAtlasRenderData* SpriteAtlas::FindSpriteRenderData(const SpriteRenderDataKey& key) const
{
    // The pointer leads into the map, so it is good only while the atlas lives.
    auto it = m_RenderData.find(key);
    return it != m_RenderData.end() ? &it->second : nullptr;
}

SpriteAtlas* SpriteAtlas::CreateAtlas(const char* tag)
{
    SpriteAtlas* atlas = static_cast<SpriteAtlas*>(
        Object::Produce(TypeOf<SpriteAtlas>(), TypeOf<SpriteAtlas>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (atlas != nullptr)
        atlas->SetTag(tag);
    return atlas;
}
