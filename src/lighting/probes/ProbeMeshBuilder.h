#pragma once
// Completes a probe mesh for storing: given the probes and a tetrahedralization of them (made
// by the data builder), finds each cell's neighbours, the inner cells' inverse barycentric
// maps, the hull triangles with their outer cells and polynomial rows, and each hull probe's
// ray (the normalised sum of the unit normals of the hull triangles around it). Used when
// data is made, never while the engine runs.
#include <array>
#include <cstdint>
#include <vector>

#include "lighting/probes/LightProbes.h"

// False (and an empty mesh) when a cell names a probe that does not exist or a face is shared
// by more than two cells.
bool BuildProbeMesh(const dynamic_array<Vector3f>& positions, const std::vector<std::array<int32_t, 4>>& cells,
                    ProbeSetTetrahedralization& mesh);
