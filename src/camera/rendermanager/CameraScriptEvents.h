#pragma once
// The managed side of the camera events: the static "FireOnPreCull", "FireOnPreRender" and
// "FireOnPostRender" of the managed camera class, and a behaviour's "OnRenderObject". The
// scripting layer installs its implementation; until then the Null events do nothing, as
// when no scripts are loaded. Main thread only.
#include <cstdint>

class Behaviour;
class Camera;
class GameObject;
class Object;

class CameraScriptEvents
{
public:
    virtual ~CameraScriptEvents() = default;
    virtual void FireOnPreCull(Camera& camera) = 0;
    virtual void FireOnPreRender(Camera& camera) = 0;
    virtual void FireOnPostRender(Camera& camera) = 0;
    // Nothing when the behaviour's script instance is gone or its game object is inactive;
    // the script's start runs first when it has not started.
    virtual void CallOnRenderObject(Behaviour& behaviour) = 0;
    // Whether managed code can run (a scriptable render pipeline needs it).
    virtual bool IsScriptingAvailable() = 0;
    // The managed render pipeline's "DoRenderLoop_Internal" with the pipeline asset's managed
    // object, an array of the cameras' wrappers and the native render context; a managed
    // exception is caught and logged.
    virtual void DoRenderLoop(Object& pipelineAsset, Camera* const* cameras, int32_t count, void* context) = 0;
    // Every enabled, registered script behaviour of the game object with "OnRenderImage"
    // registers its image filter with the object's camera again.
    virtual void AddImageFilters(GameObject& gameObject) = 0;
};

class NullCameraScriptEvents : public CameraScriptEvents
{
public:
    void FireOnPreCull(Camera&) override {}
    void FireOnPreRender(Camera&) override {}
    void FireOnPostRender(Camera&) override {}
    void CallOnRenderObject(Behaviour&) override {}
    bool IsScriptingAvailable() override { return false; }
    void DoRenderLoop(Object&, Camera* const*, int32_t, void*) override {}
    void AddImageFilters(GameObject&) override {}
};

CameraScriptEvents& GetCameraScriptEvents();
// Null restores the Null events.
void SetCameraScriptEvents(CameraScriptEvents* events);
