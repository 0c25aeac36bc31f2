#pragma once
// The event tests' kit: receivers that record what they get ("<object>:<event>" in Calls()),
// an input source driven by a scripted state (touches, mouse, axes and buttons), a raycaster
// that hands out scripted hits, and a fixture with a screen, a clock and a cursor the tests set.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EngineObjectSettings.h"
#include "UITestWorld.h"
#include "player/platform/ScreenManager.h"
#include "ui/events/EventDispatch.h"
#include "ui/events/EventSystem.h"
#include "ui/events/InputSource.h"
#include "ui/events/RaycasterBase.h"
#include "ui/events/StandaloneInputModule.h"

namespace UITests
{
// Extra work a recorder does when it gets an event of a kind ("down", "click", ...).
std::map<std::pair<System::Object*, std::string>, std::function<void()>>& ReceiverHooks();
void Note(TolvaEngine::Component* receiver, const char* event);

#define UI_RECORD(event)                                                                     \
    {                                                                                        \
        Note(this, event);                                                                   \
    }

class HoverRecorder : public MonoBehaviour, public IPointerEnterReceiver, public IPointerExitReceiver
{
    CIL_CLASS(HoverRecorder, MonoBehaviour, IPointerEnterReceiver, IPointerExitReceiver)
public:
    HoverRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandlePointerEnter, (Ref<PointerEventInfo>)) UI_RECORD("enter")
    CIL_OVERRIDE_METHOD(public, void, HandlePointerExit, (Ref<PointerEventInfo>)) UI_RECORD("exit")
};

class PressRecorder : public MonoBehaviour, public IPointerDownReceiver, public IPointerUpReceiver, public IPointerClickReceiver
{
    CIL_CLASS(PressRecorder, MonoBehaviour, IPointerDownReceiver, IPointerUpReceiver, IPointerClickReceiver)
public:
    PressRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (Ref<PointerEventInfo>)) UI_RECORD("down")
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (Ref<PointerEventInfo>)) UI_RECORD("up")
    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (Ref<PointerEventInfo>)) UI_RECORD("click")
};

class ClickRecorder : public MonoBehaviour, public IPointerClickReceiver
{
    CIL_CLASS(ClickRecorder, MonoBehaviour, IPointerClickReceiver)
public:
    ClickRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (Ref<PointerEventInfo>)) UI_RECORD("click")
};

class DragRecorder : public MonoBehaviour,
                     public IInitializeDragReceiver,
                     public IBeginDragReceiver,
                     public IDragReceiver,
                     public IEndDragReceiver
{
    CIL_CLASS(DragRecorder, MonoBehaviour, IInitializeDragReceiver, IBeginDragReceiver, IDragReceiver, IEndDragReceiver)
public:
    DragRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandleInitializeDrag, (Ref<PointerEventInfo>)) UI_RECORD("init-drag")
    CIL_OVERRIDE_METHOD(public, void, HandleBeginDrag, (Ref<PointerEventInfo>)) UI_RECORD("begin-drag")
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (Ref<PointerEventInfo>)) UI_RECORD("drag")
    CIL_OVERRIDE_METHOD(public, void, HandleEndDrag, (Ref<PointerEventInfo>)) UI_RECORD("end-drag")
};

class DropRecorder : public MonoBehaviour, public IDropReceiver
{
    CIL_CLASS(DropRecorder, MonoBehaviour, IDropReceiver)
public:
    DropRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandleDrop, (Ref<PointerEventInfo>)) UI_RECORD("drop")
};

class ScrollRecorder : public MonoBehaviour, public IScrollReceiver
{
    CIL_CLASS(ScrollRecorder, MonoBehaviour, IScrollReceiver)
public:
    ScrollRecorder() {}
    CIL_OVERRIDE_METHOD(public, void, HandleScroll, (Ref<PointerEventInfo>)) UI_RECORD("scroll")
};

class SelectRecorder : public MonoBehaviour,
                       public ISelectReceiver,
                       public IDeselectReceiver,
                       public IUpdateSelectedReceiver,
                       public IMoveReceiver,
                       public ISubmitReceiver,
                       public ICancelReceiver
{
    CIL_CLASS(SelectRecorder, MonoBehaviour, ISelectReceiver, IDeselectReceiver, IUpdateSelectedReceiver, IMoveReceiver,
              ISubmitReceiver, ICancelReceiver)
public:
    SelectRecorder() {}
    // Marks update-selected records used.
    CIL_FIELD(public, bool, useUpdate);
    CIL_OVERRIDE_METHOD(public, void, HandleSelect, (Ref<BaseEventInfo>)) UI_RECORD("select")
    CIL_OVERRIDE_METHOD(public, void, HandleDeselect, (Ref<BaseEventInfo>)) UI_RECORD("deselect")
    CIL_OVERRIDE_METHOD(public, void, HandleUpdateSelected, (Ref<BaseEventInfo> e));
    CIL_OVERRIDE_METHOD(public, void, HandleMove, (Ref<AxisEventInfo> e));
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (Ref<BaseEventInfo>)) UI_RECORD("submit")
    CIL_OVERRIDE_METHOD(public, void, HandleCancel, (Ref<BaseEventInfo>)) UI_RECORD("cancel")
};

// What the scripted source reports this frame.
struct ScriptedInput
{
    std::vector<Touch> touches;
    bool mousePresent = false;
    bool touchSupported = true;
    Vector2 mousePosition;
    Vector2 scroll;
    bool down[3] = {};
    bool up[3] = {};
    bool held[3] = {};
    std::map<std::string, float> axes;
    std::set<std::string> buttonsDown;
    int32_t touchQueries = 0;
    static ScriptedInput& Get();
    void Clear() { *this = ScriptedInput(); }
};
Touch MakeTouch(int32_t finger, Vector2 position, TouchPhase phase, TouchType type = TouchType::Direct);

class ScriptedSource : public InputSource
{
    CIL_CLASS(ScriptedSource, InputSource)
public:
    ScriptedSource() {}
    CIL_OVERRIDE_METHOD(public, bool, get_mousePresent, ()) { return ScriptedInput::Get().mousePresent; }
    CIL_OVERRIDE_METHOD(public, bool, GetMouseButtonDown, (int32_t b)) { return ScriptedInput::Get().down[b]; }
    CIL_OVERRIDE_METHOD(public, bool, GetMouseButtonUp, (int32_t b)) { return ScriptedInput::Get().up[b]; }
    CIL_OVERRIDE_METHOD(public, bool, GetMouseButton, (int32_t b)) { return ScriptedInput::Get().held[b]; }
    CIL_OVERRIDE_METHOD(public, Vector2, get_mousePosition, ()) { return ScriptedInput::Get().mousePosition; }
    CIL_OVERRIDE_METHOD(public, Vector2, get_mouseScrollDelta, ()) { return ScriptedInput::Get().scroll; }
    CIL_OVERRIDE_METHOD(public, bool, get_touchSupported, ()) { return ScriptedInput::Get().touchSupported; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_touchCount, ()) { return int32_t(ScriptedInput::Get().touches.size()); }
    CIL_OVERRIDE_METHOD(public, Touch, GetTouch, (int32_t i)) { return ScriptedInput::Get().touches.at(size_t(i)); }
    CIL_OVERRIDE_METHOD(public, float, GetAxisRaw, (Ref<System::String> axis));
    CIL_OVERRIDE_METHOD(public, bool, GetButtonDown, (Ref<System::String> button));
};

// Hands out the hits of ScriptedHits() for its own name, with the camera and priorities set.
struct ScriptedHit
{
    Ref<TolvaEngine::GameObject> target;
    float distance = 0.0f;
    int32_t depth = 0;
};
std::map<std::string, std::vector<ScriptedHit>>& ScriptedHits();

class ScriptedRaycaster : public RaycasterBase
{
    CIL_CLASS(ScriptedRaycaster, RaycasterBase)
public:
    ScriptedRaycaster() {}
    CIL_FIELD(public, Ref<TolvaEngine::Camera>, cameraToReport);
    CIL_FIELD(public, int32_t, sortPriority) = INT32_MIN;
    CIL_OVERRIDE_METHOD(public, void, Raycast, (Ref<PointerEventInfo> record, Ref<ResultList> results));
    CIL_OVERRIDE_METHOD(public, Ref<TolvaEngine::Camera>, get_raycastCamera, ()) { return cameraToReport; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_sortOrderPriority, ()) { return sortPriority; }
};

// A standalone module that exposes its steps to the tests.
class OpenStandaloneModule : public StandaloneInputModule
{
    CIL_CLASS(OpenStandaloneModule, StandaloneInputModule)
public:
    OpenStandaloneModule() {}
    using PointerInputModuleBase::LastPointer;
    using InputModuleBase::UpdateHover;
    CIL_METHOD(public, Ref<PointerEventInfo>, NewRecord, ()) { return PointerEventInfo::New(get_system()); }
};

// A module that records its contract calls.
class CountingModule : public InputModuleBase
{
    CIL_CLASS(CountingModule, InputModuleBase)
public:
    CountingModule() {}
    CIL_FIELD(public, bool, wants);
    CIL_OVERRIDE_METHOD(public, void, Process, ()) { Note(this, "process"); }
    CIL_OVERRIDE_METHOD(public, bool, WantsActivation, ()) { return wants && InputModuleBase::WantsActivation(); }
    CIL_OVERRIDE_METHOD(public, void, Activate, ()) { Note(this, "activate"); }
    CIL_OVERRIDE_METHOD(public, void, Deactivate, ()) { Note(this, "deactivate"); }
};

class EventScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 800; }
    int32_t GetHeight() override { return 600; }
};

using EngineTests::SetCameraCullingMask;
using EngineTests::SetCameraDepth;
using EngineTests::SetCanvasRenderMode;
using EngineTests::SetCanvasTargetDisplay;
using EngineTests::SetCanvasWorldCamera;

// The natives the event tests steer.
struct EventClock
{
    // The unscaled time and the real time since start-up.
    static float& Now();
    static bool& CursorLocked();
    // (x, y, display) the platform reports for a pointer; all zero: no multi-display support.
    static int32_t* DisplayReport();
};

class EventTest : public UITest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object under the parent with the script components named by type.
    Ref<TolvaEngine::GameObject> NewPlain(const char* name, Ref<TolvaEngine::Transform> parent = nullptr);
    // An event system with a standalone module fed by a scripted source.
    Ref<EventSystem> NewSystem(const char* name = "EventSystem");
    Ref<OpenStandaloneModule> ModuleOf(Ref<EventSystem> system);
    // A canvas drawn as a screen overlay.
    Ref<Canvas> NewOverlayCanvas(const char* name)
    {
        Ref<Canvas> canvas = NewCanvas(name);
        SetCanvasRenderMode(canvas, 0);
        return canvas;
    }
    // A camera on a new object (the engine's defaults: depth 0, clip range 0.3 to 1000).
    Ref<TolvaEngine::Camera> NewCamera(const char* name);
    // One frame: the system's update.
    void Frame(Ref<EventSystem> system, float dt = 0.05f);

    EventScreen m_Screen;
};
} // namespace UITests
