#include "lighting/services/LightingLibraryServices.h"

#include "camera/lighting/LightingServices.h"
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

    void ApplyRenderSettingsShaderValues(ShaderPassContext&) override
    {
        if (const RenderSettings* settings = GetRenderSettings())
            settings->SetupAmbient();
    }

    float GetFlareFogDensity() override
    {
        const RenderSettings* settings = GetRenderSettings();
        return settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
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
