#include "lighting/probes/ProbeMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
struct DVec
{
    double x = 0, y = 0, z = 0;
};
DVec ToD(const Vector3f& v) { return DVec{v.x, v.y, v.z}; }
DVec operator-(const DVec& a, const DVec& b) { return DVec{a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec operator+(const DVec& a, const DVec& b) { return DVec{a.x + b.x, a.y + b.y, a.z + b.z}; }
double DotD(const DVec& a, const DVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec CrossD(const DVec& a, const DVec& b) { return DVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

typedef std::array<int32_t, 3> FaceKey;
FaceKey SortedFace(int32_t a, int32_t b, int32_t c)
{
    FaceKey key{a, b, c};
    std::sort(key.begin(), key.end());
    return key;
}

// Inverse of the matrix whose columns are q0 - q3, q1 - q3, q2 - q3: maps p - q3 to the first
// three barycentric weights. False (and a zero map) for a flat cell.
bool SetInnerMatrix(const DVec q[4], Matrix3x4f& m)
{
    const DVec c0 = q[0] - q[3], c1 = q[1] - q[3], c2 = q[2] - q[3];
    const double det = DotD(c0, CrossD(c1, c2));
    const double scale = std::max({DotD(c0, c0), DotD(c1, c1), DotD(c2, c2)});
    m = Matrix3x4f();
    if (std::fabs(det) <= 1e-9 * scale * std::sqrt(scale))
        return false;
    // Rows of the inverse are the cross products of the other two columns over the determinant.
    const DVec rows[3] = {CrossD(c1, c2), CrossD(c2, c0), CrossD(c0, c1)};
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = float(rows[r].x / det);
        m.Get(r, 1) = float(rows[r].y / det);
        m.Get(r, 2) = float(rows[r].z / det);
    }
    return true;
}

// Delaunay tetrahedra of cospherical probes (the corners of a grid's cubes) include flat cells
// between two splits of one square. A zero map would accept every point with all its weight on
// vertex 3, so a flat cell is relabelled [a, b, v, u] with the face opposite v leading to the
// + side of its plane and the face opposite u to the - side, and given: the in-plane
// barycentric weights of a and b in the triangle (a, b, u), and -K times the height above the
// plane as the third weight. A point on the plane inside (a, b, u) is accepted with its true
// weights; above the plane the third weight, below it the fourth, sends the walk to that side.
void OrientFlatCell(const dynamic_array<Vector3f>& positions, ProbeSetTetrahedralization& mesh, size_t index,
                    const std::vector<DVec>& sideNormals, size_t innerCount)
{
    Tetrahedron& cell = mesh.m_Tetrahedra[index];
    DVec q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = ToD(positions[size_t(cell.indices[i])]);
    DVec normal;
    double best = 0.0;
    for (int i = 1; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
        {
            const DVec candidate = CrossD(q[i] - q[0], q[j] - q[0]);
            if (DotD(candidate, candidate) > best)
            {
                best = DotD(candidate, candidate);
                normal = candidate;
            }
        }
    if (best <= 0.0)
        return;
    const double length = std::sqrt(best);
    normal = DVec{normal.x / length, normal.y / length, normal.z / length};
    // The side of the plane each face's neighbour lies on (0: unknown).
    int side[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        const int32_t other = cell.neighbors[i];
        if (other < 0)
            continue;
        double height = 0.0;
        if (size_t(other) >= innerCount)
            height = DotD(normal, sideNormals[size_t(other) - innerCount]);
        else
            for (int32_t probe : mesh.m_Tetrahedra[size_t(other)].indices)
                height += DotD(normal, ToD(positions[size_t(probe)]) - q[0]);
        side[i] = height > 1e-9 ? 1 : (height < -1e-9 ? -1 : 0);
    }
    int up = -1, down = -1;
    for (int i = 0; i < 4; ++i)
    {
        if (side[i] > 0 && up < 0)
            up = i;
        if (side[i] < 0 && down < 0)
            down = i;
    }
    if (up < 0 || down < 0)
        return;
    int order[4];
    int next = 0;
    for (int i = 0; i < 4; ++i)
        if (i != up && i != down)
            order[next++] = i;
    order[2] = up;
    order[3] = down;
    const Tetrahedron old = cell;
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = old.indices[order[i]];
        cell.neighbors[i] = old.neighbors[order[i]];
    }
    const DVec a = q[order[0]], b = q[order[1]], u = q[order[3]];
    const DVec e0 = a - u, e1 = b - u;
    const double g00 = DotD(e0, e0), g01 = DotD(e0, e1), g11 = DotD(e1, e1);
    const double det = g00 * g11 - g01 * g01;
    if (std::fabs(det) <= 1e-12 * g00 * g11)
        return;
    const double i00 = g11 / det, i01 = -g01 / det, i11 = g00 / det;
    const DVec row0{i00 * e0.x + i01 * e1.x, i00 * e0.y + i01 * e1.y, i00 * e0.z + i01 * e1.z};
    const DVec row1{i01 * e0.x + i11 * e1.x, i01 * e0.y + i11 * e1.y, i01 * e0.z + i11 * e1.z};
    const double k = 1e3 / std::sqrt(std::max(g00, g11));
    const DVec row2{-k * normal.x, -k * normal.y, -k * normal.z};
    const DVec rows[3] = {row0, row1, row2};
    cell.matrix = Matrix3x4f();
    for (int r = 0; r < 3; ++r)
    {
        cell.matrix.Get(r, 0) = float(rows[r].x);
        cell.matrix.Get(r, 1) = float(rows[r].y);
        cell.matrix.Get(r, 2) = float(rows[r].z);
    }
}

// The point p lies in the plane of the triangle q_i + t r_i where
// f(t) = (p - q0 - t r0) . ((A + t A') x (B + t B')) = 0 with A = q1 - q0, A' = r1 - r0,
// B = q2 - q0, B' = r2 - r0. Its coefficients are affine in p; a row holds (p's factors,
// constant). A true cubic is stored monic (marker -1), otherwise the quadratic as it is (marker -2).
void SetOuterRows(const DVec q[3], const DVec r[3], Tetrahedron& cell)
{
    const DVec A = q[1] - q[0], Ad = r[1] - r[0], B = q[2] - q[0], Bd = r[2] - r[0];
    const DVec C0 = CrossD(A, B);
    const DVec C1 = CrossD(A, Bd) + CrossD(Ad, B);
    const DVec C2 = CrossD(Ad, Bd);
    const double c3 = -DotD(r[0], C2);
    // Each coefficient k is X_k . p - X_k . q0 - y_k.
    struct Affine
    {
        DVec factor;
        double constant;
    };
    const Affine c2{C2, -DotD(q[0], C2) - DotD(r[0], C1)};
    const Affine c1{C1, -DotD(q[0], C1) - DotD(r[0], C0)};
    const Affine c0{C0, -DotD(q[0], C0)};
    const double scale = std::max({std::sqrt(DotD(C0, C0)), std::sqrt(DotD(C1, C1)), std::sqrt(DotD(C2, C2)), 1e-30});
    double divisor = 1.0;
    if (std::fabs(c3) > 1e-6 * scale)
    {
        cell.indices[3] = -1;
        divisor = c3;
    }
    else
    {
        // The leading coefficient depends on the point, so the quadratic stays as it is.
        cell.indices[3] = -2;
    }
    const Affine rows[3] = {c2, c1, c0};
    for (int k = 0; k < 3; ++k)
    {
        cell.matrix.Get(k, 0) = float(rows[k].factor.x / divisor);
        cell.matrix.Get(k, 1) = float(rows[k].factor.y / divisor);
        cell.matrix.Get(k, 2) = float(rows[k].factor.z / divisor);
        cell.matrix.Get(k, 3) = float(rows[k].constant / divisor);
    }
}
} // namespace

bool BuildProbeMesh(const dynamic_array<Vector3f>& positions, const std::vector<std::array<int32_t, 4>>& cells,
                    ProbeSetTetrahedralization& mesh)
{
    mesh.m_Tetrahedra.clear();
    mesh.m_HullRays.clear();
    const int32_t probeCount = int32_t(positions.size());
    for (const std::array<int32_t, 4>& cell : cells)
        for (int32_t probe : cell)
            if (probe < 0 || probe >= probeCount)
                return false;

    const size_t innerCount = cells.size();
    mesh.m_Tetrahedra.resize_initialized(innerCount);
    std::vector<size_t> flatCells;
    std::map<FaceKey, std::pair<int32_t, int>> openFaces;
    for (size_t t = 0; t < innerCount; ++t)
    {
        Tetrahedron& cell = mesh.m_Tetrahedra[t];
        DVec q[4];
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = cells[t][size_t(i)];
            cell.neighbors[i] = -1;
            q[i] = ToD(positions[size_t(cell.indices[i])]);
        }
        if (!SetInnerMatrix(q, cell.matrix))
            flatCells.push_back(t);
        for (int i = 0; i < 4; ++i)
        {
            const FaceKey key = SortedFace(cell.indices[(i + 1) % 4], cell.indices[(i + 2) % 4], cell.indices[(i + 3) % 4]);
            auto found = openFaces.find(key);
            if (found == openFaces.end())
            {
                openFaces.emplace(key, std::make_pair(int32_t(t), i));
                continue;
            }
            Tetrahedron& other = mesh.m_Tetrahedra[size_t(found->second.first)];
            if (other.neighbors[found->second.second] != -1)
            {
                mesh.m_Tetrahedra.clear();
                return false;
            }
            cell.neighbors[i] = found->second.first;
            other.neighbors[found->second.second] = int32_t(t);
            openFaces.erase(found);
        }
    }

    // The faces left open are the hull: one outer cell each, its triangle turned so that
    // (q2 - q0) x (q1 - q0) points away from the probes' centroid, which lies inside the convex
    // hull (the inner cell's fourth probe may lie in the face's plane when the cell is flat).
    DVec centroid;
    for (const Vector3f& p : positions)
        centroid = centroid + ToD(p);
    if (!positions.empty())
        centroid = DVec{centroid.x / double(positions.size()), centroid.y / double(positions.size()), centroid.z / double(positions.size())};
    struct HullFace
    {
        int32_t probes[3];
        int32_t inner;
        DVec normal;
    };
    std::vector<HullFace> hull;
    std::vector<DVec> raySums(positions.size());
    for (const auto& entry : openFaces)
    {
        const Tetrahedron& inner = mesh.m_Tetrahedra[size_t(entry.second.first)];
        const int opposite = entry.second.second;
        HullFace face{{inner.indices[(opposite + 1) % 4], inner.indices[(opposite + 2) % 4], inner.indices[(opposite + 3) % 4]},
                      entry.second.first,
                      {}};
        const DVec q0 = ToD(positions[size_t(face.probes[0])]);
        DVec out = CrossD(ToD(positions[size_t(face.probes[2])]) - q0, ToD(positions[size_t(face.probes[1])]) - q0);
        if (DotD(out, centroid - q0) > 0.0)
        {
            std::swap(face.probes[1], face.probes[2]);
            out = DVec{-out.x, -out.y, -out.z};
        }
        const double length = std::sqrt(DotD(out, out));
        if (length > 0.0)
            face.normal = DVec{out.x / length, out.y / length, out.z / length};
        for (int32_t probe : face.probes)
            raySums[size_t(probe)] = raySums[size_t(probe)] + face.normal;
        hull.push_back(face);
    }
    mesh.m_HullRays.resize_initialized(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const double length = std::sqrt(DotD(raySums[i], raySums[i]));
        if (length > 0.0)
            mesh.m_HullRays[i] = Vector3f(float(raySums[i].x / length), float(raySums[i].y / length), float(raySums[i].z / length));
    }

    // Outer cells after the inner ones; across the edge opposite vertex i lies the outer cell
    // of the other hull triangle on that edge.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int>> openEdges;
    for (size_t h = 0; h < hull.size(); ++h)
    {
        const HullFace& face = hull[h];
        const int32_t index = int32_t(innerCount + h);
        Tetrahedron outer;
        DVec q[3], r[3];
        for (int i = 0; i < 3; ++i)
        {
            outer.indices[i] = face.probes[i];
            outer.neighbors[i] = -1;
            q[i] = ToD(positions[size_t(face.probes[i])]);
            r[i] = ToD(mesh.m_HullRays[size_t(face.probes[i])]);
        }
        outer.neighbors[3] = face.inner;
        SetOuterRows(q, r, outer);
        Tetrahedron& inner = mesh.m_Tetrahedra[size_t(face.inner)];
        for (int i = 0; i < 4; ++i)
            if (inner.neighbors[i] == -1 &&
                SortedFace(inner.indices[(i + 1) % 4], inner.indices[(i + 2) % 4], inner.indices[(i + 3) % 4]) ==
                    SortedFace(face.probes[0], face.probes[1], face.probes[2]))
                inner.neighbors[i] = index;
        for (int i = 0; i < 3; ++i)
        {
            const int32_t a = face.probes[(i + 1) % 3], b = face.probes[(i + 2) % 3];
            const std::pair<int32_t, int32_t> key(std::min(a, b), std::max(a, b));
            auto found = openEdges.find(key);
            if (found == openEdges.end())
            {
                openEdges.emplace(key, std::make_pair(index, i));
                continue;
            }
            outer.neighbors[i] = found->second.first;
            mesh.m_Tetrahedra[size_t(found->second.first)].neighbors[found->second.second] = index;
            openEdges.erase(found);
        }
        mesh.m_Tetrahedra.push_back(outer);
    }
    std::vector<DVec> hullNormals;
    for (const HullFace& face : hull)
        hullNormals.push_back(face.normal);
    for (size_t t : flatCells)
        OrientFlatCell(positions, mesh, t, hullNormals, innerCount);
    return true;
}
