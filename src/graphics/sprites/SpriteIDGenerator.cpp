#include "graphics/sprites/SpriteIDGenerator.h"

namespace
{
StaticIDGenerator gSpriteIDGenerator("Sprite", "SpriteIDGenerator");
}

uint32_t StaticIDGenerator::Allocate()
{
    m_Holder.Create();
    return m_Holder->AllocateIndex();
}

void StaticIDGenerator::Release(uint32_t id)
{
    if (id != 0 && !m_Holder.IsNull())
        m_Holder->ReleaseIndex(id);
}

StaticIDGenerator& GetSpriteIDGenerator() { return gSpriteIDGenerator; }
