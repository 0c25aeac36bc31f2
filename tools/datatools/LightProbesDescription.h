#pragma once
// What a description adds to a "LightProbes" asset beyond its serialized fields:
//
//   {"name": "Probes", "class": "LightProbes",
//    "probes": {"positions": [[x, y, z], ...],
//               "coefficients": [[27 floats], ...],
//               "occlusion": [{"lights": [...], "occlusion": [...], "channels": [...]}, ...]}}
//
// The positions are tetrahedralized here (Delaunay tetrahedra by qhull, "d Qt Qbb Qz"), and
// the mesh the engine walks is completed from them: neighbours, inverse barycentric maps, the
// hull's outer cells and the probes' hull rays. "coefficients" gives one SH per probe (zeros
// when absent); "occlusion" one entry of up to four lights per probe (none when absent).
#include <string>

#include <rapidjson/document.h>

class LightProbes;

bool ApplyLightProbesDescription(LightProbes& probes, const rapidjson::Value& description, const std::string& jp, std::string& error);
