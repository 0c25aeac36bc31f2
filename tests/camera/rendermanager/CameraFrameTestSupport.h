#pragma once
// The camera frame tests' world: cameras whose game objects record the camera messages
// ("OnPreCull", "OnPreRender", "OnPostRender", "OnWillRenderObject") into one event log and
// run a test hook on each, managed camera events that record into the same log, and a
// lighting stand-in that counts reflection probe updates.
#include <functional>
#include <string>
#include <vector>

#include "../camera/CameraRenderTestSupport.h"
#include "camera/camera/CameraRender.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
#include "objects/gameobject/Component.h"

// Records "<message>:<game object>" and then runs the hook.
class CameraEventRecorder : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(CameraEventRecorder, Tolva::Component)
public:
    CameraEventRecorder(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    // Its game object's renderers are marked to send it "OnWillRenderObject".
    uint32_t GetSupportedMessages() override { return 1u << (uint32_t(kOnWillRenderObject.messageID) % 32u); }
};

namespace cameratest
{
void RegisterCameraTestClasses();

std::vector<std::string>& CameraEventLog();
// (message, game object) after each recorded message; empty for none.
std::function<void(const std::string&, GameObject&)>& CameraEventHook();

class RecordingScriptEvents : public CameraScriptEvents
{
public:
    RecordingScriptEvents() { SetCameraScriptEvents(this); }
    ~RecordingScriptEvents() override { SetCameraScriptEvents(nullptr); }
    RecordingScriptEvents(const RecordingScriptEvents&) = delete;
    RecordingScriptEvents& operator=(const RecordingScriptEvents&) = delete;
    void FireOnPreCull(Camera& camera) override { Record("FireOnPreCull", camera); }
    void FireOnPreRender(Camera& camera) override { Record("FireOnPreRender", camera); }
    void FireOnPostRender(Camera& camera) override { Record("FireOnPostRender", camera); }
    void CallOnRenderObject(Behaviour& behaviour) override;
    bool IsScriptingAvailable() override { return scriptingAvailable; }
    // The managed pipeline's loop: recorded as "DoRenderLoop" with the camera count, then
    // onRenderLoop runs.
    void DoRenderLoop(Object& asset, Camera* const* cameras, int32_t count, void* context) override;
    // Records the game object's name in imageFilterObjects (not in the event log: every
    // camera made from code asks).
    void AddImageFilters(GameObject& gameObject) override;
    std::vector<std::string> imageFilterObjects;
    // Runs on each "OnRenderObject" after it is recorded.
    std::function<void(Behaviour&)> onRenderObject;
    bool scriptingAvailable = false;
    std::function<void(Object&, Camera* const*, int32_t, void*)> onRenderLoop;

private:
    static void Record(const char* event, Camera& camera);
};

class ProbeCountingLighting : public NullLightingServices
{
public:
    ProbeCountingLighting() { SetLightingServices(this); }
    ~ProbeCountingLighting() override { SetLightingServices(nullptr); }
    ProbeCountingLighting(const ProbeCountingLighting&) = delete;
    ProbeCountingLighting& operator=(const ProbeCountingLighting&) = delete;
    void UpdateReflectionProbes() override { ++probeUpdates; }
    void CullCullingGroups(const SceneCullingParameters&, int32_t cameraInstanceID) override
    {
        if (onCullCullingGroups)
            onCullCullingGroups(cameraInstanceID);
    }
    bool UsesShadowmaskLightmaps() override { return shadowmaskLightmaps; }
    bool AreShadowsEnabled() override { return shadowsEnabled; }
    bool shadowsEnabled = false;
    int probeUpdates = 0;
    bool shadowmaskLightmaps = false;
    // Runs where the culling groups of a camera would send their events.
    std::function<void(int32_t)> onCullCullingGroups;
};

// A perform-render function that logs "Perform:<camera>:<path>".
class RecordingPerform : public CameraPerformRenderFunction
{
public:
    void Perform(Camera* camera, int32_t renderingPath, CullResults* results) override;
    std::function<void(Camera&)> hook;
};

class CameraFrameWorld : public CameraRenderWorld
{
protected:
    void SetUp() override
    {
        CameraRenderWorld::SetUp();
        CameraEventLog().clear();
        CameraEventHook() = nullptr;
    }
    void TearDown() override
    {
        CameraEventHook() = nullptr;
        CameraRenderWorld::TearDown();
    }
    Camera* MakeEventCamera(const char* name)
    {
        return MakeObject(name, {"Transform", "Camera", "CameraEventRecorder"})->QueryComponent<Camera>();
    }
    // The log entries that start with the prefix.
    static std::vector<std::string> Events(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& e : CameraEventLog())
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }
    static RenderManager& Manager() { return *GetRenderManager(); }
    void RenderFrame()
    {
        Manager().RenderOffscreenCameras();
        Manager().RenderDisplayCameras(0, nullptr);
    }

    RecordingScriptEvents m_Events;
    ProbeCountingLighting m_Lighting;
};
} // namespace cameratest
