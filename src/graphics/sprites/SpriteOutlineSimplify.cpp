// Outline simplification: the cheapest vertex goes first, as long as the outline keeps
// enclosing the opaque pixels. A concave vertex is cut away (the outline grows by a
// triangle); a convex one goes by pushing its neighbours out along their normals until the
// new edge passes through it. A step that would make the path cross itself is refused.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/sprites/SpriteOutline.h"

namespace
{
float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }
// Twice the signed area of the triangle (x, y, z).
float Area(const Vector2f& x, const Vector2f& y, const Vector2f& z) { return Cross(y - x, z - x); }

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1). UpdateNormal passes in the reversed
// edge, so its result points to the right of travel, away from the opaque side.
Vector2f Perp(const Vector2f& v) { return Vector2f(-v.y, v.x); }

// Whether two floats are within maxUlps representable steps of each other.
bool WithinUlps(float a, float b, int32_t maxUlps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Remaps negative floats so that integer order follows float order and both zeros meet: -0.0
    // becomes 0 and the smallest negative subnormal becomes -1.
    if (ia < 0)
        ia = int32_t(0x80000000u - uint32_t(ia));
    if (ib < 0)
        ib = int32_t(0x80000000u - uint32_t(ib));
    // Taken in 64 bits because two floats of opposite sign can lie further apart than int32_t can
    // hold.
    return std::abs(int64_t(ia) - int64_t(ib)) <= maxUlps;
}

void MarkNotRemovable(OutlineVertex& v)
{
    // FindCheapestVertex skips negative costs, so the vertex stays out of the running until it is
    // on the work list again.
    v.cost = -1.0f;
    v.moveDistance = 0.0f;
}
} // namespace

// Starts from the reference points, so calls with different reductions do not build on each other.
// The first round evaluates every vertex; later rounds take just those RemoveCheapestVertex listed
// and leave the other costs as they are.
void OutlinePath::Simplify(float reduction)
{
    points = referencePoints;
    const int32_t n = int32_t(points.size());
    const float factor = reduction < 0.0f ? 1.0f : 1.0f - std::min(reduction, 1.0f);
    // With 40 points and reduction 0.75 the factor is 0.25 and the target 10. Reductions above 1
    // count as 1.
    int32_t target = int32_t(factor * float(n));
    if (n >= 5)
    {
        // A convex cost reads two neighbours on both sides, so five points are the least that keep
        // them distinct.
        target = std::max(target, 5);
        workList.clear();
        for (int32_t i = 0; i < n; ++i)
            workList.push_back(i);
        for (;;)
        {
            const int32_t m = int32_t(points.size());
            // Normals go in a pass of their own because a convex cost reads the normals of both
            // neighbours, which may come later in the list.
            for (int32_t index : workList)
            {
                UpdateNormal(Wrap(index));
                UpdateConvexity(Wrap(index));
            }
            for (int32_t index : workList)
            {
                const int32_t i = Wrap(index);
                if (points[size_t(i)].convexity >= 1)
                    UpdateConcaveCost(i);
                else
                    UpdateConvexCost(i);
            }
            // Emptied before the removal, which fills it again for the next round.
            workList.clear();
            const bool removed = RemoveCheapestVertex();
            if (m <= target || !removed)
                break;
        }
    }
    // Convex removals push points outward, possibly past the stored bounds, so outer paths are cut
    // back to them. Hole paths are left as they are.
    if (orientation == kOutlineOuter)
        ClipToBounds();
}

void OutlinePath::UpdateNormal(int32_t i)
{
    OutlineVertex& v = points[size_t(i)];
    if (points.size() < 3)
        return;
    // Averages the unit normals of the two adjoining edges. For P (0, 0), C (10, 0), N (10, 10)
    // they are (0, -1) and (1, 0), giving (0.71, -0.71). An edge shorter than 1e-5 adds nothing,
    // and edges that double back cancel to a zero normal.
    const Vector2f P = At(i - 1), C = At(i), N = At(i + 1);
    Vector2f e1(0, 0), e2(0, 0);
    const float l1 = Magnitude(P - C);
    if (l1 > 1e-5f)
        e1 = Perp(P - C) * (1.0f / l1);
    const float l2 = Magnitude(C - N);
    if (l2 > 1e-5f)
        e2 = Perp(C - N) * (1.0f / l2);
    const Vector2f sum = e1 + e2;
    const float l = Magnitude(sum);
    const Vector2f normal = l > 1e-5f ? sum * (1.0f / l) : Vector2f(0, 0);
    v.nx = normal.x;
    v.ny = normal.y;
}

void OutlinePath::UpdateConvexity(int32_t i)
{
    if (points.size() < 3)
        return;
    const Vector2f P = At(i - 1), C = At(i), N = At(i + 1);
    // Positive when C lies left of the line P to N, on the opaque side. The corner (0, 0), (10,
    // 0), (10, 10) gives -100, so it is convex. Points exactly in line are told apart by the
    // direction of travel alone.
    const float v = Cross(N - P, C - P);
    int32_t convexity;
    if (v > 0.0f)
        convexity = 1;
    else if (v < 0.0f)
        convexity = -1;
    else
        convexity = (P.y == N.y ? N.x < P.x : N.y > P.y) ? 1 : -1;
    points[size_t(i)].convexity = convexity;
}

void OutlinePath::UpdateConcaveCost(int32_t i)
{
    if (points.size() < 3)
        return;
    // Twice the area the cut adds. P (0, 0), N (10, 0) and C (5, 2) give 20. A point in line with
    // its neighbours costs 0 and goes first unless it carries accumulated cost.
    const float h = Area(At(i - 1), At(i + 1), At(i));
    OutlineVertex& v = points[size_t(i)];
    v.cost = h >= 0.0f ? h : -1.0f;
    v.moveDistance = 0.0f;
}

// Finds the distance t by which both neighbours must move along their normals for their new
// connecting edge to pass through C, then charges the area this adds. The neighbours' normals must
// be current.
void OutlinePath::UpdateConvexCost(int32_t i)
{
    if (points.size() < 5)
        return;
    OutlineVertex& v = points[size_t(i)];
    const OutlineVertex& vp = points[size_t(Wrap(i - 1))];
    const OutlineVertex& vn = points[size_t(Wrap(i + 1))];
    const Vector2f nP(vp.nx, vp.ny), nN(vn.nx, vn.ny);
    const Vector2f P = At(i - 1), C = At(i), N = At(i + 1), P2 = At(i - 2), N2 = At(i + 2);
    // Normals that point apart, are perpendicular or are parallel give no usable move.
    const float d = Dot(nP, nN);
    if (d < 0.0f || WithinUlps(d, 0.0f, 10) || WithinUlps(d, 1.0f, 10))
    {
        MarkNotRemovable(v);
        return;
    }
    // t places C on the line through P + t nP and N + t nN: E t² - F t + G = 0.
    const float E = nP.y * nN.x - nN.y * nP.x;
    const float F = (nN.x - nP.x) * (C.y - P.y) - (nN.y - nP.y) * (C.x - P.x) + nP.y * (P.x - N.x) - (P.y - N.y) * nP.x;
    const float G = (P.x - N.x) * (C.y - P.y) - (P.y - N.y) * (C.x - P.x);
    float t;
    // Without the square term the equation is linear, and dividing by E would blow up.
    if (std::fabs(E) < 1e-5f)
    {
        if (std::fabs(F) <= 1e-5f)
        {
            MarkNotRemovable(v);
            return;
        }
        t = G / F;
        // Written so that NaN also ends up at -1, which the sign test further down rejects.
        if (!(t > -1.0f))
            t = -1.0f;
    }
    else
    {
        const float disc = F * F - 4.0f * E * G;
        if (disc < 0.0f)
        {
            MarkNotRemovable(v);
            return;
        }
        const float root = std::sqrt(disc);
        const float r1 = (F + root) * 0.5f / E, r2 = (F - root) * 0.5f / E;
        // Two positive roots: take the shorter move. Otherwise the larger root is the one that can
        // still be non-negative. P (-4, 2), C (0, 0), N (4, 2) with normals (-0.6, -0.8) and (0.6,
        // -0.8) give E = -0.96, F = 4, G = 16 and roots -6.67 and 2.5, so t = 2.5 and the new edge
        // runs from (-5.5, 0) to (5.5, 0).
        t = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (!(t >= 0.0f))
    {
        MarkNotRemovable(v);
        return;
    }
    const Vector2f Pm = P + nP * t, Nm = N + nN * t;
    // Twice the area of the four slivers between the old and the new outline, in the same unit as
    // the concave cost so that both kinds can be compared.
    v.cost = Area(P2, Pm, P) + Area(Pm, C, P) + Area(C, Nm, N) + Area(Nm, N2, N);
    v.moveDistance = t;
}

// Ranks by own cost plus accumulated cost, which steers removals away from places already changed.
// Equal totals go to the lowest index; negative and NaN costs are passed over.
int32_t OutlinePath::FindCheapestVertex() const
{
    int32_t best = -1;
    float bestCost = 0.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& v = points[i];
        if (!(v.cost >= 0.0f))
            continue;
        const float total = v.cost + v.accumulatedCost;
        if (best < 0 || total < bestCost)
        {
            best = int32_t(i);
            bestCost = total;
        }
    }
    return best;
}

bool OutlinePath::RemoveCheapestVertex()
{
    const int32_t m = int32_t(points.size());
    if (m < 5)
        return false;
    // A refused candidate gets cost -1, so the next search yields another one and the loop ends
    // after at most one try per vertex.
    for (int32_t attempt = 0; attempt <= m; ++attempt)
    {
        const int32_t d = FindCheapestVertex();
        if (d < 0)
            return false;
        OutlineVertex& C = points[size_t(d)];
        OutlineVertex& vp = points[size_t(Wrap(d - 1))];
        OutlineVertex& vn = points[size_t(Wrap(d + 1))];
        const Vector2f P = At(d - 1), N = At(d + 1);
        if (C.convexity >= 1)
        {
            if (SegmentCrossesPath(P, N))
            {
                C.cost = -1.0f;
                continue;
            }
            // Just the vertex's own cost is handed on; what it had accumulated itself goes with
            // it.
            vp.accumulatedCost += C.cost;
            vn.accumulatedCost += C.cost;
            workList.push_back(d);
            workList.push_back(Wrap(d + 1));
        }
        else
        {
            const float t = C.moveDistance;
            // Both new positions are worked out before anything is written, so a refusal leaves
            // the path untouched.
            const Vector2f Pm = P + Vector2f(vp.nx, vp.ny) * t, Nm = N + Vector2f(vn.nx, vn.ny) * t;
            if (SegmentCrossesPath(At(d - 2), Pm) || SegmentCrossesPath(Pm, Nm) || SegmentCrossesPath(Nm, At(d + 2)))
            {
                C.cost = -1.0f;
                continue;
            }
            vp.x = Pm.x;
            vp.y = Pm.y;
            vn.x = Nm.x;
            vn.y = Nm.y;
            vp.accumulatedCost += C.cost;
            vn.accumulatedCost += C.cost;
            workList.push_back(Wrap(d - 2));
            workList.push_back(Wrap(d - 1));
            workList.push_back(Wrap(d + 1));
            workList.push_back(Wrap(d + 2));
        }
        // The references C, vp and vn are invalid from here on. Later indices move down by one:
        // after erasing 4, the listed 2, 3, 5, 6 become 2, 3, 4, 5.
        points.erase(points.begin() + d);
        for (int32_t& index : workList)
            if (index > d)
                --index;
        return true;
    }
    return false;
}

// Tests a planned edge a..b against the path as it stands, before the vertex is erased.
bool OutlinePath::SegmentCrossesPath(const Vector2f& a, const Vector2f& b) const
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& s = points[(i + n - 1) % n];
        const OutlineVertex& e = points[i];
        const Vector2f S(s.x, s.y), E(e.x, e.y);
        // Edges that share an end point with the segment would meet it there and be reported, so
        // they are left out. The comparison is by coordinates, not by index.
        if (S == a || E == b || S == b || E == a)
            continue;
        const float denom = (E.y - S.y) * (b.x - a.x) - (E.x - S.x) * (b.y - a.y);
        // Parallel edges, including ones lying on the segment, count as not crossing, and the
        // divisions need a nonzero denominator.
        if (std::fabs(denom) < 1e-5f)
            continue;
        const float vNum = (E.x - S.x) * (a.y - S.y) - (E.y - S.y) * (a.x - S.x);
        const float uNum = (a.y - S.y) * (b.x - a.x) - (a.x - S.x) * (b.y - a.y);
        // v is the position of the meeting point along a..b, u the position along the path edge.
        const double v = double(vNum) / double(denom);
        const double u = double(uNum) / double(denom);
        if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)
            return true;
    }
    return false;
}

namespace
{
enum ClipSide
{
    kClipLeft,
    kClipRight,
    kClipBottom,
    kClipTop
};

// A point exactly on the bound is inside, so points that define the bounds survive the clipping.
bool InsideBound(const Vector2f& p, ClipSide side, float bound)
{
    switch (side)
    {
    case kClipLeft: return p.x >= bound;
    case kClipRight: return p.x <= bound;
    case kClipBottom: return p.y >= bound;
    case kClipTop: return p.y <= bound;
    }
    return true;
}

// The two points lie on different sides of the bound. Inside (2, 1), outside (6, 3) and a top
// bound of 2 give slope 0.5, intercept 0 and the crossing (4, 2).
Vector2f CrossBound(const Vector2f& inside, const Vector2f& outside, ClipSide side, float bound)
{
    const float m = (outside.y - inside.y) / (outside.x - inside.x);
    const double c = double(inside.y) - double(inside.x) * double(m);
    if (side == kClipLeft || side == kClipRight)
        return Vector2f(bound, float(c + double(m) * double(bound)));
    // A vertical edge has no finite slope; its x is the answer.
    if (std::isinf(m) || std::isnan(m))
        return Vector2f(inside.x, bound);
    return Vector2f(float((double(bound) - c) / double(m)), bound);
}
} // namespace

// Sutherland-Hodgman clipping: one side at a time, with the result of one side as the input of the
// next. The new points carry just x and y, so this has to come after the simplification.
void OutlinePath::ClipToBounds()
{
    const ClipSide sides[4] = {kClipLeft, kClipRight, kClipBottom, kClipTop};
    // Reordered to match sides, since bounds is stored as left, bottom, right, top.
    const float limits[4] = {bounds[0], bounds[2], bounds[1], bounds[3]};
    for (int k = 0; k < 4; ++k)
    {
        const size_t n = points.size();
        if (n == 0)
            return;
        std::vector<OutlineVertex> clipped;
        clipped.reserve(n + 4);
        auto add = [&clipped](const Vector2f& p) {
            OutlineVertex v;
            v.x = p.x;
            v.y = p.y;
            clipped.push_back(v);
        };
        // Edges p[i - 1] -> p[i] for i = 1 .. n - 1, then the closing edge to point 0: a
        // path wholly inside comes out rotated by one.
        for (size_t k2 = 1; k2 <= n; ++k2)
        {
            const OutlineVertex& s = points[k2 - 1];
            const OutlineVertex& e = points[k2 % n];
            const Vector2f S(s.x, s.y), E(e.x, e.y);
            const bool sIn = InsideBound(S, sides[k], limits[k]), eIn = InsideBound(E, sides[k], limits[k]);
            if (eIn && sIn)
                add(E);
            else if (eIn)
            {
                add(CrossBound(E, S, sides[k], limits[k]));
                add(E);
            }
            else if (sIn)
                add(CrossBound(S, E, sides[k], limits[k]));
        }
        points.swap(clipped);
    }
}
