#include "game/level/TileGrid.h"

#include "api/math/Mathf.h"
#include "api/transforms/Transform.h"

namespace Game
{
using TolvaEngine::Mathf;
using TolvaEngine::Vector2;

int32_t TileGrid::LayerCount() { return layers == nullptr ? 0 : layers->Count(); }

TolvaEngine::Rect TileGrid::Bounds()
{
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    return TolvaEngine::Rect(at.x, at.y + rows * tileHeight, columns * tileWidth, rows * tileHeight);
}

Vector2 TileGrid::WorldToCell(float x, float y)
{
    // Truncated toward zero: a point less than a cell left of or below the grid falls in the
    // first column or row.
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    return Vector2(float(int32_t((x - at.x) / tileWidth)), float(int32_t((y - at.y) / tileHeight)));
}

Vector2 TileGrid::ClampCell(float x, float y)
{
    return Vector2(float(int32_t(Mathf::Clamp(x, 0.0f, columns - 1.0f))), float(int32_t(Mathf::Clamp(y, 0.0f, rows - 1.0f))));
}

Vector2 TileGrid::CellToWorld(float column, float row)
{
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    return Vector2(column * tileWidth + tileWidth * 0.5f + at.x, row * tileHeight + tileHeight * 0.5f + at.y);
}

bool TileGrid::Contains(float x, float y)
{
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    return at.x <= x && x <= at.x + columns * tileWidth && at.y <= y && y <= at.y + rows * tileHeight;
}

Ref<TolvaEngine::GameObject> TileGrid::GetTile(int32_t layer, float x, float y)
{
    if (layer < 0 || layers == nullptr || layer >= layers->Count())
        return nullptr;
    const Vector2 cell = WorldToCell(x, y);
    if (cell.x < 0.0f || cell.y < 0.0f || cell.x >= columns || cell.y >= rows)
        return nullptr;
    const int32_t index = int32_t(cell.x + cell.y * columns);
    Ref<TolvaEngine::Component> tile = (*(*layers)[layer]->tiles)[index];
    if (tile == nullptr)
        return nullptr;
    return tile->get_gameObject();
}
} // namespace Game
