/*
 * Keeps one file-local ID generator and hands callers a reference to it.
 */
#include "graphics/sprites/SpriteIDGenerator.h"

namespace
{
StaticIDGenerator gSpriteIDGenerator("Sprite", "SpriteIDGenerator");
}

StaticIDGenerator& GetSpriteIDGenerator() { return gSpriteIDGenerator; }
