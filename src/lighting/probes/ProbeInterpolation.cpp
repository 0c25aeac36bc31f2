// The walk through the probe mesh: from a start cell, step across the face of the most
// negative weight until a cell holds the point. Inside the hull the weights are barycentric;
// an outer cell first finds the ray parameter t at which the triangle swept along its hull
// rays passes through the point, then takes the point's barycentric weights in that
// triangle.
#include <cmath>

#include "lighting/probes/LightProbes.h"

namespace
{
Vector3f ProbePosition(const LightProbeSetData& data, int32_t probe)
{
    return probe >= 0 && probe < data.GetPositionCount() ? data.m_Positions[size_t(probe)] : Vector3f(0, 0, 0);
}

Vector3f HullRay(const LightProbeSetData& data, int32_t probe)
{
    const dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    return probe >= 0 && size_t(probe) < rays.size() ? rays[size_t(probe)] : Vector3f(0, 0, 0);
}

float ApplyRow(const Matrix3x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

// The smallest non-negative real root of t^3 + a t^2 + b t + c (the largest root when all
// are negative).
double SolveCubicRayParameter(double a, double b, double c)
{
    const double B = a / 3.0;
    const double Q = b / 3.0 - B * B;
    const double R = B * B * B - B * b / 2.0 + c / 2.0;
    const double D = Q * Q * Q + R * R;
    if (D > 0.0)
    {
        const double s = std::sqrt(D) - R;
        // A zero s would divide 0 by 0; the hull triangle itself (t = 0) stands in.
        if (s == 0.0)
            return 0.0;
        const double u = std::cbrt(s);
        return u - B - Q / u;
    }
    const double m = std::sqrt(-Q * Q * Q);
    // Q = R = 0: a triple root.
    if (m == 0.0)
        return -B;
    // Rounding can put -R/m a hair outside acos's domain.
    const double cosine = std::fmax(-1.0, std::fmin(1.0, -R / m));
    const double theta = std::acos(cosine);
    const double root = std::pow(m, 0.3333333333333333);
    const double k = root - Q / root;
    const double roots[3] = {k * std::cos(theta / 3.0) - B, k * std::cos((theta + 6.2831854820251465) / 3.0) - B,
                             k * std::cos((theta + 12.566370964050293) / 3.0) - B};
    double best = -1.0;
    bool found = false;
    double largest = roots[0];
    for (double r : roots)
    {
        largest = std::fmax(largest, r);
        if (r >= 0.0 && (!found || r < best))
        {
            best = r;
            found = true;
        }
    }
    return found ? best : largest;
}

float SolveQuadraticRayParameter(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    if (delta < 0.0f)
        return 0.0f;
    return (std::sqrt(delta) - b) / (2.0f * a);
}

void OuterCellWeights(const LightProbeSetData& data, const Tetrahedron& cell, const Vector3f& p, float weights[4], float& t)
{
    const Vector3f q0 = ProbePosition(data, cell.indices[0]);
    const Vector3f q1 = ProbePosition(data, cell.indices[1]);
    const Vector3f q2 = ProbePosition(data, cell.indices[2]);
    const float side = Dot(p - q0, Cross(q2 - q0, q1 - q0));
    t = side;
    if (side < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const float a = ApplyRow(cell.matrix, 0, p);
    const float b = ApplyRow(cell.matrix, 1, p);
    const float c = ApplyRow(cell.matrix, 2, p);
    t = cell.indices[3] == -1 ? float(SolveCubicRayParameter(a, b, c)) : SolveQuadraticRayParameter(a, b, c);
    const Vector3f w = TriangleBarycentric(q0 + HullRay(data, cell.indices[0]) * t, q1 + HullRay(data, cell.indices[1]) * t,
                                           q2 + HullRay(data, cell.indices[2]) * t, p);
    weights[0] = w.x;
    weights[1] = w.y;
    weights[2] = w.z;
    weights[3] = 0.0f;
}

void InnerCellWeights(const LightProbeSetData& data, const Tetrahedron& cell, const Vector3f& p, float weights[4])
{
    const Vector3f d = p - ProbePosition(data, cell.indices[3]);
    const Matrix3x4f& m = cell.matrix;
    weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
    weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
}

int NextFace(const float w[4])
{
    if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
        return 0;
    if (w[1] < w[2] && w[1] < w[3])
        return 1;
    return w[2] < w[3] ? 2 : 3;
}

// Twice the signed area of (p, b, c) in the plane of coordinates x and y.
float TwiceArea(const Vector3f& p, const Vector3f& b, const Vector3f& c, int x, int y)
{
    return (b[x] - p[x]) * (c[y] - p[y]) - (b[y] - p[y]) * (c[x] - p[x]);
}
} // namespace

Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int x = 1, y = 2;
    float area = n.x;
    if (ay > ax && ay >= az)
    {
        x = 0;
        y = 2;
        area = -n.y;
    }
    else if (az > ax && az > ay)
    {
        x = 0;
        y = 1;
        area = n.z;
    }
    const float u = TwiceArea(p, b, c, x, y) / area;
    const float v = TwiceArea(p, c, a, x, y) / area;
    return Vector3f(u, v, 1.0f - u - v);
}

void LightProbeSetData::GetCellWeights(int32_t index, const Vector3f& point, float weights[4], float& t) const
{
    const Tetrahedron& cell = m_Tetrahedralization.m_Tetrahedra[size_t(index)];
    if (cell.indices[3] < 0)
        OuterCellWeights(*this, cell, point, weights, t);
    else
        InnerCellWeights(*this, cell, point, weights);
}

void LightProbeSetData::FindTetrahedron(const Vector3f& point, int32_t& index, float weights[4], float& t) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int32_t n = int32_t(cells.size());
    if (index < 0 || index >= n)
        index = 0;
    int32_t current = index;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    t = 0.0f;
    for (int32_t step = 0; step < n; ++step)
    {
        const Tetrahedron& cell = cells[size_t(current)];
        GetCellWeights(current, point, weights, t);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        if (current == beforePrevious)
            break;
        const int32_t next = cell.neighbors[NextFace(weights)];
        if (next < 0 || next >= n || step + 1 == n)
            break;
        beforePrevious = previous;
        previous = current;
        current = next;
    }
    index = current;
}
