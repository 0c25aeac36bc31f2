// The tiled and filled geometry of Image: tiles of the sprite's centre and border strips
// under a vertex budget, and fills cut horizontally, vertically or around a pivot.
#include <algorithm>
#include <cmath>
#include <string>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "ui/core/Image.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Tiles per budget: four vertices each.
constexpr double kMaxTiles = double(Image::kTilingVertexBudget) / 4.0;
// Tile counts come from sprite data: far beyond any budget, but never past what a 64-bit count
// holds exactly.
constexpr double kMaxTileCount = 9007199254740992.0;

// Counts a partly covered tile as a whole one: an extent of 250 with tiles of 100 gives 3, and the
// generator cuts the last.
int64_t TileCount(float extent, float tileSize)
{
    const double count = std::ceil(double(extent) / double(tileSize));
    // The negated test also catches NaN, which 0 / 0 gives; a plain count <= 0.0 would let it
    // reach the integer cast.
    if (!(count > 0.0))
        return 0;
    // Capped before the cast, because converting a double that is too large for int64_t, or
    // infinite, is undefined.
    return int64_t(std::min(count, kMaxTileCount));
}

// The floor of a rescaled count, at least 1 (also for a count that came out NaN).
int64_t AtLeastOne(double count) { return count >= 2.0 ? int64_t(std::floor(std::min(count, kMaxTileCount))) : 1; }

// Both rescaling functions return counts of at least 1, and GenerateTiled relies on that when it
// divides by them.
struct TileGrid
{
    int64_t columns;
    int64_t rows;
};

// The tile counts a rescaled tiling keeps: columns and rows in the tiling's own proportion
// (columns from tw × ratio, rows from tw; taking columns from tw would turn a wide tiling's
// tiles into tall slivers), at least one each, and the larger one capped when that minimum
// pushed the estimate past the budget.
TileGrid RescaleCentre(int64_t columns, int64_t rows, bool border)
{
    // With a border the grid is two tiles larger each way, so the proportion is taken with the
    // strips included.
    const double ratio = border ? double(columns + 2) / double(rows + 2) : double(columns) / double(rows);
    // Solves tw × (tw × ratio) = 16250. For 400 columns by 100 rows without a border, ratio is 4,
    // tw about 63.7 and th about 254.9, which gives 254 columns and 63 rows, or 16002 tiles.
    double tw = std::sqrt(kMaxTiles / ratio);
    double th = tw * ratio;
    if (border)
    {
        // Takes the border tiles off again, so the grid counts centre tiles only. A result below 1
        // is raised by AtLeastOne.
        tw -= 2.0;
        th -= 2.0;
    }
    TileGrid grid{AtLeastOne(th), AtLeastOne(tw)};
    // The cap keeps the mesh writable: a mesh of the UI holds at most one vertex fewer than the
    // budget.
    const int64_t extra = border ? 2 : 0;
    // 64999 / 4 rounds down to 16249 tiles.
    const int64_t capTiles = (Image::kTilingVertexBudget - 1) / 4;
    auto maxFor = [&](int64_t other) { return std::max<int64_t>(1, capTiles / (other + extra) - extra); };
    // A very long, thin tiling gets here. For 1000000 columns by 1 row, th is about 127475 while
    // tw is about 0.13 and is raised to 1, so the columns are cut to 16249.
    if ((grid.columns + extra) * (grid.rows + extra) > capTiles)
    {
        if (grid.columns >= grid.rows)
            grid.columns = maxFor(grid.rows);
        else
            grid.rows = maxFor(grid.columns);
    }
    return grid;
}

TileGrid RescaleStrips(int64_t columns, int64_t rows)
{
    // Strips along both edges of each axis plus the four corners: 2 × (columns + rows) + 4 tiles.
    constexpr double kStripTiles = kMaxTiles - 4.0;
    // The most that columns and rows may add up to: (16249 - 4) / 2 gives 8122, as each column and
    // each row costs two strip tiles.
    const int64_t perAxisPair = ((Image::kTilingVertexBudget - 1) / 4 - 4) / 2;
    // The row count can be 0 here, because the strip estimate passes the budget on columns alone;
    // the minimum of 1 keeps the ratio finite.
    const double ratio = double(columns) / double(std::max<int64_t>(rows, 1));
    // Solves 2 × (tw + tw × ratio) = 16246. For 30000 columns by 10000 rows, ratio is 3, tw
    // 2030.75 and th 6092.25, so 6092 columns and 2030 rows remain.
    const double tw = kStripTiles / (2.0 * (1.0 + ratio));
    const double th = tw * ratio;
    TileGrid grid{AtLeastOne(th), AtLeastOne(tw)};
    // Raising a count to 1 can pass the limit: 20000 columns and 0 rows come out as 8122 and 1, so
    // the columns drop to 8121.
    if (grid.columns + grid.rows > perAxisPair)
    {
        if (grid.columns >= grid.rows)
            grid.columns = std::max<int64_t>(1, perAxisPair - grid.rows);
        else
            grid.rows = std::max<int64_t>(1, perAxisPair - grid.columns);
    }
    return grid;
}
} // namespace

// Called from mesh generation, so the message is repeated for each rebuild that exceeds the
// budget. The image is passed along as the object the message is about.
void Image::LogTooManyTiles()
{
    Ref<System::String> name = get_gameObject()->get_name();
    Debug::LogError(System::String::New("Too many tiles in the tiled image on '" + (name.Get() != nullptr ? name->ToUtf8() : std::string()) +
                                        "': the tiles were enlarged to stay within the vertex limit of a mesh."),
                    Ref<TolvaEngine::Object>(this));
}

// Works in three stages: derive the tile size and the centre area, settle the tile counts within
// the budget, then emit the centre, the strips and the corners. The strips use the same counts and
// tile size as the centre, so their seams line up with it.
void Image::GenerateTiled(const Ref<VertexHelper>& toFill)
{
    Ref<Sprite> sprite = get_activeSprite();
    Vector4 outer(0.0f, 0.0f, 0.0f, 0.0f), inner(0.0f, 0.0f, 0.0f, 0.0f), border(0.0f, 0.0f, 0.0f, 0.0f);
    // Gives a missing sprite a tile size; its quad has zero texture coordinates whatever the
    // scale.
    Vector2 spriteSize(100.0f, 100.0f);
    if (sprite != nullptr)
    {
        outer = Sprites::DataUtility::GetOuterUV(sprite);
        inner = Sprites::DataUtility::GetInnerUV(sprite);
        border = sprite->get_border();
        spriteSize = Vector2(sprite->get_rect().get_width(), sprite->get_rect().get_height());
    }
    const Rect r = PixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();
    // One tile is the sprite without its border, in canvas units: a width of 64 with borders of 8
    // on each side and a ppu of 2 gives (64 - 16) / 2 = 24. This has to come before the next step,
    // which replaces the border's pixel values with adjusted units.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = AdjustBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), r);

    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    // These four bounds are measured from the rect's corner; offset is added only when a quad is
    // emitted.
    const float xMin = border.x;
    const float xMax = r.get_width() - border.z;
    const float yMin = border.y;
    const float yMax = r.get_height() - border.w;
    const Vector2 offset(r.get_x(), r.get_y());

    toFill->Clear();
    Vector2 clipped = uvMax;
    // A sprite whose borders leave no centre would give a zero or negative tile size. One tile
    // then spans the area instead.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;

    const bool hasBorder = get_hasBorder();
    // A whole texture that repeats tiles itself: one quad with uvs past 1.
    if (sprite == nullptr ||
        (!hasBorder && !sprite->get_packed() && sprite->get_texture() != nullptr &&
         sprite->get_texture()->get_wrapMode() == TextureWrapMode::Repeat))
    {
        // With the centre off there is no border to draw either, so the mesh stays empty.
        if (m_FillCenter)
        {
            // An area 250 wide with tiles of 100 gets a scale of 2.5, so a texture coordinate of 1
            // becomes 2.5 and the sampler repeats the image two and a half times.
            const Vector2 scale((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
            AddQuadRect(toFill, Vector2(xMin + offset.x, yMin + offset.y), Vector2(xMax + offset.x, yMax + offset.y),
                        Color32::op_Implicit(get_color()), Vector2(uvMin.x * scale.x, uvMin.y * scale.y),
                        Vector2(uvMax.x * scale.x, uvMax.y * scale.y));
        }
        return;
    }

    int64_t columns = 0;
    int64_t rows = 0;
    if (m_FillCenter)
    {
        columns = TileCount(xMax - xMin, tileWidth);
        rows = TileCount(yMax - yMin, tileHeight);
        // Computed in double because the product of two counts near the cap would overflow 64
        // bits.
        const double estimate = hasBorder ? (double(columns) + 2.0) * (double(rows) + 2.0) * 4.0 : double(columns) * double(rows) * 4.0;
        if (estimate > double(kTilingVertexBudget))
        {
            LogTooManyTiles();
            const TileGrid grid = RescaleCentre(columns, rows, hasBorder);
            columns = grid.columns;
            rows = grid.rows;
            // Stretches the tiles so that the reduced counts still cover the whole area.
            tileWidth = (xMax - xMin) / float(columns);
            tileHeight = (yMax - yMin) / float(rows);
        }
    }
    else if (hasBorder)
    {
        columns = TileCount(xMax - xMin, tileWidth);
        rows = TileCount(yMax - yMin, tileHeight);
        // Two strip tiles for each row and each column plus four corners, at four vertices each.
        const double estimate = (double(rows) + double(columns) + 2.0) * 2.0 * 4.0;
        if (estimate > double(kTilingVertexBudget))
        {
            LogTooManyTiles();
            const TileGrid grid = RescaleStrips(columns, rows);
            columns = grid.columns;
            rows = grid.rows;
            tileWidth = (xMax - xMin) / float(columns);
            tileHeight = (yMax - yMin) / float(rows);
        }
    }
    else
        return;

    // Only the last row and column are cut, their uvs in proportion.
    if (m_FillCenter)
    {
        for (int64_t j = 0; j < rows; ++j)
        {
            // Edges come from the index, not from a running sum, so the top of one row and the
            // bottom of the next are the same value and rounding opens no gap.
            const float y1 = yMin + float(j) * tileHeight;
            float y2 = yMin + float(j + 1) * tileHeight;
            if (y2 > yMax)
            {
                // With yMin 0, yMax 250 and tiles of 100, the third row spans 200 to 300. Half of
                // it fits, so clipped.y lands halfway between uvMin.y and uvMax.y.
                clipped.y = uvMin.y + (yMax - y1) * (uvMax.y - uvMin.y) / (y2 - y1);
                y2 = yMax;
            }
            // The previous row's last column may have cut this, so it has to be restored before
            // each row.
            clipped.x = uvMax.x;
            for (int64_t i = 0; i < columns; ++i)
            {
                const float x1 = xMin + float(i) * tileWidth;
                float x2 = xMin + float(i + 1) * tileWidth;
                if (x2 > xMax)
                {
                    clipped.x = uvMin.x + (xMax - x1) * (uvMax.x - uvMin.x) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuadRect(toFill, Vector2(x1 + offset.x, y1 + offset.y), Vector2(x2 + offset.x, y2 + offset.y),
                            Color32::op_Implicit(get_color()), uvMin, clipped);
            }
        }
    }
    if (!hasBorder)
        return;

    // The centre pass may leave a cut value behind, which would otherwise shorten the first strip
    // tiles.
    clipped = uvMax;
    for (int64_t j = 0; j < rows; ++j)
    {
        const float y1 = yMin + float(j) * tileHeight;
        float y2 = yMin + float(j + 1) * tileHeight;
        if (y2 > yMax)
        {
            clipped.y = uvMin.y + (yMax - y1) * (uvMax.y - uvMin.y) / (y2 - y1);
            y2 = yMax;
        }
        // The left and right strips repeat along y only. Across, each spans the full border width
        // once, with texture coordinates running between the outer and inner edges.
        AddQuadRect(toFill, Vector2(0.0f + offset.x, y1 + offset.y), Vector2(xMin + offset.x, y2 + offset.y),
                    Color32::op_Implicit(get_color()), Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clipped.y));
        AddQuadRect(toFill, Vector2(xMax + offset.x, y1 + offset.y), Vector2(r.get_width() + offset.x, y2 + offset.y),
                    Color32::op_Implicit(get_color()), Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clipped.y));
    }
    // Resets the cut again, this time for the bottom and top strips, which repeat along x only.
    clipped = uvMax;
    for (int64_t i = 0; i < columns; ++i)
    {
        const float x1 = xMin + float(i) * tileWidth;
        float x2 = xMin + float(i + 1) * tileWidth;
        if (x2 > xMax)
        {
            clipped.x = uvMin.x + (xMax - x1) * (uvMax.x - uvMin.x) / (x2 - x1);
            x2 = xMax;
        }
        AddQuadRect(toFill, Vector2(x1 + offset.x, 0.0f + offset.y), Vector2(x2 + offset.x, yMin + offset.y),
                    Color32::op_Implicit(get_color()), Vector2(uvMin.x, outer.y), Vector2(clipped.x, uvMin.y));
        AddQuadRect(toFill, Vector2(x1 + offset.x, yMax + offset.y), Vector2(x2 + offset.x, r.get_height() + offset.y),
                    Color32::op_Implicit(get_color()), Vector2(uvMin.x, uvMax.y), Vector2(clipped.x, outer.w));
    }
    // The corners are never repeated or cut, and they are emitted even when both counts are 0.
    AddQuadRect(toFill, Vector2(0.0f + offset.x, 0.0f + offset.y), Vector2(xMin + offset.x, yMin + offset.y),
                Color32::op_Implicit(get_color()), Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    AddQuadRect(toFill, Vector2(xMax + offset.x, 0.0f + offset.y), Vector2(r.get_width() + offset.x, yMin + offset.y),
                Color32::op_Implicit(get_color()), Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    AddQuadRect(toFill, Vector2(0.0f + offset.x, yMax + offset.y), Vector2(xMin + offset.x, r.get_height() + offset.y),
                Color32::op_Implicit(get_color()), Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    AddQuadRect(toFill, Vector2(xMax + offset.x, yMax + offset.y), Vector2(r.get_width() + offset.x, r.get_height() + offset.y),
                Color32::op_Implicit(get_color()), Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

// Horizontal and vertical fills shrink the rectangle and its texture coordinates together and emit
// one quad. Radial fills place each part of the rectangle in the shared arrays, let RadialCut trim
// it and emit it if something shows.
void Image::GenerateFilled(const Ref<VertexHelper>& toFill, bool shouldPreserveAspect)
{
    toFill->Clear();
    // Returning after Clear leaves an empty mesh instead of the previous fill.
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = DrawingDimensions(shouldPreserveAspect);
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = sprite != nullptr ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;

    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        if (m_FillMethod == FillMethod::Horizontal)
        {
            const float fill = (tx1 - tx0) * m_FillAmount;
            if (m_FillOrigin == 1)
            {
                // Position and texture move by the same fraction, so the sprite is uncovered and
                // not squeezed. From 0 to 200 with a fill of 0.25, v.x becomes 150 and, for
                // coordinates 0 to 1, tx0 becomes 0.75.
                v.x = v.z - (v.z - v.x) * m_FillAmount;
                tx0 = tx1 - fill;
            }
            else
            {
                v.z = v.x + (v.z - v.x) * m_FillAmount;
                tx1 = tx0 + fill;
            }
        }
        else
        {
            const float fill = (ty1 - ty0) * m_FillAmount;
            if (m_FillOrigin == 1)
            {
                v.y = v.w - (v.w - v.y) * m_FillAmount;
                ty0 = ty1 - fill;
            }
            else
            {
                v.w = v.y + (v.w - v.y) * m_FillAmount;
                ty1 = ty0 + fill;
            }
        }
    }

    cilnat::Array<Vector3>& xy = *s_FillPositions.Get();
    cilnat::Array<Vector3>& uv = *s_FillUVs.Get();
    // The order is bottom left, top left, top right, bottom right. The corner numbers used by the
    // radial cuts are indices into this order, so changing it would move every pivot.
    xy[0] = Vector3(v.x, v.y, 0.0f);
    xy[1] = Vector3(v.x, v.w, 0.0f);
    xy[2] = Vector3(v.z, v.w, 0.0f);
    xy[3] = Vector3(v.z, v.y, 0.0f);
    uv[0] = Vector3(tx0, ty0, 0.0f);
    uv[1] = Vector3(tx0, ty1, 0.0f);
    uv[2] = Vector3(tx1, ty1, 0.0f);
    uv[3] = Vector3(tx1, ty0, 0.0f);

    if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        AddQuadArrays(toFill, s_FillPositions.Get(), Color32::op_Implicit(get_color()), s_FillUVs.Get());
        return;
    }

    // One part of the rect (fractions of it along x and y) into both arrays.
    auto setQuad = [&](float fx0, float fx1, float fy0, float fy1) {
        // Rewrites x and y of all four corners, because RadialCut has changed them for the part
        // before. z keeps the 0 set above.
        xy[0].x = xy[1].x = Mathf::Lerp(v.x, v.z, fx0);
        xy[2].x = xy[3].x = Mathf::Lerp(v.x, v.z, fx1);
        xy[0].y = xy[3].y = Mathf::Lerp(v.y, v.w, fy0);
        xy[1].y = xy[2].y = Mathf::Lerp(v.y, v.w, fy1);
        uv[0].x = uv[1].x = Mathf::Lerp(tx0, tx1, fx0);
        uv[2].x = uv[3].x = Mathf::Lerp(tx0, tx1, fx1);
        uv[0].y = uv[3].y = Mathf::Lerp(ty0, ty1, fy0);
        uv[1].y = uv[2].y = Mathf::Lerp(ty0, ty1, fy1);
    };

    switch (m_FillMethod)
    {
    case FillMethod::Radial90:
        // The origin is used directly as an array index here, so it has to be 0 to 3.
        if (RadialCut(xy, uv, m_FillAmount, m_FillClockwise, m_FillOrigin))
            AddQuadArrays(toFill, s_FillPositions.Get(), Color32::op_Implicit(get_color()), s_FillUVs.Get());
        break;
    case FillMethod::Radial180:
        for (int32_t side = 0; side < 2; ++side)
        {
            // Swaps the halves for origins 2 and 3, so that side 0 stays the first half of a
            // clockwise sweep.
            const int32_t even = m_FillOrigin > 1 ? 1 : 0;
            float fx0, fx1, fy0, fy1;
            if (m_FillOrigin == 0 || m_FillOrigin == 2)
            {
                fy0 = 0.0f;
                fy1 = 1.0f;
                fx0 = side == even ? 0.0f : 0.5f;
                fx1 = side == even ? 0.5f : 1.0f;
            }
            else
            {
                fx0 = 0.0f;
                fx1 = 1.0f;
                fy0 = side == even ? 0.5f : 0.0f;
                fy1 = side == even ? 1.0f : 0.5f;
            }
            setQuad(fx0, fx1, fy0, fy1);
            // Each half covers 0.5 of the fill. At 0.75 clockwise, side 0 gets 1.5, clamped to 1,
            // and side 1 gets 0.5; counterclockwise the two swap.
            const float value = m_FillClockwise ? m_FillAmount * 2.0f - float(side) : m_FillAmount * 2.0f - float(1 - side);
            // The corner is the one both halves share at the middle of the origin edge. For origin
            // 0 that is corner 3 of the left half and corner 0 of the right half.
            if (RadialCut(xy, uv, Mathf::Clamp01(value), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                AddQuadArrays(toFill, s_FillPositions.Get(), Color32::op_Implicit(get_color()), s_FillUVs.Get());
        }
        break;
    case FillMethod::Radial360:
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0.0f : 0.5f;
            const float fx1 = corner < 2 ? 0.5f : 1.0f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
            const float fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
            setQuad(fx0, fx1, fy0, fy1);
            // The place of this quarter in a clockwise sweep. At a fill of 0.6, places 0 and 1 are
            // full, place 2 gets 2.4 - 2 = 0.4 and place 3 clamps to 0 and is skipped.
            const int32_t quarter = (corner + m_FillOrigin) % 4;
            const float value = m_FillClockwise ? m_FillAmount * 4.0f - float(quarter) : m_FillAmount * 4.0f - float(3 - quarter);
            // The corner opposite the quarter's own is the centre of the rectangle, the pivot all
            // four share.
            if (RadialCut(xy, uv, Mathf::Clamp01(value), m_FillClockwise, (corner + 2) % 4))
                AddQuadArrays(toFill, s_FillPositions.Get(), Color32::op_Implicit(get_color()), s_FillUVs.Get());
        }
        break;
    default: break;
    }
}

// Trims a quad in place to the wedge that fill covers around corner, which has to be 0 to 3.
// Positions and texture coordinates get the same cut, so the sprite doesn't shift.
bool Image::RadialCut(cilnat::Array<Vector3>& xy, cilnat::Array<Vector3>& uv, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // The angle is measured from the horizontal edge at the pivot, and that direction turns
    // clockwise at odd corners but counterclockwise at even ones. The flip keeps one sweep
    // direction across neighbouring parts.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    // An inverted fill keeps the side next to the vertical edge, so the cut angle is counted back
    // from a quarter turn.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    RadialCutCorners(xy, cos, sin, invert, corner);
    RadialCutCorners(uv, cos, sin, invert, corner);
    return true;
}

// Finds where a ray from the pivot leaves the quad and moves corners onto that point. For corner 0
// of a quad from 0 to 100, not inverted, a fill of 0.25 is 22.5 degrees: sin / cos is about 0.414,
// so corners 1 and 2 both land on (100, 41.4) and a triangle remains. At 0.75 only corner 1 moves,
// to (41.4, 100). The pivot xy[i0] is never written.
void Image::RadialCutCorners(cilnat::Array<Vector3>& xy, float cos, float sin, bool invert, int32_t corner)
{
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // At odd corners i1 is the horizontal neighbour of the pivot and i3 the vertical one; at even
    // corners it is the other way round, hence the mirrored branches.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            // Dividing by the larger value turns the pair into fractions of the quad's sides, with
            // 1 on the side the ray reaches first.
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            // On the diagonal the ray ends exactly in the opposite corner, so both fractions are
            // 1.
            cos = 1.0f;
            sin = 1.0f;
        }
        // Reads the coordinate of xy[i2] that the branches above leave alone, so the order of the
        // two steps doesn't distort the result.
        if (!invert)
            xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            // The ray leaves through the horizontal side, so an inverted wedge pulls both far
            // corners to the exit point; a wedge that isn't inverted still needs xy[i2] in place.
            if (invert)
            {
                xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        if (invert)
            xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
    }
}
} // namespace TolvaEngine::UI
