#pragma once
// What colliders need of the sprite module: a sprite renderer's tiling record, the tiled
// layouts of outlines, and a sprite's own outline. The engine's table (over the sprite
// renderer, the collider tiling and the sprite's physics shape) is installed from the start;
// tests may put their own in its place. Without a table no GameObject has a sprite renderer
// and nothing is tiled.
#include "graphics/geometry/Polygon2D.h"
#include "graphics/sprites/SpriteTilingProperty.h"

class GameObject;

struct SpriteServices2D
{
    // The current tiling record of the GameObject's SpriteRenderer; false without one.
    bool (*getTilingProperty)(const GameObject& go, SpriteTilingProperty& out);
    // One four-point path per tile of the tiled layout of the rectangle (corner0, corner2).
    void (*generateTiledColliderOutline)(const SpriteTilingProperty& tiling, const Vector2f& corner0, const Vector2f& corner2,
                                         Polygon2D& out, float detail);
    // The source paths laid out over the sprite's tiled or sliced draw area.
    void (*generateTiledPolygonOutline)(const SpriteTilingProperty& tiling, int mode, const Polygon2D& source, Polygon2D& out,
                                        float detail);
    // The outline of the SpriteRenderer's sprite (its physics shape when it has one); false
    // without a sprite renderer or sprite.
    bool (*getSpriteOutline)(const GameObject& go, Polygon2D& out);
};

// Installs the table (null removes it); the table must outlive its use.
const SpriteServices2D* GetEngineSpriteServices2D();
void SetSpriteServices2D(const SpriteServices2D* services);
const SpriteServices2D* GetSpriteServices2D();

// The tiled layouts above, each run as a job on the job system and waited for at once (run
// on the calling thread without a job system); false without the sprite services.
bool GenerateTiledColliderOutline(const SpriteTilingProperty& tiling, const Vector2f& corner0, const Vector2f& corner2,
                                  Polygon2D& out, float detail);
bool GenerateTiledPolygonOutline(const SpriteTilingProperty& tiling, const Polygon2D& source, Polygon2D& out, float detail);
