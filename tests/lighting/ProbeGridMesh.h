#pragma once
// A probe mesh over a grid of nx x ny x nz cubes of the given size: every cube split into six
// tetrahedra around its main diagonal (the splits of neighbouring cubes share their faces),
// completed by the mesh builder with outer cells over the grid's hull.
#include <array>
#include <vector>

#include "lighting/probes/ProbeMeshBuilder.h"

namespace probetest
{
inline int32_t GridProbe(int x, int y, int z, int nx, int ny) { return int32_t((z * (ny + 1) + y) * (nx + 1) + x); }

inline bool MakeGridProbes(int nx, int ny, int nz, float size, LightProbeSetData& data)
{
    data.m_Positions.clear();
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x)
                data.m_Positions.push_back(Vector3f(float(x) * size, float(y) * size, float(z) * size));
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::array<int32_t, 4>> cells;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& order : kOrders)
                {
                    int at[3] = {x, y, z};
                    std::array<int32_t, 4> cell;
                    cell[0] = GridProbe(at[0], at[1], at[2], nx, ny);
                    for (int k = 0; k < 3; ++k)
                    {
                        ++at[order[k]];
                        cell[size_t(k + 1)] = GridProbe(at[0], at[1], at[2], nx, ny);
                    }
                    cells.push_back(cell);
                }
    return BuildProbeMesh(data.m_Positions, cells, data.m_Tetrahedralization);
}
} // namespace probetest
