/*
 * Turns a LightProbes object into a LightProbeData and keeps the latest one in a single static
 * cache. A request for the view first runs Rebuild if the dirty mark is set or the object's
 * instance ID differs from the cached one. Tetrahedra and occlusion are copied into arrays the
 * cache owns, while the coefficients and the lookup's data stay pointers into the probes. The
 * change callback only sets the mark, so the work waits for the next request.
 */
#include "lighting/probes/SceneLightProbes.h"

#include "camera/renderloops/LightProbeContext.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "lighting/probes/LightProbes.h"

namespace
{
struct SceneProbeView
{
    LightProbeData view;
    dynamic_array<LightProbeTetrahedron> cells{kMemDynamicArray};
    dynamic_array<LightProbeOcclusionRecord> occlusion{kMemDynamicArray};
    int32_t instanceID = 0;
    bool dirty = true;
    bool registered = false;
};
SceneProbeView gSceneProbes;

void MarkSceneProbesChanged() { gSceneProbes.dirty = true; }

bool WalkProbeMesh(const LightProbeData& data, const float position[3], int32_t hint, float weights[4], float& extra, int32_t& index)
{
    const LightProbeSetData* probes = static_cast<const LightProbeSetData*>(data.userData);
    if (probes == nullptr || probes->GetTetrahedronCount() == 0)
    {
        // weights and extra are left unwritten on this path, so a caller has to test the result
        // before reading them.
        index = -1;
        return false;
    }
    index = hint;
    probes->FindTetrahedron(Vector3f(position[0], position[1], position[2]), index, weights, extra);
    return true;
}

void Rebuild(SceneProbeView& out, const LightProbes& probes)
{
    const LightProbeSetData& data = probes.GetData();
    const dynamic_array<Tetrahedron>& tetrahedra = data.m_Tetrahedralization.m_Tetrahedra;
    // Both arrays reach their final size before data() is taken below; a resize after that could
    // move the storage and leave the view pointing at freed memory.
    out.cells.resize_initialized(tetrahedra.size());
    for (size_t i = 0; i < tetrahedra.size(); ++i)
        for (int k = 0; k < 4; ++k)
            out.cells[i].probes[k] = tetrahedra[i].indices[k];
    const dynamic_array<LightProbeOcclusion>& occlusion = probes.GetBakedLightOcclusion();
    out.occlusion.resize_initialized(occlusion.size());
    for (size_t i = 0; i < occlusion.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            out.occlusion[i].lightIndex[k] = occlusion[i].m_ProbeOcclusionLightIndex[k];
            out.occlusion[i].occlusion[k] = occlusion[i].m_Occlusion[k];
            out.occlusion[i].channel[k] = occlusion[i].m_OcclusionMaskChannel[k];
        }
    LightProbeData& view = out.view;
    // Starting from an empty view matters when the last probes had real-time coefficients and
    // these have none: the old pointer and count would otherwise stay.
    view = LightProbeData();
    view.tetrahedra = out.cells.data();
    view.tetrahedronCount = int32_t(out.cells.size());
    view.baked = probes.GetBakedCoefficients().data();
    view.bakedCount = int32_t(probes.GetBakedCoefficients().size());
    view.occlusion = out.occlusion.data();
    view.occlusionCount = int32_t(out.occlusion.size());
    if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes.GetRealtimeCoefficients())
    {
        view.realtime = realtime->data();
        view.realtimeCount = int32_t(realtime->size());
    }
    view.hasPositions = data.GetPositionCount() > 0;
    // WalkProbeMesh casts this pointer back to LightProbeSetData, so the two fields must be set as
    // a pair.
    view.userData = &data;
    view.findTetrahedron = &WalkProbeMesh;
    out.instanceID = probes.GetInstanceID();
    out.dirty = false;
}
} // namespace

const LightProbeData* GetLightProbeView(const LightProbes* probes)
{
    if (probes == nullptr)
    {
        gSceneProbes.instanceID = 0;
        return nullptr;
    }
    // There is one cache for all callers: switching between two objects rebuilds on each switch,
    // and a pointer returned earlier then shows the newer object's data.
    if (gSceneProbes.dirty || gSceneProbes.instanceID != probes->GetInstanceID())
        Rebuild(gSceneProbes, *probes);
    return &gSceneProbes.view;
}

const LightProbeData* GetSceneLightProbeView() { return GetLightProbeView(GetSceneLightProbes()); }

void InitializeSceneLightProbeView()
{
    if (!gSceneProbes.registered)
        gSceneProbes.registered = GlobalCallbacks::Get().lightProbesChanged.Register(&MarkSceneProbesChanged);
    gSceneProbes.dirty = true;
}

void CleanupSceneLightProbeView()
{
    if (gSceneProbes.registered)
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&MarkSceneProbesChanged);
    gSceneProbes.registered = false;
    gSceneProbes.cells.clear();
    gSceneProbes.occlusion.clear();
    gSceneProbes.view = LightProbeData();
    gSceneProbes.instanceID = 0;
    gSceneProbes.dirty = true;
}
