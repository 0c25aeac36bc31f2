#include "lighting/services/LightingLibraryServices.h"

#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "lighting/culling/CullingGroup.h"
#include "lighting/projectors/Projector.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "lighting/settings/RenderSettings.h"

namespace
{
// The geometry queue, for a projector whose shader has no run-time form.
constexpr int32_t kDefaultProjectorQueue = 2000;

class LightingLibraryServices : public NullLightingServices
{
public:
    // The skybox stays none until skybox drawing exists: a material the camera cannot draw
    // would leave its colour buffer uncleared.
    Material* GetSkyboxMaterial(const Camera&) override { return nullptr; }

    void GetAmbientProbe(SphericalHarmonicsL2& out, float& realtimeProbeWeight) override
    {
        realtimeProbeWeight = 1.0f;
        if (const RenderSettings* settings = GetRenderSettings())
            out = settings->GetEffectiveAmbientProbe();
        else
            out.Clear();
    }

    // No occlusion system exists: groups test their spheres against the culling planes.
    void CullCullingGroups(const SceneCullingParameters& parameters, int32_t cameraInstanceID) override
    {
        ::CullCullingGroups(parameters, cameraInstanceID, nullptr);
    }

    // Each projector sorts with its shader's render queue.
    void AddProjectorNodes(RenderNodeQueue& queue, const CullResults& results) override
    {
        const std::vector<const Projector*>& projectors = GetProjectorList();
        if (projectors.empty())
            return;
        ProjectorCamera camera;
        camera.cullingMask = results.sceneCullingParameters.cullingMask;
        camera.sceneMask = results.sceneCullingParameters.sceneMask;
        camera.replacementShader = results.replacementShader != nullptr;
        for (const Projector* projector : projectors)
        {
            const RuntimeShader* runtime = projector->shader != nullptr ? projector->shader->GetRuntimeShader() : nullptr;
            const int32_t sortValue = runtime != nullptr ? runtime->GetRenderQueue() : kDefaultProjectorQueue;
            const int32_t slot = queue.ReserveNextNode();
            if (AddProjectorToQueue(*projector, camera, sortValue, slot, queue, queue.GetMainThreadScratch()))
                queue.CommitNextNode();
        }
    }

    void ApplyRenderSettingsShaderValues(ShaderPassContext&) override
    {
        if (const RenderSettings* settings = GetRenderSettings())
            settings->SetupAmbient();
    }
};

LightingLibraryServices gServices;
} // namespace

void InstallLightingLibraryServices() { SetLightingServices(&gServices); }

void RemoveLightingLibraryServices()
{
    if (&GetLightingServices() == &gServices)
        SetLightingServices(nullptr);
}

LightingServices& GetLightingLibraryServices() { return gServices; }
