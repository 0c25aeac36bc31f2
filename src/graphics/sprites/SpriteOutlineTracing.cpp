// Outline tracing: the opacity mask over pixel corners, Moore-neighbour contour following,
// filling the traced region out of the work mask, and the reduction of the pixel staircase.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/sprites/SpriteOutline.h"

// ---------------------------------------------------------------------------------------
void VertexGridMask::Reset(int32_t width, int32_t height)
{
    // Negative sizes become an empty grid.
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    // Rounds up to whole words: 17 x 17 corners are 289 bits in 5 words. All bits start clear, and
    // since writes outside the grid are ignored, the spare bits of the last word stay clear.
    m_Bits.assign((size_t(m_Width) * size_t(m_Height) + 63) / 64, 0);
}

bool VertexGridMask::Test(int32_t x, int32_t y) const
{
    if (!Inside(x, y))
        return false;
    const size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    return (m_Bits[bit >> 6] >> (bit & 63)) & 1;
}

void VertexGridMask::Set(int32_t x, int32_t y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[bit >> 6] |= uint64_t(1) << (bit & 63);
}

void VertexGridMask::Clear(int32_t x, int32_t y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
}

void VertexGridMask::Toggle(int32_t x, int32_t y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[bit >> 6] ^= uint64_t(1) << (bit & 63);
}

// Bits run row by row, so the result is the leftmost corner of the lowest row that has one.
// TraceNextContour relies on that for its start. The zero test is needed because counting trailing
// zeros of 0 is undefined.
int64_t VertexGridMask::FindFirstSet() const
{
    for (size_t word = 0; word < m_Bits.size(); ++word)
        if (m_Bits[word] != 0)
            return int64_t(word * 64 + size_t(__builtin_ctzll(m_Bits[word])));
    return -1;
}

// ---------------------------------------------------------------------------------------
namespace
{
// Moore neighbourhood in table order.
constexpr int32_t kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int32_t Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Table index of a sign pattern; -1 for (0, 0).
int32_t DirectionIndex(int32_t dx, int32_t dy)
{
    // The table goes round in eighth turns, so index differences modulo 8 measure how far a
    // direction turns.
    for (int32_t k = 0; k < 8; ++k)
        if (kDirections[k][0] == dx && kDirections[k][1] == dy)
            return k;
    return -1;
}
} // namespace

// Marks opaque pixels, grows them if asked and sets the four corners of each. Neighbouring pixels
// share corners, so a gap one pixel wide has no clear corner and closes up.
void OutlineGenerator::BuildMask(VertexGridMask& mask, const uint8_t* pixels, int32_t width, int32_t height, uint32_t alphaThreshold,
                                 int32_t dilation) const
{
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> opaque(count, 0);
    for (size_t p = 0; p < count; ++p)
        opaque[p] = pixels[p * 4 + 3] > alphaThreshold ? 1 : 0;
    if (dilation != 0 && width != 0 && height != 0)
    {
        // City-block distance to the nearest opaque pixel, by a forward and a backward pass.
        std::vector<int32_t> distance(count);
        // Larger than any distance inside the sprite, which is at most width + height - 2. It
        // stands for no opaque pixel found yet.
        const int32_t far = width + height;
        for (int32_t i = 0; i < height; ++i)
            for (int32_t j = 0; j < width; ++j)
            {
                const size_t p = size_t(i) * size_t(width) + size_t(j);
                if (opaque[p])
                {
                    distance[p] = 0;
                    continue;
                }
                int32_t d = far;
                if (i > 0)
                    d = std::min(d, distance[p - size_t(width)] + 1);
                if (j > 0)
                    d = std::min(d, distance[p - 1] + 1);
                distance[p] = d;
            }
        // The first pass saw just the neighbours before a pixel in row order; this one brings in
        // those after it.
        for (int32_t i = height - 1; i >= 0; --i)
            for (int32_t j = width - 1; j >= 0; --j)
            {
                const size_t p = size_t(i) * size_t(width) + size_t(j);
                int32_t d = distance[p];
                if (i + 1 < height)
                    d = std::min(d, distance[p + size_t(width)] + 1);
                if (j + 1 < width)
                    d = std::min(d, distance[p + 1] + 1);
                distance[p] = d;
            }
        // A row whose first pixel alone is opaque has distances 0, 1, 2, 3; dilation 2 makes the
        // first three opaque. A negative dilation adds nothing.
        for (size_t p = 0; p < count; ++p)
            if (distance[p] <= dilation)
                opaque[p] = 1;
    }
    // One more corner than pixels both ways. Pixel (3, 5) sets (3, 5), (4, 5), (3, 6) and (4, 6).
    mask.Reset(width + 1, height + 1);
    for (int32_t i = 0; i < height; ++i)
        for (int32_t j = 0; j < width; ++j)
            if (opaque[size_t(i) * size_t(width) + size_t(j)])
            {
                mask.Set(j, i);
                mask.Set(j + 1, i);
                mask.Set(j, i + 1);
                mask.Set(j + 1, i + 1);
            }
}

void OutlineGenerator::Generate(const uint8_t* pixels, int32_t width, int32_t height, uint32_t alphaThreshold, int32_t holes,
                                int32_t dilation, float reduction, float offset)
{
    m_Paths.clear();
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Two equal masks: tracing eats up the work mask, while the corner mask stays as built and
    // tells outlines from holes.
    BuildMask(m_CornerMask, pixels, width, height, alphaThreshold, dilation);
    BuildMask(m_WorkMask, pixels, width, height, alphaThreshold, dilation);

    std::vector<OutlineVertex> traced;
    int32_t orientation = kOutlineOuter;
    float area = 0.0f;
    float netArea = 0.0f;
    while (TraceNextContour(traced, orientation, area))
    {
        // The tracer has already taken this contour out of the work mask, so skipping it still
        // moves on.
        if (orientation == kOutlineHole && (holes & 1) == 0)
            continue;
        // With automatic reduction, holes under a quarter of the sprite's area are dropped: below
        // 1024 for 64 x 64.
        if (reduction < 0.0f && orientation == kOutlineHole && area < float(width) * float(height) * 0.25f)
            continue;
        const float signedArea = orientation == kOutlineOuter ? area : -area;
        m_Paths.emplace_back();
        m_Paths.back().Init(traced, width, height, orientation, signedArea, offset);
        netArea += signedArea;
    }
    // Has to wait for the tracing loop, since the choice depends on the area and points of all
    // kept paths together.
    if (reduction < 0.0f)
        reduction = ComputeAutoReduction(netArea);
    for (OutlinePath& path : m_Paths)
    {
        path.Simplify(reduction);
        for (OutlineVertex& v : path.points)
        {
            // Halves round up: 2.5 becomes 3 and -2.5 becomes -2. The stored bounds are not
            // updated by this.
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
}

float OutlineGenerator::ComputeAutoReduction(float netArea) const
{
    // The triangles the paths would make: two per hole, points - 2 per outer outline.
    float triangles = 0.0f;
    for (const OutlinePath& path : m_Paths)
        triangles += path.orientation == kOutlineHole ? 2.0f : float(path.points.size()) - 2.0f;
    // Also covers the case without paths, where the division would be by zero.
    if (!(triangles > 0.0f))
        return 0.0f;
    // More area per triangle means less reduction. A net area of 4096 with one 12-point outline
    // makes 10 triangles and gives 1 - 1.667 / 10, about 0.83.
    return std::clamp(1.0f - 0.00040690103f * netArea / triangles, 0.0f, 1.0f);
}

// Takes the first set corner, follows its contour, then flips the enclosed region in the work
// mask. Clear corners of a hole thereby become set and are found by a later call as a contour of
// their own; flipping the hole in turn brings back islands inside it.
bool OutlineGenerator::TraceNextContour(std::vector<OutlineVertex>& points, int32_t& orientation, float& area)
{
    const int32_t W = m_WorkMask.GetWidth();
    // A contour visits each corner a bounded number of times; the cap only guards the loop.
    const size_t maxSteps = size_t(W) * size_t(m_WorkMask.GetHeight()) * 4 + 16;
    for (;;)
    {
        points.clear();
        const int64_t s = m_WorkMask.FindFirstSet();
        if (s < 0)
            return false;
        const int32_t startX = int32_t(s % W), startY = int32_t(s / W);
        double twiceArea = 0.0;
        // A corner set in the work mask but clear in the original can only come from flipping, so
        // it belongs to a hole.
        orientation = m_CornerMask.Test(startX, startY) ? kOutlineOuter : kOutlineHole;
        // The start is the leftmost corner of the lowest row, so its left neighbour is clear or
        // off the grid and serves as the place the walk came from.
        int32_t prevX = startX - 1, prevY = startY, curX = startX, curY = startY;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            OutlineVertex v;
            v.x = float(curX);
            v.y = float(curY);
            points.push_back(v);
            int32_t nextX = 0, nextY = 0;
            if (!FindNextContourVertex(prevX, prevY, curX, curY, nextX, nextY))
                break;
            // Shoelace sum. Adding the term before testing for the start includes the closing
            // edge.
            twiceArea += double(curX) * double(nextY) - double(curY) * double(nextX);
            if (nextX == startX && nextY == startY)
                break;
            prevX = curX;
            prevY = curY;
            curX = nextX;
            curY = nextY;
        }
        // Comes before the size test, or a contour that is dropped would be found again forever.
        ClearTracedContour(points);
        area = float(twiceArea * 0.5);
        // Areas are measured between corners. A 2 x 2 pixel block has area 4 and stays, a 3 x 1
        // strip has 3 and goes. A hole is traced along its clear corners, so one of 3 x 3 pixels
        // measures 1 and goes.
        if (std::fabs(area) < 4.0f)
        {
            area = 0.0f;
            continue;
        }
        if ((area < 0.0f && orientation == kOutlineOuter) || (area > 0.0f && orientation == kOutlineHole))
            std::reverse(points.begin(), points.end());
        area = std::fabs(area);
        return true;
    }
}

// Looks round the current corner, starting one eighth past the direction it came from. That
// direction itself is tried last, so a dead end walks back. Coming from the left, the first look
// is at (-1, -1) and a straight step right is the fourth.
bool OutlineGenerator::FindNextContourVertex(int32_t prevX, int32_t prevY, int32_t curX, int32_t curY, int32_t& nextX,
                                             int32_t& nextY) const
{
    const int32_t back = DirectionIndex(Sign(float(prevX - curX)), Sign(float(prevY - curY)));
    if (back < 0)
        return false;
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t* d = kDirections[(back + 1 + i) % 8];
        if (m_WorkMask.Test(curX + d[0], curY + d[1]))
        {
            nextX = curX + d[0];
            nextY = curY + d[1];
            return true;
        }
    }
    return false;
}

void OutlineGenerator::ClearTracedContour(const std::vector<OutlineVertex>& points)
{
    if (points.empty())
        return;
    // Scan-line parity: every row the contour crosses toggles the span between the crossing
    // and the first point, so the region's inside ends up toggled an odd number of times.
    const int32_t x0 = int32_t(points[0].x);
    // Row of the run before the current one; at the start that is the last point, because the
    // contour is closed.
    int32_t c = int32_t(points.back().y);
    const size_t n = points.size();
    size_t i = 0;
    while (i < n)
    {
        int32_t px = int32_t(points[i].x), py = int32_t(points[i].y);
        size_t j = i + 1;
        // Points on one row form one crossing. Its end is the largest x when the path arrives from
        // a lower row and the smallest when it arrives from a higher one.
        for (; j < n && int32_t(points[j].y) == py; ++j)
        {
            const int32_t qx = int32_t(points[j].x);
            if ((qx > px && c < py) || (qx < px && c > py))
                px = qx;
        }
        const int32_t from = std::min(px, x0), to = std::max(px, x0);
        for (int32_t x = from; x < to; ++x)
            m_WorkMask.Toggle(x, py);
        // The path turns back to the row it came from, so it touches this row without crossing it.
        // The second toggle cancels the first.
        if (j < n && c != py && int32_t(points[j].y) == c)
            for (int32_t x = from; x < to; ++x)
                m_WorkMask.Toggle(x, py);
        c = py;
        i = j;
    }
    // The spans leave out their right end, so contour corners may be in either state and are
    // cleared outright. For a 3 x 3 block of corners the spans clear the middle one and this
    // clears the other eight.
    for (const OutlineVertex& v : points)
        m_WorkMask.Clear(int32_t(v.x), int32_t(v.y));
}

// Uses the bounds stored by Init, which include the offset but not the later simplification.
// Without paths rect is left as it was.
bool OutlineGenerator::GetRect(Rectf& rect) const
{
    if (m_Paths.empty())
        return false;
    float left = std::numeric_limits<float>::max(), bottom = left;
    float right = -left, top = -left;
    for (const OutlinePath& path : m_Paths)
    {
        left = std::min(left, path.bounds[0]);
        bottom = std::min(bottom, path.bounds[1]);
        right = std::max(right, path.bounds[2]);
        top = std::max(top, path.bounds[3]);
    }
    rect = Rectf(left, bottom, right - left, top - bottom);
    return true;
}

// Works on a copy, so the generator's own path keeps its points. The index must be below
// GetPathCount().
OutlinePath OutlineGenerator::GetCleanPath(size_t index) const
{
    OutlinePath path = m_Paths[index];
    RemoveCollinearPoints(path.points);
    return path;
}

// ---------------------------------------------------------------------------------------
int32_t OutlinePath::Wrap(int32_t i) const
{
    const int32_t n = int32_t(points.size());
    // The remainder of a negative number is negative in C++, hence the second step: for 8 points,
    // -1 gives -1 + 8 = 7. An empty path yields 0, which At must not be asked to read.
    return n == 0 ? 0 : ((i % n) + n) % n;
}

Vector2f OutlinePath::At(int32_t i) const
{
    const OutlineVertex& v = points[size_t(Wrap(i))];
    return Vector2f(v.x, v.y);
}

void OutlinePath::Init(const std::vector<OutlineVertex>& traced, int32_t width_, int32_t height_, int32_t orientation_,
                       float signedArea_, float offset)
{
    width = width_;
    height = height_;
    orientation = orientation_;
    signedArea = signedArea_;
    points = traced;
    // The order matters: the bounds are to include the offset, and the reference has to hold the
    // reduced points.
    ReduceStaircase(offset);
    UpdateBounds();
    referencePoints = points;
}

void OutlinePath::ReduceStaircase(float offset)
{
    const int32_t n = int32_t(points.size());
    if (n < 3)
        return;
    // Corners: where the step direction turns by more than one eighth, or a run has mixed
    // three directions.
    std::vector<int32_t> corners{0};
    uint32_t seen = 0;
    int32_t held = -1;
    for (int32_t i = 0; i < n; ++i)
    {
        // Points backwards along the path, which does no harm because just the turns between steps
        // are compared.
        const Vector2f step = At(i) - At(i + 1);
        const int32_t index = DirectionIndex(Sign(step.x), Sign(step.y));
        if (index < 0)
            continue;
        const int32_t d = (index + 1) % 8;
        seen |= 1u << d;
        if (held < 0)
        {
            held = d;
            continue;
        }
        const int32_t turn = std::abs(d - held);
        // Compared with the first direction of the run, the short way round: 7 and 0 differ by one
        // eighth and go on, 0 and 2 differ by two and make a corner.
        if (std::min(turn, 8 - turn) > 1 || __builtin_popcount(seen) >= 3)
        {
            corners.push_back(i);
            seen = 0;
            held = -1;
        }
    }
    std::vector<int32_t> kept;
    // Each span adds its end but not its start, so no corner is added twice. The last span closes
    // the path at corner 0.
    for (size_t c = 0; c < corners.size(); ++c)
        ReduceSpan(corners[c], corners[(c + 1) % corners.size()], kept);
    std::vector<OutlineVertex> reduced;
    reduced.reserve(kept.size());
    for (int32_t k : kept)
    {
        OutlineVertex v;
        v.x = points[size_t(k)].x;
        v.y = points[size_t(k)].y;
        reduced.push_back(v);
    }
    points.swap(reduced);
    // All normals are computed before any point moves; otherwise a moved neighbour would tilt the
    // next normal.
    for (int32_t i = 0; i < int32_t(points.size()); ++i)
        UpdateNormal(i);
    for (OutlineVertex& v : points)
    {
        // The shift is along the averaged normal: with offset 1 the square corner (10, 0) goes to
        // (10.71, -0.71), so its edges move by 0.71. For holes the normal points into the hole.
        v.x += offset * v.nx;
        v.y += offset * v.ny;
    }
}

void OutlinePath::ReduceSpan(int32_t a, int32_t b, std::vector<int32_t>& kept) const
{
    // The recursive split, with the spans still to do on a stack so that long staircases
    // cannot exhaust the call stack; spans come off in path order.
    const int32_t n = int32_t(points.size());
    std::vector<std::pair<int32_t, int32_t>> spans{{a, b}};
    while (!spans.empty())
    {
        const auto [from, to] = spans.back();
        spans.pop_back();
        if (to == from || to == Wrap(from + 1))
        {
            kept.push_back(to);
            continue;
        }
        const Vector2f pa = At(from), pb = At(to);
        const float A = pa.y - pb.y, B = pb.x - pa.x;
        int32_t farthest = from;
        float best = 0.0f;
        for (int32_t k = from, guard = 0; guard <= n; k = Wrap(k + 1), ++guard)
        {
            const Vector2f p = At(k);
            // Distance from the chord times the chord's length, which saves a square root. Both
            // ends give 0.
            const float value = std::fabs(A * (p.x - pa.x) + B * (p.y - pa.y));
            if (value > best)
            {
                best = value;
                farthest = k;
            }
            if (k == to)
                break;
        }
        // Allows half a pixel measured along the chord's minor axis. From (0, 0) to (4, 1) the
        // limit is 2: the point (2, 0) gives 2 and is dropped, (3, 0) gives 3 and splits the span.
        if (best <= std::max(std::fabs(A), std::fabs(B)) * 0.5f)
        {
            kept.push_back(to);
            continue;
        }
        // The second half goes on the stack first so that the first half comes off first. The
        // farthest point is neither end, so both halves are shorter and the splitting ends.
        spans.emplace_back(farthest, to);
        spans.emplace_back(from, farthest);
    }
}

void OutlinePath::UpdateBounds()
{
    float left = 3.4028235e38f, bottom = 3.4028235e38f;
    float right = 1.1754944e-38f, top = 1.1754944e-38f;
    for (const OutlineVertex& v : points)
    {
        left = std::min(left, v.x);
        bottom = std::min(bottom, v.y);
        right = std::max(right, v.x);
        top = std::max(top, v.y);
    }
    // Limits the box to the sprite, because the offset can push points beyond its edges. Simplify
    // later clips outer paths to this box.
    auto clampTo = [](float v, int32_t limit) { return v < 0.0f ? 0.0f : (v > float(limit) ? float(limit) : v); };
    bounds[0] = clampTo(left, width);
    bounds[1] = clampTo(bottom, height);
    bounds[2] = clampTo(right, width);
    bounds[3] = clampTo(top, height);
}
