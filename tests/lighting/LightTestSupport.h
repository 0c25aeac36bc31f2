#pragma once
// Test lights as shared light records, and a camera looking down +z from the origin whose
// culling input the light tests start from.
#include <vector>

#include "camera/scopes/ProjectionPlanes.h"
#include "core/math/Quaternionf.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"

namespace lightingtest
{
// Owns the records it makes and takes them out of the registry at the end.
class TestLights
{
public:
    TestLights() = default;
    ~TestLights()
    {
        for (int32_t handle : m_Handles)
            LightRegistry::Get().Remove(handle);
        for (SharedLightData* light : m_Lights)
            light->Release();
    }
    TestLights(const TestLights&) = delete;
    TestLights& operator=(const TestLights&) = delete;

    // A light of the type at the position looking along forward, derived values computed.
    SharedLightData& Make(int32_t type, const Vector3f& position, const Vector3f& forward = Vector3f(0, 0, 1), float range = 10.0f,
                          float intensity = 1.0f)
    {
        SharedLightData* light = SharedLightData::Create(kMemTest);
        light->type = type;
        light->range = range;
        light->intensity = intensity;
        Quaternionf rotation;
        LookRotationToQuaternion(forward, std::abs(forward.y) > 0.99f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0), &rotation);
        light->UpdateMatrices(position, rotation);
        light->PrecalcDerived();
        m_Lights.push_back(light);
        return *light;
    }
    // Registers the light (after its fields are set), following the transform when one is named.
    SharedLightData& Register(SharedLightData& light, int32_t transformInstanceID = 0)
    {
        light.PrecalcDerived();
        m_Handles.push_back(LightRegistry::Get().Add(light, ~0ull, transformInstanceID));
        return light;
    }
    SharedLightData& Add(int32_t type, const Vector3f& position, const Vector3f& forward = Vector3f(0, 0, 1), float range = 10.0f,
                         float intensity = 1.0f)
    {
        return Register(Make(type, position, forward, range, intensity));
    }

private:
    std::vector<SharedLightData*> m_Lights;
    std::vector<int32_t> m_Handles;
};

// A perspective camera at the origin looking down +z (60 degrees, aspect 1, near 0.3, far 100).
struct TestCullingCamera
{
    TestCullingCamera()
    {
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        view.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, view, input.viewProjection[0]);
        input.viewProjection[1] = input.viewProjection[0];
        ExtractProjectionPlanes(input.viewProjection[0], planes);
        input.cullingPlanes = planes;
        input.cullingPlaneCount = 6;
        input.cameraPosition = Vector3f(0, 0, 0);
        input.viewDirection = Vector3f(0, 0, 1);
        input.nearDistance = 0.3f;
        input.farDistance = 100.0f;
        input.shadowDistance = 50.0f;
    }
    Plane planes[6];
    LightCullingInput input;
};
} // namespace lightingtest
