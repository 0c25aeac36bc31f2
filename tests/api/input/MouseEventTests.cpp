// The mouse-event dispatcher as the player loop drives it: scripted frames over recording
// cameras, GUI layers and a recording send-message, one table row per situation.
#include <gtest/gtest.h>
#include <gc/gc.h>

#include <cmath>
#include <map>
#include <vector>

#include "api/RecordingNatives.h"
#include "api/components/Camera.h"
#include "api/input/SendMouseEvents.h"
#include "api/ui/GUIElement.h"

using namespace ApiTests;
using namespace TolvaEngine;

namespace
{
// The defaults describe a camera that takes part in everything: a 100 by 100 rectangle, all bits
// set in both masks, no render texture and no GUI layer. Its clear flags are neither 1 nor 2, so a
// miss does not hide what an earlier camera hit.
struct CameraSetup
{
    Rect pixelRect = Rect(0, 0, 100, 100);
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    int32_t clearFlags = 4;
    bool renderTexture = false;
    const char* guiElement = nullptr;   // the label of the game object of the element its layer hits
};

// One step of a script: the first members are what the engine reports in that frame, and messages
// is what the dispatcher must send, in order.
struct Frame
{
    Vector3 mouse;
    bool down = false;
    bool held = false;
    bool guiUsedMouse = false;
    // The list may be shorter than the list of cameras. A camera without an entry hits nothing.
    std::vector<const char*> hits3D;   // per camera: the label of the game object hit, or null
    std::vector<const char*> hits2D;
    std::vector<std::string> messages;
};

// The engine world the natives answer from.
struct MouseWorld
{
    Vector3 mouse;
    bool down = false;
    bool held = false;
    std::vector<Ref<Camera>> cameras;
    std::vector<CameraSetup> setups;
    std::vector<const char*> hits3D, hits2D;
    std::map<std::string, Ref<GameObject>> objects;
    // This is the reverse of objects. SendMessage receives a pointer, and the log needs the label.
    std::map<System::Object*, std::string> labels;
    std::map<System::Object*, Ref<GUILayer>> layers;          // by camera
    std::map<System::Object*, Ref<GUIElement>> elements;      // by layer
    Ref<RenderTexture> texture;
    // Hit tests are kept apart from the log of messages, so a test can check that none ran without
    // looking at what was sent.
    std::vector<std::string> tests;                           // the hit tests that ran
};
MouseWorld& MouseTestWorld()
{
    static MouseWorld world;
    return world;
}

// A pointer that is not in the list is reported as a test failure. The index 0 is returned only so
// that the native can still give an answer.
int CameraIndex(System::Object* camera)
{
    for (size_t i = 0; i < MouseTestWorld().cameras.size(); ++i)
        if (MouseTestWorld().cameras[i].Get() == camera)
            return int(i);
    ADD_FAILURE() << "unknown camera";
    return 0;
}
const CameraSetup& SetupOf(System::Object* camera)
{
    return MouseTestWorld().setups[size_t(CameraIndex(camera))];
}
System::Object* ObjectNamed(const char* label)
{
    // A null label stands for no hit. A label other than those created in SetUp makes at() throw.
    return label != nullptr ? MouseTestWorld().objects.at(label).Get() : nullptr;
}

void NativeMousePosition(Vector3* result)
{
    *result = MouseTestWorld().mouse;
}
bool NativeButtonDown(int32_t button)
{
    // The dispatcher may ask about button 0 only; a question about another button fails the test.
    EXPECT_EQ(button, 0);
    return MouseTestWorld().down;
}
bool NativeButton(int32_t button)
{
    EXPECT_EQ(button, 0);
    return MouseTestWorld().held;
}
int32_t NativeCameraCount()
{
    return int32_t(MouseTestWorld().cameras.size());
}
int32_t NativeAllCameras(cilnat::Array<Ref<Camera>>* buffer)
{
    // Slots beyond the last camera are set to null, so a buffer larger than needed keeps no camera
    // from an earlier frame. The result is the number of cameras, whatever the buffer's length.
    for (int32_t i = 0; i < buffer->Length(); ++i)
        (*buffer)[i] = size_t(i) < MouseTestWorld().cameras.size() ? MouseTestWorld().cameras[size_t(i)] : nullptr;
    return int32_t(MouseTestWorld().cameras.size());
}
System::Object* NativeTargetTexture(System::Object* camera)
{
    return SetupOf(camera).renderTexture ? MouseTestWorld().texture.Get() : nullptr;
}
void NativePixelRect(System::Object* camera, Rect* result)
{
    *result = SetupOf(camera).pixelRect;
}
int32_t NativeEventMask(System::Object* camera)
{
    return SetupOf(camera).eventMask;
}
int32_t NativeCullingMask(System::Object* camera)
{
    return SetupOf(camera).cullingMask;
}
int32_t NativeClearFlags(System::Object* camera)
{
    return SetupOf(camera).clearFlags;
}
float NativeNearClip(System::Object*)
{
    return 0.5f;
}
// With the near plane at 0.5 the range is 10. The ray's direction has length 1, as 0.75 + 0.25 =
// 1, and advances 0.5 in depth per unit, so the ray tests must be given a distance of 20.
float NativeFarClip(System::Object*)
{
    return 10.5f;
}
// Straight into the screen, a little slanted: the distance is (far - near) / 0.5.
void NativeScreenPointToRay(System::Object*, Vector3* position, Ray* result)
{
    *result = Ray(*position, Vector3(0.0f, std::sqrt(0.75f), 0.5f));
}
System::Object* NativeRaycastTry(System::Object* camera, Ray*, float distance, int32_t mask)
{
    // The entry is written before the answer is looked up, so a test that hits nothing is recorded
    // too. An example is "3d 0 20 12": camera 0, distance 20, mask 12.
    MouseTestWorld().tests.push_back(Format("3d %d %g %d", CameraIndex(camera), double(distance), mask));
    const size_t i = size_t(CameraIndex(camera));
    return i < MouseTestWorld().hits3D.size() ? ObjectNamed(MouseTestWorld().hits3D[i]) : nullptr;
}
System::Object* NativeRaycastTry2D(System::Object* camera, Ray*, float distance, int32_t mask)
{
    // The 2D test has its own list of hits, so a script can let the two tests of one camera find
    // different objects.
    MouseTestWorld().tests.push_back(Format("2d %d %g %d", CameraIndex(camera), double(distance), mask));
    const size_t i = size_t(CameraIndex(camera));
    return i < MouseTestWorld().hits2D.size() ? ObjectNamed(MouseTestWorld().hits2D[i]) : nullptr;
}
// The fast lookup writes its answer into the word before the address it is given.
void NativeGetComponentFastPath(System::Object* self, System::Object*, void* spare)
{
    auto it = MouseTestWorld().layers.find(self);
    // A camera without a layer needs the null written as well, since the caller's word would
    // otherwise keep what it held before.
    reinterpret_cast<System::Object**>(spare)[-1] = it != MouseTestWorld().layers.end() ? it->second.Get() : nullptr;
}
System::Object* NativeLayerHitTest(System::Object* layer, Vector3*)
{
    MouseTestWorld().tests.push_back("gui");
    auto it = MouseTestWorld().elements.find(layer);
    return it != MouseTestWorld().elements.end() ? it->second.Get() : nullptr;
}
void NativeSendMessage(System::Object* target, System::String* name, System::Object* value, int32_t options)
{
    // Every message must go out without a value and with the same option, so both are checked here
    // and left out of the log entry.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(options, 1);
    Record(MouseTestWorld().labels.at(target) + ":" + name->ToUtf8());
}

void DoSendMouseEvents()
{
    // The argument is passed as a pointer to this int, so the variable has to live until the call
    // returns.
    int32_t skipRTCameras = 1;
    void* args[] = {&skipRTCameras};
    EXPECT_EQ(InvokeStatic(SendMouseEvents::StaticClass(), "DoSendMouseEvents", args), nullptr);
}

class ApiSendMouseEvents : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        RegisterNative("TolvaEngine.Input::INTERNAL_get_mousePosition", &NativeMousePosition);
        RegisterNative("TolvaEngine.Input::GetMouseButtonDown", &NativeButtonDown);
        RegisterNative("TolvaEngine.Input::GetMouseButton", &NativeButton);
        RegisterNative("TolvaEngine.Camera::get_allCamerasCount", &NativeCameraCount);
        RegisterNative("TolvaEngine.Camera::GetAllCameras", &NativeAllCameras);
        RegisterNative("TolvaEngine.Camera::get_targetTexture", &NativeTargetTexture);
        RegisterNative("TolvaEngine.Camera::INTERNAL_get_pixelRect", &NativePixelRect);
        RegisterNative("TolvaEngine.Camera::get_eventMask", &NativeEventMask);
        RegisterNative("TolvaEngine.Camera::get_cullingMask", &NativeCullingMask);
        RegisterNative("TolvaEngine.Camera::get_clearFlags", &NativeClearFlags);
        RegisterNative("TolvaEngine.Camera::get_nearClipPlane", &NativeNearClip);
        RegisterNative("TolvaEngine.Camera::get_farClipPlane", &NativeFarClip);
        RegisterNative("TolvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &NativeScreenPointToRay);
        RegisterNative("TolvaEngine.Camera::INTERNAL_CALL_RaycastTry", &NativeRaycastTry);
        RegisterNative("TolvaEngine.Camera::INTERNAL_CALL_RaycastTry2D", &NativeRaycastTry2D);
        RegisterNative("TolvaEngine.Component::GetComponentFastPath", &NativeGetComponentFastPath);
        RegisterNative("TolvaEngine.GUILayer::INTERNAL_CALL_HitTest", &NativeLayerHitTest);
        RegisterComponentGameObjectNative();
        RegisterNative("TolvaEngine.GameObject::SendMessage", &NativeSendMessage);
    }

    void SetUp() override
    {
        // Release whatever an earlier test left pressed or hovered, then start clean.
        MouseTestWorld().cameras.clear();
        MouseTestWorld().setups.clear();
        MouseTestWorld().down = MouseTestWorld().held = false;
        // The dispatcher remembers the pressed and hovered objects from frame to frame. A frame
        // without cameras or buttons makes it let go of them. It must run before the world is
        // replaced, because the messages it sends look up their targets in the old labels.
        DoSendMouseEvents();
        MouseTestWorld() = MouseWorld();
        MouseTestWorld().texture = LiveHandle<RenderTexture>();
        for (const char* label : {"A", "B", "G"})
        {
            Ref<GameObject> object = LiveHandle<GameObject>();
            MouseTestWorld().objects[label] = object;
            MouseTestWorld().labels[object.Get()] = label;
        }
        // This also drops the exit and up messages that the releasing frame above may have sent.
        NativeLog().clear();
    }

    void UseCameras(const std::vector<CameraSetup>& setups)
    {
        for (const CameraSetup& setup : setups)
        {
            Ref<Camera> camera = LiveHandle<Camera>();
            MouseTestWorld().cameras.push_back(camera);
            // Cameras and setups are matched by index, so both lists must grow together.
            MouseTestWorld().setups.push_back(setup);
            if (setup.guiElement != nullptr)
            {
                // A GUI hit is resolved in steps: from the camera to its layer, from the layer to
                // the element hit, and from the element to its game object. Each link is
                // registered here, and the object at the end receives the messages.
                Ref<GUILayer> layer = LiveHandle<GUILayer>();
                Ref<GUIElement> element = LiveHandle<GUITexture>();
                MouseTestWorld().layers[camera.Get()] = layer;
                MouseTestWorld().elements[layer.Get()] = element;
                GameObjectOwners()[element.Get()] = MouseTestWorld().objects.at(setup.guiElement).Get();
            }
        }
    }

    // Runs the frames; the messages of each frame, in order.
    void Play(const char* name, const std::vector<Frame>& frames)
    {
        for (size_t f = 0; f < frames.size(); ++f)
        {
            const Frame& frame = frames[f];
            MouseTestWorld().mouse = frame.mouse;
            MouseTestWorld().down = frame.down;
            MouseTestWorld().held = frame.held;
            MouseTestWorld().hits3D = frame.hits3D;
            MouseTestWorld().hits2D = frame.hits2D;
            if (frame.guiUsedMouse)
            {
                // SetMouseMoved has to be called before the dispatch it should affect, and it
                // counts for that one only. The script in which the GUI uses the mouse shows this:
                // its third frame hits A again.
                EXPECT_EQ(InvokeStatic(SendMouseEvents::StaticClass(), "SetMouseMoved", nullptr), nullptr);
            }
            NativeLog().clear();
            DoSendMouseEvents();
            // The whole list is compared, so a message too many, a missing one or a changed order
            // fails.
            EXPECT_EQ(NativeLog(), frame.messages) << name << ", frame " << f;
        }
    }
};

struct Case
{
    const char* name;
    std::vector<CameraSetup> cameras;
    std::vector<Frame> frames;
};

TEST_F(ApiSendMouseEvents, ScriptedFramesSendTheMessagesOfEachSlot)
{
    const Vector3 at(50, 50, 0);
    // Clear flags 1 and 2 make a later camera cover what lies behind it, so its miss removes an
    // earlier hit. The camera with flags 3 does not.
    CameraSetup hides1;
    hides1.clearFlags = 1;
    CameraSetup hides2;
    hides2.clearFlags = 2;
    CameraSetup depthOnly;
    depthOnly.clearFlags = 3;
    CameraSetup noEvents;
    // Ray tests are skipped with this mask, so the A and B scripted for this camera must get
    // nothing, while its GUI element G still gets all messages.
    noEvents.eventMask = 0;
    noEvents.guiElement = "G";
    CameraSetup small;
    small.pixelRect = Rect(10, 20, 90, 30);   // x in [10, 100), y in [20, 50)
    CameraSetup offscreen;
    offscreen.renderTexture = true;

    // A frame lists the mouse position, down, held, whether the GUI used the mouse, the 3D hits,
    // the 2D hits and the messages. In the first script the press binds A, so the drag goes to A
    // although the mouse is over B. The release over B sends A only OnMouseUp, while the second
    // script releases over A itself and gets OnMouseUpAsButton first.
    const Case cases[] = {
        {"press on A, drag onto B, release",
         {CameraSetup()},
         {{at, true, true, false, {"A"}, {}, {"A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver"}},
          {at, false, true, false, {"B"}, {}, {"A:OnMouseDrag", "A:OnMouseExit", "B:OnMouseEnter", "B:OnMouseOver"}},
          {at, false, false, false, {"B"}, {}, {"A:OnMouseUp", "B:OnMouseOver"}}}},
        {"press and release on A (2D slot)",
         {CameraSetup()},
         {{at, true, true, false, {}, {"A"}, {"A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver"}},
          {at, false, false, false, {}, {"A"}, {"A:OnMouseUpAsButton", "A:OnMouseUp", "A:OnMouseOver"}}}},
        {"a press off every object sends no up",
         {CameraSetup()},
         {{at, true, true, false, {}, {}, {}}, {at, false, false, false, {"A"}, {}, {"A:OnMouseEnter", "A:OnMouseOver"}}}},
        {"the later camera's hit wins",
         {CameraSetup(), CameraSetup()},
         {{at, false, false, false, {"A", "B"}, {"A", "B"},
           {"B:OnMouseEnter", "B:OnMouseOver", "B:OnMouseEnter", "B:OnMouseOver"}}}},
        {"a later camera with clear flags 1 that hits nothing empties the slot",
         {CameraSetup(), hides1},
         {{at, false, false, false, {"A", nullptr}, {}, {}}}},
        {"a later camera with clear flags 2 that hits nothing empties the slot",
         {CameraSetup(), hides2},
         {{at, false, false, false, {}, {"A", nullptr}, {}}}},
        {"a later camera with other clear flags lets the earlier hit through",
         {CameraSetup(), depthOnly},
         {{at, false, false, false, {"A", nullptr}, {}, {"A:OnMouseEnter", "A:OnMouseOver"}}}},
        {"event mask 0 leaves only the GUI layer's test",
         {noEvents},
         {{at, true, true, false, {"A"}, {"B"}, {"G:OnMouseDown", "G:OnMouseEnter", "G:OnMouseOver"}}}},
        {"a frame in which the GUI used the mouse runs no hit test",
         {CameraSetup()},
         {{at, true, true, false, {"A"}, {}, {"A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver"}},
          {at, false, true, true, {"A"}, {}, {"A:OnMouseDrag", "A:OnMouseExit"}},
          {at, false, true, false, {"A"}, {}, {"A:OnMouseDrag", "A:OnMouseEnter", "A:OnMouseOver"}}}},
        {"the right and top edges of a camera rectangle are outside",
         {small},
         {{Vector3(100, 30, 0), false, false, false, {"A"}, {}, {}},
          {Vector3(50, 50, 0), false, false, false, {"A"}, {}, {}},
          {Vector3(10, 20, 0), false, false, false, {"A"}, {}, {"A:OnMouseEnter", "A:OnMouseOver"}},
          {Vector3(9.99f, 30, 0), false, false, false, {"A"}, {}, {"A:OnMouseExit"}}}},
        {"render-texture cameras are skipped",
         {offscreen},
         {{at, false, false, false, {"A"}, {"A"}, {}}}},
    };
    for (const Case& c : cases)
    {
        // All rows run within one test, so the fixture is reset by hand for each. Otherwise a row
        // would start with the objects that the previous one left hovered or pressed.
        SetUp();
        UseCameras(c.cameras);
        Play(c.name, c.frames);
    }
}

TEST_F(ApiSendMouseEvents, RayTestsTakeTheClipRangeAndBothMasks)
{
    CameraSetup setup;
    // The masks share the bits 0x04 and 0x08, which gives 12. Neither mask alone has that value,
    // so a ray test that used only one of them would show.
    setup.cullingMask = 0x0F;
    setup.eventMask = 0x3C;
    setup.guiElement = "G";
    UseCameras({setup});
    // The hit on the GUI element does not end the search: both ray tests still run for the same
    // camera.
    Play("masks", {{Vector3(1, 1, 0), false, false, false, {}, {}, {"G:OnMouseEnter", "G:OnMouseOver"}}});
    // (10.5 - 0.5) / 0.5 along the ray, mask 0x0F & 0x3C.
    EXPECT_EQ(MouseTestWorld().tests, (std::vector<std::string>{"gui", "3d 0 20 12", "2d 0 20 12"}));

    MouseTestWorld().tests.clear();
    // With no hit test run, nothing counts as hovered. G, hovered in the frame before, therefore
    // gets its exit message.
    Play("GUI used the mouse", {{Vector3(1, 1, 0), false, false, true, {}, {}, {"G:OnMouseExit"}}});
    EXPECT_TRUE(MouseTestWorld().tests.empty());
}

TEST_F(ApiSendMouseEvents, DestroyedTargetsGetNothing)
{
    UseCameras({CameraSetup()});
    Play("press", {{Vector3(5, 5, 0), true, true, false, {"A"}, {}, {"A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver"}}});
    // Clearing the engine pointer makes A count as destroyed while references to it still exist. A
    // was pressed and hovered, so the next frame would otherwise send it both an up and an exit
    // message.
    MouseTestWorld().objects.at("A")->cachedPtr = nullptr;
    Play("release after A was destroyed", {{Vector3(5, 5, 0), false, false, false, {}, {}, {}}});
}

TEST_F(ApiSendMouseEvents, AFrameWithoutCameraChangesAllocatesNothing)
{
    CameraSetup setup;
    setup.guiElement = "G";
    UseCameras({setup, CameraSetup()});
    // The first frame may allocate, for instance to make room for two cameras, so it is played
    // before measuring. It also shows the order of the slots: the GUI hit first, then 3D, then 2D.
    Play("warm up", {{Vector3(5, 5, 0), false, false, false, {"A", "B"}, {"A"}, {"G:OnMouseEnter", "G:OnMouseOver", "B:OnMouseEnter",
                                                                                 "B:OnMouseOver", "A:OnMouseEnter", "A:OnMouseOver"}}});
    // The counter covers all bytes allocated from the collector's heap so far and does not fall
    // when memory is freed. Equal readings therefore mean that nothing was allocated in between.
    const size_t before = GC_get_total_bytes();
    // The dispatcher is called directly and not through the helper, so that anything InvokeStatic
    // may allocate stays out of the measurement.
    SendMouseEvents::DoSendMouseEvents(1);
    SendMouseEvents::DoSendMouseEvents(1);
    EXPECT_EQ(GC_get_total_bytes(), before);
}
} // namespace
