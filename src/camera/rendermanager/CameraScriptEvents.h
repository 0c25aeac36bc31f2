#pragma once
// The managed side of the camera events: the static "FireOnPreCull", "FireOnPreRender" and
// "FireOnPostRender" of the managed camera class, and a behaviour's "OnRenderObject". The
// scripting layer installs its implementation; until then the Null events do nothing, as
// when no scripts are loaded. Main thread only.
class Behaviour;
class Camera;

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
};

class NullCameraScriptEvents : public CameraScriptEvents
{
public:
    void FireOnPreCull(Camera&) override {}
    void FireOnPreRender(Camera&) override {}
    void FireOnPostRender(Camera&) override {}
    void CallOnRenderObject(Behaviour&) override {}
};

CameraScriptEvents& GetCameraScriptEvents();
// Null restores the Null events.
void SetCameraScriptEvents(CameraScriptEvents* events);
