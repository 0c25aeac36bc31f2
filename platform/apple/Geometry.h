#pragma once
// Plane geometry of the view layer: points, sizes and rectangles in points (origin top left)
// and the affine transforms that rotate views. A transform maps (x, y) to
// (a x + c y + tx, b x + d y + ty); concatenating t1 with t2 applies t1 first.
namespace geom
{
struct Point
{
    double x = 0, y = 0;
};
struct Size
{
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect
{
    Point origin;
    Size size;
};
struct EdgeInsets
{
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
// All zeros: what a transition without a coordinator reports.
inline constexpr AffineTransform kZeroTransform = {0, 0, 0, 0, 0, 0};

AffineTransform MakeRotation(double angle);
AffineTransform Concat(const AffineTransform& first, const AffineTransform& second);
// The transform itself when it cannot be inverted.
AffineTransform Invert(const AffineTransform& t);
} // namespace geom
