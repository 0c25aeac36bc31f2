#pragma once
// TolvaEngine.SendMouseEvents: once per frame the engine calls DoSendMouseEvents, which finds
// the object under the pointer through every camera for three kinds of target and sends the
// mouse messages to them. Each kind keeps its own slot: 0 the legacy GUI layer, 1 the 3D ray
// test, 2 the 2D ray test, each with its own pairing of enter and exit, press and release.
#include "api/components/Camera.h"
#include "api/bindings/Marshalling.h"

namespace TolvaEngine
{
class SendMouseEvents : public System::Object
{
    CIL_CLASS(SendMouseEvents, System::Object)
public:
    SendMouseEvents() {}

    // The game object hit and the camera it was hit through; empty when both are null.
    struct HitInfo
    {
        CIL_VALUE_TYPE(HitInfo)
        CIL_FIELD(public, cilnat::Ref<GameObject>, target);
        CIL_FIELD(public, cilnat::Ref<Camera>, camera);

        HitInfo() = default;
        HitInfo(cilnat::Ref<GameObject> target, cilnat::Ref<Camera> camera) : target(target), camera(camera) {}

        // The target's send-message without a value and without requiring a receiver. A
        // target destroyed by an earlier receiver gets nothing.
        CIL_METHOD(public, void, Send, (cilnat::Ref<System::String> messageName) const);
        // Valid: target and camera both alive.
        CIL_STATIC_METHOD(public, bool, op_Implicit, (HitInfo exists));
        // The same target through the same camera, under the engine's equality.
        CIL_STATIC_METHOD(public, bool, SameAs, (HitInfo lhs, HitInfo rhs));

        // Reference fields never cross platform invoke: both copies raise.
        struct Record
        {
            void* target;
            void* camera;
        };
        using Marshal = api::FieldMarshalling<&HitInfo::target, &Record::target>;
    };

private:
    CIL_STATIC_FIELD(private, bool, mouseUsedByGUI);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<HitInfo>>, lastHits);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<HitInfo>>, pressedHits);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<HitInfo>>, currentHits);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<Camera>>>, cameraBuffer);
    // The seven message names, made once so that a frame allocates nothing.
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>>, messageNames);
    CIL_CLASS_CONSTRUCTOR();

public:
    // Called by the player loop once per frame (skipRTCameras 1).
    CIL_STATIC_METHOD(internal, void, DoSendMouseEvents, (int32_t skipRTCameras));
    // Called by the immediate-mode GUI when an event used the mouse: the next dispatch runs no
    // hit test.
    CIL_STATIC_METHOD(internal, void, SetMouseMoved, ());
    CIL_STATIC_METHOD(private, void, DispatchSlot, (int32_t slot, HitInfo hit));

private:
    // The GUI element under the point on the camera's GUI layer into hit; a camera without a
    // layer leaves hit as it was.
    static void HitTestGUILayer(cilnat::Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit);
};
} // namespace TolvaEngine
