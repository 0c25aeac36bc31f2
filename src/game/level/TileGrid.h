#pragma once
// A rectangular grid of cells holding layers of tile objects, and the conversions between
// world points and cells. Cell (0, 0) has its lower left corner at the object's position;
// columns grow to the right, rows upward.
#include "api/components/MonoBehaviour.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace Game
{
using cilnat::Ref;

// One layer's tiles, in row order: cell (cx, cy) at index cx + cy x columns; null for an
// empty cell.
class TileLayer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TileLayer, TolvaEngine::MonoBehaviour)
public:
    TileLayer() {}
    CIL_FIELD(public, Ref<cilnat::Array<Ref<TolvaEngine::Component>>>, tiles);
};

class TileGrid : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TileGrid, TolvaEngine::MonoBehaviour)
public:
    using LayerList = System::Collections::Generic::List<Ref<TileLayer>>;

    TileGrid() {}
    CIL_FIELD(public, float, columns) = 0.0f;
    CIL_FIELD(public, float, rows) = 0.0f;
    CIL_FIELD(public, float, tileWidth) = 0.0f;
    CIL_FIELD(public, float, tileHeight) = 0.0f;
    // May be absent: a grid without layers.
    CIL_FIELD(public, Ref<LayerList>, layers);

    CIL_METHOD(public, int32_t, LayerCount, ());
    // x and y the top left corner: the grid's left edge and top.
    CIL_METHOD(public, TolvaEngine::Rect, Bounds, ());
    // The cell of the point, each coordinate truncated toward zero: less than a cell left of or
    // below the grid still gives column or row 0, further out a negative one.
    CIL_METHOD(public, TolvaEngine::Vector2, WorldToCell, (float x, float y));
    CIL_METHOD(public, TolvaEngine::Vector2, ClampCell, (float x, float y));
    // The centre of the cell.
    CIL_METHOD(public, TolvaEngine::Vector2, CellToWorld, (float column, float row));
    // The edges count as inside.
    CIL_METHOD(public, bool, Contains, (float x, float y));
    // The object of the layer's tile at the point; null for everything outside the grid.
    CIL_METHOD(public, Ref<TolvaEngine::GameObject>, GetTile, (int32_t layer, float x, float y));
};
} // namespace Game
