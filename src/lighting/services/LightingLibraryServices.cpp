#include "lighting/services/LightingLibraryServices.h"

#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "lighting/culling/CullingGroup.h"
#include "lighting/settings/RenderSettings.h"

namespace
{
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
