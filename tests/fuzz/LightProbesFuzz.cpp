// Fuzz target: light probes read from arbitrary bytes by the stream reader and by the
// converting reader with the class's own tree, then the probe mesh walked from every cell to
// pseudo-random points around the probes, with the probe lighting and occlusion blended the
// way the render loops read them. Data that survives the read must never send the walk or the
// blends outside their arrays.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "camera/renderloops/LightProbeContext.h"
#include "core/logging/Log.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/probes/SceneLightProbes.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

namespace
{
int SilentHook(int, const char*, va_list) { return 0; }

// At most this many cells are walked from, a few points each, to keep one input quick.
constexpr int32_t kMaxStartCells = 2048;
constexpr int kPointsPerCell = 3;

float NextUnit(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

void WalkEverywhere(LightProbes& probes, uint32_t seed)
{
    const LightProbeSetData& data = probes.GetData();
    const int32_t cells = data.GetTetrahedronCount();
    if (cells == 0)
        return;
    Vector3f low(-1, -1, -1), high(1, 1, 1);
    for (const Vector3f& p : data.m_Positions)
        for (int k = 0; k < 3; ++k)
        {
            if (std::isfinite(p[k]) && p[k] < low[k] && p[k] > -1e6f)
                low[k] = p[k];
            if (std::isfinite(p[k]) && p[k] > high[k] && p[k] < 1e6f)
                high[k] = p[k];
        }
    const LightProbeData* view = GetLightProbeView(&probes);
    if (view == nullptr)
        abort();
    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    context.Init(view, ambient, 0.5f);
    uint32_t state = seed;
    const int32_t starts = cells < kMaxStartCells ? cells : kMaxStartCells;
    for (int32_t start = 0; start < starts; ++start)
        for (int i = 0; i < kPointsPerCell; ++i)
        {
            Vector3f point;
            for (int k = 0; k < 3; ++k)
                point[k] = low[k] + (high[k] - low[k]) * (NextUnit(state) * 1.5f - 0.25f);
            int32_t index = start;
            float weights[4], t;
            data.FindTetrahedron(point, index, weights, t);
            if (index < 0 || index >= cells)
                abort();
            LightProbeSamplingCoordinates coordinates;
            const float at[3] = {point.x, point.y, point.z};
            context.FindTetrahedron(at, start, coordinates);
            SphericalHarmonicsL2 sh;
            context.InterpolateSH(coordinates, kProbeModeBakedAndRealtime, sh);
            float occlusion[4];
            context.InterpolateOcclusion(coordinates, occlusion);
            context.InterpolateOcclusionForLight(coordinates, int32_t(state & 7));
        }
}

void ReadBoth(const std::vector<uint8_t>& bytes, uint32_t seed)
{
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (ReadObjectBytesExactly(*probes, bytes))
        WalkEverywhere(*probes, seed);
    DestroySingleObject(probes);
    probes = static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    GenerateObjectTypeTree(*probes, tree, 0);
    if (ReadObjectConverting(*probes, tree, bytes))
        WalkEverywhere(*probes, seed);
    DestroySingleObject(probes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterLightingClasses(); });
        InitializeSceneLightProbeView();
        started = true;
    }
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data, data + size);
    ReadBoth(bytes, uint32_t(size) * 2654435761u);
    SetConsoleOutputHook(nullptr);
    return 0;
}
